/*
 * Turns finger movement into numbers for scrolling. GestureDetector compares a decoded touch with
 * the press and the two touches before it, and answers a drag distance or a fling speed along one
 * axis. SimpleGestureDetector packs the speeds of both axes and two flags into one integer, and
 * Cartoon hands out a distance in eased, timed steps. Both detectors keep state between calls, so
 * a press has to come before its moves and release.
 */
#include "widgets/Gesture.h"

#include <math.h>
#include <stdlib.h>

#include "graphics/GraphicSystem.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "widgets/ViewHost.h"

namespace tavro {

TouchEvent::TouchEvent(const TouchEvent& o)
    : Object(), mPoint(o.mPoint), mKind(o.mKind), mTime(o.mTime), mSpare(o.mSpare) {
    mHistory[0] = o.mHistory[0];
    mHistory[1] = o.mHistory[1];
}

TouchEvent& TouchEvent::operator=(const TouchEvent& o) {
    mPoint = o.mPoint;
    mHistory[0] = o.mHistory[0];
    mHistory[1] = o.mHistory[1];
    mKind = o.mKind;
    mTime = o.mTime;
    mSpare = o.mSpare;
    return *this;
}

bool TouchEvent::set(const Message& m) {
    int kind;
    switch (m.message) {
        case VM_TOUCHDOWN:
            kind = KIND_DOWN;
            break;
        case VM_TOUCHMOVE:
            kind = KIND_MOVE;
            break;
        case VM_TOUCHUP:
            kind = KIND_UP;
            break;
        default:
            return false;
    }
    set(kind, touchPointX(m.param1), touchPointY(m.param1), m.time);
    return true;
}

void TouchEvent::set(int kind, int x, int y, uint32_t time) {
    mKind = kind;
    mPoint.set(x, y);
    mTime = time;
}

// ---------------------------------------------------------------------------------------

static int flingSpeed(int step, int span) {
    // Callers pass steps longer than 32, so the size runs from 1 to 100. With span 90 a step of 77
    // gives 45 * 100 / 90 = 50; from 122 on it stays at 100.
    int magnitude = abs(step) - 32;
    if (magnitude > span) magnitude = span;
    int speed = magnitude * 100 / span;
    return step < 0 ? -speed : speed;
}

int GestureDetector::analyze(int* speed, int* delta, bool horizontal) {
    const Message* m = viewHost().currentMessage();
    if (m == nullptr) return 0;
    return analyze(*m, speed, delta, horizontal);
}

int GestureDetector::analyze(const Message& message, int* speed, int* delta, bool horizontal) {
    TouchEvent e;
    if (!e.set(message)) return 0;
    int result = examine(e, speed, delta, horizontal);
    // The history shifts after examine(), which needs mCurrent and mPrevious to be the two events
    // before e. Messages that are no touches have returned by now and leave it alone.
    mPrevious = mCurrent;
    mCurrent = e;
    return result;
}

int GestureDetector::examine(const TouchEvent& e, int* speed, int* delta, bool horizontal) {
    if (speed != nullptr) *speed = 0;
    if (delta != nullptr) *delta = 0;
    if (e.mKind == TouchEvent::KIND_DOWN) {
        mDown = e;
        mFlags = 0;
        return 0;
    }
    if (e.mKind == TouchEvent::KIND_UP) {
        // The last move's step decides a fling, when the finger was still moving fast at
        // the moment it lifted.
        if (mCurrent.mKind == TouchEvent::KIND_MOVE && e.mTime - mCurrent.mTime < kFlingWindowMs &&
            mCurrent.mTime - mPrevious.mTime < kFlingWindowMs) {
            int dx = mCurrent.mPoint.x - mPrevious.mPoint.x;
            int dy = mCurrent.mPoint.y - mPrevious.mPoint.y;
            int s = 0;
            bool found = false;
            // Just the dominant axis can fling, and only if the caller follows it: a last step of
            // dx 40, dy 60 counts with horizontal false and gives (60 - 32) * 100 / 88 = 31.
            if (abs(dx) > abs(dy)) {
                if (horizontal && abs(dx) > 32) {
                    s = flingSpeed(dx, 90);
                    found = true;
                }
            } else if (!horizontal && abs(dy) > 32) {
                s = flingSpeed(dy, 88);
                found = true;
            }
            if (found) {
                // Marks the touch as a drag even if no move passed the threshold, so that
                // ListView::onTouchUp does not take the fling for a tap.
                mFlags |= FLAG_DRAGGING;
                if (speed != nullptr) *speed = s;
                return 1;
            }
        }
        // The window runs from the event before the release, not from the press. Unsigned
        // subtraction keeps the difference right when the clock wraps.
        if (!isDragging() && e.mTime - mCurrent.mTime < kTapWindowMs)
            mFlags |= FLAG_RELEASED_WITHOUT_DRAG;
    }
    // Until the drag starts, distance is measured from the press, so the first delta includes the
    // threshold travel. Pressed at 100, positions 115, 124 and 130 give 0, 24 and 6, together the
    // full 30.
    const TouchEvent& from = isDragging() ? mCurrent : mDown;
    int d = horizontal ? e.mPoint.x - from.mPoint.x : e.mPoint.y - from.mPoint.y;
    if (d == 0) return 0;
    if (isDragging() || abs(d) > kDragThreshold) {
        mFlags = (mFlags | FLAG_DRAGGING) & ~uint32_t(FLAG_RELEASED_WITHOUT_DRAG);
        if (delta != nullptr) *delta = d;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------

Point clampToPanel(int x, int y) {
    auto clamp = [](int v, int size) { return v < 0 ? 0 : v >= size ? size - 1 : v; };
    return Point(clamp(x, GraphicSystem::kScreenWidth), clamp(y, GraphicSystem::kScreenHeight));
}

int32_t SimpleGestureDetector::update(int code, const Point& touched) {
    Point point = clampToPanel(touched.x, touched.y);
    switch (code) {
        case VM_TOUCHDOWN:
            // All three points start equal, so a release without a move computes a step of zero.
            mStart = mCurrent = mPrevious = point;
            mLastCode = 0;
            return 0;
        case VM_TOUCHMOVE:
            mPrevious = mCurrent;
            mCurrent = point;
            break;
        case VM_TOUCHUP:
            // The previous point stays that of the last move, so the release still
            // reports the speed the finger had.
            mCurrent = point;
            break;
        default:
            return mLastCode;
    }
    mLastCode = compute();
    return mLastCode;
}

int32_t SimpleGestureDetector::compute() {
    // Just the moved bit carries over, so a finger that returns to its start still does not count
    // as a tap; the speeds are computed afresh.
    uint32_t code = uint32_t(mLastCode) & kMovedBit;
    if (abs(mCurrent.x - mStart.x) > 32 || abs(mCurrent.y - mStart.y) > 32) code |= kMovedBit;
    int dx = mCurrent.x - mPrevious.x;
    int dy = mCurrent.y - mPrevious.y;
    int hs = abs(dx) > 32 ? flingSpeed(dx, 90) : 0;
    // The casts keep the sign inside one byte: -50 becomes 0xCE and does not spill into the bits
    // above.
    code |= uint32_t(uint8_t(int8_t(hs)));
    int vs = 0;
    if (abs(dy) > 32) {
        vs = flingSpeed(dy, 88);
        code |= uint32_t(uint8_t(int8_t(vs))) << 8;
    } else {
        code |= 0xFF00u;
    }
    if (abs(vs) > abs(hs)) code |= kVerticalBit;
    return int32_t(code);
}

int SimpleGestureDetector::horizontalSpeed(int32_t code) {
    if (uint32_t(code) & kVerticalBit) return 0;
    return int8_t(uint32_t(code) & 0xFF);
}

int SimpleGestureDetector::verticalSpeed(int32_t code) {
    uint32_t byte = (uint32_t(code) >> 8) & 0xFF;
    if (byte == 0xFF) return 0;  // "no vertical step"; -1 cannot arise from the formula
    return int8_t(byte);
}

// ---------------------------------------------------------------------------------------

void Cartoon::start(int distance, int range) {
    mRemaining = distance;
    mRange = range;
}

int Cartoon::easedStep(int remaining, int range) {
    int c = abs(remaining);
    if (c == 0) return 0;
    int s;
    // Below the range the step follows the square root: in a range of 900, 400 left gives 600 *
    // 0.2 = 120 and 100 left gives 60. From the full range up it is a fifth of the range, here
    // 180.
    if (c < (range / 5) * 5) {
        s = int(sqrt(double(c) * double(range)) * 0.2);
        if (s < 10) s = c < 10 ? c : 10;
    } else {
        s = c / 5 < range / 5 ? c / 5 : range / 5;
    }
    // A tiny range would give steps of 0 and never finish.
    if (s < 1) s = 1;
    if (s > c) s = c;
    return remaining < 0 ? -s : s;
}

int Cartoon::step() {
    if (mRemaining == 0) return 0;
    int s = easedStep(mRemaining, mRange);
    // Subtracted before the sleep; the caller has to move by the returned amount, as the animation
    // will not offer it again.
    mRemaining -= s;
    uint32_t elapsed = Time::getMillisecond() - mLastStep;
    if (elapsed < kStepMs) sleep(kStepMs - elapsed);
    mLastStep = Time::getMillisecond();
    return s;
}

}  // namespace tavro
