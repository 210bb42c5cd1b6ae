// The volume display, the balance screen and the equaliser screen in the now-playing
// tests' world: the real loop, the offscreen display, the device manager on the root's
// board nodes and the real settings store.
#include <gtest/gtest.h>

#include <functional>

#include "tests/screens/test_playing_fixture.h"
// After the shell's header: linux/input.h names its keys as macros.
#include "app/InputReader.h"
#include "device/DeviceManager.h"
#include "device/SettingProvider.h"
#include "platform/KeyCodes.h"
#include "platform/PngWriter.h"
#include "playback/Playinglist.h"
#include "runtime/Thread.h"
#include "screens/common/Theme.h"
#include "screens/playing/BalanceView.h"
#include "screens/playing/EqView.h"
#include "screens/playing/Statusbar.h"
#include "screens/playing/VolumeView.h"
#include "widgets/Button.h"
#include "widgets/Trackbar.h"

namespace tavro {
namespace test {
namespace {

// Opens one audio screen over a now-playing screen and works the player's loop by hand on the test
// thread. The tests feed in touches and keys, let the loop settle, then compare pixels, device
// state and stored settings.
class AudioScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = static_cast<OffscreenDisplay*>(gSurfaceEngine.display());
        ASSERT_NE(nullptr, display);
        test::drainMessages();
        gViewManager.forgetTouch();
        // The world and its settings store are shared by the tests, so the values a test may have
        // changed are put back before the next one opens a screen.
        world.setNode(node::kHeadsetSwitch, "0");
        for (int p = 0; p < EqView::kPresets; ++p)
            gSettingProvider.EqUpdate(p, EqView::factoryValues(p));
        gSettingProvider.update(kSettingEqMode, 0);
        gSettingProvider.update(kSettingEqOpen, 0);
        gPlayer.mDeviceManager.setBalance(0);
        // The screens are opened over the now-playing screen, as in the application.
        playing = new PlayingView(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
        gPlayer.mPlayingView = playing;
        playing->onCreate();
    }
    void TearDown() override {
        // Cleared first because it may point at the screen deleted on the next line. The screen
        // goes before the now-playing view it was opened over.
        gPlayer.mVolumeView = nullptr;
        delete screen;
        screen = nullptr;
        gPlayer.mPlayingView = nullptr;
        delete playing;
        playing = nullptr;
        // Deleted views may still have messages waiting, which must not reach the next test.
        test::drainMessages();
    }
    template <class T>
    T* open(const wchar_t* name, uint32_t style) {
        T* view = new T(name, nullptr, nullptr, style, 1);
        // The fixture owns this view and remembers only one, so a test that opens a second must
        // delete the first itself.
        screen = view;
        view->onCreate();
        view->onActivate();
        view->setActive();
        // Lets the first paint finish, so pixels can be read as soon as open returns.
        idle();
        return view;
    }
    // Works the loop until the condition holds, or returns false after boundMs. Unlike idle it
    // also serves the view timers, so timed behaviour moves on here. A condition that is always
    // false turns it into a plain wait.
    bool runUntil(const std::function<bool()>& done, int boundMs) {
        uint32_t start = Time::getMillisecond();
        while (!done()) {
            // The signed difference survives the wrap of the 32-bit clock: from 4294967290 to 10
            // counts as 16 ms.
            if (int32_t(Time::getMillisecond() - start) > boundMs) return false;
            gViewManager.serveViewTimers(Time::getMillisecond());
            Message m;
            int took = gMessageQueue.peekMessage(&m);
            if (took) gPlayer.dispatchMessage(&m);
            int drew = gPlayer.repaintIfDirty();
            if (!took && !drew) tavro::sleep(5);
        }
        return true;
    }
    // Handles messages and repaints until one round finds neither. The limit of 10000 rounds turns
    // a screen that keeps posting or invalidating into a failure instead of a hang.
    void idle() {
        for (int i = 0; i < 10000; ++i) {
            Message m;
            int took = gMessageQueue.peekMessage(&m);
            if (took) gPlayer.dispatchMessage(&m);
            int drew = gPlayer.repaintIfDirty();
            if (!took && !drew) return;
        }
        ADD_FAILURE() << "the loop never became idle";
    }
    void tap(int x, int y) {
        reader.deliver(x, y, true);
        reader.deliver(x, y, false);
        idle();
    }
    // Presses, moves in equal steps and releases at the end point. From 460 to 200 in 8 steps, the
    // first move lands at 460 - 32 = 428 and the last exactly at 200. steps must be at least 1.
    void drag(int x0, int y0, int x1, int y1, int steps) {
        reader.deliver(x0, y0, true);
        for (int i = 1; i <= steps; ++i)
            reader.deliver(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
        reader.deliver(x1, y1, false);
        idle();
    }
    void key(int code, int parameter) {
        gViewManager.postKey(code, parameter);
        idle();
    }
    // Drops the alpha byte so that colours compare as plain RGB.
    uint32_t pixel(int x, int y) const { return display->pixel(x, y) & 0xFFFFFFu; }
    int count(const Rect& area, uint32_t colour) const {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += pixel(x, y) == colour;
        return n;
    }
    // Sum of the three colour channels, 0 to 765, enough to tell dimmed from undimmed.
    static int brightness(uint32_t c) {
        return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
    }
    void shot(const char* name) {
        // Pictures are written only when this environment variable is set; an ordinary run leaves
        // no files.
        if (getenv("AS_SHOT"))
            writePng((std::string("/tmp/as/") + name + ".png").c_str(), display->frame(), 480, 800,
                     480);
    }
    int volume() { return gPlayer.mDeviceManager.getVolume(); }
    // Reads the row back from the settings store, not from the screen, so it shows what was really
    // saved.
    std::vector<int> row(int preset) {
        int32_t v[10] = {0};
        gSettingProvider.EqQuery(preset, v);
        return std::vector<int>(v, v + 10);
    }
    static std::vector<int> factory(int preset) {
        // The preset must be 0 to kPresets - 1; for others the pointer is null and the copy below
        // would read through it.
        const int32_t* v = EqView::factoryValues(preset);
        return std::vector<int>(v, v + 10);
    }

    PlayingWorld& world = PlayingWorld::get();
    OffscreenDisplay* display = nullptr;
    TouchReader reader{&gViewManager};
    View* screen = nullptr;
    PlayingView* playing = nullptr;
    Statusbar* statusbar() { return static_cast<Statusbar*>(playing->mStatusbar.get()); }
};

// --- volume ---

TEST(VolumeLevel, MapsDeviceVolumeAndNamesItsImage) {
    // Volumes up to 61 are level 0. Low levels span several volumes, as 62 and 65 both give 1,
    // while the pairs from 125 upwards differ by a constant 105: 255 - 105 = 150.
    const int levels[][2] = {{0, 0},    {61, 0},   {62, 1},    {65, 1},   {66, 2},
                             {104, 11}, {105, 11}, {107, 12},  {113, 14}, {114, 14},
                             {125, 20}, {126, 21}, {254, 149}, {255, 150}};
    for (auto& c : levels) EXPECT_EQ(c[1], volumeLevel(c[0])) << "volume " << c[0];
    // Images in the string order of the level names: "0", "1", "10", "100", ...
    const int images[][2] = {{0, 2330}, {1, 2331},  {10, 2332},  {100, 2333}, {2, 2393},
                             {9, 2470}, {99, 2480}, {150, 2388}, {-5, 2330},  {999, 2388}};
    for (auto& c : images) EXPECT_EQ(c[1], volumeLevelImage(c[0])) << "level " << c[0];
}

// Parameters follow the key task's pattern: 1 is the press, larger odd values are repeats and an
// even value is the release. The press alone changes nothing; a short tap takes effect on release.
// Volumes 1 to 61 are jumped over, so 0 goes up to 62 and 62 goes down to 0.
TEST_F(AudioScreensTest, VolumeKeysStepAsPressedAndHeld) {
    struct Case {
        const char* name;
        int start;
        int key;
        std::vector<int> params;
        int expected;
    };
    const Case cases[] = {
        {"up from silence", 0, KEY_CODE_VOLUME_UP, {1, 120}, 62},
        {"down to the quietest", 63, KEY_CODE_VOLUME_DOWN, {1, 120}, 62},
        {"down from the quietest", 62, KEY_CODE_VOLUME_DOWN, {1, 120}, 0},
        {"press alone", 100, KEY_CODE_VOLUME_UP, {1}, 100},
        {"up at the top", 255, KEY_CODE_VOLUME_UP, {1, 90}, 255},
        // +1, skipped, +2, +2, and the release after the hold +2.
        {"up held", 100, KEY_CODE_VOLUME_UP, {1, 301, 401, 501, 601, 700}, 107},
        // -1, -2, -2, release -2.
        {"down held", 100, KEY_CODE_VOLUME_DOWN, {1, 301, 401, 501, 600}, 93},
        {"down held to silence", 64, KEY_CODE_VOLUME_DOWN, {1, 301, 401, 501}, 0},
    };
    VolumeView* v = open<VolumeView>(L"Volume", View::STYLE_MODAL);
    // One view serves all cases; the press at the start of each resets its repeat count.
    for (const Case& c : cases) {
        gPlayer.mDeviceManager.setVolume(c.start);
        for (int p : c.params) key(c.key, p);
        EXPECT_EQ(c.expected, volume()) << c.name;
        if (c.start != c.expected) {
            // The status bar was told: a fresh read shows nothing new.
            const int shown = statusbar()->volume();
            statusbar()->refreshVolume();
            EXPECT_EQ(statusbar()->volume(), shown) << c.name;
        }
    }
    // A second press starts the count again.
    gPlayer.mDeviceManager.setVolume(100);
    key(KEY_CODE_VOLUME_UP, 1);
    key(KEY_CODE_VOLUME_UP, 301);
    EXPECT_EQ(1, v->repeatCount(KEY_CODE_VOLUME_UP));
    key(KEY_CODE_VOLUME_UP, 1);
    EXPECT_EQ(0, v->repeatCount(KEY_CODE_VOLUME_UP));
    EXPECT_EQ(1, v->onKey(116, 1)) << "other keys are left to the shell";

    // Shown by a press that another screen took: the hold eases in from its first repeat.
    gPlayer.mDeviceManager.setVolume(100);
    for (int p : {1, 301, 401, 501, 601}) key(KEY_CODE_VOLUME_UP, p);
    // Leaving and returning forgets the earlier hold, so repeat 301 steps by 1 although no press
    // came first; a hold carried on would step by 2.
    v->onInactivate();
    v->onActivate();
    const int before = volume();
    key(KEY_CODE_VOLUME_UP, 301);
    EXPECT_EQ(before + 1, volume());
}

TEST_F(AudioScreensTest, VolumeDisplayShowsTheLevelOrLineOut) {
    gPlayer.mDeviceManager.setVolume(200);
    open<VolumeView>(L"Volume", View::STYLE_MODAL);
    const Rect number(52, 222, 428, 300);
    const Rect centre(0, 360, 480, 440);
    shot("vol");
    EXPECT_GT(count(number, 0xFFFFFF), 50) << "the level figure";

    world.setNode(node::kHeadsetSwitch, "2");
    // Press and release, a tap that would otherwise raise the volume to 201.
    key(KEY_CODE_VOLUME_UP, 1);
    key(KEY_CODE_VOLUME_UP, 100);
    EXPECT_EQ(200, volume()) << "the line output's level is fixed";
    EXPECT_EQ(0, count(number, 0xFFFFFF)) << "no level figure on line out";
    EXPECT_GT(count(centre, 0xFFFFFF), 200) << "LINEOUT";
}

TEST_F(AudioScreensTest, VolumeDisplayLeavesTwoSecondsAfterTheLastKey) {
    gPlayer.mDeviceManager.setVolume(100);
    VolumeView* v = open<VolumeView>(L"Volume", View::STYLE_MODAL);
    gPlayer.mVolumeView = v;
    ASSERT_EQ(v, gViewManager.mViewZAxis.getTop());
    // The condition never holds, so this just lets 1200 ms pass. With the 1300 ms after the key
    // that makes 2500, past the two seconds counted from opening; the display is still up only if
    // the key restarted them.
    runUntil([] { return false; }, 1200);
    key(KEY_CODE_VOLUME_UP, 80);  // the two seconds start again
    runUntil([] { return false; }, 1300);
    EXPECT_EQ(v, gViewManager.mViewZAxis.getTop()) << "a key keeps the display up";
    EXPECT_TRUE(runUntil([&] { return gViewManager.mViewZAxis.getTop() != v; }, 5000));
}

// --- balance ---

TEST(BalanceTrackbar, BackgroundFollowsThePosition) {
    // Positions beyond -10 and 10 use the end images, and -1 and -2 share one.
    const int cases[][2] = {{-10, 2144}, {-9, 2152}, {-3, 2146},  {-2, 2145},
                            {-1, 2145},  {0, 2143},  {1, 2153},   {2, 2155},
                            {9, 2162},   {10, 2154}, {-40, 2144}, {40, 2154}};
    for (auto& c : cases) EXPECT_EQ(c[1], BalanceTrackbar::backgroundImage(c[0])) << c[0];
}

TEST_F(AudioScreensTest, BalanceSliderAppliesAndShowsTheQuieterSide) {
    BalanceView* v = open<BalanceView>(L"Balance", View::STYLE_SCREEN);
    EXPECT_EQ(0, v->mSlider->getValue());
    const Rect figure(0, 178, 480, 262);
    const uint32_t orange = theme::kBalanceLeft, blue = theme::kBalanceRight;

    struct Case {
        int x;
        int balance;
        bool orangeShown;
        bool blueShown;
    };
    // Slider 29..451 with a 20-pixel thumb: x = 29 + 10 + 401 * (b + 10) / 20.
    const Case cases[] = {{29 + 10 + 401 * 6 / 20, -4, true, false},
                          {29 + 10 + 401 * 14 / 20, 4, false, true},
                          {29 + 10 + 401 * 10 / 20, 0, false, false},
                          {30, -10, true, false},
                          {450, 10, false, true}};
    for (const Case& c : cases) {
        tap(c.x, 350);
        shot(("bal" + std::to_string(c.balance)).c_str());
        EXPECT_EQ(c.balance, v->mSlider->getValue()) << c.x;
        EXPECT_EQ(c.balance, gPlayer.mDeviceManager.getBalance()) << c.x;
        // More than 50 matching pixels count as shown. A negative balance shows only the orange
        // figure, a positive one only the blue, and 0 neither.
        EXPECT_EQ(c.orangeShown, count(figure, orange) > 50) << c.balance;
        EXPECT_EQ(c.blueShown, count(figure, blue) > 50) << c.balance;
        if (c.balance == 0) {
            EXPECT_GT(count(figure, 0xFFFFFF), 50) << "0 in white";
        }
    }
    // The title bar closes the screen.
    tap(20, 30);
    EXPECT_NE(v, gViewManager.mViewZAxis.getTop());
}

// --- equaliser ---

TEST_F(AudioScreensTest, EqualiserFactoryValuesAreTheStoresFirstRows) {
    // The store's own first-start rows, from a fresh file.
    TempRoot fresh;
    // SetUp has already written factoryValues into the shared store, so comparing there would
    // prove nothing. A second store on an empty folder creates its own rows.
    makeDirs(fresh.at("/data"));
    SettingProvider store;
    store.initialize();
    for (int p = 0; p < EqView::kPresets; ++p) {
        int32_t v[10] = {0};
        EXPECT_EQ(10, store.EqQuery(p, v));
        EXPECT_EQ(factory(p), std::vector<int>(v, v + 10)) << "preset " << p;
    }
    EXPECT_EQ(nullptr, EqView::factoryValues(6));
    EXPECT_EQ(nullptr, EqView::factoryValues(-1));
}

TEST_F(AudioScreensTest, EqualiserOffIgnoresPresetsAndDims) {
    EqView* v = open<EqView>(L"Eq", View::STYLE_SCREEN);
    ASSERT_EQ(0, v->eqOpen());
    // Taken while the overlay covers the screen; switching off again later must bring back exactly
    // this colour.
    const uint32_t dimmed = pixel(20, 120);
    shot("eqoff");
    for (int i = 0; i < EqView::kPresets; ++i) EXPECT_FALSE(v->mPresetButtons[i]->isChecked());
    // Tap points are written as the button's left and top plus half its size, so this hits the
    // centre.
    tap(186 + 55, 85 + 28);  // Classic
    EXPECT_EQ(0, gSettingProvider.query(kSettingEqMode));
    EXPECT_EQ(0, v->eqMode());

    tap(45 + 55, 722 + 28);  // on
    EXPECT_EQ(1, v->eqOpen());
    EXPECT_EQ(1, gSettingProvider.query(kSettingEqOpen));
    EXPECT_EQ(1, gPlayinglist->getEqOpen());
    EXPECT_TRUE(v->mPresetButtons[0]->isChecked());
    // The label is 60 plus the preset, so Custom (0) gives 60 and Bass (5) gives 65; 0 means the
    // equaliser is off.
    EXPECT_EQ(60, statusbar()->eqLabel()) << "Custom on the status bar";
    EXPECT_EQ(0, v->mOverlay->mState);
    EXPECT_GT(brightness(pixel(20, 120)), brightness(dimmed)) << "the overlay went";

    tap(45 + 55, 722 + 28);  // off again
    EXPECT_EQ(0, gSettingProvider.query(kSettingEqOpen));
    EXPECT_EQ(0, gPlayinglist->getEqOpen());
    EXPECT_EQ(dimmed, pixel(20, 120));
    EXPECT_FALSE(v->mPresetButtons[0]->isChecked());
    EXPECT_EQ(0, statusbar()->eqLabel());
}

TEST_F(AudioScreensTest, EqualiserPresetsSlidersAndReset) {
    // Stored before opening, because the screen takes its on or off state from the settings.
    gSettingProvider.update(kSettingEqOpen, 1);
    EqView* v = open<EqView>(L"Eq", View::STYLE_SCREEN);
    ASSERT_EQ(1, v->eqOpen());

    // A preset: stored, shown with the sliders negated, checked alone.
    shot("eqon");
    tap(327 + 55, 151 + 28);  // Bass (preset 5)
    EXPECT_EQ(5, gSettingProvider.query(kSettingEqMode));
    EXPECT_EQ(65, statusbar()->eqLabel()) << "Bass on the status bar";
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(factory(5)[i], v->bandValue(i));
        // A slider's value grows downwards while a band's gain grows upwards, so a gain of 12 sits
        // at slider value -12, at the top.
        EXPECT_EQ(-factory(5)[i], v->mSliders[i]->getValue()) << "band " << i;
    }
    for (int i = 0; i < EqView::kPresets; ++i)
        EXPECT_EQ(i == 5, v->mPresetButtons[i]->isChecked() != 0) << i;

