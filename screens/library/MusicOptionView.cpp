/*
 * Offers the actions for one song as tiles and carries out the one tapped. setMusicInfo stores the
 * song and picks the tile table; setPlayQueue may then add the songs to play around it. A tap
 * reaches onFunction, which reads the song again from the library by its id, hands it to play,
 * remove or one of the shell's screens, and then dismisses this screen.
 */
#include "screens/library/MusicOptionView.h"

#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/playing/PlayingView.h"
#include "screens/shell/Player.h"

namespace tavro {

// Two columns at 76 and 248 with a gap of 16; the rows span 236 to 564, so their middle is at 400.
const FrameTile MusicOptionView::kTiles[kTileCount] = {
    {FN_PLAY, 76, 236, 156, 156, IMG_OPTION_TILE_PLAY, IMG_OPTION_TILE_PLAY_SELECTED, STR_PLAY},
    {FN_INFORMATION, 248, 236, 156, 156, IMG_OPTION_TILE_SONG_INFORMATION,
     IMG_OPTION_TILE_SONG_INFORMATION_SELECTED, STR_MUSIC_INFO},
    {FN_ADD_TO_PLAYLIST, 76, 408, 156, 156, IMG_OPTION_TILE_ADD_TO_PLAYLIST,
     IMG_OPTION_TILE_ADD_TO_PLAYLIST_SELECTED, STR_PLAYLISTS},
    {FN_DELETE, 248, 408, 156, 156, IMG_OPTION_TILE_DELETE, IMG_OPTION_TILE_DELETE_SELECTED,
     STR_DELETE},
};

// Three rows about the same middle as the four: the two ways to play side by side.
const FrameTile MusicOptionView::kPlaceTiles[kPlaceTileCount] = {
    {FN_PLAY, 76, 150, 156, 156, IMG_OPTION_TILE_PLAY, IMG_OPTION_TILE_PLAY_SELECTED, STR_PLAY},
    {FN_PLAY_FROM_START, 248, 150, 156, 156, IMG_OPTION_TILE_FROM_START,
     IMG_OPTION_TILE_FROM_START_SELECTED, STR_PLAY_FROM_START},
    {FN_INFORMATION, 76, 322, 156, 156, IMG_OPTION_TILE_SONG_INFORMATION,
     IMG_OPTION_TILE_SONG_INFORMATION_SELECTED, STR_MUSIC_INFO},
    {FN_ADD_TO_PLAYLIST, 248, 322, 156, 156, IMG_OPTION_TILE_ADD_TO_PLAYLIST,
     IMG_OPTION_TILE_ADD_TO_PLAYLIST_SELECTED, STR_PLAYLISTS},
    {FN_DELETE, 162, 494, 156, 156, IMG_OPTION_TILE_DELETE, IMG_OPTION_TILE_DELETE_SELECTED,
     STR_DELETE},
};

// Until setMusicInfo runs, the type is that of a plain library song, for which remove deletes the
// file and not a playlist entry.
MusicOptionView::MusicOptionView(const wchar_t* text, View* parent, const Rect* rect,
                                 uint32_t style, int state)
    : OperateFrameView(text, parent, rect, style, state, theme::kSizeOptionLabel),
      mType(OPERATE_TYPE_MUSIC) {
    setTiles(kTiles, kTileCount, 0, 0, -1);
}

void MusicOptionView::setMusicInfo(const MediaInfo& song, int32_t type, int32_t playlistId) {
    mInfo = song;
    mType = type;
    mPlaylistId = playlistId;
    // The queue is cleared here, so setPlayQueue has to come after this call; otherwise "Play"
    // loads the song alone.
    mPlayQueue.clear();
    mPressed = nullptr;
    if (gPlayinglist != nullptr && gPlayinglist->resumesInside(song))
        setTiles(kPlaceTiles, kPlaceTileCount, 0, 0, -1);
    else
        setTiles(kTiles, kTileCount, 0, 0, -1);
    invalidate();
}

// From the start, the song's place is reset first and the load below always happens. Otherwise a
// song already playing at its own place only gets the playing screen shown, since loading it again
// would interrupt it.
void MusicOptionView::play(const MediaInfo& song, bool fromStart) {
    Playlist* l = gPlayinglist;
    if (l == nullptr) return;
    if (fromStart) {
        l->startFromBeginning(song);
    } else if (l->playsOwnPlace(song)) {
        // Already where it was left: it plays on.
        gPlayer.showPlayingView();
        return;
    }
    if (mPlayQueue.count() > 0) {
        // A queue that failed to start leaves the playing screen unopened.
        if (gPlayer.playSongs(mPlayQueue, &song) != 0) return;
    } else {
        // The song asked for plays, not a restored one still standing in.
        l->clearBootInfo();
        l->playMediaInfo(song);
        l->play();
        gPlayer.refreshPlayingSong();
    }
    if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->currentMoved();
    gPlayer.showPlayingView();
}

void MusicOptionView::remove(const MediaInfo& song) {
    // Only the answer 2 goes on; every other answer leaves the song alone.
    if (gPlayer.messageView(STR_DELETE_QUESTION, 1) != 2) return;
    Playlist* l = gPlayinglist;
    if (l == nullptr) return;
    if (mType == OPERATE_TYPE_MUSIC_PLAYLIST) {
        LOG_INFO("OPERATE_TYPE_MUSIC_PLAYLIST");
        MediaInfo* current = l->getPlayingItem();
        // Playback stops only if this very song is current and sounding; removing another member
        // doesn't disturb it.
        if (current != nullptr && current->_id == song._id && l->service() != nullptr &&
            l->service()->isPlaying() == 1)
            l->stopPlayback();
        // Only the membership goes; the file and its row stay.
        gUserPlaylists.removeFromPlaylist(mPlaylistId, song);
        gPlayer.musicLibraryChanged();
        return;
    }
    // On failure nothing is refreshed, as neither the song nor the library is taken to have
    // changed.
    if (l->deleteSongFile(song.path) != 1) return;
    gPlayer.refreshPlayingSong();
    gPlayer.musicLibraryChanged();
}

int MusicOptionView::onFunction(const FrameTile* tile, int) {
    // A null tile leaves the screen open, while a tile with an unknown code still closes it.
    if (tile == nullptr) return 0;
    // The library may have changed since the long press (a scan, a card taken out).
    MediaInfo song;
    if (gMediaProvider.getMusicById(&song, mInfo._id) != 1) {
        LOG_WARN("song %d is no longer in the library", mInfo._id);
        gPlayer.dismissMusicOptionView();
        return 0;
    }
    switch (tile->code) {
        case FN_PLAY:
        case FN_PLAY_FROM_START:
            play(song, tile->code == FN_PLAY_FROM_START);
            break;
        case FN_INFORMATION:
            // The screens get a pointer to a local that ends with this call, so they have to copy
            // what they keep.
            gPlayer.showMusicInfoView(&song);
            break;
        case FN_ADD_TO_PLAYLIST:
            gPlayer.showPlaylistViewHome(&song);
            break;
        case FN_DELETE:
            remove(song);
            break;
        default:
            break;
    }
    // Dismissed last: nothing of this object is used after it.
    gPlayer.dismissMusicOptionView();
    return 0;
}

int MusicOptionView::onCommand(int id, int code, View*) {
    if (id == kSwipeCommand && (code == SWIPE_LEFT || code == SWIPE_RIGHT)) {
        LOG_INFO("MyMusiceFrameView::onCommand");
        gPlayer.dismissMusicOptionView();
    }
    return 0;
}

}  // namespace tavro
