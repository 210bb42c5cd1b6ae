// The History screen, opened from a tile of My Music: three tiles for the lists kept from
// the song figures (recently added, most played, never played). A tile opens its list in
// the music home's browser, and back from that list returns here; the back corner and a
// sideways swipe return to My Music. Application thread throughout.
#pragma once

#include <stdint.h>

#include "screens/common/FrameView.h"

namespace tavro {

class MyMusiceFrameView;

class MusicHistoryView : public FrameView {
public:
    // What each tile opens (its code).
    enum Function { FN_RECENTLY_ADDED = 0, FN_MOST_PLAYED = 1, FN_NEVER_PLAYED = 2 };
    static constexpr int kTileCount = 3;
    static const FrameTile kTiles[kTileCount];

    // Application thread, as View's constructor; frame is the parent that opens the lists.
    MusicHistoryView(const wchar_t* text, MyMusiceFrameView* frame, uint32_t style, int state);

    // The browser's mode of a tile's list (MediaView::MODE_NONE for none).
    static int modeOf(int function);

    // Application thread; blocks on SQLite while the list's ids are read. Opens the
    // tile's list. Answers 0.
    int onFunction(const FrameTile* tile, int y) override;
    // Application thread. Back corner and sideways swipes: My Music again. Answers 0.
    int onCommand(int id, int code, View* source) override;

private:
    MyMusiceFrameView* mFrame;
};

}  // namespace tavro
