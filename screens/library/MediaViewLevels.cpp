// The browser's entry points and its levels: the browser brought up from outside on a top
// list, an artist or a song's album; each top list; a group's level opened from its row.
#include "app/ViewManager.h"
#include "library/MediaProvider.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/library/AlbumAdapter.h"
#include "screens/library/ArtistAdapter.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicAdapter.h"
#include "screens/playlists/PlayListAdapter.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

const int kTextNowPlaying = STR_NOW_PLAYING;
const int kTextSongs = STR_SONGS;
const int kTextArtists = STR_ARTISTS;
const int kTextAlbums = STR_ALBUMS;
const int kTextPlaylists = STR_PLAYLISTS;
const int kTextGenres = STR_GENRES;

// The list and the title of each list of the song figures.
struct FigureList {
    int mode;
    int source;
    int title;
};
// A further figure list needs more than a row here: its mode also has to be in the switches of
// open(), adapter(), songAdapter() and reloadList(), and below kModeCount for its scroll to be
// saved.
const FigureList kFigureLists[] = {
    {MediaView::MODE_RECENTLY_ADDED, MusicAdapter::SOURCE_RECENTLY_ADDED, STR_RECENTLY_ADDED},
    {MediaView::MODE_MOST_PLAYED, MusicAdapter::SOURCE_MOST_PLAYED, STR_MOST_PLAYED},
    {MediaView::MODE_NEVER_PLAYED, MusicAdapter::SOURCE_NEVER_PLAYED, STR_NEVER_PLAYED},
};

const FigureList* figureList(int mode) {
    for (const FigureList& l : kFigureLists)
        if (l.mode == mode) return &l;
    return nullptr;
}
// Title bar images, pressed and normal.
const int kSortMenuPressed = IMG_TITLE_BAR_SORT_MENU_PRESSED, kSortMenu = IMG_TITLE_BAR_SORT_MENU;
// Each image pair shows what a tap leads to, not what is on screen: the album list carries the
// grid images, the grid carries the list images.
const int kGridPressed = IMG_TITLE_BAR_SHOW_COVER_GRID_PRESSED,
          kGrid = IMG_TITLE_BAR_SHOW_COVER_GRID;
const int kListPressed = IMG_TITLE_BAR_SHOW_ALBUM_LIST_PRESSED,
          kList = IMG_TITLE_BAR_SHOW_ALBUM_LIST;

}  // namespace

// The slot is the caller's own pointer and receives the new view. One that is not null must point
// to a living browser, as it is raised and then used without another check. onCreate() is called
// here, so the list and title exist before any level opens.
MediaView* MediaView::bringUp(MediaView*& slot, View* parent) {
    if (slot == nullptr) {
        slot = new MediaView(L"MediaView", parent, nullptr, kStyleScreen, 1);
        slot->onCreate();
    } else {
        gViewManager.mViewZAxis.bringViewToTop(slot);
    }
    return slot;
}

MediaView* MediaView::openArtist(MediaView*& slot, View* parent, const char* artist) {
    bringUp(slot, parent);
    slot->showSortButtons(false);
    slot->openArtistAlbums(nullptr, artist, MODE_ARTIST_ALBUMS);
    // Makes back() leave from the artist's albums instead of going up to the list of all artists.
    slot->mLeaveFrom = MODE_ARTIST_ALBUMS;
    slot->invalidate();
    gViewManager.mViewZAxis.setActive(slot);
    return slot;
}

namespace {

// The album a song is listed under: among the albums of its title, the one whose songs
// hold it (titles are shared by albums of other artists).
MusicGroupRow albumOf(const MediaInfo& song) {
    // Takes all albums with the song's title, then reads the song ids of each, with its owner,
    // until one holds the song. With two albums named Live, owner A holding 7 and 8 and owner B
    // holding 42, song 42 gives the row of B. It costs one query, plus one for each album tried.
    MusicFilter f;
    f.album = song.album;
    std::vector<MusicGroupRow> rows;
    gMediaProvider.queryGroups(&rows, GROUP_ALBUM, f);
    for (const MusicGroupRow& r : rows) {
        MusicFilter g;
        g.album = r.value.c_str();
        g.albumArtist = r.owner.c_str();
        IntArray ids;
        gMediaProvider.querySongIds(&ids, g, SONGS_IN_TABLE_ORDER);
        for (int i = 0; i < ids.count(); ++i)
            if (ids.get(i) == song._id) return r;
    }
    // No album held the song: the row is made from the song itself, with its own id and an empty
    // owner. A null title becomes an empty one, since a std::string cannot be made from null.
    MusicGroupRow fallback;
    fallback.id = song._id;
    fallback.value = song.album != nullptr ? song.album : "";
    return fallback;
}

}  // namespace

