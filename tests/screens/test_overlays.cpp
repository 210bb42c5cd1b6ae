// The overlays and small screens on the offscreen display, driven through the real
// dispatch, repaint and view timers: the status bar (and that an idle screen with one
// stops repainting), title bar, message and card boxes, USB, power-off, scanner,
// language and lock screens.

// The shell's header names keys that linux/input.h defines as macros: it comes first.
// clang-format off
#include "screens/shell/Player.h"
#include "sim/BoardLayout.h"
#include "tests/screens/test_playing_fixture.h"
// clang-format on

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "app/InputReader.h"
#include "app/ViewManager.h"
#include "device/DeviceManager.h"
#include "device/SettingProvider.h"
#include "graphics/GraphicSystem.h"
#include "library/MediaProvider.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "screens/common/TitleView.h"
#include "screens/dialogs/LockView.h"
#include "screens/dialogs/MediaScannerView.h"
#include "screens/dialogs/MessageView.h"
#include "screens/dialogs/PowerOffView.h"
#include "screens/dialogs/SDInsertView.h"
#include "screens/dialogs/USBView.h"
#include "screens/playing/PlayingView.h"
#include "screens/playing/Statusbar.h"
#include "screens/settings/LanguageSelectedView.h"
#include "widgets/ListView.h"
#include "widgets/TextView.h"

