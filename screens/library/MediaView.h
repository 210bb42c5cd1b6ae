// The library browser: a title bar over one list of the music library (songs, albums, a
// cover grid, artists, genres, the now-playing queue, user playlists), drilled down from a
// group to its songs and back. A tapped song plays at once and the list on screen becomes
// the queue; a long press opens the option screens.
//
// Threads: everything runs on the application thread except the adapters' painters and
// the queue builder (updateLitstView), which reads the songs of the list on its own thread
// and hands them over through a message.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "library/MediaProvider.h"
#include "library/MediaTypes.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"
#include "widgets/ListView.h"
#include "widgets/View.h"

namespace tavro {

class AlbumAdapter;
class AlbumBigIonAdapter;
class ArtistAdapter;
class Button;
class GenreAdapter;
class LibraryAdapter;
class MusicAdapter;
class PlayingListAdapter;
class PlayListAdapter;
class TitleView;

// The list of the browser.
class MediaListView : public ListView {
public:
    MediaListView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    // Application thread: the row's kind (RowKind), or -1.
    int rowKind(int row);
};

// Where the top lists were left, so that they open there again.
struct MediaListPositions {
    int songs = 0;
    int artists = 0;
    int albums = 0;
    int genres = 0;
};

class MediaView : public View {
public:
    enum Mode {
        MODE_NONE = -1,
        MODE_PLAYING = 1,
        MODE_SONGS = 2,
        MODE_ARTISTS = 4,
        MODE_ALBUMS = 5,
        MODE_ALBUM_GRID = 6,
        MODE_PLAYLISTS = 7,
        MODE_GENRES = 8,
        MODE_ALBUM_SONGS = 9,
        MODE_GENRE_ARTIST_ALBUM_SONGS = 11,
        MODE_GENRE_ARTISTS = 12,
        MODE_GENRE_ARTIST_ALBUMS = 13,
        MODE_PLAYLIST_SONGS = 15,
        MODE_ARTIST_ALBUMS = 16,
        MODE_ARTIST_ALBUM_SONGS = 17,
        // The lists of the song figures (the History screen).
        MODE_RECENTLY_ADDED = 18,
        MODE_MOST_PLAYED = 19,
        MODE_NEVER_PLAYED = 20,
    };
    static constexpr int kModeCount = MODE_NEVER_PLAYED + 1;
    enum Command {
        CMD_NOW_PLAYING = 1,
        CMD_SORT_BUTTONS = 2,
        CMD_ORDER_BY_TITLE = 17,
        CMD_ORDER_BY_ALBUM = 18,
        CMD_ORDER_BY_ARTIST = 19,
        CMD_ORDER_BY_ADD = 20,
        CMD_GESTURE = 4096,
    };
    enum Notify { NOTIFY_REFRESH = 2, NOTIFY_PLAYING_MOVED = 5 };

    // Application thread, as View's constructor. The view is the one browser until it is
    // destroyed.
    MediaView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~MediaView() override;

    // Application thread. Brings the browser up showing the top list of mode (1, 2, 4, 5,
    // 7, 8, 18, 19 or 20), creating it into slot (as a child of parent) when there is none, and
    // makes it the active view. Blocks on SQLite while the list's ids are read. Answers it.
    static MediaView* open(MediaView*& slot, View* parent, int mode);
    // Application thread; blocks on SQLite. The browser (made into slot as open does) on
    // one artist's albums, or on the songs of the album a song is listed under, that song
    // playing among them when play is set; back from that level leaves the browser.
    static MediaView* openArtist(MediaView*& slot, View* parent, const char* artist);
    static MediaView* openAlbum(MediaView*& slot, View* parent, int songId, bool play);
    // Any thread reads, application thread uses: the browser that exists, or null.
    static MediaView* current();
    // The positions the top lists reopen at (they outlive the view).
    static MediaListPositions& positions();

    // Entry points: each resets the list, loads its adapter, sets the title and the mode.
    // Application thread; they block on SQLite while the ids are read.
    void initPlayingList();
    void initMusicList();
    void initArtistList();
    void initAlbumlist();
    void initPlaylistList();
    void initGenreList();
    // MODE_RECENTLY_ADDED, MODE_MOST_PLAYED or MODE_NEVER_PLAYED.
    void initFigureList(int mode);
    // Application thread: the list on screen again from the library (after a change).
    void reloadList();
    // Application thread: the user playlists, so that a tap adds the song to one of them
    // (then all songs show).
    void pickPlaylistFor(const MediaInfo& song);

