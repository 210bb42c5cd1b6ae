// The quick panel over the now-playing screen: what it draws for the present settings,
// what each tap changes (playing list, DAC attributes, the screen's play-mode button),
// and that pulling it up runs no action.
#include <gtest/gtest.h>

#include "app/ViewManager.h"
#include "device/DeviceManager.h"
#include "screens/playing/DropDownView.h"
#include "screens/shell/Player.h"
#include "tests/screens/test_playing_fixture.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class QuickPanel : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        DeviceManager& d = gPlayer.mDeviceManager;
        d.mUsbMode = 1;
        d.setGainFilter(1);
        d.setDigitalFilter(1);
        Rect r(0, 0, 480, 800);
        panel = new DropDownView(L"DropDown", nullptr, &r, View::STYLE_MODAL, 1);
        panel->onCreate();
        panel->setActive();
        idle();
    }
    void TearDown() override {
        delete panel;
        PlayingTest::TearDown();
    }
    DropDownView* panel = nullptr;
};

// Centre of item i.
Point centre(int i) {
    const Rect& r = DropDownView::kItems[i].rect;
    return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

TEST_F(QuickPanel, DrawsTheRowsAndThePresentChoices) {
    EXPECT_EQ(0xFF858585u, pixel(8, 470));    // panel, left of the first play-mode button
    EXPECT_EQ(0xFF636363u, pixel(8, 495));    // the foot strip
    EXPECT_EQ(0xFFFFFFFFu, pixel(4, 280));    // USB mode 1 chosen: white
    EXPECT_EQ(0xFF4D4D4Du, pixel(166, 280));  // the others dark
    EXPECT_EQ(0xFF4D4D4Du, pixel(328, 280));
    gPlayer.mDeviceManager.mUsbMode = 3;
    panel->invalidate();
    idle();
    EXPECT_EQ(0xFF4D4D4Du, pixel(4, 280));
    EXPECT_EQ(0xFFFFFFFFu, pixel(328, 280));
    // The veil below the panel lets the screen show through, darkened.
    uint32_t below = pixel(240, 700);
    EXPECT_NE(0xFF858585u, below);
}

// The knob (the brightest part of a switch) sits on the side of the word that is chosen,
// whichever side of its row that word is on.
TEST_F(QuickPanel, EachSwitchPointsItsKnobAtTheChosenWord) {
    auto knobOnLeft = [&](int row) {
        const int y = row * 92 + 46;
        auto light = [&](int x) {
            const uint32_t p = pixel(x, y);
            return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
        };
        return light(310 + 28) > light(310 + 64);
    };
    Playlist* list = gPlayinglist;
    DeviceManager& d = gPlayer.mDeviceManager;
    struct {
        const char* what;
        std::function<void()> set;
        int row;
        bool chosenOnLeft;
    } cases[] = {
        {"gapless on", [&] { list->setGapless(kGaplessOn); }, 0, true},
        {"gapless off", [&] { list->setGapless(0); }, 0, false},
        {"gain low", [&] { d.setGainFilter(0); }, 1, true},
        {"gain high", [&] { d.setGainFilter(1); }, 1, false},
        {"filter off", [&] { d.setDigitalFilter(0); }, 2, true},
        {"filter on", [&] { d.setDigitalFilter(1); }, 2, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        panel->invalidate();
        idle();
        EXPECT_EQ(c.chosenOnLeft, knobOnLeft(c.row));
    }
}

TEST_F(QuickPanel, ItemsMatchTheTouchedPointStrictly) {
    EXPECT_EQ(19, DropDownView::kItemCount);
    EXPECT_EQ(-1, DropDownView::itemAt(310, 46));  // on the border of two items
    EXPECT_EQ(2, DropDownView::itemAt(311, 46));
    EXPECT_EQ(-1, DropDownView::itemAt(10, 46));    // left of the label
    EXPECT_EQ(-1, DropDownView::itemAt(159, 320));  // the gap between USB buttons
    EXPECT_EQ(15, DropDownView::itemAt(60, 424));
}

TEST_F(QuickPanel, TapsChangeTheirSettings) {
    PlayingWorld& w = world;
    Playlist* list = gPlayinglist;
    DeviceManager& d = gPlayer.mDeviceManager;
    struct {
        int item;
        std::function<int()> value;
        int expected;
    } cases[] = {
        {1, [&] { return list->getGapless(); }, kGaplessOn},
        {2, [&] { return list->getGapless(); }, 0},
        {2, [&] { return list->getGapless(); }, kGaplessOn},
        {3, [&] { return list->getGapless(); }, 0},
        {5, [&] { return d.getGainFilter(); }, 0},
        {6, [&] { return d.getGainFilter(); }, 1},
        {7, [&] { return d.getGainFilter(); }, 1},
        {9, [&] { return w.nodeValue(node::kCodecFilter); }, 0},
        {10, [&] { return w.nodeValue(node::kCodecFilter); }, 1},
        {11, [&] { return d.getDigitalFilter(); }, 1},
        {17, [&] { return list->getPlayMode(); }, PLAY_SHUFFLE},
        {17, [&] { return view->mPlayModeShown; }, PLAY_SHUFFLE},
        {18, [&] { return view->mPlayModeShown; }, PLAY_REPEAT_ONE},
        {15, [&] { return list->getPlayMode(); }, PLAY_IN_ORDER},
        {0, [&] { return list->getGapless(); }, 0},  // a label does nothing
    };
    for (auto& c : cases) {
        Point p = centre(c.item);
        tap(p.x, p.y);
        EXPECT_EQ(c.expected, c.value()) << "item " << c.item;
    }
}

TEST_F(QuickPanel, PullingUpOrSlidingOffRunsNoAction) {
    // Released on another item than the pressed one: nothing.
    drag(centre(1).x, centre(1).y, centre(3).x, centre(3).y, 5);
    EXPECT_EQ(0, gPlayinglist->getGapless());
    EXPECT_EQ(panel, gViewManager.mViewZAxis.getTopRoot());
    // Up by 101 from the gain row onto gapless "on": the panel closes instead.
    Point p = centre(1);
    drag(p.x, p.y + 100, p.x, p.y - 1, 5);
    EXPECT_EQ(0, gPlayinglist->getGapless());
    EXPECT_EQ(1, gPlayer.mDeviceManager.getGainFilter());
    EXPECT_NE(panel, gViewManager.mViewZAxis.getTopRoot());  // it went away
}

// Touches the screens leave to the application: a move that began in the status band
// pulls the panel down; a move after that touch ended does not.
TEST_F(PlayingTest, OnlyATouchFromTheStatusBandPullsThePanelDown) {
    auto send = [&](int code, int y) {
        Message m;
        m.view = nullptr;
        m.message = code;
        m.param1 = packTouchPoint(100, y);
        m.param2 = 0;
        gPlayer.defaultMessageProcess(&m);
    };
    send(VM_TOUCHMOVE, 300);  // no touch yet
    EXPECT_EQ(gPlayer.mDropDownView, nullptr);
    send(VM_TOUCHDOWN, 20);
    send(VM_TOUCHUP, 20);
    send(VM_TOUCHMOVE, 300);  // the rest of some other touch
    EXPECT_EQ(gPlayer.mDropDownView, nullptr);
    send(VM_TOUCHDOWN, 20);
    send(VM_TOUCHMOVE, 300);
    EXPECT_NE(gPlayer.mDropDownView, nullptr);
    delete gPlayer.mDropDownView;
    gPlayer.mDropDownView = nullptr;
    gPlayer.setTransition(0);
    idle();
}
