/*
 * Keeps a list's items as an array of heap nodes, gives each node a rectangle in content
 * coordinates, and draws the visible ones from cached textures. Other threads build nodes and
 * queue them under mPostLock; the application thread moves them into the array at a paint, query,
 * insertion or VM_LISTITEMS. Changes to the items or layout mark the layout dirty, and the layout
 * runs again when a paint, hit test or height query next needs positions. A paint finds the first
 * visible item by binary search, renders items whose texture is empty, and releases the textures
 * of items that left the view. Positions on screen are the content rectangle plus the scroll
 * offset, which turns negative as the list scrolls down.
 */
#include "widgets/ListView.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

// At least one of these bits must be in a new record's mask. MASK_STATE is absent, so a record
// that carries nothing but state is refused.
const uint32_t kShownMask = ListItem::MASK_TEXT | ListItem::MASK_IMAGE | ListItem::MASK_PARAM |
                            ListItem::MASK_STRING | ListItem::MASK_ADAPTER | ListItem::MASK_BOXED;

// A heap copy of a wide text, or null (for none or no memory).
wchar_t* copyText(const wchar_t* text) {
    if (text == nullptr) return nullptr;
    // The count includes the terminator, so an empty text still gets a one-character copy and
    // stays distinct from null.
    size_t n = wcslen(text) + 1;
    wchar_t* copy = static_cast<wchar_t*>(malloc(n * sizeof(wchar_t)));
    if (copy != nullptr) memcpy(copy, text, n * sizeof(wchar_t));
    return copy;
}

// Copies the masked fields of src into an owned record dst; false when a text copy failed
// (dst's text is then left empty).
bool assignFields(ListItem* dst, const ListItem& src) {
    // Starts as success because the text is the one field whose copy can fail; the other masked
    // fields are copied even then.
    bool ok = true;
    if (src.mask & ListItem::MASK_TEXT) {
        // The old text goes before the new one is copied, so src.text must not be dst's own
        // buffer.
        free(dst->text);
        dst->text = copyText(src.text);
        ok = src.text == nullptr || dst->text != nullptr;
    }
    if (src.mask & ListItem::MASK_IMAGE) dst->image = src.image;
    if (src.mask & ListItem::MASK_PARAM) dst->param = src.param;
    // Bits outside stateMask keep their old value. With state 0x3, stateMask 0x2 and a new state
    // of 0, the result is 0x1.
    if (src.mask & ListItem::MASK_STATE)
        dst->state = (dst->state & ~src.stateMask) | (src.state & src.stateMask);
    if (src.mask & ListItem::MASK_STRING) dst->stringId = src.stringId;
    // Masks add up and never lose a bit here: an item inserted with an image and later given a
    // text has both.
    dst->mask |= src.mask;
    return ok;
}

// Copies the fields named by out's mask from an owned record.
void readFields(const ListItem& src, ListItem* out) {
    // The caller's mask, buffer and textMax are inputs here. A text of 9 characters needs textMax
    // of at least 10 for its terminator; a text that does not fit leaves the buffer untouched.
    if ((out->mask & ListItem::MASK_TEXT) && out->text != nullptr && out->textMax > 0) {
        if (src.text == nullptr) {
            out->text[0] = 0;
        } else if (int(wcslen(src.text)) < out->textMax) {
            wcscpy(out->text, src.text);
        }
    }
    if (out->mask & ListItem::MASK_IMAGE) out->image = src.image;
    if (out->mask & ListItem::MASK_PARAM) out->param = src.param;
    if (out->mask & ListItem::MASK_STATE) out->state = src.state;
    if (out->mask & ListItem::MASK_STRING) out->stringId = src.stringId;
    // Copied whatever the mask says, as no mask bit stands for it.
    out->reserved = src.reserved;
}

}  // namespace

// ListItem has no destructor, so when the subItems vector grows it merely copies text pointers.
// The texts are freed here, once for each record.
ListNode::~ListNode() {
    free(record.text);
    for (ListItem& s : subItems) free(s.text);
}

ListView::ListView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {
    setDefaults();
}