    // View operations (application thread).
    int onCreate() override;
    int onDestroy() override;
    int onDraw() override;
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onCommand(int id, int code, View* source) override;
    int onKeyDown(int32_t key, int32_t param2) override;
    // The queue builder's hand-over (VM_BACKGROUND_DONE).
    int onMessage(int32_t message, int32_t param1, int32_t param2) override;

    int mode() const { return mMode; }
    MediaListView* list() const { return mList.get(); }
    TitleView* titleBar() const { return mTitle.get(); }
    bool sortButtonsShown() const { return mSortShown; }
    const MediaInfo& lastTapped() const { return mLastTapped; }
    // The songs of the group last long-pressed, for its option screen.
    const MusicArray& groupSongs() const { return mGroupSongs; }
    // Application thread: the adapter of the list on screen, or null.
    LibraryAdapter* adapter() const;
    // Application thread; blocks until the queue builder and every painter have ended.
    void waitForThreads();
    // Application thread; blocks: the queue builder has ended and its result is applied.
    void finishUpdate();

    // Row taps and long presses (also the list's notifications).
    void tapRow(int row);
    void longPressRow(int row);

private:
    // Switching lists (MediaView.cpp).
    void stopPainters();
    void showList(int mode, LibraryAdapter* adapter, int titleText);
    void setTitleImages(int pressed, int normal);
    void openAlbumSongs(const char* genre, const char* artist, const MusicGroupRow& album,
                        int mode);
    void openArtistAlbums(const char* genre, const char* artist, int mode);
    void openGenreArtists(const char* genre);
    void openPlaylistSongs(int playlistId);
    void tapPlaylist(int row);
    void openSongs(int order);
    void openAlbumGrid();
    void back();
    void leave();
    static MediaView* bringUp(MediaView*& slot, View* parent);
    void rememberPosition();
    int restoredScroll(int mode) const;
    MusicAdapter* songAdapter() const;
    void showSortButtons(bool shown);
    // Taps, sorting, highlight, queue builder (MediaViewTaps.cpp).
    void playSongRow(int row);
    void playQueueRow(int row);
    void sortBy(int command);
    void refreshHighlight();
    bool rowSong(int row, MediaInfo* out);
    void openGroupOptions(int row, int kind);
    void startUpdate();
    static void* updateEntry(void* self);
    void updateLitstView();
    void applyUpdate();

    int mMode = MODE_NONE;
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<MediaListView> mList;
    std::unique_ptr<Button> mSortButtons[4];
    bool mSortShown = false;

    std::unique_ptr<MusicAdapter> mSongs;
    std::unique_ptr<ArtistAdapter> mArtists;
    std::unique_ptr<GenreAdapter> mGenres;
    std::unique_ptr<AlbumAdapter> mAlbums;
    std::unique_ptr<AlbumBigIonAdapter> mGrid;
    std::unique_ptr<PlayingListAdapter> mQueue;
    std::unique_ptr<PlayListAdapter> mPlaylists;
    std::unique_ptr<MusicAdapter> mAlbumSongs;
    std::unique_ptr<MusicAdapter> mArtistAlbumSongs;
    std::unique_ptr<MusicAdapter> mGenreArtistAlbumSongs;
    std::unique_ptr<MusicAdapter> mPlaylistSongs;
    std::unique_ptr<MusicAdapter> mFigureSongs;  // the three lists of the figures
    std::unique_ptr<ArtistAdapter> mGenreArtists;
    std::unique_ptr<AlbumAdapter> mArtistAlbums;
    std::unique_ptr<AlbumAdapter> mGenreArtistAlbums;

    // The values of the levels opened (texts of the tapped rows).
    std::string mGenre, mArtist, mAlbum, mAlbumArtist;
    // Where each group level was left when a row of it was opened.
    int mLevelScroll[kModeCount] = {};
    bool mReturning = false;  // back() is reopening a level
    // The level the browser was opened on from outside its own lists: back leaves there.
    int mLeaveFrom = MODE_NONE;
    MediaInfo mLastTapped;
    int mCurrentPlaylistId = -1;
    bool mPickPlaylist = false;
    MusicArray mGroupSongs;

    // The queue builder: the songs of the list, read on its thread under mUpdateLock.
    Mutex mUpdateLock;
    Thread mUpdateThread;
    const MusicAdapter* mUpdateSource = nullptr;
    MusicArray mUpdateRows;
};

}  // namespace tavro