namespace tavro {
namespace test {

namespace {

// A now-playing-like screen: a full screen with a status bar along the top; it records
// what reaches it.
class IdleScreen : public View {
public:
    // The bar takes the top 42 of the screen's 800 rows and has this screen as its parent. Bar and
    // screen are separate views, so draws counts the screen's own drawing and says nothing of the
    // bar's.
    IdleScreen() : View(L"idle", nullptr, nullptr, View::STYLE_SCREEN, 1) {
        Rect r(0, 0, 480, 42);
        bar.reset(new Statusbar(L"statusbar", this, &r, 0, 1));
    }
    int onCreate() override {
        // show() calls onCreate on the screen alone, and this override doesn't call the base
        // class, so the bar has to be created from here.
        bar->onCreate();
        invalidate();
        return 0;
    }
    int onDraw() override {
        // Counted before beginDraw, so a pass that gets no bitmap is counted as well. The idle
        // test can then tell that the screen was not even asked to draw.
        ++draws;
        Bitmap* b = beginDraw(0xFF000000u);
        if (b != nullptr) endDraw(b);
        return 0;
    }
    int onNotify(View* source, int32_t code, int32_t) override {
        // Keeps just the latest notification and drops its last argument. A test that looks for
        // one report resets lastCode first, since nothing here clears it.
        lastSource = source;
        lastCode = code;
        return 0;
    }
    int onTouchUp(int, int, int32_t) override {
        ++touches;
        return 0;
    }
    // Work the test wants done on the loop (inside a nested one, too).
    int onMessage(int32_t message, int32_t, int32_t) override {
        // run is empty until a test sets it, and calling an empty std::function throws, so the
        // message does nothing without it.
        if (message == kRunMessage && run) run();
        return 0;
    }
    static const int32_t kRunMessage = 0x7100;
    std::function<void()> run;
    std::unique_ptr<Statusbar> bar;
    int draws = 0;
    int touches = 0;
    View* lastSource = nullptr;
    // The value -1 stands for "nothing reported"; the title bar test puts it back before each
    // stroke.
    int lastCode = -1;
};

// A plain full screen that hides what is below it.
class BlackScreen : public View {
public:
    // Unlike IdleScreen it has no status bar, so while it is on top a changed figure has no
    // visible place to be drawn.
    BlackScreen() : View(L"black", nullptr, nullptr, View::STYLE_SCREEN, 1) {}
    int onDraw() override {
        Bitmap* b = beginDraw(0xFF000000u);
        if (b != nullptr) endDraw(b);
        return 0;
    }
};

// The test's own thread is the loop. idle() works off messages and repaints until nothing is left,
// while pump() also serves the view timers, so a value that a timer refreshes changes only under
// pump(). A modal box runs the shell's loop instead, and power-off requests taken there are not
// counted by this class.
class Overlays : public ::testing::Test {
protected:
    void SetUp() override {
        display = static_cast<OffscreenDisplay*>(gSurfaceEngine.display());
        ASSERT_NE(nullptr, display);
        // Messages, dirty marks and a half-finished touch live in globals that outlast a test.
        // They are cleared before new views exist, so that nothing left over is drawn or counted
        // here.
        drain();
        gViewManager.mViewZAxis.clearDirty();
        gViewManager.forgetTouch();
        // The later figures rest on these start values: 150150 is shown as volume 45, preset 2
        // switched on gives label 61, and the battery reads 80.
        world.setNode(node::kCodecVolume, "150150");
        world.setNode(board::kBatteryStatus, "Discharging");
        world.setNode(board::kBatteryCapacity, "80");
        gSettingProvider.update(5, 2);
        gSettingProvider.update(6, 1);
    }
    void TearDown() override {
        drain();
        // The shell object is global, so a mark left here would still be set when the next test
        // checks it.
        gPlayer.mPowerOffStarted = 0;
    }
    static void drain() { test::drainMessages(); }
    // The loop's work for about ms, or until done holds. Power-off requests are counted,
    // not run (they would end the program).
    bool pump(int ms, const std::function<bool()>& done = {}) {
        // Taking the difference of two unsigned times and then reading it as signed keeps the wait
        // right when the millisecond counter wraps round in the middle.
        uint32_t start = Time::getMillisecond();
        while (!(done && done())) {
            // Running out of time is a success without a condition and a failure with one:
            // pump(2300) returns true, while pump(2000, cond) returns false if cond never held.
            // The condition is tested before the clock, so one that already holds returns at once,
            // without serving a timer or message.
            if (int32_t(Time::getMillisecond() - start) >= ms) return !done;
            gViewManager.serveViewTimers(Time::getMillisecond());
            Message m;
            int took = gMessageQueue.peekMessage(&m);
            // A power-off request is addressed to no view. It is taken off the queue and counted
            // here, so the shell's own handling of it does not run.
            if (took && m.view == nullptr && m.message == VM_POWEROFF)
                ++powerOffs;
            else if (took)
                gPlayer.dispatchMessage(&m);
            // pump() repaints after every message, unlike idle(), which waits for an empty queue
            // before it draws.
            int drew = gPlayer.repaintIfDirty();
            // The pass sleeps only when it neither took a message nor drew, so a backlog is worked
            // off without pauses.
            if (!took && !drew) tavro::sleep(5);
        }
        return true;
    }
    void idle() {
        // The bound turns an endless stream of messages or repaints into a test failure. A view
        // that invalidates itself from its own drawing would otherwise keep this loop running for
        // good.
        for (int i = 0; i < 10000; ++i) {
            Message m;
            int took = gMessageQueue.peekMessage(&m);
            if (took && m.view == nullptr && m.message == VM_POWEROFF)
                ++powerOffs;
            else if (took)
                gPlayer.dispatchMessage(&m);
            // Repainting is tried only once no message was taken, so a burst of messages ends in a
            // single repaint. The loop leaves when that repaint also finds nothing to do.
            if (!took && !gPlayer.repaintIfDirty()) return;
        }
        ADD_FAILURE() << "the loop never became idle";
    }
    void show(View* v) {
        // This runs onCreate, so it is meant for a view's first showing. A view that is brought
        // back later is activated and raised by hand, as the card test does.
        v->onCreate();
        v->onActivate();
        v->invalidate();
        v->setActive();
        idle();
    }
    void drag(int x0, int y0, int x1, int y1, int steps) {
        // The press is not worked off here: it waits in the queue until the first idle() below.
        // With no steps, as in tap(), press and release are taken together by the last idle().
        reader.deliver(x0, y0, true);
        // The reader keeps only the latest waiting move: let the loop take each one.
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last move land exactly on the end point
            // whatever the rounding before it: 100 to 160 in 3 steps goes through 120, 140 and
            // 160.
            reader.deliver(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
            idle();
        }
        reader.deliver(x1, y1, false);
        idle();
    }
    void tap(int x, int y) { drag(x, y, x, y, 0); }
    // The top byte is masked off, so expected colours are written as plain six-digit values.
    uint32_t pixel(int x, int y) const { return display->pixel(x, y) & 0xFFFFFF; }
    // A fingerprint of a screen area and its count of near-white pixels.
    uint64_t area(int l, int t, int r, int b, int* white = nullptr) const {
        // Pixels are folded in row by row, and the position matters: the same picture shifted by a
        // pixel gives another value. Equal areas give equal fingerprints, which is what the
        // "unchanged" checks rely on.
        uint64_t h = 1469598103934665603ull;
        int w = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                uint32_t p = pixel(x, y);
                h = (h ^ p) * 1099511628211ull;
                // All three channels must lie above 0xC0, so light text counts, while greys up to
                // 0xC0C0C0 and strong single colours do not.
                if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p >> 16) > 0xC0) ++w;
            }
        if (white != nullptr) *white = w;
        return h;
    }
    // Runs a modal box's loop; a watchdog ends it with -99 should the box never answer.
    int runModal(View* box) {
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            // Up to 1000 naps of 10 ms, about ten seconds. Looking at done after each nap lets
            // join() below return soon after the box has answered.
            for (int i = 0; i < 1000 && !done; ++i) tavro::sleep(10);
            if (!done) gMessageQueue.postMessage(nullptr, VM_QUIT, -99, 0);
        });
        int result = gPlayer.messageAndRenderLoop(box);
        // Must be set before the join. Otherwise the join would wait out the full ten seconds and
        // the quit message would be left in the queue for whatever loop runs next.
        done = true;
        watchdog.join();
        return result;
    }

    // A reference to a world that outlives the fixture: node values written by one test are still
    // there in the next. SetUp rewrites the common ones, and a test that changes others puts them
    // back itself.
    PlayingWorld& world = PlayingWorld::get();
    OffscreenDisplay* display = nullptr;
    TouchReader reader{&gViewManager};
    int powerOffs = 0;
};

}  // namespace

