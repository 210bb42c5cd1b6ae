// Turning touch messages into drags, flings and swipes, and pacing scroll animations.
#pragma once

#include <stdint.h>

#include "graphics/Geometry.h"
#include "runtime/Object.h"

namespace tavro {

class Message;

// One decoded touch message.
class TouchEvent : public Object {
public:
    enum { KIND_NONE = 0, KIND_MOVE = 1, KIND_DOWN = 2, KIND_UP = 4 };

    TouchEvent() = default;
    TouchEvent(const TouchEvent& o);
    TouchEvent& operator=(const TouchEvent& o);
    // Any thread. Decodes codes 23, 24 and 25 (x, y signed from param1, the message's
    // time); answers false (and keeps this event) for any other code.
    bool set(const Message& message);
    void set(int kind, int x, int y, uint32_t time);

    Point mPoint;
    Point mHistory[2];
    int mKind = KIND_NONE;
    uint32_t mTime = 0;
    int32_t mSpare = 0;
};

// Drag and fling detection along one axis, fed every touch message of its view.
class GestureDetector : public Object {
public:
    enum { FLAG_DRAGGING = 1, FLAG_RELEASED_WITHOUT_DRAG = 4 };
    static constexpr int kDragThreshold = 23;
    static constexpr uint32_t kFlingWindowMs = 60;
    static constexpr uint32_t kTapWindowMs = 500;

    GestureDetector() = default;
    // Application thread, inside the dispatch of a touch message: reads the message being
    // dispatched. Answers 1 with a fling speed (-100..100, delta 0) or a drag delta
    // (speed 0), else 0.
    int analyze(int* speed, int* delta, bool horizontal);
    // The same on an explicit message (tests, callers outside a dispatch).
    int analyze(const Message& message, int* speed, int* delta, bool horizontal);
    bool isDragging() const { return (mFlags & FLAG_DRAGGING) != 0; }
    bool releasedWithoutDrag() const { return (mFlags & FLAG_RELEASED_WITHOUT_DRAG) != 0; }
    const TouchEvent& downEvent() const { return mDown; }

    uint32_t mFlags = 0;
    TouchEvent mCurrent;
    TouchEvent mPrevious;
    TouchEvent mDown;

private:
    int examine(const TouchEvent& e, int* speed, int* delta, bool horizontal);
};

// Any thread: a touch controller's reading clamped to the panel, so no reading, however
// wild, overflows the arithmetic done on touch points.
Point clampToPanel(int x, int y);

// The compact gesture code the touch reader puts into param2 of every touch message.
class SimpleGestureDetector : public Object {
public:
    static constexpr uint32_t kMovedBit = 0x10000000u;     // left the 32-pixel box: no tap
    static constexpr uint32_t kVerticalBit = 0x20000000u;  // vertical speed dominates

    SimpleGestureDetector() = default;
    // Touch reader thread: code 23, 25 or 24 with the point in screen pixels. Answers
    // the gesture code.
    int32_t update(int code, const Point& point);
    // Readers of a code: the signed horizontal speed (0 when vertical dominates), the
    // signed vertical speed (0 when there is none) and whether the touch moved.
    static int horizontalSpeed(int32_t code);
    static int verticalSpeed(int32_t code);
    static bool moved(int32_t code) { return (uint32_t(code) & kMovedBit) != 0; }

    Point mStart;
    Point mCurrent;
    Point mPrevious;
    int32_t mLastCode = 0;

private:
    int32_t compute();
};

// Eased scroll animator: fast at first, slowing towards the end, about 24 steps a second.
class Cartoon : public Object {
public:
    static constexpr uint32_t kStepMs = 41;

    Cartoon() = default;
    void start(int distance, int range);
    bool isRunning() const { return mRemaining != 0; }
    void stop() { mRemaining = 0; }
    // Application thread. The next signed step (0 when done); sleeps so that steps are at
    // least 41 ms apart.
    int step();
    // The step for a remaining distance in a range, without timing (always progresses).
    static int easedStep(int remaining, int range);
    int remaining() const { return mRemaining; }

    int mRemaining = 0;
    int mRange = 0;
    uint32_t mLastStep = 0;
};

}  // namespace tavro
