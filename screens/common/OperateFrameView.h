// The frame screens that offer a few operations on one thing (a song, a group of songs, a
// playlist): square tiles over a dimmed view of the screen below, the pressed tile light
// with its selected picture and a black label, the others dark with white labels.
// Application thread throughout.
#pragma once

#include <stdint.h>

#include "screens/common/FrameView.h"

namespace tavro {

class OperateFrameView : public FrameView {
public:
    // The picture sits this far in from the tile's left and top edges (a tile taller than
    // wide lowers it by kTallDrop); the label starts kLabelTop below the tile's top edge
    // (plus the same drop).
    static constexpr int kImageInset = 45;
    static constexpr int kTallDrop = 90;
    static constexpr int kLabelTop = 120;

    // Application thread, as FrameView's constructor; labels in font size labelSize.
    OperateFrameView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state,
                     int labelSize);

    // Application thread, in the render pass. Answers 0.
    int onDraw() override;

    // Where a tile's picture goes (screen of the frame).
    static Point imagePoint(const FrameTile& tile);

protected:
    void drawOperateTile(Canvas& canvas, const FrameTile& tile, bool pressed);

    int mLabelSize;
};

}  // namespace tavro
