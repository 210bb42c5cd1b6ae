/*
 * Draws the cover picture and turns each press and release of the finger into one command, tap or
 * swipe, posted to the parent.
 */
#include "screens/playing/CoverView.h"

#include "graphics/BitmapFactory.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "widgets/Gesture.h"

namespace tavro {

CoverView::CoverView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

int CoverView::onDraw() {
    // The veil is the ground only while no image number is set. When both are set, the bitmap wins
    // over the image.
    Bitmap* bitmap = beginDraw(mImageId > 0 ? 0 : theme::kVeil);
    if (bitmap == nullptr) return 0;
    LOG_DEBUG("mStartX=%d,mStartY=%d", mStartX, mStartY);
    if (mBitmap != nullptr && !mBitmap->isEmpty())
        mCanvas.drawPixels(mBitmap->pixels, mStartX, mStartY, mBitmap->width, mBitmap->height);
    else if (mImageId > 0)
        mCanvas.drawImage(mImageId, mStartX, mStartY, 1);
    endDraw(bitmap);
    return 0;
}

void CoverView::setBitmap(const PixelHolder* bitmap) {
    mBitmap = bitmap;
    invalidate();
}

void CoverView::setImage(int imageId) {
    mImageId = imageId < 1 ? 0 : imageId;
    invalidate();
}

int CoverView::onTouchDown(int x, int, int32_t) {
    mDown = true;
    mDownX = x;
    return 0;
}

int CoverView::onTouchUp(int x, int, int32_t param2) {
    LOG_DEBUG("onTouchUp");
    if (!mDown) return 0;  // the press went elsewhere
    mDown = false;
    const int dx = x - mDownX;
    const int speed = SimpleGestureDetector::horizontalSpeed(param2);
    int id = CMD_TAP, code = 0;
    // Distance or speed alone is enough, and right is tested first. A dx of 120 is a swipe right,
    // a dx of -20 with a negative speed a swipe left, a dx of 40 with speed 0 a tap.
    if (dx > kSwipeDistance || speed > 0) {
        id = CMD_SWIPE;
        code = SWIPE_RIGHT;
    } else if (dx < -kSwipeDistance || speed < 0) {
        id = CMD_SWIPE;
        code = SWIPE_LEFT;
    }
    if (mParent != nullptr) postMessage(mParent, VM_COMMAND, packCommand(id, code), handle());
    return 0;
}

}  // namespace tavro