// Nodes already in the array and nodes still queued are owned by the list through separate
// vectors, so both have to be emptied.
ListView::~ListView() {
    killTimer(kLongPressTimer);
    for (ListNode* n : mItems) delete n;
    dropPosted();
}

// Runs in the constructor and again in onCreate, so item layouts and text colours set before
// onCreate are replaced by these defaults.
void ListView::setDefaults() {
    mRow = ListLayout();
    mRow.itemWidth = clientRect().width();
    mRow.itemHeight = 110;
    mRow.iconWidth = 60;
    mRow.iconHeight = 60;
    mGrid = ListLayout();
    mGrid.itemWidth = 240;
    mGrid.itemHeight = 240;
    mGrid.iconWidth = 60;
    mGrid.iconHeight = 60;
    mGrid.gapX = 48;
    mGrid.gapY = 48;
    mNormalColor = 0x000000;
    mSelectedColor = 0xFFFFFF;
    mClickedIndex = -1;
    mLayoutDirty = true;
}

int ListView::onCreate() {
    setDefaults();
    return View::onCreate();
}

int ListView::onDestroy() {
    deleteAllItems();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Items

ListNode* ListView::nodeAt(int index) const {
    if (index < 0 || index >= int(mItems.size())) return nullptr;
    return mItems[size_t(index)];
}

// Restores the rule that a node's index equals its place in mItems. It must follow an insertion,
// removal or sort; nodes before the given index have not moved.
void ListView::renumberFrom(int index) {
    for (size_t i = size_t(std::max(index, 0)); i < mItems.size(); ++i) mItems[i]->index = int(i);
}

// Emptying both textures is what makes an item render again: paintItem renders when the texture it
// needs is empty.
void ListView::releaseTextures(ListNode* node) {
    node->normal.destory();
    node->selected.destory();
}

namespace {

bool acceptable(const ListItem* record) {
    return record != nullptr && record->subItem == 0 && record->item >= 0 &&
           (record->mask & kShownMask) != 0;
}

// A failed text copy is logged and the node is still returned without a text, so insertItem and
// postItem answer 0 in that case too.
ListNode* makeNode(const ListItem* record) {
    ListNode* node = new ListNode;
    // The other fields come through assignFields. A new node's state starts at 0, so it takes just
    // the state bits that stateMask names.
    node->record.item = record->item;
    node->record.stateMask = record->stateMask;
    node->record.reserved = record->reserved;
    if (!assignFields(&node->record, *record))
        LOG_ERROR("no memory for the text of item %d", record->item);
    return node;
}

}  // namespace

int ListView::postItem(const ListItem* record) {
    if (!acceptable(record)) return -1;
    // Built here, on the posting thread; the application thread only links it in.
    ListNode* node = makeNode(record);
    {
        MutexGuard guard(mPostLock);
        mPosted.push_back(node);
    }
    // The node is queued before the flag is tested. In the other order the application thread
    // could clear the flag, find an empty queue, and leave this node waiting without a wake. The
    // exchange lets a burst of posts share one message.
    if (!mWakePosted.exchange(true)) postMessage(this, VM_LISTITEMS, 0, 0);
    return 0;
}

void ListView::postScrollY(int offset) {
    {
        MutexGuard guard(mPostLock);
        // A later post replaces an offset that has not been taken yet. The value of kNoScroll, 1,
        // stands for "nothing posted" and so has no effect as an offset.
        mPostedScroll = offset;
    }
    if (!mWakePosted.exchange(true)) postMessage(this, VM_LISTITEMS, 0, 0);
}

int ListView::postedCount() {
    MutexGuard guard(mPostLock);
    return int(mPosted.size());
}

int ListView::takePostedItems(bool repaint) {
    std::vector<ListNode*> taken;
    int scroll;
    {
        MutexGuard guard(mPostLock);
        // Cleared under the lock: a post after this sees it clear and wakes the list again.
        mWakePosted = false;
        // Swapping keeps the lock short: posting threads wait for a pointer exchange, not for the
        // append below. Items and offset leave under one lock, so the offset is never applied
        // ahead of items posted before it.
        taken.swap(mPosted);
        scroll = mPostedScroll;
        mPostedScroll = kNoScroll;
    }
    // Normal when a paint or query took the items before the wake arrived; nothing is invalidated
    // then.
    if (taken.empty() && scroll == kNoScroll) return 0;
    mItems.reserve(mItems.size() + taken.size());
    for (ListNode* n : taken) {
        // The place in the array decides the index. The item number in the posted record is not
        // used, as posted items go at the end.
        n->index = int(mItems.size());
        mItems.push_back(n);
    }
    if (!taken.empty()) mLayoutDirty = true;
    if (scroll != kNoScroll) mScrollY = scroll;
    if (repaint) invalidate();
    return int(taken.size());
}

void ListView::dropPosted() {
    MutexGuard guard(mPostLock);
    for (ListNode* n : mPosted) delete n;
    mPosted.clear();
    mPostedScroll = kNoScroll;
    // A wake still on its way finds nothing; the next post sends its own.
    mWakePosted = false;
}

int ListView::onMessage(int32_t message, int32_t param1, int32_t param2) {
    if (message != VM_LISTITEMS) return View::onMessage(message, param1, param2);
    // Takes in whatever is queued by now, which can be more than the post that sent the message,
    // or nothing.
    takePostedItems();
    return 0;
}

int ListView::insertItem(const ListItem* record) {
    if (!acceptable(record)) return -1;
    // Items posted earlier go in first, so that the requested index counts them.
    takePostedItems();
    ListNode* node = makeNode(record);
    // An index past the end appends: item 50 in a list of 3 goes to place 3. The record keeps the
    // 50, while the node's index becomes 3.
    size_t at = std::min(size_t(record->item), mItems.size());
    mItems.insert(mItems.begin() + long(at), node);
    renumberFrom(int(at));
    mLayoutDirty = true;
    return 0;
}

// Merges the masked fields into the existing record and drops the item's textures. A failed text
// copy answers 0, but the other fields have changed by then and the item is still redrawn.
int ListView::setItem(const ListItem* record) {
    if (record == nullptr || record->item < 0 || record->subItem < 0) return 0;
    ListNode* node = nodeAt(record->item);
    if (node == nullptr) return 0;
    ListItem* target = &node->record;
    if (record->subItem != 0) {
        target = nullptr;
        for (ListItem& s : node->subItems)
            if (s.subItem == record->subItem) target = &s;
        if (target == nullptr) {
            ListItem fresh;
            fresh.item = record->item;
            fresh.subItem = record->subItem;
            node->subItems.push_back(fresh);
            // The pointer into the vector stays valid because nothing more is added before
            // assignFields uses it.
            target = &node->subItems.back();
        }
    }
    bool ok = assignFields(target, *record);
    node->changed = -1;
    releaseTextures(node);
    invalidate();
    return ok ? 1 : 0;
}

int ListView::deleteItem(int index) {
    ListNode* node = nodeAt(index);
    if (node == nullptr) return -1;
    // mPressed, mSelected and mPaintedNodes hold plain pointers to nodes. They must let go of this
    // one before it is deleted, or the next paint would release textures of a freed node.
    if (mPressed == node) mPressed = nullptr;
    if (mSelected == node) mSelected = nullptr;
    mPaintedNodes.erase(std::remove(mPaintedNodes.begin(), mPaintedNodes.end(), node),
                        mPaintedNodes.end());
    mItems.erase(mItems.begin() + index);
    delete node;
    // The node that followed the deleted one now sits at this index, so numbering restarts here.
    renumberFrom(index);
    mLayoutDirty = true;
    invalidate();
    return 1;
}

// Besides the items it clears the queue of posted items, so none of them appears afterwards, and
// resets the offsets, the fling and the letter rail.
int ListView::deleteAllItems() {
    dropPosted();
    for (ListNode* n : mItems) delete n;
    mItems.clear();
    mPaintedNodes.clear();
    mPressed = mSelected = nullptr;
    mScrollX = mScrollY = 0;
    // Stopped along with the offset reset, so that a running animation does not go on from the old
    // position.
    mCartoon.stop();
    mFling = false;
    mLayoutDirty = true;
    mLetters.clear();
    mRailTexture.destory();
    mRailDown = false;
    invalidate();
    return 0;
}

int ListView::getItem(ListItem* record) {
    if (record == nullptr) return -1;
    // Makes an item that was posted just before readable by its index.
    takePostedItems();
    ListNode* node = nodeAt(record->item);
    if (node == nullptr || record->subItem < 0) return -1;
    if (record->subItem == 0) {
        readFields(node->record, record);
        return 0;
    }
    for (const ListItem& s : node->subItems) {
        if (s.subItem == record->subItem) {
            readFields(s, record);
            return 0;
        }
    }
    return -1;
}

int ListView::getItemCount() {
    // Counting also takes posted items in, which changes the array and may invalidate the list, so
    // this belongs to the application thread.
    takePostedItems();
    return int(mItems.size());
}

// The clicked index wins over the selection; the selected node's own index is used when nothing
// has been clicked.
int ListView::getClickedIndex() {
    if (mClickedIndex >= 0) return mClickedIndex;
    if (mSelected != nullptr) return mSelected->index;
    return -1;
}

int ListView::getScrollY() {
    return mScrollY;
}

int ListView::getContentHeight() {
    // The stored height is out of date after insertions or deletions until the layout runs.
    layoutIfDirty();
    return mContentHeight;
}

// The offset is stored as given, with no clamp to the content height. With 110-pixel rows and no
// margin, -220 puts the third row at the top.
int ListView::setScrollY(int offset) {
    int old = mScrollY;
    mScrollY = offset;
    invalidate();
    return old;
}

// The index argument picks the item; the record supplies state and stateMask, and neither its item
// number nor its mask is read.
int ListView::setItemState(int index, const ListItem* record) {
    ListNode* node = nodeAt(index);
    if (node == nullptr || record == nullptr) return -1;
    node->record.state =
        (node->record.state & ~record->stateMask) | (record->state & record->stateMask);
    node->changed = -1;
    releaseTextures(node);
    invalidate();
    return 0;
}

void ListView::redrawItem(int index) {
    takePostedItems();
    ListNode* node = nodeAt(index);
    if (node == nullptr) return;
    node->changed = -1;
    releaseTextures(node);
    invalidate();
}

void ListView::redrawItems() {
    // While this is set, paintItem renders even when a texture exists; paint clears it at its end.
    // Items out of view gave up their textures and render when they next show.
    mNeedRedraw = true;
    invalidate();
}

ListItem* ListView::getSelectedRecord() {
    return mSelected != nullptr ? &mSelected->record : nullptr;
}

int ListView::getSelectedIndex() {
    return mSelected != nullptr ? mClickedIndex : -1;
}

// Supplies the order for sortItems, and can be overridden to sort by something else.
int ListView::compareItems(const ListItem* a, const ListItem* b) {
    if (a->text != nullptr && b->text != nullptr) return wideCompareNoCase(a->text, b->text);
    // Compared rather than subtracted, since the difference of two int32_t values can overflow.
    return a->param < b->param ? -1 : a->param > b->param ? 1 : 0;
}

// An index outside the array, such as -1, clears the selection and answers 0. The selection is a
// node pointer, so it stays with its item when others are inserted or the list is sorted.
int ListView::setSelection(int index) {
    mSelected = nodeAt(index);
    invalidate();
    return mSelected != nullptr ? 1 : 0;
}

void ListView::setItemLayout(const ListLayout& layout) {
    ListLayout& target = listStyle() == STYLE_GRID ? mGrid : mRow;
    // Just the icon size is carried over from the old layout. Gaps and margins come from the
    // argument, so the overload that takes a width and a height sets them to 0.
    ListLayout merged = layout;
    // Callers give only an item size; the icon keeps its size.
    if (merged.iconWidth <= 0) merged.iconWidth = target.iconWidth;
    if (merged.iconHeight <= 0) merged.iconHeight = target.iconHeight;
    target = merged;
    mLayoutDirty = true;
    // Textures have the size of the item they were drawn for, so none can be reused under the new
    // layout.
    for (ListNode* n : mItems) releaseTextures(n);
    mPaintedNodes.clear();
}

void ListView::setItemLayout(int itemWidth, int itemHeight) {
    ListLayout l;
    l.itemWidth = itemWidth;
    l.itemHeight = itemHeight;
    setItemLayout(l);
}

uint32_t ListView::setTextColors(uint32_t normal, uint32_t selected) {
    uint32_t old = mNormalColor;
    mNormalColor = normal;
    mSelectedColor = selected;
    mNeedRedraw = true;
    return old;
}

int ListView::refreshAdapter() {
    return mAdapter != nullptr ? mAdapter->refresh() : 0;
}

// With params 5, 2, 5 the 2 moves to the front; the last 5 does not sort before the first 5, so it
// stays behind it.
void ListView::sortItems() {
    // Binary insertion: an item goes after every item it does not sort before, so equal
    // items keep their order.
    for (size_t i = 1; i < mItems.size(); ++i) {
        ListNode* n = mItems[i];
        size_t lo = 0, hi = i;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (compareItems(&n->record, &mItems[mid]->record) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo != i) {
            // Erasing first is fine for the target place: lo is below i, so removing the element
            // at i does not shift it.
            mItems.erase(mItems.begin() + long(i));
            mItems.insert(mItems.begin() + long(lo), n);
        }
    }
    renumberFrom(0);
    mLayoutDirty = true;
    invalidate();
}

// ---------------------------------------------------------------------------------------
// Layout

void ListView::layoutIfDirty() {
    if (mLayoutDirty) layout();
}

void ListView::layout() {
    mLayoutDirty = false;
    mFirstVisible = -1;
    const int cw = clientRect().width();
    const int ch = clientRect().height();
    const int style = listStyle();
    // Strip cells stand side by side over the full client height, with no gaps or margins, so the
    // content grows in width alone.
    if (style == STYLE_STRIP) {
        int x = 0;
        const int w = std::max(mRow.itemWidth, 1);
        for (ListNode* n : mItems) {
            n->rect.set(x, 0, x + w, ch);
            x += w;
        }
        mContentWidth = x;
        mContentHeight = ch;
        return;
    }
    const ListLayout& l = style == STYLE_GRID ? mGrid : mRow;
    // At least 1, so that x and y always advance and the far edges keep the order that the binary
    // search relies on.
    const int w = std::max(l.itemWidth, 1);
    const int h = std::max(l.itemHeight, 1);
    const int stepX = w + (style == STYLE_GRID ? l.gapX : 0);
    const int stepY = h + (style == STYLE_GRID ? l.gapY : 0);
    const int left = l.marginX;
    int x = left;
    int y = l.marginY;
    for (ListNode* n : mItems) {
        n->rect.set(x, y, x + w, y + h);
        x += stepX;
        // The next cell would not fit: a new row.
        if (x + (style == STYLE_GRID ? stepX : w) > cw) {
            x = left;
            y += stepY;
        }
    }
    mContentWidth = cw;
    // After a full row y has already moved on, so three full-width rows of 110 give 330. A
    // part-filled last row has not advanced y and adds its own height. An empty list gives the top
    // margin.
    mContentHeight = x != left ? y + h : y;
}

// Finds the first item whose far edge is not above (or left of) the view. With 110-pixel rows and
// an offset of -250 the bottoms land at -140, -30 and 80, so the answer is 2. It reads the
// rectangles as they are, so the layout must be current.
int ListView::firstVisibleIndex() {
    // Items are laid out in order, so their far edges never decrease.
    const bool strip = listStyle() == STYLE_STRIP;
    const int offset = strip ? mScrollX : mScrollY;
    size_t lo = 0, hi = mItems.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const Rect& r = mItems[mid]->rect;
        if ((strip ? r.right : r.bottom) + offset < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    mFirstVisible = int(lo);
    return mFirstVisible;
}

bool ListView::isVisible(const ListNode* node) const {
    const Rect& r = node->rect;
    const int ch = mRect.height();
    // An item that just touches an edge counts as visible; it has a texture although paintItem
    // finds nothing of it to draw.
    if (r.bottom + mScrollY < 0 || r.top + mScrollY > ch) return false;
    if (listStyle() == STYLE_STRIP && (r.right + mScrollX < 0 || r.left + mScrollX > mRect.width()))
        return false;
    return true;
}

int ListView::maxPaintedItems() const {
    // Nine rows; a grid shows several items per row.
    if (listStyle() == STYLE_STRIP) return kMaxPaintedRows;
    const ListLayout& l = listStyle() == STYLE_GRID ? mGrid : mRow;
    int stepX = std::max(l.itemWidth + (listStyle() == STYLE_GRID ? l.gapX : 0), 1);
    // A list 600 wide with grid steps of 288 shows 2 per row, so up to 18 items are painted. The
    // lower bound of 1 covers items wider than the list.
    int perRow = std::max(mRect.width() / stepX, 1);
    return kMaxPaintedRows * perRow;
}

ListNode* ListView::itemAt(int cx, int cy) {
    layoutIfDirty();
    int i = firstVisibleIndex();
    // Search from the first visible item: a touch only lands on what is shown.
    for (size_t k = size_t(i); k < mItems.size(); ++k) {
        ListNode* n = mItems[k];
        if (n->rect.contains(cx, cy)) return n;
        // Positions grow with the index, so once an item starts beyond the point no later one can
        // contain it. A point in a gap between cells ends here and answers null.
        if (listStyle() == STYLE_STRIP ? n->rect.left > cx : n->rect.top > cy) break;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Painting

int ListView::paint() {
    // No invalidation here: the list is already being painted, and asking again would bring a
    // needless further paint.
    takePostedItems(false);
    layoutIfDirty();
    // Rows keep their rendered texts: after a language switch every row is drawn anew.
    const int language = gGraphicSystem.getLanguage();
    if (language != mPaintedLanguage) {
        for (ListNode* n : mItems) releaseTextures(n);
        mPaintedLanguage = language;
    }
    // Runs before the visible range is worked out, so an offset it changes already counts in this
    // paint.
    animateStep();
    std::vector<ListNode*> painted;
    int limit = maxPaintedItems();
    painted.reserve(size_t(limit));
    for (size_t k = size_t(firstVisibleIndex()); k < mItems.size() && int(painted.size()) < limit;
         ++k) {
        ListNode* n = mItems[k];
        if (!isVisible(n)) {
            // Later items lie further on, so the first one past the end finishes the loop.
            if (listStyle() == STYLE_STRIP || n->rect.top + mScrollY > mRect.height()) break;
            continue;
        }
        paintItem(n);
        n->painted = true;
        painted.push_back(n);
    }
    // Items that left the visible area give up their textures.
    for (ListNode* n : mPaintedNodes) {
        if (std::find(painted.begin(), painted.end(), n) == painted.end()) {
            releaseTextures(n);
            n->painted = false;
        }
    }
    mPaintedNodes.swap(painted);
    // The bar and the rail come after the items because they lie over them.
    drawScrollBar();
    drawRail();
    // Cleared once the visible items have been rendered; earlier, the remaining ones would keep
    // their old look.
    mNeedRedraw = false;
    return 0;
}

int ListView::renderItem(ListNode* node, int selected) {
    int style = listStyle();
    if (style < 0 || style > 7) return 0;
    return drawItem(node, selected);
}

int ListView::paintItem(ListNode* node) {
    const bool selected = node == mSelected;
    SurfaceTexture& tex = selected ? node->selected : node->normal;
    if (tex.isEmpty() || mNeedRedraw) renderItem(node, selected ? 1 : 0);
    // Still empty when rendering failed, for example without a bitmap; the item is skipped and
    // tried again at the next paint.
    if (tex.isEmpty()) return 0;
    int x = node->rect.left + mScrollX + mRect.left;
    int y = node->rect.top + mScrollY + mRect.top;
    int w = tex.getWidth();
    int h = tex.getHeight();
    // Only the part inside the list shows.
    int sx = std::max(mRect.left - x, 0);
    int sy = std::max(mRect.top - y, 0);
    int ex = std::min(w, mRect.right - x);
    int ey = std::min(h, mRect.bottom - y);
    if (ex <= sx || ey <= sy) return 0;
    if (sx == 0 && sy == 0 && ex == w && ey == h)
        mEngine->drawTexture(tex, x, y, SurfaceEngine::FLAG_BLEND);
    else
        mEngine->drawTexture(tex, sx, sy, ex - sx, ey - sy, x + sx, y + sy, ex - sx, ey - sy);
    return 1;
}

int ListView::drawItem(ListNode* node, int selected) {
    const int w = node->rect.width();
    const int h = node->rect.height();
    Bitmap* bitmap = beginDraw(0, w, h);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    const ListItem& rec = node->record;
    const int style = listStyle();
    const ListLayout& l = style == STYLE_GRID ? mGrid : mRow;
    // An item marked for the adapter falls back to the built-in look while no adapter is set.
    if ((rec.mask & ListItem::MASK_ADAPTER) && mAdapter != nullptr) {
        mAdapter->drawItem(&c, &rec, selected, 0);
        mAdapter->setScrollHint(mScrollY);
    } else {
        c.setTextColor(selected ? mSelectedColor : mNormalColor);
        // Three backgrounds: a framed cell without MASK_BOXED, a fixed box for boxed items with a
        // string or text, and none for a boxed item with neither.
        if ((rec.mask & ListItem::MASK_BOXED) == 0) {
            Rect frame(0, 0, w, h);
            // Strip cells touch each other in the layout, so the space between them comes from
            // drawing the frame smaller than the cell.
            if (style == STYLE_STRIP) frame.set(0, 0, w - 10, h - 5);
            c.frameRect(frame, Brush(0xC8000000));
            Rect inside(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1);
            c.fillRect(inside, Brush(0xC80F0F0F));
        } else if (rec.mask & (ListItem::MASK_STRING | ListItem::MASK_TEXT)) {
            Rect box(41, 0, 437, 100);
            c.frameRect(box, Brush(0xFF0F0F0F));
            box.inflate(-1, -1);
            c.frameRect(box, Brush(0xFF0F0F0F));
            box.inflate(-1, -1);
            // Selection shrinks the fill by two more pixels on each side, which leaves a ring
            // between it and the double border.
            if (selected) box.inflate(-2, -2);
            c.fillRect(box, Brush(selected ? 0xC8000000 : 0xC80F0F0F));
        }
        c.setFontSize(28);
        Rect area(0, 0, w, h);
        if ((rec.mask & ListItem::MASK_IMAGE) && rec.image != 0) {
            if (style == STYLE_STRIP) {
                c.drawImage(rec.image, 0, 1, 1);
            } else {
                // The icon is centred vertically: 60 high in a 110-high row, it starts at 25. The
                // text area then begins at 68, and the text insets below add to that.
                c.drawImage(rec.image, 10, (h - l.iconHeight) / 2, 1);
                area.left += l.iconWidth + 8;
            }
        }
        // Each of these two state bits takes one icon width plus 2 from the right of the text
        // area; with 60-wide icons and both set, the text loses 124.
        if (rec.state & 0x10000) area.right -= l.iconWidth + 2;
        if (rec.state & 0x20) area.right -= l.iconWidth + 2;
        // A string id takes precedence over a text. As masks add up in assignFields, an item that
        // ever had MASK_STRING goes on showing the string after a text is set.
        if (rec.mask & ListItem::MASK_STRING) {
            area.left += 13;
            area.right -= 8;
            uint32_t flags = DT_VCENTER;
            if (rec.mask & ListItem::MASK_BOXED) flags |= DT_CENTER;
            c.drawTextString(rec.stringId, area, flags);
        } else if ((rec.mask & ListItem::MASK_TEXT) && rec.text != nullptr) {
            // A boxed text sits where a boxed string would.
            const bool boxed = (rec.mask & ListItem::MASK_BOXED) != 0;
            area.left += boxed ? 13 : 23;
            if (boxed) area.right -= 8;
            c.drawText(rec.text, -1, area, DT_VCENTER | DT_END_ELLIPSIS | (boxed ? DT_CENTER : 0u));
        }
    }
    (selected ? node->selected : node->normal).create(*bitmap);
    node->changed = 0;
    return 1;
}

}  // namespace tavro