MediaView* MediaView::openAlbum(MediaView*& slot, View* parent, int songId, bool play) {
    MediaInfo song;
    // An unknown song changes nothing on screen, and the slot comes back as it was, which may be
    // null.
    if (gMediaProvider.getMusicById(&song, songId) != 1) {
        LOG_ERROR("no song %d to open the album of", songId);
        return slot;
    }
    const MusicGroupRow album = albumOf(song);
    bringUp(slot, parent);
    slot->showSortButtons(false);
    slot->openAlbumSongs(nullptr, nullptr, album, MODE_ALBUM_SONGS);
    slot->mLeaveFrom = MODE_ALBUM_SONGS;
    slot->invalidate();
    gViewManager.mViewZAxis.setActive(slot);
    // Follows mMode, which openAlbumSongs() has just set, so this is the adapter of the album on
    // screen.
    MusicAdapter* songs = slot->songAdapter();
    if (play && songs != nullptr) {
        // The ids are already read when openAlbumSongs() returns, and an index in them is the row
        // number. If the song is not among them, the album shows and nothing starts to play.
        const IntArray& ids = songs->ids();
        for (int row = 0; row < ids.count(); ++row) {
            if (ids.get(row) != songId) continue;
            slot->playSongRow(row);
            break;
        }
    }
    return slot;
}

MediaView* MediaView::open(MediaView*& slot, View* parent, int mode) {
    bringUp(slot, parent);
    // Clears what openArtist() or openAlbum() set on a browser that is being used again; otherwise
    // back() would leave too early from that level.
    slot->mLeaveFrom = MODE_NONE;
    switch (mode) {
        case MODE_PLAYING:
            slot->initPlayingList();
            break;
        case MODE_SONGS:
            slot->initMusicList();
            break;
        case MODE_ARTISTS:
            slot->initArtistList();
            break;
        case MODE_ALBUMS:
            slot->initAlbumlist();
            break;
        case MODE_PLAYLISTS:
            slot->initPlaylistList();
            break;
        case MODE_GENRES:
            slot->initGenreList();
            break;
        case MODE_RECENTLY_ADDED:
        case MODE_MOST_PLAYED:
        case MODE_NEVER_PLAYED:
            slot->initFigureList(mode);
            break;
        // The cover grid and the group levels cannot be opened this way. The browser still comes
        // to the top and becomes active, with the list it had before.
        default:
            LOG_ERROR("no list for mode %d", mode);
            break;
    }
    slot->invalidate();
    gViewManager.mViewZAxis.setActive(slot);
    return slot;
}

void MediaView::initPlayingList() {
    // Adapters are made at first use and then kept until the destructor, so reopening a list only
    // refills it.
    if (!mQueue) mQueue.reset(new PlayingListAdapter(mList.get()));
    showSortButtons(false);
    showList(MODE_PLAYING, mQueue.get(), kTextNowPlaying);
    setTitleImages(kSortMenuPressed, kSortMenu);
}

void MediaView::openSongs(int order) {
    if (!mSongs) mSongs.reset(new MusicAdapter(mList.get()));
    // The query is set first because showList() refreshes the adapter at once. The sort buttons
    // are left as they are; initMusicList() hides them itself.
    mSongs->setQuery(MusicFilter(), order);
    showList(MODE_SONGS, mSongs.get(), kTextSongs);
    setTitleImages(kSortMenuPressed, kSortMenu);
}

void MediaView::initMusicList() {
    showSortButtons(false);
    openSongs(SONGS_BY_TITLE);
}

void MediaView::initArtistList() {
    if (!mArtists) mArtists.reset(new ArtistAdapter(mList.get()));
    showSortButtons(false);
    // No genre means all artists. The artists of one genre have their own adapter, mGenreArtists,
    // so neither level overwrites the other's filter.
    mArtists->setGenre(nullptr);
    showList(MODE_ARTISTS, mArtists.get(), kTextArtists);
    setTitleImages(0, 0);
}

void MediaView::initAlbumlist() {
    LOG_INFO("initAlbumlist");
    if (!mAlbums) mAlbums.reset(new AlbumAdapter(mList.get()));
    showSortButtons(false);
    mAlbums->setFilter(nullptr, nullptr);
    showList(MODE_ALBUMS, mAlbums.get(), kTextAlbums);
    setTitleImages(kGridPressed, kGrid);
    LOG_INFO("refresh done");
}

void MediaView::initPlaylistList() {
    showSortButtons(false);
    // The null adapter makes showList() detach the previous one and delete its rows; only then
    // does the playlists' own adapter fill the same list. No scroll is handed over, so back() does
    // not restore a position here.
    showList(MODE_PLAYLISTS, nullptr, kTextPlaylists);
    setTitleImages(0, 0);
    if (mList == nullptr) return;
    if (!mPlaylists) mPlaylists.reset(new PlayListAdapter(mList.get()));
    mPlaylists->refresh();
}

