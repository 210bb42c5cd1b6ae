/*
 * Turns keystrokes into a library search and shows the hits as a list grouped under headings. The
 * keyboard's notifications edit mTyped and post one message to the view itself; when it arrives,
 * search() asks the media provider, keeps the hits in mResults and passes them to the adapter,
 * which flattens them into rows and refills the list. A tap comes back as a row index, which the
 * adapter resolves to a hit for the frame to open. mSearched holds the text mResults belong to, so
 * an unchanged query is not run again.
 */
#include "screens/library/SearchView.h"

#include "app/ViewManager.h"
#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "library/MediaProvider.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/library/LibraryAdapter.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/library/SearchKeys.h"
#include "screens/library/SearchLayout.h"
#include "widgets/Keyboard.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

namespace box = layout::search;

// Indexed by SearchResultsAdapter::Group, so the order must follow that enum.
const int kHeadings[3] = {STR_ARTISTS, STR_ALBUMS, STR_SONGS};
// A row's param: its group in the high half, the hit in the low (0xFFFF: the heading).
const int32_t kHeadingHit = 0xFFFF;

// A reference into r, valid while r's vectors stay unchanged; a group other than artists or albums
// falls to the songs.
const std::vector<SearchHit>& groupOf(const SearchResults& r, int group) {
    return group == SearchResultsAdapter::GROUP_ARTISTS  ? r.artists
           : group == SearchResultsAdapter::GROUP_ALBUMS ? r.albums
                                                         : r.songs;
}

// Draws with the font and colour the caller has set on the canvas before.
void drawUtf8(Canvas* c, const std::string& text, const Rect& r, uint32_t flags) {
    wchar_t wide[256];
    toWide(CP_UTF8, text.c_str(), -1, wide, 256);
    c->drawText(wide, -1, r, flags);
}

}  // namespace

// ---------------------------------------------------------------------------------------

void SearchResultsAdapter::show(const SearchResults& results) {
    // A copy: the rows index into these vectors, and the view overwrites its own results on its
    // next search.
    mResults = results;
    mRows.clear();
    // With 2 artists, no albums and 1 song the rows are {0,-1} {0,0} {0,1} {2,-1} {2,0}: five
    // rows, and no heading for the albums.
    for (int g = GROUP_ARTISTS; g <= GROUP_SONGS; ++g) {
        const int n = int(groupOf(mResults, g).size());
        if (n == 0) continue;
        mRows.push_back({g, -1});
        for (int i = 0; i < n; ++i) mRows.push_back({g, i});
    }
    // The rows are complete by now, so rowAt and getCount answer even without a list.
    if (mList == nullptr) return;
    mList->setAdapter(this);
    mList->deleteAllItems();
    mList->setItemLayout(layout::kScreenWidth, box::kRowHeight);
    for (size_t i = 0; i < mRows.size(); ++i) {
        ListItem item;
        item.mask = ListItem::MASK_ADAPTER | ListItem::MASK_PARAM;
        // The item number equals the index in mRows; drawItem and tapRow find their row by it.
        item.item = int(i);
        // Hit 3 of the albums packs to 0x10003, the heading of the songs to 0x2FFFF. A hit must
        // stay below 0xFFFF to keep the halves apart; the view asks for at most 50 per group.
        item.param = mRows[i].group << 16 | (mRows[i].hit < 0 ? kHeadingHit : mRows[i].hit);
        mList->insertItem(&item);
    }
    mList->invalidate();
}

// Leaves *out untouched when it answers false.
bool SearchResultsAdapter::rowAt(int index, Row* out) const {
    if (index < 0 || index >= int(mRows.size())) return false;
    *out = mRows[size_t(index)];
    return true;
}

// Null for a heading, whose hit is -1, and for an index past the group's end. The pointer leads
// into mResults and holds until the next show().
const SearchHit* SearchResultsAdapter::hitOf(const Row& row) const {
    const std::vector<SearchHit>& hits = groupOf(mResults, row.group);
    if (row.hit < 0 || row.hit >= int(hits.size())) return nullptr;
    return &hits[size_t(row.hit)];
}

