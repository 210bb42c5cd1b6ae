// The browser's frame: building the screen, switching lists and painters, the title bar's
// buttons and the way back (the entry points and the levels are in MediaViewLevels.cpp).
#include "screens/library/MediaView.h"

#include "app/ViewManager.h"
#include "library/MediaProvider.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/EmptyText.h"
#include "screens/common/Layout.h"
#include "screens/common/RailLetters.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/library/AlbumAdapter.h"
#include "screens/library/ArtistAdapter.h"
#include "screens/library/MusicAdapter.h"
#include "screens/playlists/PlayListAdapter.h"
#include "screens/shell/Player.h"
#include "widgets/Button.h"

namespace tavro {

namespace {

// Index i here, in kSortNames and in CMD_ORDER_BY_TITLE + i means the same order, so the three
// must keep one sequence: 0 is title (command 17), 3 is added (command 20).
const int kSortTexts[4] = {STR_SORT_BY_TITLE, STR_SORT_BY_ALBUM, STR_SORT_BY_ARTIST,
                           STR_SORT_BY_ADDED};

const int kSortTop = 69;
const int kSortWidth = 120;
const int kSortHeight = 69;
const wchar_t* const kSortNames[4] = {L"mOrderByTitle", L"mOrderByAlbum", L"mOrderByArtist",
                                      L"mOrderByAdd"};
const int kKeyRepaint = 158;

// Set by the constructor and cleared by onDestroy or the destructor, but only while it still names
// that view, so an old browser that ends late does not wipe out a newer one.
MediaView* gCurrentBrowser = nullptr;
// Lives outside the view, so a browser made later opens its top lists where the last one left
// them. Only leave() writes it in this file, through rememberPosition().
MediaListPositions gRemembered;

}  // namespace

MediaListView::MediaListView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                             int state)
    : ListView(text, parent, rect, style, state) {}

// Asks the list for the row's param alone, through the mask; a getItem() result other than 0
// becomes -1.
int MediaListView::rowKind(int row) {
    ListItem r;
    r.mask = ListItem::MASK_PARAM;
    r.item = row;
    if (getItem(&r) != 0) return -1;
    return r.param;
}

// ---------------------------------------------------------------------------------------

MediaView::MediaView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {
    gCurrentBrowser = this;
}

// The threads end first, because the painters work through the adapters and the queue builder
// reads from one of them. This also runs after onDestroy, when the list, title and buttons are
// already null, so each step has to bear being repeated.
MediaView::~MediaView() {
    waitForThreads();
    if (gCurrentBrowser == this) gCurrentBrowser = nullptr;
    // The adapters end before the list they draw into.
    mPlaylists.reset();
    mSongs.reset();
    mArtists.reset();
    mGenres.reset();
    mAlbums.reset();
    mGrid.reset();
    mQueue.reset();
    mAlbumSongs.reset();
    mArtistAlbumSongs.reset();
    mGenreArtistAlbumSongs.reset();
    mPlaylistSongs.reset();
    mFigureSongs.reset();
    mGenreArtists.reset();
    mArtistAlbums.reset();
    mGenreArtistAlbums.reset();
    for (auto& b : mSortButtons) b.reset();
    mList.reset();
    mTitle.reset();
}

MediaView* MediaView::current() {
    return gCurrentBrowser;
}

MediaListPositions& MediaView::positions() {
    return gRemembered;
}

// Builds the frame only. mMode stays MODE_NONE and the list has no adapter until an entry point
// reaches showList(); the artists title set here stands until then.
int MediaView::onCreate() {
    const Rect title = layout::titleBar(mRect.width());
    mTitle.reset(new TitleView(L"Title", this, &title, TitleView::STYLE_RIGHT, 1));
    mTitle->setTitle(STR_ARTISTS);
    const Rect rows = layout::belowTitle(mRect.width(), mRect.height());
    mList.reset(new MediaListView(L"Media List", this, &rows, ListView::STYLE_ROWS, 1));
    mList->onCreate();
    mList->setTextColors(theme::kText, theme::kTextLit);
    mList->setRailLook(railletters::look());
    for (int i = 0; i < 4; ++i) {
        const Rect r(i * kSortWidth, kSortTop, (i + 1) * kSortWidth, kSortTop + kSortHeight);
        // Button i takes its command and its place from i: 0 sends command 17 from x 0 to 120, 3
        // sends command 20 from x 360 to 480, all between y 69 and 138.
        mSortButtons[i].reset(new Button(CMD_ORDER_BY_TITLE + i, kSortNames[i], this, &r, 0, 0));
        mSortButtons[i]->setTextId(kSortTexts[i]);
    }
    mSortShown = false;
    invalidate();
    return 0;
}

