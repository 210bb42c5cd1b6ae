// Gesture numbers: drag threshold, fling speeds, the simple detector's code, the animator.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/Message.h"
#include "widgets/Gesture.h"

using namespace tavro;

namespace {

Message touch(int code, int x, int y, uint32_t time) {
    Message m(nullptr, code, packTouchPoint(x, y), 0);
    m.time = time;
    return m;
}

struct Result {
    int got, speed, delta;
};

Result feed(GestureDetector* g, const Message& m, bool horizontal = false) {
    Result r{};
    r.got = g->analyze(m, &r.speed, &r.delta, horizontal);
    return r;
}

}  // namespace

TEST(GestureDetector, FlingSpeedFromTheLastStepAndItsTiming) {
    struct Case {
        int step;
        uint32_t upDelay;
        int speed;  // 0: no fling
    } cases[] = {
        {150, 20, 100}, {-150, 20, -100}, {40, 20, 9}, {32, 20, 0}, {150, 70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " delay " << c.upDelay);
        GestureDetector g;
        feed(&g, touch(VM_TOUCHDOWN, 200, 400, 1000));
        feed(&g, touch(VM_TOUCHMOVE, 200, 380, 1030));
        feed(&g, touch(VM_TOUCHMOVE, 200, 380 + c.step, 1050));
        Result r = feed(&g, touch(VM_TOUCHUP, 200, 380 + c.step, 1050 + c.upDelay));
        EXPECT_EQ(c.speed, r.speed);
        if (c.speed != 0) {
            EXPECT_EQ(1, r.got);
            EXPECT_EQ(0, r.delta);
        }
    }
}

TEST(GestureDetector, HorizontalFlingOnlyOnAHorizontalDetector) {
    for (bool horizontal : {true, false}) {
        GestureDetector g;
        feed(&g, touch(VM_TOUCHDOWN, 400, 300, 0), horizontal);
        feed(&g, touch(VM_TOUCHMOVE, 380, 300, 20), horizontal);
        feed(&g, touch(VM_TOUCHMOVE, 250, 305, 40), horizontal);
        Result r = feed(&g, touch(VM_TOUCHUP, 250, 305, 50), horizontal);
        EXPECT_EQ(horizontal ? -(90 * 100 / 90) : 0, r.speed);
    }
}

TEST(GestureDetector, DragStartsBeyond23PixelsThenReportsEachStep) {
    GestureDetector g;
    feed(&g, touch(VM_TOUCHDOWN, 100, 100, 0));
    Result r = feed(&g, touch(VM_TOUCHMOVE, 100, 120, 100));
    EXPECT_EQ(0, r.got);
    EXPECT_FALSE(g.isDragging());
    r = feed(&g, touch(VM_TOUCHMOVE, 100, 124, 200));
    EXPECT_EQ(1, r.got);
    EXPECT_EQ(24, r.delta);  // from the touch-down point
    EXPECT_TRUE(g.isDragging());
    r = feed(&g, touch(VM_TOUCHMOVE, 100, 121, 300));
    EXPECT_EQ(-3, r.delta);  // from the previous event once dragging
    r = feed(&g, touch(VM_TOUCHMOVE, 140, 121, 400));
    EXPECT_EQ(0, r.got);  // no movement along the axis
}

TEST(GestureDetector, SmallWobbleIsReleasedWithoutDragWithinHalfASecond) {
    for (uint32_t lift : {400u, 600u}) {
        GestureDetector g;
        feed(&g, touch(VM_TOUCHDOWN, 100, 100, 0));
        feed(&g, touch(VM_TOUCHMOVE, 100, 120, 10));
        Result r = feed(&g, touch(VM_TOUCHUP, 100, 120, 10 + lift));
        EXPECT_EQ(0, r.got);
        EXPECT_FALSE(g.isDragging());
        EXPECT_EQ(lift < 500, g.releasedWithoutDrag());
    }
}

