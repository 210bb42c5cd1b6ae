/*
 * Maps a range of values onto a track of pixels and back, and draws the slider from that mapping.
 * A touch runs as down, move, up: mDragging spans the gesture, mGrabbed says whether the finger
 * holds the thumb, and mChanged remembers until release that a value was set. Hit-testing and
 * drawing share one view-local geometry, so a change there moves both. The parent is told of touch
 * changes by a direct call, before the redraw is requested.
 */
#include "widgets/Trackbar.h"

#include <stdlib.h>

#include "runtime/Log.h"

namespace tavro {

// Indexes into mTextures, in the order of TrackbarImages::ids, since onDraw loads slot i from
// ids[i].
enum { TRACK, THUMB, FILLED, THUMB_PRESSED, FILLED_PRESSED };

Trackbar::Trackbar(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                   int state)
    : View(text, parent, rect, style, state) {
    mClassWord = id;
}

// The insets are four distances, not a rectangle: a view 320 wide with left and right insets of 10
// gives an inner span from 10 to 310.
Rect Trackbar::innerRect() const {
    const Rect& in = mImages.insets;
    return Rect(in.left, in.top, mRect.width() - in.right, mRect.height() - in.bottom);
}

// How far the thumb can travel. An inner width of 300 and a thumb 40 wide leave 260, which keeps
// the thumb inside; STYLE_CENTERED gives the full 300, as there the thumb's middle follows the
// track and half of it overhangs at either end.
int Trackbar::trackLength() const {
    Rect inner = innerRect();
    if (mStyle & STYLE_VERTICAL) return inner.height() - mImages.thumb.height;
    if (mStyle & STYLE_CENTERED) return inner.width();
    return inner.width() - mImages.thumb.width;
}

int Trackbar::valueOffset(int value) const {
    const int l = trackLength();
    if (value <= mMinimum) return 0;
    if (mMinimum >= mMaximum) return l;
    // The 64-bit product cannot overflow on a long track with a wide range. The division rounds
    // down: 260 pixels, range 0 to 100, value 33 gives 85.
    return int(int64_t(l) * (value - mMinimum) / (mMaximum - mMinimum));
}

Point Trackbar::thumbPosition() const {
    Rect inner = innerRect();
    const Size& t = mImages.thumb;
    int off = valueOffset(mValue);
    if (mStyle & STYLE_VERTICAL) {
        int x = inner.left + (inner.width() - t.width) / 2;
        int y = (mStyle & STYLE_BOTTOM_UP) ? inner.bottom - off - t.height : inner.top + off;
        return Point(x, y);
    }
    int x = inner.left + off;
    if (mStyle & STYLE_CENTERED) x -= t.width / 2;
    return Point(x, (inner.top + inner.bottom - t.height) / 2);
}

int Trackbar::valueAt(int x, int y) const {
    Rect inner = innerRect();
    const Size& t = mImages.thumb;
    const int l = trackLength();
    if (l <= 0 || mMinimum >= mMaximum) return mMinimum;
    int p;
    if (mStyle & STYLE_VERTICAL) {
        p = ((mStyle & STYLE_BOTTOM_UP) ? inner.bottom - y : y - inner.top) - t.height / 2;
    } else {
        p = x - inner.left;
        // The finger marks the thumb's middle but offsets count from its left edge, hence the half
        // thumb; a centred thumb is already measured at its middle.
        if ((mStyle & STYLE_CENTERED) == 0) p -= t.width / 2;
    }
    // Rounds up: the first pixel past the start already counts.
    int64_t v = mMinimum + (int64_t(l) + int64_t(p) * (mMaximum - mMinimum) - 1) / l;
    // With l 260 and a range of 0 to 100, p 85 gives (260 + 8500 - 1) / 260 = 33, which undoes the
    // rounding down in valueOffset. Touches beyond either end are pulled back here.
    if (v < mMinimum) v = mMinimum;
    if (v > mMaximum) v = mMaximum;
    return int(v);
}

bool Trackbar::nearThumb(int x) const {
    // From the thumb's middle, so a touch anywhere on a wide thumb takes it.
    int middle = thumbPosition().x;
    if ((mStyle & STYLE_VERTICAL) == 0) middle += mImages.thumb.width / 2;
    return abs(x - middle) <= kGrabDistance;
}

void Trackbar::notifyParent(int code, int value) {
    if (mParent != nullptr) mParent->onNotify(this, code, value);
}

int Trackbar::onTouchDown(int x, int y, int32_t) {
    if (!mEnabled) return 0;
    mDownPoint.set(x, y);
    mGrabbed = 0;
    if (mDragging) {
        LOG_INFO("return touch down");
        return 0;
    }
    mDragging = 1;
    mChanged = 0;
    Point thumb = thumbPosition();
    LOG_DEBUG("ptPosThumb.x====%d,ptPosThumb.y====%d,ptCursor.x===%d,ptCursor.y===%d", thumb.x,
              thumb.y, x, y);
    if (mJumpToTouch) {
        // The thumb jumps under the finger and is held from then on.
        mValue = valueAt(x, y);
        // Set even if the value stayed the same, so that a plain tap still ends in
        // NOTIFY_RELEASED.
        mChanged = 1;
        mGrabbed = 1;
        mLastPoint.set(x, y);
        notifyParent(NOTIFY_VALUE, mValue);
        invalidate();
    } else if (nearThumb(x)) {
        notifyParent(NOTIFY_NEAR_THUMB, 0);
    }
    return 0;
}

int Trackbar::onTouchMove(int x, int y, int32_t) {
    if (!mEnabled || !mDragging) return 0;
    // Without jumping, the thumb is picked up once the finger comes within kGrabDistance, even if
    // it went down elsewhere, and a later move away does not drop it.
    if (!mJumpToTouch && nearThumb(x)) mGrabbed = 1;
    if (!mJumpToTouch && !mGrabbed) return 0;
    int v = valueAt(x, y);
    if (v != mValue) {
        mChanged = 1;
        mValue = v;
        mLastPoint.set(x, y);
        notifyParent(NOTIFY_VALUE, v);
        invalidate();
    }
    return 0;
}

int Trackbar::onTouchUp(int x, int y, int32_t) {
    if (!mEnabled) return 0;
    if (!mDragging) {
        LOG_INFO("return touch up");
        return 0;
    }
    mDragging = 0;
    if (mGrabbed) {
        int v = valueAt(x, y);
        if (v != mValue || mChanged) {
            mValue = v;
            // A last change of value is stored without a NOTIFY_VALUE and this code carries 0, so
            // the parent has to read the final value with getValue().
            notifyParent(NOTIFY_RELEASED, 0);
        }
    }
    // Needed even for an unchanged value: the pressed images must give way to the normal ones.
    invalidate();
    return 0;
}

int Trackbar::getValue() {
    return mValue;
}

// Clamps to the range and returns the previous value. The parent is not notified, so it can call
// this from its onNotify without starting a loop.
int Trackbar::setValue(int value) {
    if (value < mMinimum) value = mMinimum;
    if (value > mMaximum) value = mMaximum;
    int old = mValue;
    mValue = value;
    if (old != value) invalidate();
    return old;
}

int Trackbar::setRange(int minimum, int maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
    // A value outside the new range would put the thumb off the track.
    if (minimum <= maximum)
        mValue = mValue < minimum ? minimum : mValue > maximum ? maximum : mValue;
    invalidate();
    return 0;
}

void Trackbar::setEnabled(int enabled) {
    mEnabled = enabled;
    // A drag cut off by disabling would otherwise never see its release and refuse the
    // next touch.
    if (!enabled && mDragging) {
        mDragging = 0;
        mGrabbed = 0;
        invalidate();
    }
}

void Trackbar::setImages(const TrackbarImages& images) {
    mImages = images;
    mImagesPending = 1;
    invalidate();
}

int Trackbar::paint() {
    mDirty = false;
    return onDraw();
}

int Trackbar::onDraw() {
    if (mImagesPending) {
        for (int i = 0; i < 5; ++i) {
            // Emptied first, so a slot whose id is 0 or less stays empty; a missing pressed image
            // then falls back to its normal form below.
            mTextures[i].destory();
            if (mImages.ids[i] > 0) mCanvas.loadImageTexture(&mTextures[i], mImages.ids[i]);
        }
        mImagesPending = 0;
    }
    if (mTextures[TRACK].isEmpty() && mTextures[FILLED].isEmpty()) return 0;
    const SurfaceTexture* thumb = &mTextures[THUMB];
    const SurfaceTexture* filled = &mTextures[FILLED];
    bool pressedThumb = false;
    if (mDragging) {
        if (!mTextures[THUMB_PRESSED].isEmpty()) {
            thumb = &mTextures[THUMB_PRESSED];
            pressedThumb = true;
        }
        if (!mTextures[FILLED_PRESSED].isEmpty()) filled = &mTextures[FILLED_PRESSED];
    }
    const SurfaceTexture& track = mTextures[TRACK];
    Rect inner = innerRect();
    inner.offset(mRect.left, mRect.top);
    Point pos = thumbPosition();
    pos.offset(mRect.left, mRect.top);
    const Size& t = mImages.thumb;
    SurfaceEngine& e = *mEngine;
    if (mStyle & STYLE_VERTICAL) {
        if (!track.isEmpty())
            e.drawTexture(track, 0, 0, track.getWidth(), track.getHeight(),
                          inner.right - track.getWidth(), inner.top, track.getWidth(),
                          inner.height());
        int from = pos.y + t.height / 2;
        if (!filled->isEmpty() && inner.bottom > from)
            e.drawTexture(*filled, 0, 0, filled->getWidth(), filled->getHeight(),
                          inner.right - filled->getWidth(), from, filled->getWidth(),
                          inner.bottom - from);
        if (!thumb->isEmpty()) e.drawTexture(*thumb, pos.x, pos.y, SurfaceEngine::FLAG_BLEND);
    } else {
        if (!track.isEmpty())
            e.drawTexture(track, 0, 0, track.getWidth(), track.getHeight(), inner.left,
                          inner.bottom - track.getHeight(), inner.width(), track.getHeight());
        int to = pos.x + t.width / 2;
        int from = inner.left;
        // With a thumb 40 wide at the minimum, to is inner.left + 20; starting there as well
        // leaves nothing to fill. A centred thumb already has its middle at inner.left.
        if ((mStyle & STYLE_FILL_FROM_REST) && !(mStyle & STYLE_CENTERED)) from += t.width / 2;
        if (!filled->isEmpty() && to > from)
            e.drawTexture(*filled, 0, 0, filled->getWidth(), filled->getHeight(), from,
                          inner.bottom - filled->getHeight(), to - from, filled->getHeight());
        if (!thumb->isEmpty()) {
            // Shifts only the drawn image; thumbPosition, and with it the hit test, stays where it
            // was.
            int dx = pressedThumb ? 5 : 0;
            e.drawTexture(*thumb, pos.x - dx, pos.y - dx, SurfaceEngine::FLAG_BLEND);
        }
    }
    return 0;
}

}  // namespace tavro
