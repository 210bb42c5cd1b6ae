/*
 * Paints a double frame with a picture over it and tells the parent when a touch is released. The
 * caller's pixels take precedence over the resource image.
 */
#include "widgets/ImageView.h"

namespace tavro {

ImageView::ImageView(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                     int state)
    : View(text, parent, rect, style, state) {
    mClassWord = id;
}

int ImageView::onDraw() {
    if (!mDrawEnabled) return 0;
    Bitmap* bitmap = beginDraw(0xFF000000);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    Rect frame(0, 0, mRect.width() - 1, mRect.height() - 1);
    c.frameRect(frame, Brush(0xFF969696));
    frame.inflate(-1, -1);
    c.frameRect(frame, Brush(0xFF969696));
    if (mSource.pixels != nullptr && mSource.width > 0 && mSource.height > 0)
        c.drawPixels(mSource.pixels, mSourceX, mSourceY, mSource.width, mSource.height);
    else if (mImageMode == 1 && mImage > 0)
        c.drawImage(mImage, 0, 0, 1);
    endDraw(bitmap);
    return 0;
}

int ImageView::onTouchUp(int, int, int32_t) {
    if (mParent != nullptr) mParent->onNotify(this, NOTIFY_RELEASED, 0);
    return 0;
}

void ImageView::setImage(int imageId) {
    if (imageId < 1) {
        // mImage keeps its old id; the mode alone stops onDraw from using it.
        mImageMode = 0;
        return;
    }
    mImage = imageId;
    mImageMode = 1;
    invalidate();
}

void ImageView::setPixels(const PixelSource& source, int x, int y) {
    // Just the pointer and sizes are copied, so each repaint reads the caller's buffer. A source
    // with null pixels brings the resource image back.
    mSource = source;
    mSourceX = x;
    mSourceY = y;
    invalidate();
}

}  // namespace tavro
