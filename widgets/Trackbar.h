// A slider built from five images (track, thumb, filled track and their pressed forms),
// horizontal or vertical; reports value changes to its parent's onNotify.
#pragma once

#include "platform/Surface.h"
#include "widgets/View.h"

namespace tavro {

// The images of a trackbar: ids in the order track, thumb, filled track, pressed thumb,
// pressed filled track; the thumb's size; the track insets (left, top, right, bottom).
struct TrackbarImages {
    int ids[5] = {0, 0, 0, 0, 0};
    Size thumb;
    Rect insets;
};

class Trackbar : public View {
public:
    // STYLE_FILL_FROM_REST: a horizontal fill starts under the thumb's centre at the minimum,
    // so a round thumb at rest shows no sliver of fill beside it.
    enum : uint32_t {
        STYLE_VERTICAL = 0x02,
        STYLE_CENTERED = 0x20,
        STYLE_BOTTOM_UP = 0x400,
        STYLE_FILL_FROM_REST = 0x800
    };
    enum { NOTIFY_VALUE = 3, NOTIFY_RELEASED = 4, NOTIFY_NEAR_THUMB = 20 };
    static constexpr int kGrabDistance = 49;

    // Application thread, as View's constructor with the control's id.
    Trackbar(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
             int state);

    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchMove(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    // Draws straight onto the screen every pass (no texture of its own).
    int paint() override;
    int onDraw() override;

    virtual int getValue();
    virtual int setValue(int value);
    virtual int setRange(int minimum, int maximum);
    // The textures are reloaded at the next draw.
    void setImages(const TrackbarImages& images);
    // Disabling ends a drag in progress.
    void setEnabled(int enabled);
    void setJumpToTouch(int jump) { mJumpToTouch = jump; }

    // Geometry, in view-local pixels.
    Rect innerRect() const;
    int trackLength() const;
    int valueOffset(int value) const;
    Point thumbPosition() const;
    int valueAt(int x, int y) const;
    bool isDragging() const { return mDragging != 0; }

protected:
    bool nearThumb(int x) const;
    void notifyParent(int code, int value);

    int mDragging = 0;
    int mJumpToTouch = 1;
    int mGrabbed = 0;
    int mChanged = 0;
    Point mDownPoint;
    Point mLastPoint;
    int mEnabled = 1;
    int mMinimum = 0;
    int mMaximum = 100;
    int mValue = 0;
    int mImagesPending = 1;
    SurfaceTexture mTextures[5];
    TrackbarImages mImages;
};

}  // namespace tavro
