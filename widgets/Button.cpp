/*
 * Turns touches into a pressed flag, a repaint request and a command message to the parent, and
 * paints the state that results. The touch handlers and onDraw share just the fields, so a press
 * shows once the invalidated view is drawn again. Some setters store without invalidating; their
 * values appear at the next repaint.
 */
#include "widgets/Button.h"

#include "runtime/Message.h"

namespace tavro {

Button::Button(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
               int state)
    : View(text, parent, rect, style, state) {
    mClassWord = id;
}

void Button::postCommand() {
    if (mParent != nullptr) postMessage(mParent, VM_COMMAND, packCommand(mClassWord, 0), handle());
}

int Button::onTouchDown(int, int, int32_t) {
    mPressed = 1;
    // These ids act on the press as well (their screens react at once).
    if (mClassWord == 10 || mClassWord == 11) postCommand();
    invalidate();
    return 0;
}

int Button::onTouchUp(int, int, int32_t) {
    mPressed = 0;
    invalidate();
    postCommand();
    return 0;
}

int Button::onDraw() {
    // The low eight bits become the top byte of the clear colour: 0x80 gives 0x80000000, while 256
    // gives 0.
    Bitmap* bitmap = beginDraw(uint32_t(mBackgroundAlpha & 0xFF) << 24);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    const bool active = mPressed || mChecked;
    const Rect client = clientRect();
    if ((mStyle & (STYLE_NO_FILL | STYLE_BLUE_TEXT)) == 0)
        c.fillRect(client, Brush(active ? 0xFF969696 : 0xFF0F0F0F));
    if (mImage != 0 || mPressedImage != 0) {
        // Without a pressed image the normal one serves both states; with just a pressed image, an
        // idle button draws none.
        int image = active && mPressedImage != 0 ? mPressedImage : mImage;
        if (image != 0) c.drawImage(image, mImageX, mImageY, 1);
    }
    if (mTextId != 0) {
        c.setFontSize(24);
        uint32_t colour = 0xFFFFFF;
        if (active) colour = (mStyle & STYLE_BLUE_TEXT) ? 0x0000FF : 0x000000;
        c.setTextColor(colour);
        c.drawTextString(mTextId, client, DT_CENTER | DT_VCENTER);
    }
    endDraw(bitmap);
    return 0;
}

void Button::setImage(int imageId) {
    mImage = imageId;
    invalidate();
}

void Button::setPressedImage(int imageId) {
    mPressedImage = imageId;
}

void Button::setTextId(int stringId) {
    mTextId = stringId;
    invalidate();
}

void Button::setBackgroundAlpha(int alpha) {
    mBackgroundAlpha = alpha;
}

void Button::setImageOffset(int x, int y) {
    mImageX = x;
    mImageY = y;
}

void Button::setChecked(int checked) {
    mChecked = checked;
    mDirty = true;
    invalidate();
}

}  // namespace tavro
