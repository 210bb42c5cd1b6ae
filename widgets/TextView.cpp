/*
 * Draws two kinds of label into a view's own texture: text with optional images and an icon, and a
 * label followed by a value. Setters store their values, and the next paint of the dirty view runs
 * onDraw, which reads them and draws between beginDraw and endDraw. The touch handlers flip
 * mPressed, which picks the image and, in TextView, the text colour. TextView just changes its
 * look on a touch, while ValueTextView also posts a command to its parent on release.
 */
#include "widgets/TextView.h"

#include <stdlib.h>
#include <string.h>

#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "runtime/Log.h"
#include "runtime/Message.h"

namespace tavro {

TextView::TextView(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                   int state)
    : View(text, parent, rect, style, state) {
    mClassWord = id;
}

int TextView::onTouchDown(int, int, int32_t) {
    if (!mTouchEnabled) return 0;
    mPressed = 1;
    if (mRedrawOnPress) invalidate();
    return 0;
}

int TextView::onTouchUp(int, int, int32_t) {
    if (!mTouchEnabled) return 0;
    mPressed = 0;
    if (mRedrawOnPress) invalidate();
    return 0;
}

// A string id takes precedence in currentText, so it is reset to -1 here; otherwise the converted
// bytes would stay hidden.
void TextView::setTextBytes(const char* text) {
    mStringId = -1;
    mWide[0] = 0;
    if (text != nullptr) {
        toWideAuto(text, -1, mWide, kMaxChars + 1);
        invalidate();
    }
}

// Negative ids are ignored, so this cannot switch back to the byte text; setTextBytes does that.
void TextView::setTextId(int stringId) {
    if (stringId < 0) return;
    mStringId = stringId;
    invalidate();
}

void TextView::setTextColor(uint32_t colour) {
    mTextColor = colour;
    invalidate();
}

void TextView::setFontSize(int size) {
    mFontSize = size;
    invalidate();
}

void TextView::setAlignment(int alignment) {
    if (alignment == mAlignment) return;
    mAlignment = alignment;
    invalidate();
}

void TextView::setImages(int normal, int pressed, int disabled) {
    mNormalImage = normal;
    mPressedImage = pressed;
    mDisabledImage = disabled;
    invalidate();
}

void TextView::setIcon(int imageId, int show) {
    mIcon = imageId;
    mShowIcon = show;
    invalidate();
}

// Returns either mWide or the caller's buffer, so the result must not outlive that buffer. One
// place of the capacity is held back for the terminator, and an id that loads nothing gives an
// empty string instead of uninitialised characters.
const wchar_t* TextView::currentText(wchar_t* buffer, int capacity) {
    if (mStringId < 0) return mWide;
    int n = gGraphicSystem.resource().loadString(mStringId, buffer, capacity - 1);
    if (n <= 0) buffer[0] = 0;
    return buffer;
}

// The font size must already be set on the canvas, because the text is measured here. The icon
// counts as part of the line: with a client width of 200, text 80 wide and an icon 20 wide, free
// is 100. Centred text then starts at 50 with its icon at 50 + 80 + 1 = 131, and right-aligned
// text starts at 99.
void TextView::layout(const wchar_t* text) {
    Size s = mCanvas.measureText(text, -1);
    const Rect client = clientRect();
    int free = client.width() - s.width;
    int iconHeight = 0;
    if (mShowIcon && mIcon > 0) {
        int iw = 0, ih = 0;
        // Without the icon's size the previous layout stays.
        if (!gGraphicSystem.resource().imageSize(mIcon, &iw, &ih)) return;
        free -= iw;
        iconHeight = ih;
    }
    // A line wider than the view starts at 0, so its beginning stays visible and its end is
    // clipped.
    if (free < 0) free = 0;
    mTextX = mAlignment == ALIGN_CENTER ? free / 2 : mAlignment == ALIGN_RIGHT ? free - 1 : 0;
    if (mTextX < 0) mTextX = 0;
    mTextY = (client.height() - s.height) / 2;
    if (mTextY < 0) mTextY = 0;
    mIconX = mTextX + s.width + 1;
    mIconY = (client.height() - iconHeight) / 2;
    if (mIconY < 0) mIconY = 0;
}

int TextView::onDraw() {
    // The alpha becomes the top byte over black: 128 clears to 0x80000000.
    Bitmap* bitmap = beginDraw(uint32_t(mBackgroundAlpha & 0xFF) << 24);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    if (!mPressed && mNormalImage != 0) c.drawImage(mNormalImage, 0, 0, 1);
    if (mPressed && mPressedImage != 0) c.drawImage(mPressedImage, 0, 0, 1);
    // A pressed colour of 0 counts as unset and keeps the normal colour; disabled touch then
    // overrides either with grey.
    uint32_t colour = mPressed && mPressedTextColor != 0 ? mPressedTextColor : mTextColor;
    if (!mTouchEnabled) colour = 0x787878;
    c.setTextColor(colour);
    if (mShowImages) {
        int image = mTouchEnabled ? mPressedImage : mDisabledImage;
        if (image != 0) c.drawImage(image, 0, 0, 1);
    }
    c.setFontSize(mFontSize);
    wchar_t buffer[Canvas::kStringResourceChars + 1];
    const wchar_t* text = currentText(buffer, Canvas::kStringResourceChars + 1);
    layout(text);
    c.textOut(mTextX, mTextY, text, -1);
    if (mShowIcon && mIcon > 0) c.drawImage(mIcon, mIconX, mIconY, 1);
    endDraw(bitmap);
    if (mDebug) {
        char utf8[256];
        toUtf8(text, utf8, sizeof utf8);
        LOG_DEBUG("ResType=%d,mText=%s", mStringId, utf8);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------

ValueTextView::ValueTextView(int id, const wchar_t* text, View* parent, const Rect* rect,
                             uint32_t style, int state)
    : View(text, parent, rect, style, state) {
    mClassWord = id;
}

ValueTextView::~ValueTextView() {
    free(mValue);
}

int ValueTextView::onTouchDown(int, int, int32_t) {
    mPressed = 1;
    invalidate();
    return 0;
}

int ValueTextView::onTouchUp(int, int, int32_t) {
    mPressed = 0;
    invalidate();
    LOG_INFO("onTouchUp VM_COMMAND = %d", mClassWord);
    // Goes through the queue instead of calling the parent directly, and names the source by its
    // handle.
    if (mParent != nullptr) postMessage(mParent, VM_COMMAND, packCommand(mClassWord, 0), handle());
    return 0;
}

void ValueTextView::setValue(const char* value) {
    free(mValue);
    // Null and empty are both stored as null, which onDraw takes as no value. The copy is owned
    // here, so a pointer from getValue lasts until the next setValue.
    mValue = value != nullptr && value[0] != 0 ? strdup(value) : nullptr;
    invalidate();
}

// Ids of 0 or less are ignored, so a label can be replaced this way but not removed.
void ValueTextView::setLabel(int stringId) {
    if (stringId <= 0) return;
    mLabel = stringId;
    mHasLabel = 1;
    invalidate();
}

void ValueTextView::setColors(uint32_t label, uint32_t value) {
    mLabelColor = label;
    mValueColor = value;
    invalidate();
}

void ValueTextView::setFontSize(int size) {
    mFontSize = size;
    invalidate();
}

void ValueTextView::setImages(int normal, int pressed) {
    mNormalImage = normal;
    mPressedImage = pressed;
    invalidate();
}

int ValueTextView::onDraw() {
    Bitmap* bitmap = beginDraw(0xFF000000);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setFontSize(mFontSize);
    c.setTextColor(mLabelColor);
    // Reset so that a missing or unloadable label lets the value start at x 3; a label 60 wide
    // moves it to 63.
    mLabelWidth = 0;
    if (mHasLabel) {
        wchar_t label[Canvas::kStringResourceChars + 1];
        int n = gGraphicSystem.resource().loadString(mLabel, label, Canvas::kStringResourceChars);
        if (n > 0) {
            mLabelWidth = c.measureText(label, n).width;
            c.textOut(0, 0, label, n);
        }
    }
    if (mValue != nullptr) {
        c.setTextColor(mValueColor);
        Rect area(mLabelWidth + 3, 0, mRect.width(), mRect.height());
        c.drawText(mValue, -1, area, DT_END_ELLIPSIS);
    }
    // Drawn last, so the image lies over the label and the value.
    int image = mPressed ? mPressedImage : mNormalImage;
    if (image != 0) c.drawImage(image, 0, 0, 1);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
