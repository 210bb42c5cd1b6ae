// The basic controls: what they tell their parent and what they draw.
#include <gtest/gtest.h>

#include <vector>

#include "WidgetEnv.h"
#include "widgets/Button.h"
#include "widgets/ImageView.h"
#include "widgets/StaticView.h"
#include "widgets/TextView.h"
#include "widgets/Trackbar.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class ControlTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        screen.onCreate();
    }
    RecordingScreen screen;
};

// A label whose measured width is set by the test (no fonts in the test root).
class WideLabel : public StaticView {
public:
    WideLabel(View* parent, const Rect* rect) : StaticView(L"label", parent, rect, 0, 1) {}
    void setMeasuredWidth(int w) { mTextSize.set(w, 20); }
};

}  // namespace

TEST_F(ControlTest, ButtonsPostTheirCommandOnReleaseAndSomeOnPressToo) {
    struct Case {
        int id;
        size_t commands;
    } cases[] = {{10, 2}, {11, 2}, {12, 1}, {9, 1}};
    Rect r(100, 300, 300, 380);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        screen.commands.clear();
        Button b(c.id, nullptr, &screen, &r, 0, 1);
        tap(150, 320);
        pump();
        ASSERT_EQ(c.commands, screen.commands.size());
        for (const Notice& n : screen.commands) {
            EXPECT_EQ(c.id, n.code);
            EXPECT_EQ(0, n.value);
            EXPECT_EQ(&b, n.source);
        }
    }
}

TEST_F(ControlTest, ACheckedButtonDrawsLikeAPressedOne) {
    Rect r(100, 300, 300, 380);
    Button b(5, nullptr, &screen, &r, 0, 1);
    b.onCreate();
    pump();
    EXPECT_EQ(0xFF0F0F0Fu, pixel(150, 320));
    press(150, 320);
    pump();
    EXPECT_EQ(0xFF969696u, pixel(150, 320));
    release(150, 320);
    pump();
    EXPECT_EQ(0xFF0F0F0Fu, pixel(150, 320));
    b.setChecked(1);
    pump();
    EXPECT_EQ(0xFF969696u, pixel(150, 320));
    // Style 0x08 draws no fill: the screen shows through.
    Rect r2(100, 500, 300, 580);
    Button plain(6, nullptr, &screen, &r2, Button::STYLE_NO_FILL, 1);
    plain.onCreate();
    pump();
    EXPECT_EQ(0xFF202020u, pixel(150, 520));
}