// Answers 1 when the row was drawn, 0 when there was nothing to draw. Coordinates are the row's
// own, from 0,0.
int SearchResultsAdapter::drawItem(Canvas* c, const ListItem* item, int selected, int) {
    Row row;
    if (c == nullptr || item == nullptr || !rowAt(item->item, &row)) return 0;
    const int w = layout::kScreenWidth, h = box::kRowHeight;
    c->setBkMode(BK_TRANSPARENT);
    if (row.hit < 0) {
        c->fillRect(Rect(0, 0, w, h), Brush(theme::kVeil));
        c->setTextColor(theme::kTextTitle);
        c->setFontSize(theme::kSizeDetail);
        c->drawTextString(kHeadings[row.group], box::kHeadingText.rect(),
                          DT_VCENTER | DT_END_ELLIPSIS);
        return 1;
    }
    const SearchHit* hit = hitOf(row);
    if (hit == nullptr) return 0;
    LibraryAdapter::drawRowBackground(c, w, h, !selected);
    c->setTextColor(selected ? theme::kTextLit : theme::kText);
    c->setFontSize(theme::kSizeTitle);
    // An artist has no second line, so its name is centred in the full 68 pixels of the row; the
    // others keep to the upper box (2 to 42) and leave 38 to 66 to the detail.
    const Rect text = row.group == GROUP_ARTISTS
                          ? Rect(box::kRowText.x, 0, box::kRowText.x + box::kRowText.w, h)
                          : box::kRowText.rect();
    drawUtf8(c, hit->text, text, DT_VCENTER | DT_END_ELLIPSIS);
    if (row.group != GROUP_ARTISTS && !hit->detail.empty()) {
        c->setTextColor(theme::kTextDetailBright);
        c->setFontSize(theme::kSizeSmall);
        drawUtf8(c, hit->detail, box::kRowDetail.rect(), DT_VCENTER | DT_END_ELLIPSIS);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------

SearchView::SearchView(const wchar_t* text, MyMusiceFrameView* frame, uint32_t style, int state)
    : View(text, frame, nullptr, style, state), mFrame(frame) {}

// The list lets go of the adapter before the adapter dies, and the adapter, which was built on the
// list's raw pointer, dies before the list.
SearchView::~SearchView() {
    if (mList != nullptr) mList->setAdapter(nullptr);
    mAdapter.reset();
    mList.reset();
    mKeyboard.reset();
    mTitle.reset();
}

// The list stays without an adapter until the first show() attaches one. The language is read
// once, here, and picks the keyboard's pages.
int SearchView::onCreate() {
    const Rect title = layout::titleBar(mRect.width());
    mTitle.reset(new TitleView(L"Title", this, &title, TitleView::STYLE_BACK, 1));
    mTitle->setTitle(STR_SEARCH);
    const Rect results = box::kResults.rect();
    mList.reset(new ListView(L"Search Results", this, &results, ListView::STYLE_ROWS, 1));
    mList->onCreate();
    mAdapter.reset(new SearchResultsAdapter(mList.get()));
    const Rect keys = box::kKeyboard.rect();
    mKeyboard.reset(new KeyboardView(L"Keyboard", this, &keys, 0, 1));
    KeyboardLook look;
    look.key = theme::kKey;
    look.keyPressed = theme::kKeyPressed;
    look.keyLine = theme::kKeyLine;
    look.text = theme::kText;
    look.textPressed = theme::kTextOnLight;
    look.textSize = theme::kSizeKey;
    look.deleteImage = IMG_KEY_DELETE;
    look.spaceText = STR_KEY_SPACE;
    look.imageSide = box::kKeyImage;
    mKeyboard->setLook(look);
    mKeyboardLanguage = gGraphicSystem.getLanguage();
    const KeyboardPage* pages = nullptr;
    const int count = searchkeys::pagesOf(mKeyboardLanguage, &pages);
    mKeyboard->setPages(pages, count);
    invalidate();
    return 0;
}

int SearchView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    wallpaper::draw(&c);
    c.setBkMode(BK_TRANSPARENT);
    c.fillRect(box::kQuery.rect(), Brush(theme::kVeilDark));
    c.drawImage(IMG_SEARCH_FIELD, box::kQueryIcon.x, box::kQueryIcon.y, 1);
    c.setFontSize(theme::kSizeRow);
    if (mTyped.empty()) {
        c.setTextColor(theme::kTextDetail);
        c.drawTextString(STR_SEARCH_HINT, box::kQueryText.rect(), DT_VCENTER | DT_END_ELLIPSIS);
    } else {
        c.setTextColor(theme::kText);
        // The end of a long query shows: what is being typed stays in view.
        const bool fits = c.measureText(mTyped.c_str()).width <= box::kQueryText.w;
        c.drawText(mTyped.c_str(), -1, box::kQueryText.rect(),
                   fits ? uint32_t(DT_VCENTER) : uint32_t(DT_VCENTER | DT_RIGHT));
        // Between a keystroke and its search mResults still belong to the older text, so the
        // notice waits until mSearched has caught up.
        if (mResults.count() == 0 && mSearched == mTyped) {
            c.setTextColor(theme::kTextDetailBright);
            c.setFontSize(theme::kSizeTitle);
            c.drawTextString(STR_SEARCH_NO_RESULTS, box::kResults.rect(),
                             DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }
    endDraw(bitmap);
    return 0;
}

// Runs the query at once, whatever mSearched says; the check for an unchanged text is onMessage's.
void SearchView::search() {
    char utf8[1024];
    toUtf8(mTyped.c_str(), utf8, sizeof utf8);
    gMediaProvider.search(utf8, kMostHits, &mResults);
    mSearched = mTyped;
    LOG_INFO("search \"%s\": %d artists, %d albums, %d songs", utf8, int(mResults.artists.size()),
             int(mResults.albums.size()), int(mResults.songs.size()));
    if (mAdapter != nullptr) mAdapter->show(mResults);
    invalidate();
}

// Redraws the typed text at once but posts a single message for a burst of keys: with "a", "b" and
// "c" typed before it is handled, only "a" posts, and the search sees "abc".
void SearchView::searchSoon() {
    invalidate();
    if (mSearchPending) return;
    mSearchPending = true;
    postMessage(this, kSearchMessage, 0, 0);
}

int SearchView::onMessage(int32_t message, int32_t param1, int32_t param2) {
    if (message != kSearchMessage) return View::onMessage(message, param1, param2);
    // Cleared before the search, so that a later key can post again. A key typed and erased in the
    // meantime leaves mTyped equal to mSearched, and no query runs.
    mSearchPending = false;
    if (mSearched != mTyped) search();
    return 0;
}

void SearchView::type(wchar_t c) {
    searchkeys::type(&mTyped, c);
    searchSoon();
}

void SearchView::erase() {
    searchkeys::erase(&mTyped);
    searchSoon();
}

// Calls search() directly because the text is the same and only the library has changed. The list
// is emptied and refilled on the way, so the scroll position is read before and put back after.
void SearchView::refresh() {
    const int y = mList != nullptr ? mList->getScrollY() : 0;
    search();
    if (mList != nullptr) mList->setScrollY(y);
}

// Posted, not done on the spot: the call comes from a notification or command still being handled,
// and its source may be a child that would die with this view.
void SearchView::leave() {
    postMessage(this, VM_DESTROY, 0, 0);
}

void SearchView::tapRow(int index) {
    SearchResultsAdapter::Row row;
    if (mAdapter == nullptr || !mAdapter->rowAt(index, &row)) return;
    // A heading gives no hit, so a tap on it does nothing.
    const SearchHit* hit = mAdapter->hitOf(row);
    MediaInfo song;
    // In all three groups the hit's id is looked up as a song; the artist's name or the album then
    // comes from that song. A lookup that does not answer 1 drops the tap.
    if (hit == nullptr || gMediaProvider.getMusicById(&song, hit->id) != 1) return;
    switch (row.group) {
        case SearchResultsAdapter::GROUP_ARTISTS:
            mFrame->showArtist(song.artist);
            break;
        case SearchResultsAdapter::GROUP_ALBUMS:
            // Album and song taps pass the same kind of id; the flag alone tells them apart.
            mFrame->showAlbum(song._id, false);
            break;
        default:
            mFrame->showAlbum(song._id, true);
            break;
    }
}

// value means a character from the keyboard and a row index from the list.
int SearchView::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr) return 0;
    if (source == mKeyboard.get()) {
        if (code == KeyboardView::NOTIFY_CHARACTER) type(wchar_t(value));
        if (code == KeyboardView::NOTIFY_DELETE) erase();
    } else if (source == mList.get()) {
        if (code == ListView::NOTIFY_TAP) tapRow(value);
    } else if (source == mTitle.get() && code == TitleView::NOTIFY_BACK) {
        leave();
    }
    return 0;
}

int SearchView::onCommand(int id, int, View*) {
    if (id == (ListView::kSwipeCommand & 0xFFFF)) leave();
    return 0;
}

}  // namespace tavro
