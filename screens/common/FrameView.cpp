#include "screens/common/FrameView.h"

#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/common/Wallpaper.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

const int kTitleX = 8;
const int kTitleY = 38;
// Icons are 65 × 111 with the label 83 pixels below the icon's top.
const int kIconWidth = 65;
const int kIconHeight = 111;
const int kLabelOffset = 83;

Rect inset(const Rect& r, int by) {
    return Rect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

Rect tileRect(const FrameTile& t) {
    return Rect(t.x, t.y, t.x + t.width, t.y + t.height);
}

}  // namespace

FrameView::FrameView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

FrameView::~FrameView() = default;

void FrameView::setTiles(const FrameTile* tiles, int count, int headerImage, int secondImage,
                         int titleString) {
    mTiles = tiles;
    mTileCount = tiles != nullptr && count > 0 ? count : 0;
    mHeaderImage = headerImage;
    mSecondImage = secondImage;
    mTitle = titleString;
    mPressed = nullptr;
    invalidate();
}

const FrameTile* FrameView::tileAt(int x, int y) const {
    for (int i = 0; i < mTileCount; ++i) {
        const FrameTile& t = mTiles[i];
        if (x > t.x && x < t.x + t.width && y > t.y && y < t.y + t.height) return &t;
    }
    return nullptr;
}

int FrameView::onFunction(const FrameTile*, int) {
    return 0;
}

int FrameView::onTouchDown(int x, int y, int32_t) {
    mPressed = tileAt(x, y);
    if (mPressed != nullptr) {
        mPressedShown = 1;
        invalidate();
    }
    if (x < kBackCorner && y < kBackCorner) postMessage(this, VM_COMMAND, kBackCommand, handle());
    mDown.set(x, y);
    return 0;
}

int FrameView::onTouchMove(int, int, int32_t param2) {
    if (SimpleGestureDetector::moved(param2)) {
        // The finger left the tile's neighbourhood: no tap any more.
        if (mPressed != nullptr) {
            mPressed = nullptr;
            invalidate();
        }
    } else {
        mPressedShown = 0;
    }
    return 0;
}

int FrameView::onTouchUp(int x, int y, int32_t param2) {
    const int h = SimpleGestureDetector::horizontalSpeed(param2);
    const FrameTile* pressed = mPressed;
    mPressed = nullptr;
    mPressedShown = 0;
    if (h == 0 && pressed != nullptr && tileAt(x, y) == pressed) {
        LOG_INFO("onFunction code=%d", pressed->code);
        onFunction(pressed, y);
    }
    invalidate();
    if (mDown.x >= 0 && mDown.y >= 0) {
        const int dx = x - mDown.x;
        int code = SWIPE_NONE;
        if (dx >= kSwipeRight || h > 0)
            code = SWIPE_RIGHT;
        else if (dx < kSwipeLeft || h < 0)
            code = SWIPE_LEFT;
        postMessage(this, VM_COMMAND, int32_t((uint32_t(code) << 16) | kSwipeCommand), handle());
    }
    mDown.set(-1, -1);
    return 0;
}

int FrameView::onCommand(int id, int code, View*) {
    if (id != kSwipeCommand) return 0;
    if (code == SWIPE_RIGHT)
        gPlayer.showSettingsFrameView();
    else if (code == SWIPE_LEFT)
        gPlayer.showMyMusiceFrameView();
    return 0;
}

void FrameView::drawTile(Canvas& c, const FrameTile& t, bool pressed) {
    const Rect r = tileRect(t);
    if (t.icon != kFramelessIcon) {
        if (pressed) {
            c.frameRect(r, Brush(theme::kTilePressed));
            c.frameRect(inset(r, 1), Brush(theme::kTilePressed));
            c.frameRect(inset(r, 2), Brush(theme::kTilePressedLine));
            c.frameRect(inset(r, 3), Brush(theme::kTilePressedLine));
            // The dark line inside the light border stays visible.
            c.fillRect(inset(r, 4), Brush(theme::kTilePressed));
        } else {
            c.frameRect(r, Brush(theme::kTileBorder));
            c.frameRect(inset(r, 1), Brush(theme::kTileBorder));
            c.fillRect(inset(r, 2), Brush(theme::kTileInside));
        }
    }
    const int iconTop = t.y + (t.height - kIconHeight) / 2;
    c.drawImage(pressed ? t.pressedIcon : t.icon, t.x + (t.width - kIconWidth) / 2, iconTop, 1);
    c.setFontSize(theme::kSizeTileLabel);
    c.setTextColor(pressed ? theme::kTextOnLight : theme::kText);
    c.drawTextString(t.label, Rect(r.left, iconTop + kLabelOffset, r.right, r.bottom), DT_CENTER);
}

int FrameView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setTextColor(theme::kTextTitle);
    c.setFontSize(theme::kSizeFrameTitle);
    wallpaper::draw(&c);
    if (mHeaderImage > 0) c.drawImage(mHeaderImage, 0, 0, 1);
    c.setTextColor(theme::kTextTitle);
    c.setFontSize(theme::kSizeFrameTitle);
    if (mTitle >= 0) c.textOutString(mTitle, kTitleX, kTitleY);
    for (int i = 0; i < mTileCount; ++i) drawTile(c, mTiles[i], &mTiles[i] == mPressed);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