TEST_F(Overlays, StatusbarFiguresAndPictures) {
    struct {
        int reg, shown;
    } volumes[] = {{0, 0},    {61, 0},   {62, 1},   {65, 1},   {66, 2},    {104, 11}, {105, 11},
                   {113, 14}, {114, 14}, {125, 20}, {126, 21}, {254, 149}, {255, 150}};
    // Up to 61 the figure is 0. Low registers share figures, 62 and 65 both giving 1, and from 125
    // on each step of the register is one step of the figure: 125 gives 20, 126 gives 21 and 255
    // gives 150.
    for (auto& v : volumes) EXPECT_EQ(v.shown, Statusbar::volumeNumber(v.reg)) << v.reg;
    // The register as the device manager writes it: right × 1000 + left.
    struct {
        int reg, level;
    } registers[] = {{150150, 150}, {200196, 200}, {185188, 188}, {61061, 61},
                     {255255, 255}, {255, 255},    {0, 0},        {-1, 0}};
    // The louder channel decides: 200196 splits into 200 and 196 and gives 200, while 185188
    // splits into 185 and 188 and gives 188. A negative register counts as 0.
    for (auto& r : registers) EXPECT_EQ(r.level, Statusbar::channelLevel(r.reg)) << r.reg;
    // The packed register can be passed in directly: 150150 is level 150 on both sides, shown as
    // 45. That is the value SetUp writes, so 45 turns up again in the screen tests.
    EXPECT_EQ(45, Statusbar::volumeNumber(150150));
    struct {
        int preset, enabled, label;
    } labels[] = {{0, 1, 60}, {1, 1, 63}, {2, 1, 61}, {3, 1, 64},
                  {4, 1, 62}, {5, 1, 65}, {3, 0, 0},  {6, 1, 0}};
    // The labels do not follow the order of the presets, so a table is needed. A disabled
    // equaliser, or a preset outside 0 to 5, gives 0, which means no name is drawn.
    for (auto& l : labels) EXPECT_EQ(l.label, Statusbar::eqLabelFor(l.preset, l.enabled));
    struct {
        int status, capacity, image;
    } batteries[] = {{3, 0, 2487},  {3, 9, 2487},   {3, 10, 2488},  {3, 25, 2490},
                     {3, 95, 2497}, {3, 100, 2489}, {1, 100, 2489}, {4, 30, 2489}};
    // With status 3 the picture goes by tens: 0 to 9 share 2487, 10 gives 2488, 25 gives 2490 and
    // 95 gives 2497. Picture 2489 lies between those for 10 and 20 but belongs to 100, so the
    // number is not simply 2487 plus the tens. Status 4 gives 2489 even at 30.
    for (auto& b : batteries)
        EXPECT_EQ(b.image, Statusbar::batteryImage(b.status, b.capacity)) << b.capacity;
}

// The bar used to invalidate itself from its own drawing, so the loop never slept.
TEST_F(Overlays, IdleScreenWithStatusbarStopsRepaintingUntilAShownValueChanges) {
    IdleScreen screen;
    show(&screen);
    EXPECT_EQ(45, screen.bar->volume());
    EXPECT_EQ(61, screen.bar->eqLabel());
    EXPECT_EQ(80, screen.bar->realCapacity());
    int labelWhite = 0;
    // Kept as the picture of volume 45. The later checks compare against it to see that the figure
    // on the display changed, not just the value in the bar.
    const uint64_t volumeArea = area(318, 9, 372, 32);
    area(15, 9, 120, 32, &labelWhite);
    EXPECT_GT(labelWhite, 0) << "the preset name is drawn";

    // Two timer ticks with nothing new: not one frame.
    unsigned frames = display->presentCount();
    int draws = screen.draws;
    // Timers are served during this wait, so the bar does reread its values. Unchanged readings
    // must lead neither to a presented frame nor to a draw call on the screen.
    pump(2300);
    EXPECT_EQ(frames, display->presentCount());
    EXPECT_EQ(draws, screen.draws);

    // A new volume shows within a tick, then the loop is quiet again.
    world.setNode(node::kCodecVolume, "255255");
    // The condition looks at the bar's value, which may change before the frame is out. The idle()
    // after it finishes the repaint, so that the pixels can be compared.
    ASSERT_TRUE(pump(2000, [&] { return screen.bar->volume() == 150; }));
    idle();
    EXPECT_GT(display->presentCount(), frames);
    EXPECT_NE(volumeArea, area(318, 9, 372, 32));
    frames = display->presentCount();
    pump(1200);
    EXPECT_EQ(frames, display->presentCount());

    // The equaliser switched off: the name goes.
    gSettingProvider.update(6, 0);
    ASSERT_TRUE(pump(2000, [&] { return screen.bar->eqLabel() == 0; }));
    idle();
    area(15, 9, 120, 32, &labelWhite);
    EXPECT_EQ(0, labelWhite);

    // Under another screen a change costs no frame; it shows when the bar comes back.
    BlackScreen cover;
    show(&cover);
    // The same area while the black screen lies on top, needed later to prove that the bar really
    // came back into view.
    const uint64_t covered = area(318, 9, 372, 32);
    frames = display->presentCount();
    world.setNode(node::kCodecVolume, "130130");
    // The bar keeps reading while it is covered: 130130 is level 130, shown as 25. Only the
    // drawing is held back, which the unchanged frame count after the further 300 ms confirms.
    ASSERT_TRUE(pump(2000, [&] { return screen.bar->volume() == 25; }));
    pump(300);
    EXPECT_EQ(frames, display->presentCount());
    gViewManager.mViewZAxis.pushViewToBottom(&cover);
    idle();
    // Two comparisons are needed. Differing from the black cover shows that the bar is visible
    // again, and differing from the first picture shows that it was drawn with the new volume and
    // not the old one.
    EXPECT_NE(covered, area(318, 9, 372, 32));
    EXPECT_NE(volumeArea, area(318, 9, 372, 32));
}

