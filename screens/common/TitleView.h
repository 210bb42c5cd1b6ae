// The title bar of the full screens: a centred title, a back button on the left and an
// optional second button on the right; taps are reported to the parent's onNotify with
// code 1 (back) or 2 (right).
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

class TitleView : public View {
public:
    enum : uint32_t {
        STYLE_BACK = 0x1,   // back button only
        STYLE_RIGHT = 0x2,  // back and right buttons (always added)
    };
    enum { ZONE_NONE = 0, ZONE_LEFT = 1, ZONE_RIGHT = 2 };
    enum { NOTIFY_BACK = 1, NOTIFY_RIGHT = 2 };

    // Application thread, as View's constructor.
    TitleView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    // Application thread. Touch points are view-local. Answer 0.
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;

    // Application thread. A resource string id; repaints.
    virtual void setTitle(int stringId);
    // Application thread. Resource image ids (0: none); repaints.
    void setRightImages(int pressed, int normal);

    int title() const { return mTitleId; }
    int pressedZone() const { return mZone; }

private:
    int mTitleId = 0;
    int mZone = ZONE_NONE;
    int mRightPressed = 0;
    int mRightNormal = 0;
};

}  // namespace tavro
