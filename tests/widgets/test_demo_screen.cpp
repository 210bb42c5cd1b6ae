// A whole test screen (a list of 100 rows, two buttons, a slider, a scrolling label) driven
// by input records through the touch reader's thread on the board's FIFO, with the
// real loop's dispatch and repaint on the offscreen display; screenshots are written as
// PNG files and their pixels checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "WidgetEnv.h"
#include "graphics/GraphicSystem.h"
#include "platform/DevicePath.h"
#include "platform/InputRecord.h"
#include "platform/PngWriter.h"
#include "runtime/Thread.h"
#include "tests/support/TestEnv.h"
#include "widgets/Button.h"
#include "widgets/StaticView.h"
#include "widgets/Trackbar.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class Slider : public Trackbar {
public:
    Slider(View* parent, const Rect* rect) : Trackbar(7, nullptr, parent, rect, 0, 1) {
        static uint32_t track[4 * 12], thumb[24 * 24], filled[4 * 12];
        for (uint32_t& p : track) p = 0xFF505050;
        for (uint32_t& p : thumb) p = 0xFFFFFFFF;
        for (uint32_t& p : filled) p = 0xFFFF8000;
        mTextures[0].create(4, 12, track);
        mTextures[1].create(24, 24, thumb);
        mTextures[2].create(4, 12, filled);
        mImages.thumb.set(24, 24);
        mImagesPending = 0;
    }
};

class Label : public StaticView {
public:
    Label(View* parent, const Rect* rect)
        : StaticView(L"a label far too long", parent, rect, 0, 1) {
        mTextSize.set(900, 24);  // as measured with the device's fonts
    }
};

class DemoScreen : public RecordingScreen {
public:
    DemoScreen()
        : label(this, &kLabel),
          list(L"songs", this, &kList, ListView::STYLE_ROWS, 1),
          adapter(&list, 100),
          play(1, nullptr, this, &kPlay, 0, 1),
          stop(2, nullptr, this, &kStop, 0, 1),
          slider(this, &kSlider) {
        onCreate();
        list.onCreate();
        adapter.refresh();
        slider.setRange(0, 100);
        for (View* v : std::vector<View*>{&label, &play, &stop, &slider}) v->onCreate();
        setActive();
    }
    static const Rect kLabel, kList, kPlay, kStop, kSlider;
    Label label;
    ListView list;
    ColourAdapter adapter;
    Button play, stop;
    Slider slider;
};
const Rect DemoScreen::kLabel(0, 60, 480, 100);
const Rect DemoScreen::kList(0, 100, 480, 600);
const Rect DemoScreen::kPlay(0, 620, 240, 700);
const Rect DemoScreen::kStop(240, 620, 480, 700);
const Rect DemoScreen::kSlider(40, 720, 440, 780);

bool haveFile(const std::string& hostPath) {
    return access(hostPath.c_str(), R_OK) == 0;
}

InputRecord rec(uint16_t type, uint16_t code, int32_t value) {
    InputRecord e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

class DemoTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        sysMkdir("/dev", 0755);
        sysMkdir("/dev/input", 0755);
        ASSERT_EQ(0, sysMkfifo("/dev/input/event0", 0600));
        ASSERT_EQ(0, mReader.start(touchReaderRoutine, &gViewManager));
        mFd = sysOpen("/dev/input/event0", O_WRONLY);
        ASSERT_GE(mFd, 0);
    }
    void TearDown() override {
        close(mFd);
        mReader.join();
        WidgetTest::TearDown();
    }
    // Writes one gesture of reports (x, y, pressed) as the panel would, waits until the
    // reader has posted its release to the target, then runs the loop until it is idle.
    void gesture(View* target, const std::vector<std::vector<int>>& reports) {
        std::vector<InputRecord> r;
        for (const std::vector<int>& p : reports) {
            if (p[2]) {
                r.push_back(rec(EV_ABS, ABS_MT_TOUCH_MAJOR, 6));
                r.push_back(rec(EV_ABS, ABS_MT_POSITION_X, p[0]));
                r.push_back(rec(EV_ABS, ABS_MT_POSITION_Y, p[1]));
            } else {
                r.push_back(rec(EV_KEY, BTN_TOUCH, 0));
            }
            r.push_back(rec(EV_SYN, SYN_REPORT, 0));
        }
        ASSERT_EQ(ssize_t(r.size() * sizeof r[0]), write(mFd, r.data(), r.size() * sizeof r[0]));
        for (int i = 0; i < 5000 && !gMessageQueue.hasMessage(target, VM_TOUCHUP); ++i)
            tavro::sleep(1);
        pump();
    }
    void tapAt(View* target, int x, int y) { gesture(target, {{x, y, 1}, {x, y, 0}}); }
    // TAVRO_SCREENSHOT_DIR keeps the pictures for a person to look at.
    void screenshot(const char* name) {
        const char* keep = getenv("TAVRO_SCREENSHOT_DIR");
        std::string path = (keep != nullptr ? std::string(keep) : mRoot.path()) + "/" + name;
        ASSERT_EQ(0, writePng(path.c_str(), display->frame(), 480, 800, 480));
        shots.push_back(path);
    }
    TempRoot mRoot;
    Thread mReader;
    int mFd = -1;
    std::vector<std::string> shots;
};

}  // namespace

