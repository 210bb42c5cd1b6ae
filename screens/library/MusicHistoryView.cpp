/*
 * Turns a tap on one of three tiles into a browser mode, which the parent frame opens as a list;
 * the view itself reads no songs.
 */
#include "screens/library/MusicHistoryView.h"

#include "resources/ResourceIds.h"
#include "screens/library/MediaView.h"
#include "screens/library/MyMusiceFrameView.h"

namespace tavro {

// Three wide tiles down the page below the title, as tall as they fit above the bottom
// edge My Music's tiles keep.
const FrameTile MusicHistoryView::kTiles[kTileCount] = {
    {FN_RECENTLY_ADDED, 19, 120, 442, 209, IMG_HISTORY_TILE_RECENTLY_ADDED,
     IMG_HISTORY_TILE_RECENTLY_ADDED_PRESSED, STR_RECENTLY_ADDED},
    {FN_MOST_PLAYED, 19, 336, 442, 209, IMG_HISTORY_TILE_MOST_PLAYED,
     IMG_HISTORY_TILE_MOST_PLAYED_PRESSED, STR_MOST_PLAYED},
    {FN_NEVER_PLAYED, 19, 552, 442, 209, IMG_HISTORY_TILE_NEVER_PLAYED,
     IMG_HISTORY_TILE_NEVER_PLAYED_PRESSED, STR_NEVER_PLAYED},
};

MusicHistoryView::MusicHistoryView(const wchar_t* text, MyMusiceFrameView* frame, uint32_t style,
                                   int state)
    : FrameView(text, frame, nullptr, style, state), mFrame(frame) {
    // The tiles are 209 high and start 216 apart: the first ends at 120 + 209 = 329, the next
    // starts at 336, and the last ends at 552 + 209 = 761.
    setTiles(kTiles, kTileCount, 0, 0, STR_HISTORY);
}

// An unknown code gives MODE_NONE, which onFunction takes as nothing to open.
int MusicHistoryView::modeOf(int function) {
    switch (function) {
        case FN_RECENTLY_ADDED:
            return MediaView::MODE_RECENTLY_ADDED;
        case FN_MOST_PLAYED:
            return MediaView::MODE_MOST_PLAYED;
        case FN_NEVER_PLAYED:
            return MediaView::MODE_NEVER_PLAYED;
        default:
            return MediaView::MODE_NONE;
    }
}

int MusicHistoryView::onFunction(const FrameTile* tile, int) {
    if (tile == nullptr || mFrame == nullptr) return 0;
    const int mode = modeOf(tile->code);
    if (mode != MediaView::MODE_NONE) mFrame->openList(mode);
    return 0;
}

int MusicHistoryView::onCommand(int id, int code, View*) {
    // The destroy message is posted, not acted on here, so the view is not torn down while its own
    // handler is still running.
    if (id == kBackCommand || (id == kSwipeCommand && (code == SWIPE_LEFT || code == SWIPE_RIGHT)))
        postMessage(this, VM_DESTROY, 0, 0);
    return 0;
}

}  // namespace tavro
