#include "screens/common/OperateFrameView.h"

#include "screens/common/Theme.h"

namespace tavro {

namespace {

Rect inset(const Rect& r, int by) {
    return Rect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

}  // namespace

OperateFrameView::OperateFrameView(const wchar_t* text, View* parent, const Rect* rect,
                                   uint32_t style, int state, int labelSize)
    : FrameView(text, parent, rect, style, state), mLabelSize(labelSize) {}

Point OperateFrameView::imagePoint(const FrameTile& t) {
    const int drop = t.height > t.width ? kTallDrop : 0;
    return Point(t.x + kImageInset, t.y + kImageInset + drop);
}

void OperateFrameView::drawOperateTile(Canvas& c, const FrameTile& t, bool pressed) {
    const Rect r(t.x, t.y, t.x + t.width, t.y + t.height);
    if (pressed) {
        c.fillRect(r, Brush(theme::kTilePressed));
        c.frameRect(inset(r, 2), Brush(theme::kTileInside));
    } else {
        c.frameRect(r, Brush(theme::kTileBorder));
        c.fillRect(inset(r, 1), Brush(theme::kTileInside));
    }
    const Point image = imagePoint(t);
    c.drawImage(pressed ? t.pressedIcon : t.icon, image.x, image.y, 1);
    c.setFontSize(mLabelSize);
    c.setTextColor(pressed ? theme::kTextOnLight : theme::kText);
    const int labelTop = image.y - kImageInset + kLabelTop;
    c.drawTextString(t.label, Rect(r.left, labelTop, r.right, r.bottom), DT_CENTER);
}

int OperateFrameView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    for (int i = 0; i < mTileCount; ++i)
        drawOperateTile(mCanvas, mTiles[i], &mTiles[i] == mPressed);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
