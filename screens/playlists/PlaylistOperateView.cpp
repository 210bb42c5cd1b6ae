/*
 * Draws three tiles and runs the chosen one on the playlist held in mItem. The tile table serves
 * both the base class, which gets it in the constructor and reports taps through onFunction, and
 * onDraw, which paints from it. onFunction does the work first and closes the screen last, through
 * the shell; a sideways swipe closes it without doing anything.
 */
#include "screens/playlists/PlaylistOperateView.h"

#include <string.h>

#include "graphics/WideString.h"
#include "library/PlaylistFile.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/playing/PlayingView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

// Play is a tall tile on the left, with export above delete on the right. The gaps are 16 pixels
// (76 + 156 + 16 = 248, 236 + 156 + 16 = 408) and both columns end at 564, so a change to one tile
// affects its neighbours.
const FrameTile kEntries[] = {
    {PlaylistOperateView::ENTRY_PLAY, 76, 236, 156, 328, IMG_OPTION_TILE_PLAY,
     IMG_OPTION_TILE_PLAY_SELECTED, STR_PLAY},
    {PlaylistOperateView::ENTRY_EXPORT, 248, 236, 156, 156, IMG_OPTION_TILE_EXPORT_PLAYLIST,
     IMG_OPTION_TILE_EXPORT_PLAYLIST_SELECTED, STR_EXPORT},
    {PlaylistOperateView::ENTRY_DELETE, 248, 408, 156, 156, IMG_OPTION_TILE_DELETE,
     IMG_OPTION_TILE_DELETE_SELECTED, STR_DELETE},
};
const int kEntryCount = int(sizeof kEntries / sizeof kEntries[0]);

// Centres a picture 66 pixels wide in a 156-pixel tile: 45 + 66 + 45 = 156.
const int kImageInset = 45;
const int kFileShown = 512;

Rect inset(const Rect& r, int by) {
    return Rect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

}  // namespace

PlaylistOperateView::PlaylistOperateView(const wchar_t* text, View* parent, const Rect* rect,
                                         uint32_t style, int state)
    : FrameView(text, parent, rect, style, state) {
    setTiles(kEntries, kEntryCount, 0, 0, -1);
}

const FrameTile* PlaylistOperateView::entry(int code) const {
    for (const FrameTile& t : kEntries)
        if (t.code == code) return &t;
    return nullptr;
}

std::vector<std::string> PlaylistOperateView::exportRoots() {
    // An absent card's mount point may still be a folder of the system: skip it.
    std::vector<std::string> roots;
    // The order is the preference: card 2 comes before card 1. With neither card present the
    // result is empty.
    if (gPlayer.mDeviceManager.isPresent(PRESENT_CARD2)) roots.push_back(kStorageMounts[1]);
    if (gPlayer.mDeviceManager.isPresent(PRESENT_CARD1)) roots.push_back(kStorageMounts[0]);
    return roots;
}

void PlaylistOperateView::close() {
    gPlayer.dismissPlaylistOperateView();
}

void PlaylistOperateView::playPlaylist() {
    MusicArray songs;
    gUserPlaylists.queryPlaylistSongs(mItem.id, &songs);
    // An empty playlist only gives a message, and playSongs is not called; onFunction closes the
    // screen in both cases.
    if (songs.count() == 0) {
        gPlayer.tellUser(STR_PLAYLIST_EMPTY);
        return;
    }
    gPlayer.playSongs(songs, nullptr);
}

void PlaylistOperateView::exportAndTell() {
    std::string written;
    ExportFailure failure = EXPORT_DONE;
    if (exportPlaylist(gUserPlaylists, mItem.id, mItem.name.c_str(), exportRoots(), &written,
                       &failure) != 0) {
        gPlayer.tellUser(STR_EXPORT_REFUSED);
        return;
    }
    // The file as the user finds it on the card: below the card's folder.
    std::string onCard = written;
    for (const char* mount : kStorageMounts) {
        size_t n = strlen(mount);
        // The slash test keeps a mount from matching a longer folder name: with mount /x, /x/a.m3u
        // is shown as a.m3u, while /xy/a.m3u is left whole. The size test makes sure something
        // remains after the slash.
        if (onCard.compare(0, n, mount) == 0 && onCard.size() > n + 1 && onCard[n] == '/') {
            onCard = onCard.substr(n + 1);
            break;
        }
    }
    wchar_t wide[kFileShown];
    toWideAuto(onCard.c_str(), -1, wide, kFileShown);
    gPlayer.tellUser(STR_EXPORTED_TO, {{L"{file}", wide}});
}

int PlaylistOperateView::onFunction(const FrameTile* tile, int) {
    if (tile == nullptr) return 0;
    switch (tile->code) {
        case ENTRY_PLAY:
            playPlaylist();
            break;
        case ENTRY_EXPORT:
            exportAndTell();
            break;
        case ENTRY_DELETE:
            // Only the answer 2 deletes. With any other answer the playlist stays, but the screen
            // still closes.
            if (gPlayer.messageView(STR_DELETE_QUESTION, 1) == 2) {
                gUserPlaylists.delPlaylist(mItem.id);
                // The browser's tiles lie under this screen: a stale tile would open, play
                // or export a playlist that is gone.
                gPlayer.musicLibraryChanged();
            }
            break;
        default:
            // An unknown code leaves the screen open, unlike the three entries.
            return 0;
    }
    close();
    return 0;
}

int PlaylistOperateView::onCommand(int id, int code, View*) {
    if (id == kSwipeCommand && code != SWIPE_NONE) close();
    return 0;
}

int PlaylistOperateView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setBkMode(BK_TRANSPARENT);
    c.setFontSize(theme::kSizeTileLabel);
    for (int i = 0; i < kEntryCount; ++i) {
        const FrameTile& t = kEntries[i];
        // Compares addresses, so it depends on the base class handing back pointers into kEntries,
        // not copies.
        bool selected = pressedTile() == &t;
        Rect r(t.x, t.y, t.x + t.width, t.y + t.height);
        // An unpressed tile is filled with the border colour and then covered one pixel in, which
        // leaves a thin edge. A pressed tile keeps its full fill and gets a frame two pixels in.
        c.fillRect(r, Brush(selected ? theme::kTilePressed : theme::kTileBorder));
        if (selected)
            c.frameRect(inset(r, 2), Brush(theme::kTileInside));
        else
            c.fillRect(inset(r, 1), Brush(theme::kTileInside));
        // Centred, then raised 20 pixels to make room for the label. The play tile gives 236 + 131
        // - 20 = 347, with its label from 427 to 467; the export tile gives 261, with its label
        // from 341 to 381.
        int imageTop = t.y + (t.height - 66) / 2 - 20;
        c.drawImage(selected ? t.pressedIcon : t.icon, t.x + kImageInset, imageTop, 1);
        c.setTextColor(selected ? theme::kTextOnLight : theme::kText);
        c.drawTextString(t.label, Rect(t.x, imageTop + 80, t.x + t.width, imageTop + 120),
                         DT_CENTER | DT_VCENTER);
    }
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
