/*
 * Keeps one line of text with its measured size, renders it into the view's texture, and slides it
 * sideways under a finger when it is at least as wide as the view. The cached size picks the
 * drawing path, decides whether a touch is captured and sets the scroll limits, so changes of text
 * or font size measure again. Setters only invalidate, while a drag that moves the text renders
 * and presents it at once.
 */
#include "widgets/StaticView.h"

#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "runtime/Log.h"
#include "widgets/ViewHost.h"
#include "widgets/ViewZAxis.h"

namespace tavro {

StaticView::StaticView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                       int state)
    : View(nullptr, parent, rect, style, state) {
    setText(text);
}

void StaticView::measure(const wchar_t* text) {
    DrawingLockGuard lock;
    mCanvas.setTextColor(mTextColor);
    mCanvas.setFontSize(mFontSize);
    mTextSize = text != nullptr ? mCanvas.measureText(text, -1) : Size(0, 0);
}

int StaticView::setText(const wchar_t* text) {
    // Measures the argument because mText holds the previous text until the base call below.
    measure(text);
    mScrollOffset = 0;
    invalidate();
    return View::setText(text);
}

int StaticView::setTextBytes(const char* text) {
    if (text == nullptr) return setText(nullptr);
    wchar_t wide[kByteChars + 1];
    toWideAuto(text, -1, wide, kByteChars + 1);
    return setText(wide);
}

int StaticView::setTextId(int stringId) {
    wchar_t wide[kStringChars + 1];
    int n = gGraphicSystem.resource().loadString(stringId, wide, kStringChars);
    // A failed or empty load leaves an empty string instead of uninitialised characters.
    if (n <= 0) wide[0] = 0;
    return setText(wide);
}

int StaticView::setFontSize(int size) {
    mFontSize = size;
    measure(mText);
    invalidate();
    return 0;
}

uint32_t StaticView::setTextColor(uint32_t colour) {
    uint32_t old = mTextColor;
    mTextColor = colour;
    invalidate();
    return old;
}

int StaticView::setReservedWord(int32_t word) {
    mReservedWord = word;
    invalidate();
    return 0;
}

int StaticView::getScrollOffset() {
    return mScrollOffset;
}

// x only selects an end and is not stored. With a view 200 wide and text 300 wide, -150 leaves 150
// < 200 and gives offset -100; -50 leaves 250 and gives 0.
int StaticView::setScrollStart(int x) {
    const int w = mRect.width();
    // A text narrower than the view has no end to align: its start shows.
    if (x >= 0 || x + mTextSize.width >= w || mTextSize.width <= w)
        mScrollOffset = 0;
    else
        mScrollOffset = w - mTextSize.width;
    return mScrollOffset;
}

void StaticView::renderText() {
    Bitmap* bitmap = beginDraw(0);
    if (bitmap == nullptr) return;
    Canvas& c = mCanvas;
    c.setTextColor(mTextColor);
    c.setFontSize(mFontSize);
    if (mText != nullptr) {
        if (mTextSize.width < mRect.width())
            c.drawText(mText, -1, clientRect(), DT_SINGLELINE | 0x800);
        else
            c.textOut(mScrollOffset, (mRect.height() - mTextSize.height) / 2, mText, -1);
    }
    endDraw(bitmap);
}

int StaticView::onDraw() {
    renderText();
    return 0;
}

int StaticView::onTouchDown(int x, int y, int32_t) {
    if (mTextSize.width >= mRect.width()) {
        setCapture();
        mLastPoint.set(x, y);
    }
    return 0;
}

int StaticView::onTouchMove(int x, int y, int32_t) {
    if (getCapture() != this) return 0;
    int dx = x - mLastPoint.x;
    // Moving the reference point makes each dx the step since the previous event, not since touch
    // down.
    mLastPoint.set(x, y);
    scrollBy(dx);
    return 0;
}

int StaticView::onTouchUp(int, int, int32_t) {
    if (getCapture() == this) releaseCapture();
    return 0;
}

void StaticView::scrollBy(int dx) {
    if (dx == 0) return;
    const int w = mRect.width();
    const int tw = mTextSize.width;
    int next;
    if (dx < 0) {
        // Stops the text's right edge at the view's right edge: width 200, text 300, offset -80
        // and dx -30 would leave 190, so the offset becomes -100.
        if (tw + mScrollOffset + dx >= w) {
            next = mScrollOffset + dx;
        } else {
            next = w - tw;
            if (next > 0) next = 0;  // a narrow text never moves
        }
    } else {
        next = mScrollOffset + dx;
        if (next > 0) next = 0;
    }
    // At a limit nothing changes, so no frame is drawn.
    if (next == mScrollOffset) return;
    mScrollOffset = next;
    cartoonDisplay();
}

void StaticView::cartoonDisplay() {
    DrawingLockGuard lock;
    LOG_DEBUG("StaticView::paint");
    renderText();
    mDirty = false;
    LOG_DEBUG("mTexture, mRect.left=%d, mRect.top=%d", mRect.left, mRect.top);
    if (mState != 1 || gGraphicSystem.getScreenBlank()) return;
    ViewZAxis& stack = viewHost().viewStack();
    // Inside a running stack render, only this texture is drawn; composing again here would
    // re-enter that render.
    if (stack.renderingOnThisThread()) {
        mEngine->drawTexture(mTexture, mRect.left, mRect.top, SurfaceEngine::FLAG_BLEND);
        return;
    }
    // The back buffer holds the last frame with the old text in it; composing the stack
    // again (with this view's new texture) shows the scrolled text whole, never torn.
    mEngine->clear();
    stack.render();
    mEngine->swapBuffer();
}

}  // namespace tavro