TEST_F(Overlays, ChargingClimbsToFullThenRestartsAndABatteryEventRereads) {
    // Set before the screen is created, so the bar's very first reading already finds a charging
    // battery at 95.
    world.setNode(board::kBatteryStatus, "Charging");
    world.setNode(board::kBatteryCapacity, "95");
    IdleScreen screen;
    show(&screen);
    EXPECT_EQ(Statusbar::BATTERY_CHARGING, screen.bar->batteryStatus());
    EXPECT_EQ(95, screen.bar->capacity());
    // capacity() is the animated figure and realCapacity() the one read from the node. While
    // charging, the first climbs from 95 to 100 and then starts again at 95; the second stays at
    // 95 throughout.
    ASSERT_TRUE(pump(2500, [&] { return screen.bar->capacity() == 100; }));
    ASSERT_TRUE(pump(2500, [&] { return screen.bar->capacity() == 95; }));
    EXPECT_EQ(95, screen.bar->realCapacity());

    world.setNode(board::kBatteryStatus, "Full");
    world.setNode(board::kBatteryCapacity, "100");
    // idle() serves no timers, so the new status and capacity can only have been read because of
    // this broadcast, not by a regular tick.
    gViewManager.mViewZAxis.broadcast(VM_DEVICEBROADCAST, 8, 0);
    idle();
    EXPECT_EQ(Statusbar::BATTERY_FULL, screen.bar->batteryStatus());
    EXPECT_EQ(100, screen.bar->capacity());
}

