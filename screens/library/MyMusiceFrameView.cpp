/*
 * Turns taps on the home tiles into child screens and decides which screen shows when one of them
 * closes. Each child is created at its first use and then reused, held by its own owning pointer,
 * while mOpen only points at the one opened last. onFunction sends a tile to the finder, the
 * search, the history or a browser list. onChildDestroyed deletes the child that ended and brings
 * up the search or history screen if one exists, otherwise this frame.
 */
#include "screens/library/MyMusiceFrameView.h"

#include "app/ViewManager.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/folders/FinderView.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicHistoryView.h"
#include "screens/library/SearchView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

// The browser's list of each tile that opens one.
int modeOf(int function) {
    // Folders, search and history have no browser list and fall to MODE_NONE; onFunction deals
    // with them before it asks here.
    switch (function) {
        case MyMusiceFrameView::FN_PLAYING_LIST:
            return MediaView::MODE_PLAYING;
        case MyMusiceFrameView::FN_SONGS:
            return MediaView::MODE_SONGS;
        case MyMusiceFrameView::FN_ARTISTS:
            return MediaView::MODE_ARTISTS;
        case MyMusiceFrameView::FN_ALBUMS:
            return MediaView::MODE_ALBUMS;
        case MyMusiceFrameView::FN_PLAYLISTS:
            return MediaView::MODE_PLAYLISTS;
        case MyMusiceFrameView::FN_GENRES:
            return MediaView::MODE_GENRES;
        default:
            return MediaView::MODE_NONE;
    }
}

}  // namespace

// The right column ends at 461 in every row (244 + 217, 319 + 142), and the bottom row at 761 (623
// + 138). Albums run the full 283 from 478 to 761, beside pairs of 138 with a gap of 7. A tile
// that changes size needs its neighbours adjusted.
const FrameTile MyMusiceFrameView::kTiles[kTileCount] = {
    {FN_PLAYING_LIST, 244, 30, 217, 217, IMG_MUSIC_TILE_NOW_PLAYING,
     IMG_MUSIC_TILE_NOW_PLAYING_PRESSED, STR_NOW_PLAYING},
    {FN_SONGS, 19, 254, 217, 217, IMG_MUSIC_TILE_ALL_SONGS, IMG_MUSIC_TILE_ALL_SONGS_PRESSED,
     STR_SONGS},
    {FN_FOLDERS, 244, 254, 217, 217, IMG_MUSIC_TILE_FOLDERS, IMG_MUSIC_TILE_FOLDERS_PRESSED,
     STR_FOLDERS},
    {FN_ARTISTS, 19, 478, 147, 138, IMG_MUSIC_TILE_ARTISTS, IMG_MUSIC_TILE_ARTISTS_PRESSED,
     STR_ARTISTS},
    {FN_ALBUMS, 173, 478, 139, 283, IMG_MUSIC_TILE_ALBUMS, IMG_MUSIC_TILE_ALBUMS_PRESSED,
     STR_ALBUMS},
    {FN_PLAYLISTS, 319, 478, 142, 138, IMG_MUSIC_TILE_PLAYLISTS, IMG_MUSIC_TILE_PLAYLISTS_PRESSED,
     STR_PLAYLISTS},
    {FN_GENRES, 19, 623, 147, 138, IMG_MUSIC_TILE_GENRES, IMG_MUSIC_TILE_GENRES_PRESSED,
     STR_GENRES},
    // Below the back corner, beside now playing.
    {FN_SEARCH, 19, 120, 217, 127, IMG_MUSIC_TILE_SEARCH, IMG_MUSIC_TILE_SEARCH_PRESSED,
     STR_SEARCH},
    // Below playlists, which give up the lower half of their column.
    {FN_HISTORY, 319, 623, 142, 138, IMG_MUSIC_TILE_HISTORY, IMG_MUSIC_TILE_HISTORY_PRESSED,
     STR_HISTORY},
};

MyMusiceFrameView::MyMusiceFrameView(const wchar_t* text, View* parent, const Rect* rect,
                                     uint32_t style, int state)
    : FrameView(text, parent, rect, style, state) {
    // No header picture and no title: the tiles are the page.
    setTiles(kTiles, kTileCount, 0, 0, -1);
}

MyMusiceFrameView::~MyMusiceFrameView() {
    releaseChildren();
}

// mOpen owns nothing and is cleared with the children it may point at. The pointers are nulled
// because both onDestroy and the destructor come through here.
void MyMusiceFrameView::releaseChildren() {
    mOpen = nullptr;
    delete mMediaView;
    mMediaView = nullptr;
    delete mFinderView;
    mFinderView = nullptr;
    delete mSearchView;
    mSearchView = nullptr;
    delete mHistoryView;
    mHistoryView = nullptr;
}

