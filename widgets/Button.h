// A push button: a filled or image background and an optional caption; posts its command
// to the parent on release (ids 10 and 11 also on press).
#pragma once

#include "widgets/View.h"

namespace tavro {

class Button : public View {
public:
    enum : uint32_t { STYLE_NO_FILL = 0x08, STYLE_BLUE_TEXT = 0x10 };

    // Application thread. id is the command id posted to the parent.
    Button(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    int onDraw() override;

    // Application thread.
    void setImage(int imageId);
    void setPressedImage(int imageId);
    void setTextId(int stringId);
    void setBackgroundAlpha(int alpha);
    void setImageOffset(int x, int y);
    // A checked button draws like a pressed one.
    void setChecked(int checked);

    int getId() const { return mClassWord; }
    int isPressed() const { return mPressed; }
    int isChecked() const { return mChecked; }

protected:
    void postCommand();

    int mPressed = 0;
    int mChecked = 0;
    int mImage = 0;
    int mPressedImage = 0;
    int mTextId = 0;
    int mBackgroundAlpha = 0;
    int mImageX = 0;
    int mImageY = 0;
};

}  // namespace tavro