TEST(GestureDetector, NonTouchMessagesAreIgnored) {
    GestureDetector g;
    Result r = feed(&g, Message(nullptr, VM_TIMER, 1, 2));
    EXPECT_EQ(0, r.got);
}

TEST(SimpleGestureDetector, CodeBitsAndSpeedBytes) {
    SimpleGestureDetector d;
    EXPECT_EQ(0, d.update(VM_TOUCHDOWN, Point(300, 400)));
    // A short leftward flick within the 32-pixel box: no moved bit, no speeds.
    int32_t code = d.update(VM_TOUCHMOVE, Point(280, 400));
    EXPECT_FALSE(SimpleGestureDetector::moved(code));
    EXPECT_EQ(0, SimpleGestureDetector::horizontalSpeed(code));
    EXPECT_EQ(0xFF00, code & 0xFF00);
    // A fast step left: out of the box, negative horizontal speed.
    code = d.update(VM_TOUCHMOVE, Point(180, 410));
    EXPECT_TRUE(SimpleGestureDetector::moved(code));
    EXPECT_EQ(-(68 * 100 / 90), SimpleGestureDetector::horizontalSpeed(code));
    EXPECT_EQ(0, code & int32_t(SimpleGestureDetector::kVerticalBit));
    // A slow step back inside the box: the moved bit stays.
    code = d.update(VM_TOUCHMOVE, Point(290, 405));
    EXPECT_TRUE(SimpleGestureDetector::moved(code));
    // Vertical step up dominating: bit 29, negative vertical byte, no horizontal speed.
    code = d.update(VM_TOUCHMOVE, Point(300, 250));
    EXPECT_NE(0, code & int32_t(SimpleGestureDetector::kVerticalBit));
    EXPECT_EQ(-100, SimpleGestureDetector::verticalSpeed(code));
    EXPECT_EQ(0, SimpleGestureDetector::horizontalSpeed(code));
    // The release keeps the last move's step.
    int32_t up = d.update(VM_TOUCHUP, Point(300, 250));
    EXPECT_EQ(code, up);
}

TEST(SimpleGestureDetector, PointsOffThePanelCountAsItsEdges) {
    SimpleGestureDetector d;
    d.update(VM_TOUCHDOWN, Point(INT32_MAX, INT32_MIN));
    EXPECT_EQ(479, d.mStart.x);
    EXPECT_EQ(0, d.mStart.y);
    int32_t code = d.update(VM_TOUCHMOVE, Point(INT32_MIN, INT32_MAX));
    EXPECT_TRUE(SimpleGestureDetector::moved(code));
    EXPECT_EQ(0, d.mCurrent.x);
    EXPECT_EQ(799, d.mCurrent.y);
    // A step of the whole panel, as fast as a step can be.
    EXPECT_EQ(100, SimpleGestureDetector::verticalSpeed(code));
}

TEST(Cartoon, EasedStepsShrinkAndAlwaysFinish) {
    std::vector<int> steps;
    int r = 100;
    while (r != 0) {
        int s = Cartoon::easedStep(r, 700);
        steps.push_back(s);
        r -= s;
        ASSERT_LT(steps.size(), 100u);
    }
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(52, steps[0]);
    EXPECT_EQ(36, steps[1]);
    for (size_t i = 2; i < steps.size(); ++i) EXPECT_LE(steps[i], 12);
    EXPECT_EQ(-52, Cartoon::easedStep(-100, 700));
    // Far beyond the range: a fifth of the range per step.
    EXPECT_EQ(140, Cartoon::easedStep(5000, 700));
    // A degenerate range still progresses.
    EXPECT_EQ(1, Cartoon::easedStep(3, 0));
}

TEST(Cartoon, StepRunsTheDistanceDown) {
    Cartoon c;
    c.start(-30, 800);
    EXPECT_TRUE(c.isRunning());
    int total = 0;
    while (c.isRunning()) total += c.step();
    EXPECT_EQ(-30, total);
    EXPECT_EQ(0, c.step());
    c.start(50, 800);
    c.stop();
    EXPECT_FALSE(c.isRunning());
}