// The views go here while the adapters stay until the destructor. From here on mList is null,
// which is why showList(), reloadList() and rememberPosition() test it first.
int MediaView::onDestroy() {
    waitForThreads();
    if (gCurrentBrowser == this) gCurrentBrowser = nullptr;
    for (auto& b : mSortButtons) b.reset();
    // The adapters keep pointing at the list; nothing draws through them any more.
    if (mList != nullptr) mList->setAdapter(nullptr);
    mList.reset();
    mTitle.reset();
    return View::onDestroy();
}

int MediaView::onDraw() {
    LOG_DEBUG("MediaView onDraw");
    Bitmap* bitmap = beginDraw(theme::kScreen);
    // Without a bitmap nothing was begun, so endDraw() is not called either.
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    // The text comes after the wallpaper, which would otherwise cover it. adapter() is null for
    // MODE_PLAYLISTS and before the first list, so no empty text is drawn then.
    const LibraryAdapter* a = adapter();
    if (a != nullptr && mList != nullptr && a->filledCount() == 0)
        drawEmptyText(mCanvas, a->emptyText(), mList->mRect);
    endDraw(bitmap);
    return 0;
}

int MediaView::onKeyDown(int32_t key, int32_t) {
    if (key == kKeyRepaint) invalidate();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Switching lists

LibraryAdapter* MediaView::adapter() const {
    // MODE_PLAYLISTS falls to the default and gives null even when mPlaylists exists, so callers
    // handle that mode apart, as reloadList() does.
    switch (mMode) {
        case MODE_PLAYING:
            return mQueue.get();
        case MODE_SONGS:
            return mSongs.get();
        case MODE_ARTISTS:
            return mArtists.get();
        case MODE_ALBUMS:
            return mAlbums.get();
        case MODE_ALBUM_GRID:
            return mGrid.get();
        case MODE_GENRES:
            return mGenres.get();
        case MODE_ALBUM_SONGS:
            return mAlbumSongs.get();
        case MODE_GENRE_ARTIST_ALBUM_SONGS:
            return mGenreArtistAlbumSongs.get();
        case MODE_GENRE_ARTISTS:
            return mGenreArtists.get();
        case MODE_GENRE_ARTIST_ALBUMS:
            return mGenreArtistAlbums.get();
        case MODE_PLAYLIST_SONGS:
            return mPlaylistSongs.get();
        case MODE_ARTIST_ALBUMS:
            return mArtistAlbums.get();
        case MODE_ARTIST_ALBUM_SONGS:
            return mArtistAlbumSongs.get();
        // The three figure lists share one adapter, which initFigureList() points at another
        // source on each opening.
        case MODE_RECENTLY_ADDED:
        case MODE_MOST_PLAYED:
        case MODE_NEVER_PLAYED:
            return mFigureSongs.get();
        default:
            return nullptr;
    }
}

MusicAdapter* MediaView::songAdapter() const {
    // Answers only for modes whose rows come from a MusicAdapter. The queue shows songs too, but
    // through a PlayingListAdapter, so MODE_PLAYING gives null here.
    switch (mMode) {
        case MODE_SONGS:
            return mSongs.get();
        case MODE_ALBUM_SONGS:
            return mAlbumSongs.get();
        case MODE_GENRE_ARTIST_ALBUM_SONGS:
            return mGenreArtistAlbumSongs.get();
        case MODE_PLAYLIST_SONGS:
            return mPlaylistSongs.get();
        case MODE_ARTIST_ALBUM_SONGS:
            return mArtistAlbumSongs.get();
        case MODE_RECENTLY_ADDED:
        case MODE_MOST_PLAYED:
        case MODE_NEVER_PLAYED:
            return mFigureSongs.get();
        default:
            return nullptr;
    }
}

void MediaView::stopPainters() {
    // The player's flag goes up before the first painter is stopped. Then every adapter in the
    // array is stopped, not just the one on screen; a new LibraryAdapter member has to be added
    // there, or its painter would run on through a switch of lists and through destruction.
    gPlayer.mstopPaint = 1;
    LibraryAdapter* all[] = {mSongs.get(),
                             mArtists.get(),
                             mGenres.get(),
                             mAlbums.get(),
                             mGrid.get(),
                             mQueue.get(),
                             mAlbumSongs.get(),
                             mArtistAlbumSongs.get(),
                             mGenreArtistAlbumSongs.get(),
                             mPlaylistSongs.get(),
                             mFigureSongs.get(),
                             mGenreArtists.get(),
                             mArtistAlbums.get(),
                             mGenreArtistAlbums.get()};
    for (LibraryAdapter* a : all)
        if (a != nullptr) a->stopPainter();
}

void MediaView::waitForThreads() {
    stopPainters();
    finishUpdate();
}

int MediaView::restoredScroll(int mode) const {
    // Only the four lists with a field in MediaListPositions have a place to return to. A stored 0
    // is passed on as 0, and showList() turns it into kNoScroll.
    switch (mode) {
        case MODE_SONGS:
            return gRemembered.songs;
        case MODE_ARTISTS:
            return gRemembered.artists;
        case MODE_ALBUMS:
            return gRemembered.albums;
        case MODE_GENRES:
            return gRemembered.genres;
        default:
            return LibraryAdapter::kNoScroll;
    }
}

// Must run while the list still exists and mMode still names what it shows. Leaving from a group
// level, the grid, the queue or a figure list changes none of the stored positions.
void MediaView::rememberPosition() {
    if (mList == nullptr) return;
    const int y = mList->getScrollY();
    switch (mMode) {
        case MODE_SONGS:
            gRemembered.songs = y;
            break;
        case MODE_ARTISTS:
            gRemembered.artists = y;
            break;
        case MODE_ALBUMS:
            gRemembered.albums = y;
            break;
        case MODE_GENRES:
            gRemembered.genres = y;
            break;
        default:
            break;
    }
}

// Every change of level goes through here, and the adapter must already carry its query or filter,
// since refresh() uses it at once. A titleText of 0 leaves the title as it is, and a null adapter
// leaves an empty list for the caller to fill.
void MediaView::showList(int mode, LibraryAdapter* a, int titleText) {
    if (mList == nullptr) return;
    // The level being left stops adding rows before anything of it is reset.
    stopPainters();
    finishUpdate();
    // The scroll is saved under the old mode, so this comes before mMode changes and before the
    // refill. Artists left at 340 put 340 into mLevelScroll[4], and back() to the artists scrolls
    // there again. The range test keeps MODE_NONE (-1) out of the array.
    if (mMode >= 0 && mMode < kModeCount) mLevelScroll[mMode] = mList->getScrollY();
    mMode = mode;
    if (titleText != 0 && mTitle != nullptr) mTitle->setTitle(titleText);
    if (a == nullptr) {
        mList->setAdapter(nullptr);
        mList->deleteAllItems();
        return;
    }
    // One adapter can serve several modes, as mFigureSongs does for 18 to 20, so it is told the
    // mode before each fill.
    a->setBrowserMode(mode);
    // A level reopened on the way back shows where it was left; a top list where the
    // browser last left it.
    int scroll =
        mReturning && mode >= 0 && mode < kModeCount ? mLevelScroll[mode] : restoredScroll(mode);
    // Given before refresh(), because it is the fill started there that uses it. A scroll of 0 is
    // the top, so no scroll is asked for.
    a->setScrollAfterFill(scroll == 0 ? LibraryAdapter::kNoScroll : scroll);
    a->refresh();
    // The text of an empty list lies under it.
    invalidate();
}

// The images do not decide what the right button does: onNotify() chooses by mMode. Levels without
// an action there pass 0, 0.
void MediaView::setTitleImages(int pressed, int normal) {
    if (mTitle != nullptr) mTitle->setRightImages(pressed, normal);
}

void MediaView::showSortButtons(bool shown) {
    mSortShown = shown;
    for (auto& b : mSortButtons) {
        if (b == nullptr) continue;
        b->setVisible(shown ? 1 : 0);
        // Raised at each showing, since a view raised in the meantime would otherwise lie over the
        // buttons.
        if (shown) gViewManager.mViewZAxis.bringViewToTop(b.get());
    }
    invalidate();
}

void MediaView::reloadList() {
    switch (mMode) {
        case MODE_PLAYING:
        case MODE_SONGS:
        case MODE_ARTISTS:
        case MODE_ALBUMS:
        case MODE_ALBUM_GRID:
        case MODE_GENRES:
        case MODE_ALBUM_SONGS:
        case MODE_GENRE_ARTIST_ALBUM_SONGS:
        case MODE_GENRE_ARTISTS:
        case MODE_GENRE_ARTIST_ALBUMS:
        case MODE_PLAYLIST_SONGS:
        case MODE_ARTIST_ALBUMS:
        case MODE_ARTIST_ALBUM_SONGS:
        case MODE_RECENTLY_ADDED:
        case MODE_MOST_PLAYED:
        case MODE_NEVER_PLAYED: {
            // Refills in place instead of calling showList(), which would take the scroll from the
            // remembered positions. The offset is read before the refill, so a list standing at
            // 250 is asked to scroll to 250 again, while mode, title and saved level positions
            // stay untouched.
            LibraryAdapter* a = adapter();
            if (a == nullptr || mList == nullptr) return;
            const int y = mList->getScrollY();
            stopPainters();
            finishUpdate();
            a->setScrollAfterFill(y == 0 ? LibraryAdapter::kNoScroll : y);
            a->refresh();
            invalidate();
            break;
        }
        case MODE_PLAYLISTS:
            if (mPlaylists) mPlaylists->refresh();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Title bar and back

void MediaView::leave() {
    stopPainters();
    finishUpdate();
    // The position is read from the list, so this comes before either way of ending the view.
    rememberPosition();
    if (mParent != nullptr) {
        // The frame that made the browser deletes it once it is destroyed.
        postMessage(this, VM_DESTROY, 0, 0);
    } else {
        gPlayer.dismissView(this);
    }
}

// Goes up one level according to mMode: 9 to 5, 15 to 7, 17 to 16 to 4, and 11 to 13 to 12 to 8.
// The other modes, the cover grid among them, have no level above and leave the browser.
void MediaView::back() {
    LOG_INFO("NM_TITLE_BACK mMode===%d", mMode);
    showSortButtons(false);
    // A browser opened from outside on an artist has 16 here: from an album's songs (17) back goes
    // to 16, and the next back leaves instead of showing all artists. After open() the value is
    // MODE_NONE, which matches no list.
    if (mMode == mLeaveFrom) {
        leave();
        return;
    }
    // Holds only during the switch below, so that showList() takes the scroll from mLevelScroll.
    // Left on, it would make later openings of a top list ignore the remembered positions.
    mReturning = true;
    switch (mMode) {
        case MODE_ALBUM_SONGS:
            initAlbumlist();
            break;
        case MODE_GENRE_ARTIST_ALBUM_SONGS: {
            // Copies, because openArtistAlbums() assigns mArtist from its argument, and a pointer
            // into mArtist would point at the very string being rewritten. The cases below copy
            // for the same reason.
            std::string genre = mGenre, artist = mArtist;
            openArtistAlbums(genre.c_str(), artist.c_str(), MODE_GENRE_ARTIST_ALBUMS);
            break;
        }
        case MODE_GENRE_ARTISTS:
            initGenreList();
            break;
        case MODE_GENRE_ARTIST_ALBUMS: {
            std::string genre = mGenre;
            openGenreArtists(genre.c_str());
            break;
        }
        case MODE_PLAYLIST_SONGS:
            mCurrentPlaylistId = -1;
            initPlaylistList();
            break;
        case MODE_ARTIST_ALBUMS:
            initArtistList();
            break;
        case MODE_ARTIST_ALBUM_SONGS: {
            std::string artist = mArtist;
            openArtistAlbums(nullptr, artist.c_str(), MODE_ARTIST_ALBUMS);
            break;
        }
        default:
            leave();
            break;
    }
    mReturning = false;
}

int MediaView::onNotify(View* source, int32_t code, int32_t value) {
    // The null test matters: after onDestroy mList is null, and a notification without a source
    // would otherwise pass for one from the list. The same holds for the title below.
    if (source != nullptr && source == mList.get()) {
        if (code == ListView::NOTIFY_TAP) tapRow(value);
        if (code == ListView::NOTIFY_LONG_PRESS) longPressRow(value);
        return 0;
    }
    if (source != nullptr && source == mTitle.get()) {
        if (code == TitleView::NOTIFY_BACK) {
            back();
        } else if (code == TitleView::NOTIFY_RIGHT) {
            // The right button opens or closes the sort buttons on the queue and the songs, and
            // switches between album list and cover grid on the albums; in other modes the tap
            // does nothing.
            if (mMode == MODE_PLAYING || mMode == MODE_SONGS) {
                showSortButtons(!mSortShown);
            } else if (mMode == MODE_ALBUMS) {
                openAlbumGrid();
            } else if (mMode == MODE_ALBUM_GRID) {
                initAlbumlist();
            }
        }
        return 0;
    }
    if (source == nullptr && code == NOTIFY_PLAYING_MOVED) refreshHighlight();
    if (source == nullptr && code == NOTIFY_REFRESH) {
        // reloadList() waits for the queue builder only in modes with a LibraryAdapter, so the
        // wait here covers the playlists as well.
        finishUpdate();
        reloadList();
    }
    return 0;
}

int MediaView::onCommand(int id, int code, View*) {
    switch (id) {
        case CMD_ORDER_BY_TITLE:
        case CMD_ORDER_BY_ALBUM:
        case CMD_ORDER_BY_ARTIST:
        case CMD_ORDER_BY_ADD:
            sortBy(id);
            break;
        case CMD_SORT_BUTTONS:
            showSortButtons(!mSortShown);
            break;
        case CMD_NOW_PLAYING:
            // The painters stop before the playing view comes up over the list.
            stopPainters();
            gPlayer.showPlayingView();
            break;
        case CMD_GESTURE:
            LOG_INFO("GESTURE_ID");
            if (code == 1) gPlayer.showPlayingView();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tavro
