/*
 * Walks through the settings pages in a single list: entering a sub-page pushes it on a fixed
 * stack and refills the list, and going back pops it or, at the first page, asks for the screen to
 * be closed. onCreate has to run before setPage, because a page set while there is no list is
 * remembered but not shown. Each list item carries the index of its entry, which is how a tap
 * finds its way back to the page table.
 */
#include "screens/settings/OptionView.h"

#include "app/ViewManager.h"
#include "platform/KeyCodes.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

namespace tavro {

OptionView::OptionView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                       int state)
    : View(text, parent, rect, style, state) {}

OptionView::~OptionView() {
    // Children first, while this screen is still whole.
    mChild.reset();
    mList.reset();
    mTitle.reset();
}

int OptionView::onCreate() {
    // A second call only redraws; the title bar, the list and its rows are kept.
    if (!mTitle) {
        Rect r = layout::titleBar(mRect.width());
        mTitle.reset(new TitleView(L"Title", this, &r, TitleView::STYLE_BACK, 1));
        mTitle->onCreate();
        r = layout::belowTitle(mRect.width(), mRect.height());
        mList.reset(new ListView(L"Option List", this, &r, ListView::STYLE_ROWS, 1));
        mList->onCreate();
        mList->setTextColors(theme::kText, theme::kTextLit);
    }
    invalidate();
    return 0;
}

int OptionView::onDestroy() {
    if (mTitle) mTitle->onDestroy();
    if (mList) mList->onDestroy();
    if (mChild) mChild->onDestroy();
    return View::onDestroy();
}

int OptionView::onChildDestroyed(View* child, int32_t) {
    if (child == nullptr || child != mChild.get()) return 0;
    mChild.reset();
    invalidate();
    // The input is taken back only when this screen is the base view, so a different one that has
    // taken that place stays active.
    if (gViewManager.mViewZAxis.getBaseView() == this) setActive(this);
    return 0;
}

void OptionView::openChild(View* child) {
    if (child == nullptr) return;
    // Takes ownership, and deletes a detail screen that is still held from before.
    mChild.reset(child);
    child->onCreate();
    child->invalidate();
    child->setActive(child);
}

void OptionView::setPage(const OptionPage* page) {
    if (page == nullptr) return;
    mDepth = 0;
    mStack[0] = page;
    showPage(page);
}

void OptionView::showPage(const OptionPage* page) {
    mPage = page;
    if (!mList) return;
    mTitle->setTitle(page->title);
    mList->deleteAllItems();
    mList->setScrollY(0);
    for (int i = 0; i < page->count; ++i) {
        const OptionEntry& e = page->entries[i];
        ListItem item;
        item.mask = ListItem::MASK_PARAM;
        if (e.text != nullptr) {
            item.mask |= ListItem::MASK_TEXT;
            item.text = const_cast<wchar_t*>(e.text);  // the list keeps its own copy
        } else {
            item.mask |= ListItem::MASK_STRING;
        }
        if (e.image != 0) item.mask |= ListItem::MASK_IMAGE;
        if (e.boxed) item.mask |= ListItem::MASK_BOXED;
        item.item = i;
        // onNotify reads this back to find the entry of a tapped row.
        item.param = i;
        item.stringId = e.string;
        item.image = e.image;
        mList->insertItem(&item);
    }
    showCurrentValue();
    mList->invalidate();
    invalidate();
}

void OptionView::showCurrentValue() {
    if (mPage != nullptr && mPage->initialise != nullptr) mPage->initialise(this, mPage);
}

void OptionView::back() {
    if (mDepth == 0) {
        // Posted and not called, as this runs inside onNotify and the screen must not be deleted
        // before that returns.
        postMessage(this, VM_DESTROY, 0, 0);
        return;
    }
    startTransition(2);
    --mDepth;
    showPage(mStack[mDepth]);
}

int OptionView::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr) return 0;
    if (source == mTitle.get()) {
        if (code == TitleView::NOTIFY_BACK) back();
        return 0;
    }
    if (source != mList.get() || code != ListView::NOTIFY_TAP || mPage == nullptr) return 0;
    ListItem item;
    item.mask = ListItem::MASK_PARAM;
    item.item = value;
    if (mList->getItem(&item) != 0 || item.param < 0 || item.param >= mPage->count) return 0;
    // Points into the constant page table and not into the list, so it stays valid when the rows
    // are replaced.
    const OptionEntry* entry = &mPage->entries[item.param];
    // Queued before the callback runs, and so ahead of a VM_DESTROY that the callback may post.
    postMessage(this, kShowValueMessage, 0, 0);
    if (entry->subPage == nullptr) {
        if (mPage->select != nullptr) mPage->select(this, mPage, entry);
        return 0;
    }
    // The stack holds depths 0 to 6. At depth 6 the sum is 7, so the step is refused and the
    // present page stays.
    if (mDepth + 1 >= kMaxDepth) {
        LOG_ERROR("option pages nested deeper than %d", kMaxDepth);
        return 0;
    }
    startTransition(1);
    mStack[++mDepth] = entry->subPage;
    showPage(entry->subPage);
    return 0;
}

int OptionView::onKeyDown(int32_t key, int32_t) {
    if (key == KEY_CODE_BACK) invalidate();
    return 0;
}

int OptionView::onMessage(int32_t message, int32_t, int32_t) {
    if (message != kShowValueMessage) return 0;
    showCurrentValue();
    if (mList) mList->invalidate();
    return 0;
}

int OptionView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    mCanvas.setTextColor(theme::kTextOptionPage);
    mCanvas.setFontSize(theme::kSizeSmall);
    wallpaper::draw(&mCanvas);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
