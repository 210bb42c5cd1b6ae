// The library's screens driven as the application loop drives them, for benchmarks: the
// loop without its idle sleep, and a visit to the songs list from My Music timed from the
// finger lifting off the Songs tile to the first frame with a screen of rows.
#pragma once

#include <chrono>

#include "runtime/Message.h"
#include "screens/common/TitleView.h"
#include "screens/library/LibraryAdapter.h"
#include "screens/library/MediaView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/shell/Player.h"

namespace tavro {
namespace benchscreens {

// Messages and paints until every painter is done and nothing waits.
inline void settle(MediaView* view) {
    for (;;) {
        Message m;
        int took = gMessageQueue.peekMessage(&m);
        if (took) gPlayer.dispatchMessage(&m);
        int drew = gPlayer.repaintIfDirty();
        LibraryAdapter* a = view != nullptr ? view->adapter() : nullptr;
        if (!took && !drew && (a == nullptr || !a->isPainting())) return;
    }
}

// My Music on top, settled; answers it.
inline MyMusiceFrameView* showMyMusic() {
    gPlayer.showMyMusiceFrameView();
    settle(nullptr);
    return gPlayer.mMyMusicFrameView;
}

// A tap on the Songs tile of My Music (no browser open): the seconds from the finger
// lifting to the first frame with six rows drawn; *rows: the rows listed by then. The
// browser is closed again afterwards.
inline double visitSongs(MyMusiceFrameView* frame, int* rows) {
    const FrameTile& tile = MyMusiceFrameView::kTiles[MyMusiceFrameView::FN_SONGS];
    const int x = tile.x + tile.width / 2, y = tile.y + tile.height / 2;
    frame->onTouchDown(x, y, 0);
    auto start = std::chrono::steady_clock::now();
    frame->onTouchUp(x, y, 0);
    MediaView* browser = frame->mediaView();
    for (;;) {
        Message m;
        if (gMessageQueue.peekMessage(&m)) gPlayer.dispatchMessage(&m);
        gPlayer.repaintIfDirty();
        if (browser != nullptr && browser->list()->paintedCount() >= 6) break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows != nullptr) *rows = browser->list()->getItemCount();
    settle(browser);
    // Back to the frame: the browser closes and is deleted.
    browser->onNotify(browser->titleBar(), TitleView::NOTIFY_BACK, 0);
    while (frame->mediaView() != nullptr) settle(nullptr);
    return seconds;
}

}  // namespace benchscreens
}  // namespace tavro
