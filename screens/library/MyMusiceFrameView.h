// The music home ("My Music"): tiles that open the library browser on the queue, all
// songs, artists, albums, user playlists or genres, the folder browser, the search and the
// History screen (the lists of the song figures). It keeps the one browser, folder browser,
// search and History screen it opened as its children until they close.
// The back corner and a swipe to the left return to now playing. Application thread.
#pragma once

#include <stdint.h>

#include "screens/common/FrameView.h"

namespace tavro {

class FinderView;
class MediaView;
class MusicHistoryView;
class SearchView;

class MyMusiceFrameView : public FrameView {
public:
    // What each tile opens (its code).
    enum Function {
        FN_PLAYING_LIST = 0,
        FN_SONGS = 1,
        FN_FOLDERS = 2,
        FN_ARTISTS = 3,
        FN_ALBUMS = 4,
        FN_PLAYLISTS = 5,
        FN_GENRES = 6,
        FN_SEARCH = 7,
        FN_HISTORY = 8,
    };
    static constexpr int kTileCount = 9;
    static const FrameTile kTiles[kTileCount];

    // Application thread, as View's constructor.
    MyMusiceFrameView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                      int state);
    ~MyMusiceFrameView() override;

    // Application thread; blocks on SQLite while the list's rows are read. Opens the
    // tile's list. Answers 0.
    int onFunction(const FrameTile* tile, int y) override;
    // Application thread. Back corner and swipe left: now playing. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread. A list it opened ended: deleted, the frame shows again.
    int onChildDestroyed(View* child, int32_t param2) override;
    int onDestroy() override;

    // Application thread. The list screen opened last and still open, or null.
    View* subScreen() const { return mOpen; }
    MediaView* mediaView() const { return mMediaView; }
    FinderView* finderView() const { return mFinderView; }
    SearchView* searchView() const { return mSearchView; }
    MusicHistoryView* historyView() const { return mHistoryView; }
    // Application thread; blocks on SQLite. The browser on a top list (MediaView's mode).
    void openList(int mode);
    // Application thread; blocks on SQLite. The browser on an artist's albums, or on the
    // songs of a song's album (playing that song when play is set), for the search
    // screen: back from there returns to it.
    void showArtist(const char* artist);
    void showAlbum(int songId, bool play);
    // Application thread; blocks on SQLite. The open list reads its rows again.
    void reloadSubScreen();

private:
    void comeBack();
    void releaseChildren();

    void openFinder();
    void openSearch();
    void openHistory();
    void showOnTop(View* view);

    MediaView* mMediaView = nullptr;
    FinderView* mFinderView = nullptr;
    SearchView* mSearchView = nullptr;
    MusicHistoryView* mHistoryView = nullptr;
    View* mOpen = nullptr;
};

}  // namespace tavro