TEST_F(ControlTest, TrackbarValueFromAPointRoundsUpAndClamps) {
    Rect r(0, 0, 200, 40);
    Trackbar t(1, nullptr, &screen, &r, 0, 1);
    t.setRange(0, 100);
    ASSERT_EQ(200, t.trackLength());
    struct Case {
        int p, value;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {100, 50}, {199, 100}, {250, 100}, {-10, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.value, t.valueAt(c.p, 20)) << c.p;
    // Positions: at or below the minimum the thumb is at the start.
    t.setValue(-5);
    EXPECT_EQ(0, t.thumbPosition().x);
    t.setValue(50);
    EXPECT_EQ(100, t.thumbPosition().x);
    // An empty range gives the minimum.
    t.setRange(10, 10);
    EXPECT_EQ(10, t.valueAt(120, 20));
}

TEST_F(ControlTest, TrackbarGeometryWithThumbInsetsAndVerticalStyles) {
    TrackbarImages images;
    images.thumb.set(20, 20);
    images.insets.set(5, 10, 5, 10);
    Rect r(0, 0, 60, 240);
    Trackbar down(1, nullptr, &screen, &r, Trackbar::STYLE_VERTICAL, 1);
    Trackbar up(2, nullptr, &screen, &r, Trackbar::STYLE_VERTICAL | Trackbar::STYLE_BOTTOM_UP, 1);
    for (Trackbar* t : {&down, &up}) {
        t->setImages(images);
        t->setRange(0, 200);
        t->setValue(100);
        EXPECT_EQ(200, t->trackLength());  // inner height 220 less the thumb
    }
    EXPECT_EQ(Point(20, 10 + 100).x, down.thumbPosition().x);
    EXPECT_EQ(110, down.thumbPosition().y);
    EXPECT_EQ(230 - 100 - 20, up.thumbPosition().y);
    // A touch at the thumb's centre gives its value back.
    EXPECT_EQ(100, down.valueAt(30, 110 + 10));
    EXPECT_EQ(100, up.valueAt(30, 110 + 10));
}

TEST_F(ControlTest, TrackbarJumpsToTheTouchAndReportsValueAndRelease) {
    Rect r(40, 400, 240, 440);
    Trackbar t(1, nullptr, &screen, &r, 0, 1);
    t.setRange(0, 100);
    press(40 + 100, 420);
    press(40 + 150, 420);
    press(40 + 150, 425);  // same value: nothing new
    release(40 + 150, 425);
    pump();
    std::vector<std::pair<int, int>> got;
    for (const Notice& n : screen.notices) {
        EXPECT_EQ(&t, n.source);
        got.push_back({n.code, n.value});
    }
    std::vector<std::pair<int, int>> want = {{3, 50}, {3, 75}, {4, 0}};
    EXPECT_EQ(want, got);
    EXPECT_EQ(75, t.getValue());
}

TEST_F(ControlTest, TrackbarWithoutJumpNeedsTheFingerNearTheThumb) {
    Rect r(0, 400, 200, 440);
    Trackbar t(1, nullptr, &screen, &r, 0, 1);
    t.setJumpToTouch(0);
    t.setRange(0, 100);
    t.setValue(0);   // thumb at x 0
    press(60, 420);  // 60 pixels away: not near
    press(55, 420);
    pump();
    EXPECT_TRUE(screen.notices.empty());
    EXPECT_EQ(0, t.getValue());
    press(45, 420);  // within 49: grabbed, the value follows
    press(80, 420);
    release(80, 420);
    pump();
    ASSERT_FALSE(screen.notices.empty());
    EXPECT_EQ(3, screen.notices.front().code);
    EXPECT_EQ(4, screen.notices.back().code);
    EXPECT_EQ(40, t.getValue());
    // A press near the thumb says so.
    screen.notices.clear();
    press(60, 420);
    pump();
    ASSERT_EQ(1u, screen.notices.size());
    EXPECT_EQ(Trackbar::NOTIFY_NEAR_THUMB, screen.notices[0].code);
    release(60, 420);
    pump();
}

TEST_F(ControlTest, TrackbarKeepsItsValueInRangeAndADisabledDragEnds) {
    Rect r(0, 400, 200, 440);
    Trackbar t(1, nullptr, &screen, &r, 0, 1);
    t.setRange(0, 100);
    t.setValue(80);
    t.setRange(0, 40);  // a shorter song: the thumb stays on the track
    EXPECT_EQ(40, t.getValue());
    EXPECT_EQ(t.trackLength(), t.valueOffset(t.getValue()));
    t.setRange(50, 60);
    EXPECT_EQ(50, t.getValue());
    // Disabled in the middle of a drag: the release is ignored, and once enabled again
    // the next press is a new drag, not "already dragging".
    t.setRange(0, 100);
    press(100, 420);
    pump();
    ASSERT_TRUE(t.isDragging());
    t.setEnabled(0);
    EXPECT_FALSE(t.isDragging());
    release(100, 420);
    pump();
    t.setEnabled(1);
    screen.notices.clear();
    press(150, 420);
    pump();
    ASSERT_EQ(1u, screen.notices.size());
    EXPECT_EQ(Trackbar::NOTIFY_VALUE, screen.notices[0].code);
    EXPECT_EQ(75, screen.notices[0].value);
    release(150, 420);
    pump();
}

TEST_F(ControlTest, TrackbarDrawsItsTexturesStraightOntoTheScreen) {
    Rect r(40, 600, 440, 640);
    struct Bar : Trackbar {
        Bar(View* p, const Rect* r) : Trackbar(1, nullptr, p, r, 0, 1) {}
        void give(uint32_t track, uint32_t thumb, uint32_t filled) {
            static uint32_t px[3][40 * 40];
            uint32_t c[3] = {track, thumb, filled};
            for (int k = 0; k < 3; ++k)
                for (uint32_t& p : px[k]) p = c[k];
            mTextures[0].create(4, 10, px[0]);
            mTextures[1].create(20, 20, px[1]);
            mTextures[2].create(4, 10, px[2]);
            mImages.thumb.set(20, 20);
            mImagesPending = 0;
        }
    } bar(&screen, &r);
    bar.give(0xFF0000FF, 0xFF00FF00, 0xFFFF0000);
    bar.setRange(0, 100);
    bar.setValue(50);
    pump();
    // Track stretched along the bottom, filled up to the thumb's centre, thumb at 190.
    EXPECT_EQ(0xFFFF0000u, pixel(40 + 50, 635));
    EXPECT_EQ(0xFF0000FFu, pixel(40 + 350, 635));
    EXPECT_EQ(0xFF00FF00u, pixel(40 + 190 + 10, 620));
}

TEST_F(ControlTest, ScrollingLabelMovesWithinItsLimitsAndShowsAtOnce) {
    Rect r(0, 700, 200, 740);
    WideLabel label(&screen, &r);
    pump();
    // Narrower than the view: no capture, no scrolling.
    label.setMeasuredWidth(150);
    label.scrollBy(-30);
    EXPECT_EQ(0, label.getScrollOffset());
    tap(50, 710);
    pump();
    EXPECT_EQ(nullptr, label.getCapture());
    // Wider: dragging left moves it until the text's end reaches the right edge.
    label.setMeasuredWidth(300);
    label.scrollBy(10);  // already at the start
    EXPECT_EQ(0, label.getScrollOffset());
    unsigned presents = display->presentCount();
    press(150, 710);
    press(110, 710);
    pump();
    EXPECT_EQ(-40, label.getScrollOffset());
    EXPECT_GT(display->presentCount(), presents);  // shown without waiting for the loop
    press(0, 710);
    pump();
    EXPECT_EQ(-100, label.getScrollOffset());
    press(-50, 710);
    pump();
    EXPECT_EQ(-100, label.getScrollOffset());
    press(100, 710);
    pump();
    EXPECT_EQ(0, label.getScrollOffset());
    release(100, 710);
    pump();
    EXPECT_EQ(nullptr, label.getCapture());
    // Where a text starts: (measured width, x, offset); an offset is never positive.
    struct Case {
        int width, x, offset;
    } cases[] = {{300, 5, 0}, {300, -1, 0}, {300, -101, -100}, {150, -1, 0}, {150, -500, 0}};
    for (const Case& c : cases) {
        label.setMeasuredWidth(c.width);
        EXPECT_EQ(c.offset, label.setScrollStart(c.x)) << c.width << " " << c.x;
        EXPECT_EQ(c.offset, label.getScrollOffset());
    }
}

TEST_F(ControlTest, ImageViewKeepsItsRectangleAndReportsRelease) {
    Rect r(100, 100, 200, 180);
    ImageView iv(3, nullptr, &screen, &r, 0, 1);
    static uint32_t red[10 * 10];
    for (uint32_t& p : red) p = 0xFF0000FF;
    PixelSource src;
    src.pixels = red;
    src.width = src.height = 10;
    iv.setPixels(src, 20, 20);
    for (int i = 0; i < 3; ++i) {
        iv.invalidate();
        pump();
        EXPECT_EQ(r, iv.mRect);
    }
    EXPECT_EQ(0xFF969696u, pixel(100, 100));  // the frame
    EXPECT_EQ(0xFF969696u, pixel(101, 101));
    EXPECT_EQ(0xFF000000u, pixel(105, 105));
    EXPECT_EQ(0xFF0000FFu, pixel(125, 125));
    tap(150, 150);
    pump();
    ASSERT_EQ(1u, screen.notices.size());
    EXPECT_EQ(4, screen.notices[0].code);
}

TEST_F(ControlTest, ValueRowPostsItsCommandAndTextViewOnlyChangesItsLook) {
    Rect r(0, 200, 480, 260), r2(0, 300, 480, 360);
    ValueTextView row(44, nullptr, &screen, &r, 0, 1);
    row.setValue("on");
    EXPECT_STREQ("on", row.getValue());
    row.setValue("");
    EXPECT_EQ(nullptr, row.getValue());
    TextView label(45, nullptr, &screen, &r2, 0, 1);
    label.setTextBytes("caf\xc3\xa9");
    tap(100, 220);
    tap(100, 320);
    pump();
    ASSERT_EQ(1u, screen.commands.size());
    EXPECT_EQ(44, screen.commands[0].code);
    EXPECT_EQ(&row, screen.commands[0].source);
    EXPECT_TRUE(screen.notices.empty());
}
