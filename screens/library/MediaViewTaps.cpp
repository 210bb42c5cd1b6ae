// What the browser does with a row: taps that open a group or play, long presses that open
// the option screens, sorting, the playing song's highlight, and the queue builder that
// turns the list on screen into the playing list.
#include <wchar.h>

#include "graphics/WideString.h"
#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/TitleView.h"
#include "screens/library/AlbumAdapter.h"
#include "screens/library/ArtistAdapter.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicAdapter.h"
#include "screens/playlists/PlayListAdapter.h"
#include "screens/shell/Player.h"
#include "widgets/Button.h"

namespace tavro {

namespace {

const int kTextGenres = STR_GENRES;

// The playlist tiles carry their playlist's id where the library rows carry their kind.
int kindOfRow(MediaListView* list, int mode, int row) {
    return mode == MediaView::MODE_PLAYLISTS ? int(ROW_PLAYLIST) : list->rowKind(row);
}

}  // namespace

// Reads the row's song from the library by the adapter's id. False means there is no adapter or
// the lookup did not answer 1, and the caller must not use *out then.
bool MediaView::rowSong(int row, MediaInfo* out) {
    LibraryAdapter* a = adapter();
    if (a == nullptr) return false;
    return gMediaProvider.getMusicById(out, a->rowId(row)) == 1;
}

// Chooses by the row's kind first and the browser's mode second, because one kind leads to
// different lists: an album tapped under a genre's artist keeps both genre and artist as filters,
// under an artist only the artist, and elsewhere neither. A kind with no case here is ignored.
void MediaView::tapRow(int row) {
    if (mList == nullptr) return;
    const int kind = kindOfRow(mList.get(), mMode, row);
    const MusicGroupRow* group = adapter() != nullptr ? adapter()->groupRow(row) : nullptr;
    switch (kind) {
        case ROW_SONG:
            playSongRow(row);
            break;
        case ROW_ALBUM: {
            if (group == nullptr) return;
            // The row, like the genre and artist below, is copied before the call: opening the
            // next list changes what the browser shows, and pointers into the adapter's rows or
            // the view's own members could go stale while they are still being read.
            const MusicGroupRow album = *group;
            if (mMode == MODE_GENRE_ARTIST_ALBUMS) {
                std::string genre = mGenre, artist = mArtist;
                openAlbumSongs(genre.c_str(), artist.c_str(), album, MODE_GENRE_ARTIST_ALBUM_SONGS);
            } else if (mMode == MODE_ARTIST_ALBUMS) {
                std::string artist = mArtist;
                openAlbumSongs(nullptr, artist.c_str(), album, MODE_ARTIST_ALBUM_SONGS);
            } else {
                openAlbumSongs(nullptr, nullptr, album, MODE_ALBUM_SONGS);
            }
            break;
        }
        case ROW_ARTIST: {
            if (group == nullptr) return;
            const std::string artist = group->value;
            if (mMode == MODE_GENRE_ARTISTS) {
                std::string genre = mGenre;
                openArtistAlbums(genre.c_str(), artist.c_str(), MODE_GENRE_ARTIST_ALBUMS);
            } else {
                openArtistAlbums(nullptr, artist.c_str(), MODE_ARTIST_ALBUMS);
            }
            break;
        }
        case ROW_GENRE: {
            if (group == nullptr) return;
            const std::string genre = group->value;
            openGenreArtists(genre.c_str());
            if (mTitle != nullptr) mTitle->setTitle(kTextGenres);
            break;
        }
        case ROW_PLAYING:
            playQueueRow(row);
            break;
        case ROW_PLAYLIST:
            tapPlaylist(row);
            break;
        default:
            break;
    }
}

// A tap has three outcomes: the new-playlist tile creates a playlist, a pick in progress adds the
// last tapped song, and otherwise the playlist's songs open. Relies on tapRow having checked
// mList.
void MediaView::tapPlaylist(int row) {
    const PlaylistItem* item = mPlaylists ? mPlaylists->itemAt(row) : nullptr;
    if (item == nullptr) return;
    if (item->id == UserPlaylists::kNewPlaylistId) {
        // The count is the list's items, with this tile among them. Past the limit the tap does
        // nothing; the message is for a negative answer from genPlaylistName.
        if (mList->getItemCount() <= UserPlaylists::kMaxFromTile) {
            if (gUserPlaylists.genPlaylistName() < 0) gPlayer.tellUser(STR_NEW_PLAYLIST_REFUSED);
            mPlaylists->refresh();
        }
        return;
    }
    if (mPickPlaylist) {
        // The pick is over whatever the insert answers, so the flag drops first and the next tap
        // on a playlist opens it. The song is looked up again by id; if it is not found or has no
        // md5 the insert is skipped, and the song list opens all the same.
        mPickPlaylist = false;
        MediaInfo song;
        if (gMediaProvider.getMusicById(&song, mLastTapped._id) == 1 && song.md5 != nullptr &&
            gUserPlaylists.insertToPlaylist(item->id, song) != 0)
            gPlayer.tellUser(STR_ADD_REFUSED);
        showSortButtons(false);
        openSongs(SONGS_BY_TITLE);
        return;
    }
    openPlaylistSongs(item->id);
    if (mTitle != nullptr) mTitle->setTitle(STR_PLAYLISTS);
}

// Starts the tapped song straight from its path while a thread reads the whole list for the queue.
// The sequence matters: settle an earlier build, empty the queue, record the song as boot info,
// start the new build, then play. applyUpdate completes the work once the rows are read.
void MediaView::playSongRow(int row) {
    MusicAdapter* songs = songAdapter();
    Playlist* l = gPlayinglist;
    if (songs == nullptr || l == nullptr) return;
    MediaInfo song;
    if (gMediaProvider.getMusicById(&song, songs->rowId(row)) != 1) {
        LOG_ERROR("no song for row %d", row);
        return;
    }
    mLastTapped = song;
    // A build still running is joined and applied before the queue is emptied. Left alone, its
    // started thread would make startUpdate return at once, and its rows, from the earlier tap,
    // would later fill the queue. mLastTapped is already set here, so the settled build passes on
    // the new song.
    finishUpdate();
    tavro::sleep(10);
    l->clearItems();
    if (!gMediaProvider.folderScanEnded()) {
        gMediaProvider.endFolderScan();
        l->clearBootInfo();
    }
    // The song plays at once; the queue around it is built meanwhile.
    l->setBootMusicInfo(song);
    mUpdateSource = songs;
    startUpdate();
    // The row serves as the queue index because the queue is being built from this adapter's ids:
    // a tap on the fourth row makes 3 current.
    l->setCurrent(row);
    wchar_t path[1024];
    toWide(CP_UTF8, song.path, -1, path, 1024);
    l->play(path);
    gPlayer.refreshPlayingSong();
    gPlayer.showPlayingView();
}

// Moves within the existing queue, so nothing is rebuilt. The highlighted row is read before the
// current entry changes because painting overwrites it. Both rows are redrawn, the old one to lose
// the highlight and the new one to gain it.
void MediaView::playQueueRow(int row) {
    Playlist* l = gPlayinglist;
    if (l == nullptr || mQueue == nullptr || l->getItem(row) == nullptr) return;
    const int previous = mQueue->highlightedRow();
    l->setCurrent(row);
    l->play();
    gPlayer.refreshPlayingSong();
    gPlayer.showPlayingView();
    if (mList == nullptr) return;
    if (previous >= 0) mList->redrawItem(previous);
    mList->redrawItem(row);
}

// ---------------------------------------------------------------------------------------
// Long presses

void MediaView::longPressRow(int row) {
    if (mList == nullptr) return;
    const int kind = kindOfRow(mList.get(), mMode, row);
    if (kind == ROW_SONG) {
        MediaInfo song;
        if (!rowSong(row, &song)) return;
        // A song pressed inside a playlist takes the playlist's id along to the option screen;
        // from other lists it is shown without one.
        if (mMode == MODE_PLAYLIST_SONGS) {
            LOG_INFO("mCurrentPlaylistId=%d", mCurrentPlaylistId);
            gPlayer.showMusicOptionView(&song, OPERATE_TYPE_MUSIC_PLAYLIST, mCurrentPlaylistId);
            return;
        }
        gPlayer.showMusicOptionView(&song);
        return;
    }
    if (kind == ROW_ALBUM || kind == ROW_ARTIST || kind == ROW_GENRE) openGroupOptions(row, kind);
    if (kind == ROW_PLAYLIST) {
        const PlaylistItem* item = mPlaylists ? mPlaylists->itemAt(row) : nullptr;
        if (item != nullptr && item->id != UserPlaylists::kNewPlaylistId)
            gPlayer.showPlaylistOperateView(*item);
    }
}

// Narrows the group by the path that led to it, so the options act on the songs found under this
// row. An album under a genre's artist sets album, album artist, genre and artist; in the plain
// album list only the first two. The filter holds bare pointers into the row and the members, so
// neither may change before querySongs returns.
void MediaView::openGroupOptions(int row, int kind) {
    const MusicGroupRow* group = adapter() != nullptr ? adapter()->groupRow(row) : nullptr;
    if (group == nullptr) return;
    MusicFilter f;
    if (kind == ROW_ALBUM) {
        f.album = group->value.c_str();
        f.albumArtist = group->owner.c_str();
        if (mMode == MODE_GENRE_ARTIST_ALBUMS) f.genre = mGenre.c_str();
        if (mMode == MODE_GENRE_ARTIST_ALBUMS || mMode == MODE_ARTIST_ALBUMS)
            f.artist = mArtist.c_str();
    } else if (kind == ROW_ARTIST) {
        f.artist = group->value.c_str();
        if (mMode == MODE_GENRE_ARTISTS) f.genre = mGenre.c_str();
    } else {
        f.genre = group->value.c_str();
    }
    mGroupSongs.clear();
    gMediaProvider.querySongs(&mGroupSongs, f, SONGS_IN_TABLE_ORDER);
    gPlayer.showMusicGroupOption(mGroupSongs);
}

// ---------------------------------------------------------------------------------------
// Sorting and the highlight

void MediaView::sortBy(int command) {
    showSortButtons(false);
    // The offset from CMD_ORDER_BY_TITLE is the sort key: that command gives 0, the one three
    // above it gives 3, and anything outside that range is dropped.
    const int key = command - CMD_ORDER_BY_TITLE;
    if (key < 0 || key > 3) return;
    if (mMode == MODE_PLAYING) {
        Playlist* l = gPlayinglist;
        if (l == nullptr || mQueue == nullptr) return;
        // The painter goes over the queue's entries, so it has to end before sort moves them. The
        // refresh follows the sort because it opens the list at the current entry's new place.
        stopPainters();
        if (mList != nullptr) mList->deleteAllItems();
        l->sort(key);
        mQueue->refresh();
    } else if (mMode == MODE_SONGS) {
        gPlayer.mSortKey = key;
        stopPainters();
        if (mList != nullptr) mList->deleteAllItems();
        openSongs(key);
    }
}

void MediaView::refreshHighlight() {
    if (mList == nullptr) return;
    // A song list has to search for the playing song and may get -1, while the queue is asked for
    // its current index. The old row is read before the new one is stored, or it could not be
    // redrawn without its highlight.
    if (MusicAdapter* songs = songAdapter()) {
        const int previous = songs->highlightedRow();
        const int position = songs->findPlayingRow();
        LOG_INFO("currentpos====%d", position);
        if (previous >= 0) mList->redrawItem(previous);
        if (position >= 0) mList->redrawItem(position);
        songs->setHighlightedRow(position);
    } else if (mMode == MODE_PLAYING && mQueue != nullptr && gPlayinglist != nullptr) {
        const int previous = mQueue->highlightedRow();
        const int position = gPlayinglist->getCurrent();
        if (previous >= 0) mList->redrawItem(previous);
        mList->redrawItem(position);
        mQueue->setHighlightedRow(position);
    }
    mList->redrawItems();
}

// ---------------------------------------------------------------------------------------
// The queue builder

void MediaView::startUpdate() {
    // One build at a time: a thread that has not been joined blocks a new one, so playSongRow
    // settles it with finishUpdate first.
    if (mUpdateThread.isStarted() || mUpdateSource == nullptr) return;
    if (mUpdateThread.start(&MediaView::updateEntry, this) != 0) {
        LOG_ERROR("can't start updateLitstView");
        // Without a thread the same work runs here and blocks on the query. The message that
        // updateLitstView posts then finds no started thread, and finishUpdate returns.
        updateLitstView();
        applyUpdate();
    }
}

void* MediaView::updateEntry(void* self) {
    static_cast<MediaView*>(self)->updateLitstView();
    return nullptr;
}

// Only fills mUpdateRows, since it normally runs on the builder thread; the queue and the widgets
// are left to applyUpdate.
void MediaView::updateLitstView() {
    {
        MutexGuard guard(mUpdateLock);
        mUpdateRows.clear();
        // The adapter's ids do not change while this thread runs: every reload of a list
        // waits for it first.
        gMediaProvider.queryMusicByIds(mUpdateSource->ids(), &mUpdateRows);
    }
    postMessage(this, VM_BACKGROUND_DONE, 0, 0);
}

// One build can bring two calls, from a tap and from the posted message; the later one finds no
// started thread and returns. A message left over from an earlier build may meet a newer thread,
// and then waits for it, so rows are not applied half read.
void MediaView::finishUpdate() {
    if (!mUpdateThread.isStarted()) return;
    mUpdateThread.join();
    applyUpdate();
}

int MediaView::onMessage(int32_t message, int32_t param1, int32_t param2) {
    if (message != VM_BACKGROUND_DONE) return View::onMessage(message, param1, param2);
    finishUpdate();
    return 0;
}

void MediaView::applyUpdate() {
    Playlist* l = gPlayinglist;
    const MusicAdapter* source = mUpdateSource;
    // Cleared before anything else, so a build is applied once and a repeated call stops at the
    // null check.
    mUpdateSource = nullptr;
    if (l == nullptr || source == nullptr) return;
    {
        MutexGuard guard(mUpdateLock);
        l->replaceItems(mUpdateRows);
        mUpdateRows.clear();
    }
    MusicAdapter* songs = songAdapter();
    // Another list may have been opened during the build, so rows are redrawn only if the one on
    // screen is still the queue's source.
    if (songs == source && mList != nullptr) {
        const int previous = songs->highlightedRow();
        const int position = songs->findPlayingRow();
        LOG_INFO("currentpos====%d", position);
        if (previous >= 0) mList->redrawItem(previous);
        if (position >= 0) mList->redrawItem(position);
        mList->invalidate();
    }
    // Until now the song played from its path alone. It is handed to the queue once the items are
    // in, and the boot info that stood in for it goes last.
    l->playMediaInfo(mLastTapped);
    gPlayer.refreshPlayingSong();
    l->clearBootInfo();
}

}  // namespace tavro
