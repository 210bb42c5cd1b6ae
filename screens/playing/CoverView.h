// The cover area of the now-playing screen: the song's picture (a decoded bitmap or a
// resource image) over a dark veil, and the finger gestures on it: a tap and the two
// horizontal swipes become commands to the parent screen.
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

struct PixelHolder;

class CoverView : public View {
public:
    // Commands posted to the parent (VM_COMMAND; the swipe carries its direction as code).
    enum { CMD_TAP = 14, CMD_SWIPE = 4096 };
    enum { SWIPE_LEFT = 1, SWIPE_RIGHT = 2 };
    // A release farther than this from the press, sideways, is a swipe.
    static constexpr int kSwipeDistance = 96;

    // Application thread, as View's constructor.
    CoverView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    int onDraw() override;
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;

    // Application thread. The picture to show (owned by the caller, kept alive while it is
    // set; null: none, the image number is drawn instead). Invalidates.
    void setBitmap(const PixelHolder* bitmap);
    // Application thread. A resource image; below 1 switches the image off. Invalidates.
    void setImage(int imageId);
    int getImage() const { return mImageId; }
    const PixelHolder* getBitmap() const { return mBitmap; }

    int mStartX = 0;
    int mStartY = 0;

private:
    const PixelHolder* mBitmap = nullptr;
    int mImageId = 0;
    bool mDown = false;
    int mDownX = 0;
};

}  // namespace tavro