TEST_F(DemoTest, FlingTapAndSlideThroughInputRecords) {
    DemoScreen s;
    pump();
    screenshot("1-start.png");
    EXPECT_EQ(ColourAdapter::colour(0), pixel(10, 120));
    EXPECT_EQ(0xFF0F0F0Fu, pixel(100, 660));      // buttons
    EXPECT_EQ(0xFFFFFFFFu, pixel(40 + 12, 750));  // the slider's thumb at 0

    // Fling up: the list animates several frames and ends further down the songs.
    unsigned before = display->presentCount();
    gesture(
        &s.list,
        {{200, 550, 1}, {200, 520, 1}, {200, 470, 1}, {200, 410, 1}, {200, 350, 1}, {200, 350, 0}});
    EXPECT_GT(display->presentCount() - before, 3u);
    int offset = s.list.getScrollY();
    EXPECT_LT(offset, -1000);
    EXPECT_FALSE(s.list.isAnimating());
    screenshot("2-flung.png");
    int topRow = -offset / 110;
    EXPECT_EQ(ColourAdapter::colour(topRow), pixel(10, 100 + (topRow + 1) * 110 + offset - 5));

    // Tap the row under (240, 400): the screen hears of exactly that row.
    int row = (400 - 100 - offset) / 110;
    tapAt(&s.list, 240, 400);
    ASSERT_EQ(1u, s.notices.size());
    EXPECT_EQ(ListView::NOTIFY_TAP, s.notices[0].code);
    EXPECT_EQ(row, s.notices[0].value);
    screenshot("3-tapped.png");

    // The buttons send their commands; the slider follows the finger.
    tapAt(&s.play, 100, 660);
    tapAt(&s.stop, 300, 660);
    ASSERT_EQ(2u, s.commands.size());
    EXPECT_EQ(1, s.commands[0].code);
    EXPECT_EQ(2, s.commands[1].code);
    gesture(&s.slider, {{40 + 100, 750, 1}, {40 + 200, 750, 1}, {40 + 200, 750, 0}});
    EXPECT_EQ(50, s.slider.getValue());
    screenshot("4-slid.png");
    EXPECT_EQ(0xFFFF8000u, pixel(40 + 100, 775));  // filled part of the track
    EXPECT_EQ(0xFFFFFFFFu, pixel(40 + 188 + 12, 750));

    // The label drags sideways; each step is on the display at once.
    before = display->presentCount();
    gesture(&s.label, {{300, 80, 1}, {250, 80, 1}, {200, 80, 1}, {200, 80, 0}});
    EXPECT_EQ(-100, s.label.getScrollOffset());
    EXPECT_GE(display->presentCount() - before, 1u);

    for (const std::string& p : shots) EXPECT_GT(readFile(p).size(), 1000u) << p;
}

// Rows drawn by the list itself, with the fonts and width tables of the built system image.
TEST_F(DemoTest, TextRowsShowTheirTextWithTheDeviceFonts) {
    const std::string image = std::string(TAVRO_BINARY_DIR) + "/system";
    if (!haveFile(image + "/tavro/font/msyh.ttf") ||
        !haveFile(image + "/tavro/cwidth/cwidth28.dat"))
        GTEST_SKIP() << "no system image with fonts in " << image;
    ASSERT_EQ(0, sysSymlink(image.c_str(), "/system"));
    static bool loaded = false;
    if (!loaded) {
        gGraphicSystem.faces().open();
        gGraphicSystem.initializeStockGraphic();
        loaded = true;
    }
    RecordingScreen s;
    s.onCreate();
    Rect r(0, 100, 480, 800);
    ListView list(L"rows", &s, &r, ListView::STYLE_ROWS, 1);
    list.onCreate();
    list.setTextColors(0xFFFFFF, 0x0000FF);
    const wchar_t* rows[] = {L"Blue in Green", L"",
                             L"A title far too long to fit in a single row of the list"};
    for (int i = 0; i < 3; ++i) {
        ListItem it = textItem(i, rows[i]);
        list.insertItem(&it);
    }
    pump();
    screenshot("5-text-rows.png");
    auto inkIn = [&](int row, int x0, int x1) {
        int ink = 0;
        for (int y = 100 + row * 110 + 20; y < 100 + row * 110 + 90; ++y)
            for (int x = x0; x < x1; ++x)
                if ((pixel(x, y) & 0xFF) > 0xC0) ++ink;
        return ink;
    };
    EXPECT_GT(inkIn(0, 23, 300), 50);
    EXPECT_EQ(0, inkIn(0, 23, 25));    // the text starts 23 pixels in
    EXPECT_EQ(0, inkIn(1, 0, 480));    // an empty row shows only its box
    EXPECT_GT(inkIn(2, 380, 480), 0);  // the long title fills the row to its right edge
}