    // Band 3's thumb to the top stores 12 in the preset's row.
    const int x3 = 13 + 46 * 3 + 20;
    // Starts on the thumb and ends at y = 200, above the slider's top at 226, so the value has to
    // stop at 12. The drag below runs past the other end in the same way.
    drag(x3, 226 + 234, x3, 200, 8);
    EXPECT_EQ(12, v->bandValue(3));
    std::vector<int> edited = factory(5);
    edited[3] = 12;
    // Comparing the whole row also shows that the other nine bands were left alone.
    EXPECT_EQ(edited, row(5));
    // And to the bottom -12.
    drag(x3, 226 + 20, x3, 760, 8);
    EXPECT_EQ(-12, v->bandValue(3));
    EXPECT_EQ(-12, row(5)[3]);

    // Reset puts the preset's factory row back.
    tap(325 + 55, 722 + 28);
    EXPECT_EQ(factory(5), row(5));
    EXPECT_EQ(factory(5)[3], v->bandValue(3));

    // Custom: edited, then reset to all zero; other presets untouched.
    tap(45 + 55, 85 + 28);
    EXPECT_EQ(0, gSettingProvider.query(kSettingEqMode));
    const int x7 = 13 + 46 * 7 + 20;
    // Custom is all zero, so its thumb rests halfway at 226 + 234 and an upward drag has to give a
    // positive gain.
    drag(x7, 226 + 234, x7, 226 + 100, 6);
    EXPECT_GT(row(0)[7], 0);
    tap(325 + 55, 722 + 28);
    EXPECT_EQ(std::vector<int>(10, 0), row(0));
    EXPECT_EQ(factory(5), row(5));

    // A screen opened later shows the stored state.
    delete screen;
    screen = nullptr;
    EqView* again = open<EqView>(L"Eq", View::STYLE_SCREEN);
    EXPECT_EQ(0, again->eqMode());
    EXPECT_TRUE(again->mPresetButtons[0]->isChecked());

    tap(240, 30);  // the title bar closes it
    EXPECT_NE(again, gViewManager.mViewZAxis.getTop());
}

TEST_F(AudioScreensTest, EqualiserSlidersAreLockedWhileOff) {
    EqView* v = open<EqView>(L"Eq", View::STYLE_SCREEN);
    const int x3 = 13 + 46 * 3 + 20;
    // The same drag that gives 12 when the equaliser is on must change neither the band nor the
    // stored row.
    drag(x3, 226 + 234, x3, 200, 8);
    EXPECT_EQ(0, v->bandValue(3));
    EXPECT_EQ(factory(0), row(0));
}

}  // namespace
}  // namespace test
}  // namespace tavro
