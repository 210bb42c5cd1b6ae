/*
 * Plays a group of songs, adds it to a playlist or deletes its files, from three tiles. setSongs
 * must supply the group first; a tile then arrives in onFunction, which runs one action on the
 * copied songs and has gPlayer close the screen.
 */
#include "screens/library/MusicGroupOption.h"

#include <string.h>

#include <set>
#include <string>

#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/shell/Player.h"

namespace tavro {

const FrameTile MusicGroupOption::kTiles[kTileCount] = {
    {FN_PLAY, 76, 236, 156, 328, IMG_OPTION_TILE_PLAY, IMG_OPTION_TILE_PLAY_SELECTED, STR_PLAY},
    {FN_ADD_TO_PLAYLIST, 248, 236, 156, 156, IMG_OPTION_TILE_ADD_TO_PLAYLIST,
     IMG_OPTION_TILE_ADD_TO_PLAYLIST_SELECTED, STR_PLAYLISTS},
    {FN_DELETE, 248, 408, 156, 156, IMG_OPTION_TILE_DELETE, IMG_OPTION_TILE_DELETE_SELECTED,
     STR_DELETE},
};

MusicGroupOption::MusicGroupOption(const wchar_t* text, View* parent, const Rect* rect,
                                   uint32_t style, int state)
    : OperateFrameView(text, parent, rect, style, state, theme::kSizeTileLabel) {
    setTiles(kTiles, kTileCount, 0, 0, -1);
}

// The view's array is emptied before copying, so songs must not be the view's own list. The
// pressed tile is reset so that none stays pressed from the previous group.
void MusicGroupOption::setSongs(const MusicArray& songs) {
    mMusicArray.clear();
    for (int i = 0; i < songs.count(); ++i) mMusicArray.add(*songs.get(i));
    mPressed = nullptr;
    invalidate();
}

void MusicGroupOption::play() {
    gPlayer.playSongs(mMusicArray, nullptr);
}

void MusicGroupOption::remove() {
    // Only the answer 2 goes on to delete; any other leaves the files alone.
    if (gPlayer.messageView(STR_DELETE_QUESTION, 1) != 2) return;
    Playlist* l = gPlayinglist;
    if (l == nullptr) return;
    // One file may hold several songs of the group (a cue sheet's tracks): it goes once.
    std::set<std::string> done;
    int deleted = 0;
    for (int i = 0; i < mMusicArray.count(); ++i) {
        const MediaInfo* song = mMusicArray.get(i);
        // For a path already seen, insert answers false in second: ten tracks of one cue file lead
        // to one deletion. Songs without a path are passed over.
        if (song->path == nullptr || !done.insert(song->path).second) continue;
        deleted += l->deleteSongFile(song->path);
    }
    LOG_INFO("group of %d songs: %d files deleted", mMusicArray.count(), deleted);
    // With nothing deleted, the playing song and the library screens need no refresh.
    if (deleted == 0) return;
    gPlayer.refreshPlayingSong();
    gPlayer.musicLibraryChanged();
}

int MusicGroupOption::onFunction(const FrameTile* tile, int) {
    if (tile == nullptr) return 0;
    switch (tile->code) {
        case FN_PLAY:
            play();
            break;
        case FN_ADD_TO_PLAYLIST:
            if (mMusicArray.count() > 0) gPlayer.showPlaylistViewHome(mMusicArray);
            break;
        case FN_DELETE:
            remove();
            break;
        default:
            break;
    }
    // Reached after a declined question or an empty group too; only a null tile leaves the screen
    // open.
    gPlayer.dismissMusicGroupOption();
    return 0;
}

int MusicGroupOption::onCommand(int id, int code, View*) {
    if (id == kSwipeCommand && (code == SWIPE_LEFT || code == SWIPE_RIGHT))
        gPlayer.dismissMusicGroupOption();
    return 0;
}

}  // namespace tavro