// Leaves mOpen to the caller, unlike openSearch and openHistory, which set it themselves.
void MyMusiceFrameView::openFinder() {
    if (mFinderView == nullptr) {
        mFinderView = new FinderView(L"Finder View", this, nullptr, kStyleScreen, 1);
        mFinderView->onCreate();
    } else {
        // The folder shown stays what it was at the last visit.
        gViewManager.mViewZAxis.bringViewToTop(mFinderView);
    }
    mFinderView->invalidate();
    gViewManager.mViewZAxis.setActive(mFinderView);
}

void MyMusiceFrameView::openSearch() {
    if (mSearchView == nullptr) {
        mSearchView = new SearchView(L"SearchView", this, kStyleScreen, 1);
        mSearchView->onCreate();
    } else {
        // The search screen is reused as it was left, so its earlier state is still there on
        // return.
        gViewManager.mViewZAxis.bringViewToTop(mSearchView);
    }
    mSearchView->invalidate();
    gViewManager.mViewZAxis.setActive(mSearchView);
    mOpen = mSearchView;
}

void MyMusiceFrameView::openHistory() {
    if (mHistoryView == nullptr) {
        mHistoryView = new MusicHistoryView(L"My MusicHistory", this, kStyleScreen, 1);
        mHistoryView->onCreate();
    }
    showOnTop(mHistoryView);
    mOpen = mHistoryView;
}

void MyMusiceFrameView::openList(int mode) {
    MediaView::open(mMediaView, this, mode);
    // Read after the call, so that mOpen takes the browser that the call left in mMediaView.
    // showArtist and showAlbum keep the same order.
    mOpen = mMediaView;
}

void MyMusiceFrameView::showArtist(const char* artist) {
    MediaView::openArtist(mMediaView, this, artist);
    mOpen = mMediaView;
}

void MyMusiceFrameView::showAlbum(int songId, bool play) {
    MediaView::openAlbum(mMediaView, this, songId, play);
    mOpen = mMediaView;
}

int MyMusiceFrameView::onFunction(const FrameTile* tile, int) {
    if (tile == nullptr) return 0;
    if (tile->code == FN_SEARCH) {
        openSearch();
        return 0;
    }
    if (tile->code == FN_HISTORY) {
        openHistory();
        return 0;
    }
    if (tile->code == FN_FOLDERS) {
        openFinder();
        mOpen = mFinderView;
        return 0;
    }
    const int mode = modeOf(tile->code);
    // A code that is no known tile gives MODE_NONE and opens nothing.
    if (mode != MediaView::MODE_NONE) openList(mode);
    return 0;
}

void MyMusiceFrameView::reloadSubScreen() {
    if (mOpen == nullptr) return;
    // The search is refreshed even when it lies under a browser it opened, so its results are
    // current when the user comes back to it.
    if (mSearchView != nullptr) mSearchView->refresh();
    if (mOpen == mMediaView) {
        mMediaView->reloadList();
    } else if (mOpen == mFinderView && mFinderView->depth() > 0) {
        mFinderView->fillDirectoryFile(mFinderView->path().c_str());
    }
}

// A swipe to the right or any other command is ignored here.
int MyMusiceFrameView::onCommand(int id, int code, View*) {
    if (id == kBackCommand || (id == kSwipeCommand && code == SWIPE_LEFT)) {
        startTransition(1);
        gPlayer.showPlayingView();
    }
    return 0;
}

// The view is raised before it becomes the active one, so that input goes to the screen the user
// sees.
void MyMusiceFrameView::showOnTop(View* view) {
    ViewZAxis& stack = gViewManager.mViewZAxis;
    stack.bringViewToTop(view);
    view->invalidate();
    stack.setActive(view);
}

void MyMusiceFrameView::comeBack() {
    showOnTop(this);
}

// The child must be one of the four held here; for any other view nothing is deleted and mOpen
// stays.
int MyMusiceFrameView::onChildDestroyed(View* child, int32_t) {
    if (child == nullptr) return 0;
    if (child == mMediaView) {
        delete mMediaView;
        mMediaView = nullptr;
    } else if (child == mFinderView) {
        delete mFinderView;
        mFinderView = nullptr;
    } else if (child == mSearchView) {
        delete mSearchView;
        mSearchView = nullptr;
    } else if (child == mHistoryView) {
        delete mHistoryView;
        mHistoryView = nullptr;
    } else {
        return 0;
    }
    // mOpen must not keep pointing at the deleted child. It falls back to the browser, then the
    // finder, and becomes null when neither exists.
    if (mOpen == child)
        mOpen = mMediaView != nullptr ? static_cast<View*>(mMediaView) : mFinderView;
    // What the search or the History screen opened returns there.
    View* opener = mSearchView != nullptr ? static_cast<View*>(mSearchView) : mHistoryView;
    // When an album opened from the search closes, mSearchView still exists, so it becomes mOpen
    // and is raised in place of the home tiles. With both openers alive, the search goes before
    // the history.
    if (opener != nullptr) {
        mOpen = opener;
        showOnTop(opener);
        return 0;
    }
    comeBack();
    return 0;
}

int MyMusiceFrameView::onDestroy() {
    releaseChildren();
    return FrameView::onDestroy();
}

}  // namespace tavro
