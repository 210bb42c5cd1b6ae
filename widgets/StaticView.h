// A one-line label; a text wider than the view can be dragged sideways, and the dragged
// text is shown at once (outside the loop's repaint, under the drawing lock).
#pragma once

#include "widgets/View.h"

namespace tavro {

class StaticView : public View {
public:
    static constexpr int kByteChars = 80;
    static constexpr int kStringChars = 257;

    // Application thread, as View's constructor.
    StaticView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    // Measures the new text, resets the scroll, invalidates, then stores it.
    int setText(const wchar_t* text) override;
    int onDraw() override;
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchMove(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;

    // Application thread. Byte string (UTF-8 or the language's code page, at most 80
    // characters); null clears the text.
    virtual int setTextBytes(const char* text);
    // Resource string (at most 257 characters).
    virtual int setTextId(int stringId);
    virtual int setFontSize(int size);
    virtual uint32_t setTextColor(uint32_t colour);
    virtual int setReservedWord(int32_t word);
    virtual int getScrollOffset();
    // x >= 0: the text's start shows; x < 0: its end sits at the right edge when
    // x + text width < view width, else its start shows.
    virtual int setScrollStart(int x);

    // Scrolls the text by dx pixels within its limits and shows it at once.
    void scrollBy(int dx);
    // Renders the text into the texture and puts it on the display now.
    void cartoonDisplay();
    const Size& textSize() const { return mTextSize; }

protected:
    void renderText();
    void measure(const wchar_t* text);

    int mScrollOffset = 0;
    Size mTextSize;
    Point mLastPoint;
    uint32_t mTextColor = 0xFFFFFF;
    int mFontSize = 24;
    int32_t mReservedWord = 0;
};

}  // namespace tavro