// The bar only asks; the shell runs the sequence and marks it (a bar that marked it
// first made the shell drop the request, so an empty battery never powered off).
TEST_F(Overlays, EmptyBatteryAsksTheShellOncePerBarToPowerOff) {
    // There are two status bars in this test, the one on this screen and the one inside the lock
    // screen. That is why up to two requests are accepted further down.
    IdleScreen screen;
    show(&screen);
    LockView lock(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
    show(&lock);
    // A value that cannot be read is not an empty battery.
    for (const char* garbled : {"", "n/a\n"}) {
        world.setNode(board::kBatteryCapacity, garbled);
        pump(1200);
        EXPECT_EQ(0, powerOffs) << garbled;
        // An unreadable node leaves the last good figure in place, here the 80 from SetUp, and
        // asks for nothing.
        EXPECT_EQ(80, screen.bar->realCapacity());
    }
    world.setNode(board::kBatteryCapacity, "0");
    ASSERT_TRUE(pump(2500, [&] { return powerOffs > 0; }));
    // Long enough for further ticks. A bar that repeated its request at every tick would push the
    // count past two.
    pump(2200);
    EXPECT_LE(powerOffs, 2) << "each bar asks once, not at every tick";
    EXPECT_EQ(0, gPlayer.mPowerOffStarted) << "left for the shell to mark";
}

TEST_F(Overlays, TitleBarReportsOnlyTapsThatStayInTheirZone) {
    IdleScreen screen;
    Rect r(0, 100, 480, 172);
    // The title is a child of the screen, so its reports arrive in the screen's onNotify. It
    // covers y 100 to 172, and the strokes below run along its middle at 136.
    TitleView title(L"Title", &screen, &r, TitleView::STYLE_BACK, 1);
    title.setTitle(31);
    show(&screen);
    struct {
        // Code 1 is the left zone, code 2 the right one, and -1 means no report. The left zone
        // ends somewhere between 140 and 160, as sliding from 10 to 140 still counts and 100 to
        // 160 does not. The middle, at 240, belongs to neither zone.
        int down, up, code;
    } cases[] = {{100, 160, -1}, {10, 140, 1},   {100, 100, 1}, {470, 400, 2},
                 {400, 470, 2},  {470, 200, -1}, {200, 10, -1}, {240, 240, -1}};
    for (auto& c : cases) {
        screen.lastCode = -1;
        drag(c.down, 136, c.up, 136, 3);
        EXPECT_EQ(c.code, screen.lastCode) << c.down << " -> " << c.up;
        if (c.code != -1) {
            EXPECT_EQ(&title, screen.lastSource);
        }
        // The pressed zone must be forgotten after every release, including the strokes that
        // reported nothing; otherwise the next press would start from stale state.
        EXPECT_EQ(TitleView::ZONE_NONE, title.pressedZone());
    }
    // The back button shows its pressed picture while held.
    const uint64_t normal = area(0, 100, 72, 172);
    reader.deliver(10, 136, true);
    idle();
    EXPECT_NE(normal, area(0, 100, 72, 172));
    reader.deliver(10, 136, false);
    idle();
    // The released button must look exactly as before the press, so the whole area is compared and
    // not just a sample pixel.
    EXPECT_EQ(normal, area(0, 100, 72, 172));
}

TEST_F(Overlays, MessageBoxAnswersWithItsButtonsAndATapClosesOneWithout) {
    IdleScreen screen;
    show(&screen);
    struct {
        uint32_t style;
        int x, y, result;
    } cases[] = {{1, 130, 460, 2}, {1, 340, 460, 3}, {0, 240, 300, 3}};
    // With style 1 the left button answers 2 and the right one 3. With style 0 there are no
    // buttons, and a tap in the middle of the box closes it with 3, the same answer as the right
    // button.
    for (auto& c : cases) {
        Rect r(32, 200, 32 + 416, 200 + 300);
        MessageView box(L"Message", nullptr, &r, c.style, 1);
        box.setMessage(99);
        box.onCreate();
        box.onActivate();
        // Press and release are queued before the loop starts, because runModal() does not return
        // until the box has its answer. The loop then finds both waiting.
        reader.deliver(c.x, c.y, true);
        reader.deliver(c.x, c.y, false);
        EXPECT_EQ(c.result, runModal(&box)) << c.x;
        // The box begins at x 32. Columns 33 and 34 carry the frame colour and column 35 must not,
        // which fixes the inner edge of the frame to the pixel.
        EXPECT_EQ(0x525252u, pixel(33, 300)) << "frame";
        EXPECT_EQ(0x525252u, pixel(34, 300)) << "inner frame";
        EXPECT_NE(0x525252u, pixel(35, 300));
        // The box is destroyed at the end of this pass, so messages still queued are cleared
        // before the next box starts its loop.
        drain();
    }
    idle();
}

// A box's loop takes only its own touches: a card dialog, the lock screen or the USB
// screen opened while it waits must leave it on top, answerable, and come up after it.
TEST_F(Overlays, ScreensOpenedDuringAQuestionWaitForItsAnswer) {
    IdleScreen screen;
    show(&screen);
    struct {
        const char* what;
        std::function<void()> open;
        // A function and not a pointer, because the shell has no such view until open() has run.
        std::function<View*()> opened;
    } cases[] = {
        {"card", [] { gPlayer.showSDInsertView(2); },
         [] { return Player::asView(gPlayer.mSDInsertView); }},
        {"lock", [] { gPlayer.showLockView(); }, [] { return Player::asView(gPlayer.mLockView); }},
        {"usb", [] { gPlayer.showUSBView(); }, [] { return Player::asView(gPlayer.mUSBView); }},
    };
    for (auto& c : cases) {
        std::atomic<bool> up{false};
        // Runs inside the question's own loop, on this thread. Only after the screen has been
        // opened does it set up, which lets the finger thread go ahead with its tap.
        screen.run = [&] {
            c.open();
            up = true;
        };
        // Posted before the question is opened, so the message is already waiting when the box's
        // loop begins.
        gMessageQueue.postMessage(&screen, IdleScreen::kRunMessage, 0, 0);
        std::atomic<bool> done{false};
        std::thread finger([&] {
            // messageView() holds this thread until it is answered, so the tap has to come from
            // another one. It waits for the overlay to be opened, then 50 ms more; if no answer
            // follows within about ten seconds, the loop is ended with -99.
            for (int i = 0; i < 20000 && !up; ++i) tavro::sleep(1);
            tavro::sleep(50);
            reader.deliver(340, 460, true);  // "no"
            reader.deliver(340, 460, false);
            for (int i = 0; i < 1000 && !done; ++i) tavro::sleep(10);
            if (!done) gMessageQueue.postMessage(nullptr, VM_QUIT, -99, 0);
        });
        int result = gPlayer.messageView(109, 1);
        done = true;
        finger.join();
        // The answer 3 is the one for "no". Getting it proves that the tap reached the box,
        // although another screen had been opened meanwhile.
        EXPECT_EQ(3, result) << c.what;
        EXPECT_EQ(c.opened(), gViewManager.mViewZAxis.getTopRoot()) << c.what;
        EXPECT_EQ(c.opened(), gViewManager.mViewZAxis.getActive()) << c.what;
        if (c.opened() == Player::asView(gPlayer.mSDInsertView)) {
            EXPECT_EQ(1, gPlayer.mSDInsertShow) << "the card dialog still waits";
        }
        idle();
    }
    EXPECT_EQ(1, gPlayer.mLocked);
    // The shell made these three views and still points to them. The test deletes them and then
    // clears the pointers and marks, so later tests start without an overlay or a lock.
    for (View* v : {Player::asView(gPlayer.mUSBView), Player::asView(gPlayer.mLockView),
                    Player::asView(gPlayer.mSDInsertView)})
        delete v;
    gPlayer.mUSBView = nullptr;
    gPlayer.mLockView = nullptr;
    gPlayer.mSDInsertView = nullptr;
    gPlayer.mSDInsertShow = 0;
    gPlayer.mLocked = 0;
    // The function captured variables of the loop above by reference. They no longer exist, so it
    // must not be called again.
    screen.run = nullptr;
    drain();
}

TEST_F(Overlays, CardBoxYesScansThatCardNoDoesNot) {
    std::string wav =
        audioFixture("ov_card2.wav", {"-f", "lavfi", "-i", "sine=frequency=330:duration=1"});
    makeDirs(world.root.at("/mnt/external_sd/ov"));
    const std::string song = "/mnt/external_sd/ov/card2.wav";
    ASSERT_TRUE(copyFile(wav, world.root.at(song)));
    IdleScreen screen;
    show(&screen);
    Rect r(32, 200, 32 + 416, 200 + 300);
    SDInsertView box(L"sdinstertview", nullptr, &r, View::STYLE_MODAL, 1);
    // The shell is given the address of a box on this function's stack. The pointer has to be
    // cleared again at the end, before the box goes away.
    gPlayer.mSDInsertView = &box;
    // The card number chooses both the question and the folder to scan: card 2 gives message 135
    // and /mnt/external_sd.
    box.setCard(2);
    EXPECT_EQ(135, box.message());
    EXPECT_STREQ("/mnt/external_sd", box.cardPath());
    show(&box);
    int lit = 0;
    for (int y = 200 + 56; y < 200 + 134; ++y)
        for (int x = 32 + 208 - 74; x < 32 + 208 + 74; ++x) lit += pixel(x, y) != 0;
    EXPECT_GT(lit, 0) << "card icon drawn";

    tap(340, 460);  // no
    // Gives a wrongly started scan time to show itself before the two checks below.
    pump(300);
    EXPECT_EQ(0, gMediaProvider.isVolumeScanRunning());
    EXPECT_LE(gMediaProvider.isInLibrary(song.c_str()), 0);

    // The "no" closed the box without destroying it. It is activated and raised again without a
    // second onCreate.
    box.onActivate();
    box.bringToTop();
    box.setActive();
    idle();
    tap(130, 460);  // yes
    EXPECT_TRUE(pump(20000, [&] {
        // Both parts are needed: the scan also reads as not running before it has begun, so the
        // song's presence in the library is what shows that it took place.
        return gMediaProvider.isVolumeScanRunning() == 0 &&
               gMediaProvider.isInLibrary(song.c_str()) > 0;
    }));
    // Waits on even if the check above failed, so that the scan does not run on into the next
    // test.
    pump(30000, [&] { return gMediaProvider.isVolumeScanRunning() == 0; });
    gPlayer.mSDInsertView = nullptr;
    gPlayer.mSDInsertShow = 0;
}

TEST_F(Overlays, UsbScreenByModeKeepsTheDacAliveAndGoesBackToThePlayer) {
    DeviceManager& dm = gPlayer.mDeviceManager;
    world.setNode(node::kUsbState, "CONFIGURED\n");
    world.setNode(node::kHeadsetSwitch, "3");
    world.setNode(node::kCodecMute, "1");
    // The low frequencies, and the mute set just before, are start values that the USB screen has
    // to change. Without them its effect could not be told from what was there already.
    world.setNode(node::kCpuMinFreq, "216000");
    world.setNode(node::kCpuMaxFreq, "408000");
    dm.mUsbMode = 1;
    IdleScreen screen;
    show(&screen);
    USBView usb(L"USB", nullptr, nullptr, View::STYLE_SCREEN, 1);
    gPlayer.mUSBView = &usb;
    show(&usb);
    // Showing the screen raises both CPU limits. It must remember the old ones, since
    // onInactivate() at the end is expected to bring back 216000 and 408000.
    EXPECT_EQ(600000, world.nodeValue(node::kCpuMinFreq));
    EXPECT_EQ(1320000, world.nodeValue(node::kCpuMaxFreq));
    int white = 0;
    area(0, 300, 480, 500, &white);
    EXPECT_GT(white, 0) << "Card Reader";
    EXPECT_EQ(0u, pixel(20, 650)) << "no back button in card-reader mode";
    // A tap where the other mode has its button must do nothing here, so the mode stays 1.
    tap(240, 650);
    EXPECT_EQ(1, dm.getUsbMode());

    // The mode is changed behind the view's back, so a repaint is asked for by hand. The button's
    // background at (20, 650) then shows that the drawing follows the current mode.
    dm.mUsbMode = 2;
    world.setNode(node::kCodecVolume, "100");
    usb.invalidate();
    idle();
    EXPECT_EQ(0x0F0F0Fu, pixel(20, 650));
    // The volume was set to 100 just before. Only the screen's periodic work, served by pump(),
    // can bring it back to 255255, and it has four seconds to do so.
    ASSERT_TRUE(pump(4000, [&] { return world.nodeValue(node::kCodecVolume) == 255255; }));
    EXPECT_EQ(0, world.nodeValue(node::kCodecMute));

    tap(240, 300);
    EXPECT_EQ(2, dm.getUsbMode()) << "only the button leaves";
    tap(240, 650);
    EXPECT_EQ(1, dm.getUsbMode());
    EXPECT_EQ(0, world.nodeValue(node::kCodecMute));

    usb.onInactivate();
    EXPECT_EQ(216000, world.nodeValue(node::kCpuMinFreq));
    EXPECT_EQ(408000, world.nodeValue(node::kCpuMaxFreq));
    gPlayer.mUSBView = nullptr;
    // Device state and nodes outlive this test, so the USB mode, codec mode, headset switch and
    // cable state are put back for the ones that follow.
    dm.mUsbMode = 1;
    dm.mCodecMode = 0;
    world.setNode(node::kCodecMode, "0");
    world.setNode(node::kHeadsetSwitch, "0");
    world.setNode(node::kUsbState, "DISCONNECTED\n");
}

TEST_F(Overlays, PowerOffPictureCoversTheScreen) {
    IdleScreen screen;
    show(&screen);
    PowerOffView off(L"Power off", nullptr, nullptr, View::STYLE_SCREEN, 1);
    show(&off);
    int lit = 0;
    // Samples every eighth pixel both ways, 100 rows of 60. A single one that is not black is
    // enough to show that a picture was drawn.
    for (int y = 0; y < 800; y += 8)
        for (int x = 0; x < 480; x += 8) lit += pixel(x, y) != 0;
    EXPECT_GT(lit, 0);
    EXPECT_EQ(&off, gViewManager.mViewZAxis.getBaseView());
}

TEST_F(Overlays, ScannerScreenShowsProgressSwallowsTouchesAndItsBackEndsTheScan) {
    IdleScreen screen;
    show(&screen);
    gMediaProvider.forgetFolderScanEnd();
    {
        // The inner block ends the scanner's life before the last check, which needs its
        // destructor to have run.
        MediaScannerView scanner(L"MediaScannerView", nullptr, nullptr, 0, 1);
        gPlayer.mMediaScannerView = &scanner;
        show(&scanner);
        EXPECT_EQ(&scanner, gMediaProvider.getNotifyTarget(kNotifyMediaScanner));
        EXPECT_EQ(0, scanner.percentText()->mState) << "hidden until progress comes";
        // The value 150 is out of range on purpose: progress is held to 100. The first progress
        // notice is also what makes the percentage text visible.
        gMessageQueue.postMessage(&scanner, VM_NOTIFY, 26, 150);
        idle();
        EXPECT_EQ(100, scanner.progress());
        EXPECT_EQ(1, scanner.percentText()->mState);
        int white = 0;
        area(0, 266, 480, 321, &white);
        EXPECT_GT(white, 0) << "percentage drawn";

        tap(240, 500);
        EXPECT_EQ(0, screen.touches) << "the screen below gets no touch";

        tap(30, 36);  // back
        // Back ends the scan and empties the screen as well. Progress returns to 0 and the text is
        // hidden, so an old percentage cannot show at the next scan.
        EXPECT_TRUE(gMediaProvider.folderScanEnded());
        EXPECT_FALSE(gMediaProvider.playlistImportRunning());
        EXPECT_EQ(0, scanner.progress());
        EXPECT_EQ(0, scanner.percentText()->mState);
        gPlayer.mMediaScannerView = nullptr;
    }
    // The destroyed scanner must have taken itself off as the notice target; otherwise later scan
    // notices would go to a dead view.
    EXPECT_EQ(nullptr, gMediaProvider.getNotifyTarget(kNotifyMediaScanner));
    gMediaProvider.forgetFolderScanEnd();
}

TEST_F(Overlays, LanguagePickerStoresTheTappedLanguageAndOpensNowPlaying) {
    // The picker is expected to create the now-playing screen, so there must be none beforehand.
    // Each pass below deletes the one it got, to give the next the same start.
    ASSERT_EQ(nullptr, gPlayer.mPlayingView);
    const int language = gGraphicSystem.getLanguage();
    struct {
        int x, y, language;
    } cases[] = {{240, 72 + 2 * 110 + 55, 2}, {30, 36, 0}};
    // The first tap is at y 347: 72 for the title, two rows of 110 and half a row of 55, so it
    // hits the third row, language 2. The second hits the back button, which stores language 0.
    for (auto& c : cases) {
        LanguageSelectedView picker(L"languageselectview", nullptr, nullptr, View::STYLE_SCREEN, 1);
        show(&picker);
        ASSERT_EQ(14, picker.list()->getItemCount());
        // Overwrites the stored language first, so that the value read back below must come from
        // this tap and not from the pass before.
        gPlayer.setNoteInt("system_language_id", -1);
        tap(c.x, c.y);
        int stored = -1;
        EXPECT_EQ(1, gPlayer.getNoteInt("system_language_id", &stored));
        EXPECT_EQ(c.language, stored);
        ASSERT_NE(nullptr, gPlayer.mPlayingView);
        EXPECT_EQ(static_cast<View*>(gPlayer.mPlayingView), gViewManager.mViewZAxis.getBaseView());
        delete gPlayer.mPlayingView;
        gPlayer.mPlayingView = nullptr;
        drain();
    }
    gGraphicSystem.setLanguage(language);
    gPlayer.setNoteInt("system_language_id", language);
}

TEST_F(Overlays, LockSlideUnlocksOnlyFromTheLeftAndNearTheEnd) {
    LockView lock(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
    show(&lock);
    ASSERT_NE(nullptr, lock.statusbar());
    EXPECT_EQ(45, lock.statusbar()->volume());
    const int left = 48;  // the slider's left edge on the screen
    // Turns a list of turning points into a press, moves of at most 8 px and a release. The last
    // step before a turn is shortened to land on it: 85 to 388 is 37 steps of 8 and one of 7. The
    // inner loop leaves out each segment's end, which the next segment or the final push_back
    // supplies.
    auto stroke = [&](std::vector<int> xs) {
        std::vector<int> path;
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            for (int x = xs[i]; x != xs[i + 1];
                 x += xs[i + 1] > x ? std::min(8, xs[i + 1] - x) : std::max(-8, xs[i + 1] - x))
                path.push_back(x);
        path.push_back(xs.back());
        reader.deliver(left + path[0], 617, true);
        for (size_t i = 1; i < path.size(); ++i) {
            reader.deliver(left + path[i], 617, true);
            idle();
        }
        reader.deliver(left + path.back(), 617, false);
        idle();
    };
    struct {
        std::vector<int> xs;  // slider-local x: the press, turns, the release
        int value;            // after the release (left as it is only when unlocking)
    } cases[] = {
        {{20, 388}, 100},    // grabbed at the left, all the way: unlocks
        {{85, 388}, 100},    // grabbed at the knob's right edge: unlocks too
        {{20, 250}, 0},      // not far enough
        {{200, 0, 388}, 0},  // pressed right of the knob: every move snaps it back
    };
    for (auto& c : cases) {
        // Activating resets the slider to 0. This is needed between cases, because an unlocking
        // stroke leaves it at 100.
        lock.onActivate();
        idle();
        ASSERT_EQ(0, lock.sliderValue());
        stroke(c.xs);
        EXPECT_EQ(c.value, lock.sliderValue()) << c.xs[0] << " -> " << c.xs.back();
    }
    lock.onActivate();
    EXPECT_EQ(0, lock.sliderValue());
}

// The fill trails the knob: none beside the round knob at rest, some behind it in a drag.
TEST_F(Overlays, TheUnlockSliderShowsFillOnlyBehindAMovedKnob) {
    LockView lock(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
    show(&lock);
    // The groove and the knob are grey; only the fill has colour.
    auto tinted = [&](int x0, int x1) {
        int n = 0;
        for (int y = 571; y < 664; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t p = pixel(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Measures how far red or blue lies from green. A grey pixel has three equal
                // channels and gives 0, so the limit of 40 leaves room for slight tints in the
                // grey parts.
                n += std::max(std::abs(r - g), std::abs(b - g)) > 40;
            }
        return n;
    };
    EXPECT_EQ(0, tinted(48, 56)) << "left of the knob at rest";
    reader.deliver(48 + 40, 617, true);
    for (int x = 48 + 40; x <= 48 + 240; x += 8) {
        reader.deliver(x, 617, true);
        idle();
    }
    // Checked while the finger is still down at 240. The area from 60 to 150 then lies to the left
    // of the knob, and the release that follows may move the knob again.
    EXPECT_GT(tinted(48 + 60, 48 + 150), 0) << "behind the dragged knob";
    reader.deliver(48 + 240, 617, false);
    idle();
}

}  // namespace test
}  // namespace tavro