void MediaView::pickPlaylistFor(const MediaInfo& song) {
    mLastTapped = song;
    // Set before the list opens and not cleared by initPlaylistList(), so the next tap on a
    // playlist can find it together with mLastTapped.
    mPickPlaylist = true;
    initPlaylistList();
}

void MediaView::initGenreList() {
    if (!mGenres) mGenres.reset(new GenreAdapter(mList.get()));
    showSortButtons(false);
    showList(MODE_GENRES, mGenres.get(), kTextGenres);
    setTitleImages(0, 0);
}

void MediaView::initFigureList(int mode) {
    const FigureList* l = figureList(mode);
    // A mode outside the table leaves the current list on screen.
    if (l == nullptr) return;
    if (!mFigureSongs) mFigureSongs.reset(new MusicAdapter(mList.get()));
    showSortButtons(false);
    mFigureSongs->setFigureList(l->source);
    showList(mode, mFigureSongs.get(), l->title);
    setTitleImages(0, 0);
}

void MediaView::openAlbumGrid() {
    if (!mGrid) mGrid.reset(new AlbumBigIonAdapter(mList.get()));
    // The grid has no remembered position and opens without a scroll. Going back to the list by
    // the title button is not a return through back(), so initAlbumlist() uses the position kept
    // in gRemembered, not the one from before the switch.
    showList(MODE_ALBUM_GRID, mGrid.get(), kTextAlbums);
    setTitleImages(kListPressed, kList);
}

void MediaView::openAlbumSongs(const char* genre, const char* artist, const MusicGroupRow& album,
                               int mode) {
    // Each way to an album's songs has its own adapter, chosen by mode: 11, 17, and mAlbumSongs
    // for the rest.
    std::unique_ptr<MusicAdapter>& slot = mode == MODE_GENRE_ARTIST_ALBUM_SONGS
                                              ? mGenreArtistAlbumSongs
                                          : mode == MODE_ARTIST_ALBUM_SONGS ? mArtistAlbumSongs
                                                                            : mAlbumSongs;
    if (!slot) slot.reset(new MusicAdapter(mList.get()));
    // Stored first, as the filter takes plain pointers: these then point at the members' text,
    // which outlasts the album row passed in. Genre and artist are passed on as given and may be
    // null for no such filter.
    mAlbum = album.value;
    mAlbumArtist = album.owner;
    MusicFilter f;
    f.genre = genre;
    f.artist = artist;
    f.album = mAlbum.c_str();
    f.albumArtist = mAlbumArtist.c_str();
    slot->setQuery(f,
                   mode == MODE_ALBUM_SONGS ? SONGS_BY_DISC_TRACK_NAME : SONGS_BY_DISC_TRACK_TITLE);
    showList(mode, slot.get(), 0);
    setTitleImages(0, 0);
}

void MediaView::openArtistAlbums(const char* genre, const char* artist, int mode) {
    std::unique_ptr<AlbumAdapter>& slot =
        mode == MODE_GENRE_ARTIST_ALBUMS ? mGenreArtistAlbums : mArtistAlbums;
    if (!slot) slot.reset(new AlbumAdapter(mList.get()));
    // Kept for back(), which reopens this level from the songs below it. The genre is not stored
    // here; on that path openGenreArtists() has already put it in mGenre.
    mArtist = artist != nullptr ? artist : "";
    slot->setFilter(genre, mArtist.c_str());
    showList(mode, slot.get(), mode == MODE_GENRE_ARTIST_ALBUMS ? kTextGenres : 0);
    setTitleImages(0, 0);
}

void MediaView::openGenreArtists(const char* genre) {
    if (!mGenreArtists) mGenreArtists.reset(new ArtistAdapter(mList.get()));
    // back() reads mGenre again from both levels below, so it has to hold the genre until another
    // one is opened.
    mGenre = genre != nullptr ? genre : "";
    mGenreArtists->setGenre(mGenre.c_str());
    showList(MODE_GENRE_ARTISTS, mGenreArtists.get(), kTextGenres);
    setTitleImages(0, 0);
}

void MediaView::openPlaylistSongs(int playlistId) {
    if (!mPlaylistSongs) mPlaylistSongs.reset(new MusicAdapter(mList.get()));
    // Names the open playlist until back() sets it to -1 again.
    mCurrentPlaylistId = playlistId;
    mPlaylistSongs->setPlaylist(playlistId);
    showList(MODE_PLAYLIST_SONGS, mPlaylistSongs.get(), 0);
    setTitleImages(0, 0);
}

}  // namespace tavro
