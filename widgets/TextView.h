// Labels: TextView (text with optional background images, an icon and a pressed look)
// and ValueTextView (a label followed by a value, a tappable settings row).
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

class TextView : public View {
public:
    static constexpr int kMaxChars = 1024;
    enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

    TextView(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
             int state);

    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    int onDraw() override;

    // Application thread. Byte string (UTF-8, else the language's code page; at most
    // 1,024 characters); null only clears.
    void setTextBytes(const char* text);
    // A resource string (id >= 0).
    void setTextId(int stringId);
    void setTextColor(uint32_t colour);
    void setPressedTextColor(uint32_t colour) { mPressedTextColor = colour; }
    void setFontSize(int size);
    void setAlignment(int alignment);
    void setBackgroundAlpha(int alpha) { mBackgroundAlpha = alpha; }
    void setImages(int normal, int pressed, int disabled);
    void setShowImages(int show) { mShowImages = show; }
    void setTouchEnabled(int enabled) { mTouchEnabled = enabled; }
    void setIcon(int imageId, int show);
    void setRedrawOnPress(int redraw) { mRedrawOnPress = redraw; }
    void setDebug(int debug) { mDebug = debug; }
    // The laid-out text position of the last draw.
    Point textPosition() const { return Point(mTextX, mTextY); }

protected:
    // The text to show now (the string id's text or the converted bytes).
    const wchar_t* currentText(wchar_t* buffer, int capacity);
    void layout(const wchar_t* text);

    int mStringId = -1;
    wchar_t mWide[kMaxChars + 1] = {0};
    uint32_t mTextColor = 0xFF0000;
    uint32_t mPressedTextColor = 0xFFFFFFFF;
    int mNormalImage = 0;
    int mPressedImage = 0;
    int mDisabledImage = 0;
    int mShowImages = 0;
    int mTouchEnabled = 1;
    int mFontSize = 16;
    int mPressed = 0;
    int mTextX = 0;
    int mTextY = 0;
    int mAlignment = ALIGN_LEFT;
    int mDebug = 0;
    int mIcon = 0;
    int mShowIcon = 0;
    int mIconX = 0;
    int mIconY = 0;
    int mBackgroundAlpha = 255;
    int mRedrawOnPress = 1;
};

class ValueTextView : public View {
public:
    ValueTextView(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                  int state);
    ~ValueTextView() override;

    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    int onDraw() override;

    // Application thread. An empty or missing string clears the value.
    void setValue(const char* value);
    const char* getValue() const { return mValue; }
    void setLabel(int stringId);
    void setColors(uint32_t label, uint32_t value);
    void setFontSize(int size);
    void setImages(int normal, int pressed);
    int labelWidth() const { return mLabelWidth; }

protected:
    char* mValue = nullptr;
    int mLabel = 0;
    int mHasLabel = 0;
    uint32_t mLabelColor = 0xEFEFEF;
    uint32_t mValueColor = 0x969696;
    int mNormalImage = 0;
    int mPressedImage = 0;
    int mFontSize = 24;
    int mPressed = 0;
    int mLabelWidth = 0;
};

}  // namespace tavro
