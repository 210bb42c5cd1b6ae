/*
 * Runs the party's message and render loop against the global message queue and an offscreen
 * display, and checks dispatch, modal filtering, repainting, blanking, transitions and idle sleep.
 * Most tests create views, post messages and call runPosted, which ends the queue with a quit so
 * that the loop returns on the test's own thread. ColourView and TestParty record what reaches the
 * views and what falls through to the default handlers, while pixels and the swap count show what
 * was presented. Queue, view manager, surface engine and blank state are process-wide, so the
 * LoopTest fixture resets them around its tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/Party.h"
#include "app/ViewManager.h"
#include "graphics/GraphicSystem.h"
#include "platform/Display.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "tests/support/BoardNodes.h"
#include "tests/support/TestEnv.h"
#include "widgets/View.h"

namespace tavro {
namespace {

// A screen that paints one colour and records what reaches it.
class ColourView : public View {
public:
    ColourView(uint32_t colour, View* parent = nullptr, const Rect* rect = nullptr,
               uint32_t style = STYLE_SCREEN)
        : View(L"colour", parent, rect, style, 1), mColour(colour) {
        // A virtual call made in a constructor stops at this class's level, so a subclass such as
        // AskingView would not get its own onCreate called here.
        onCreate();  // as creators announce their views
    }
    int onDraw() override {
        // Counts real paints only. A view recomposed from its existing texture leaves draws
        // unchanged, which is how the tests tell the two apart.
        ++draws;
        Bitmap* b = mEngine->getDrawBitmap(mRect.width(), mRect.height());
        for (int i = 0; i < b->getWidth() * b->getHeight(); ++i) b->getPixels()[i] = mColour;
        mTexture.create(*b);
        return 0;
    }
    int onTouchDown(int x, int y, int32_t) override {
        // Packs both coordinates into one number for easy comparing: (7, 8) is stored as 80007.
        touches.push_back(x + y * 10000);
        return 0;
    }
    int onKey(int32_t key, int32_t) override {
        keys.push_back(key);
        // The result travels on to defaultKeyProcess, so a delivered key 115 is recorded there as
        // 115 * 10 + 1 = 1151.
        return 1;
    }
    int onTimer(int32_t id) override {
        timers.push_back(id);
        return 0;
    }
    uint32_t mColour;
    int draws = 0;
    std::vector<int> touches, keys, timers;
};

// Records what the loop hands to its default handlers. The passes counter is atomic because the
// idle test reads it while the loop runs on another thread.
class TestParty : public Party {
public:
    int defaultMessageProcess(Message* m) override {
        defaults.push_back(m->message);
        return -1;
    }
    int defaultKeyProcess(int32_t key, int32_t, int result) override {
        keyResults.push_back(key * 10 + result);
        return 0;
    }
    View* getTransitionView() override { return transitionView; }
    void onLoopPass() override { passes.fetch_add(1); }
    std::vector<int> defaults, keyResults;
    std::atomic<int> passes{0};
    // Null unless a test sets it; the overlay transition then has no view to slide in.
    View* transitionView = nullptr;
};

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSurfaceEngine.initialize(480, 800, "offscreen");
        display = static_cast<OffscreenDisplay*>(gSurfaceEngine.display());
        // Messages and dirty marks left by an earlier test would otherwise be dispatched or
        // painted in this one.
        test::drainMessages();
        gViewManager.mViewZAxis.clearDirty();
    }
    // The blank state outlives the fixture, so it is undone here even when a test stops halfway.
    void TearDown() override { gGraphicSystem.setScreenBlank(0); }
    // Runs the loop until everything posted so far was taken.
    // The pass that takes the idle message makes the loop's repaint check.
    int runPosted(View* modal = nullptr, int result = 0) {
        gMessageQueue.postMessage(&idle, VM_NOTHING, 0, 0);
        // The quit goes in last so that everything posted earlier is taken first; its param1
        // becomes the loop's return value.
        gMessageQueue.postMessage(nullptr, VM_QUIT, result, 0);
        return app.messageAndRenderLoop(modal);
    }
    TestParty app;
    OffscreenDisplay* display = nullptr;
    // Being a live target, it keeps the idle message out of app.defaults, which some tests compare
    // as a whole.
    View idle{L"idle", nullptr, nullptr, 0, 0};  // hidden: never painted
};

// One quit ends one run of the loop only: the second run starts afresh, delivers key 114 and
// returns its own 7.
TEST_F(LoopTest, QuitReturnsItsParam1AndTheOuterLoopGoesOn) {
    ColourView screen(0xFF0000FF);
    gMessageQueue.postMessage(&screen, VM_KEY, 115, 1);
    EXPECT_EQ(runPosted(&screen, 3), 3);
    EXPECT_EQ(screen.keys, std::vector<int>{115});
    EXPECT_EQ(app.keyResults, std::vector<int>{1151});
    gMessageQueue.postMessage(&screen, VM_KEY, 114, 1);
    EXPECT_EQ(runPosted(nullptr, 7), 7);
    EXPECT_EQ(screen.keys, (std::vector<int>{115, 114}));
}

// While a modal loop runs, the target decides the fate of a touch: the popup's child gets it, the
// screen outside does not. Keys and timers for that same screen still pass.
TEST_F(LoopTest, ModalLoopDropsTouchesOutsideButKeepsKeysAndTimers) {
    ColourView screen(0xFF000000);
    Rect popupRect(40, 200, 440, 600);
    ColourView popup(0xFFFFFFFF, nullptr, &popupRect, View::STYLE_MODAL);
    Rect buttonRect(10, 10, 100, 60);
    ColourView button(0xFF00FF00, &popup, &buttonRect, 0);
    // A touch carries x in the low 16 bits of param1 and y in the high 16 bits, here x = 5 and y =
    // 6.
    gMessageQueue.postMessage(&screen, VM_TOUCHDOWN, 5 | (6 << 16), 0);
    gMessageQueue.postMessage(&button, VM_TOUCHDOWN, 7 | (8 << 16), 0);
    gMessageQueue.postMessage(&screen, VM_KEY, 116, 1);
    gMessageQueue.postMessage(&screen, VM_TIMER, 13, 0);
    gMessageQueue.postMessage(nullptr, VM_TOUCHDOWN, 1, 0);  // no target: dispatched
    View* gone;
    {
        ColourView dead(0xFF000000, &popup, &buttonRect, 0);
        // Only the address survives this block. The test posts it as a target but never reads
        // through it.
        gone = &dead;
    }
    gMessageQueue.postMessage(gone, VM_TOUCHDOWN, 9, 0);  // its view died: dropped unread
    runPosted(&popup);
    EXPECT_TRUE(screen.touches.empty());
    EXPECT_EQ(button.touches, std::vector<int>{7 + 8 * 10000});
    EXPECT_EQ(screen.keys, std::vector<int>{116});
    EXPECT_EQ(screen.timers, std::vector<int>{13});
    // Exactly one entry, from the touch without a target; the dead view's touch would have added a
    // second.
    EXPECT_EQ(app.defaults, std::vector<int>{VM_TOUCHDOWN});
}

// A key handler that asks a question: a nested loop runs inside its dispatch.
class AskingView : public ColourView {
public:
    explicit AskingView(Party* app) : ColourView(0xFF000000), mApp(app) {}
    int onKey(int32_t key, int32_t parameter) override {
        gMessageQueue.postMessage(this, VM_TIMER, 1, 0);
        // Two loops are active here, so two quits are needed: runPosted queued one and this is the
        // other. With a single quit the outer loop would be left waiting.
        gMessageQueue.postMessage(nullptr, VM_QUIT, 0, 0);
        mApp->messageAndRenderLoop(this);
        const Message* m = mApp->currentMessage();
        // Stores the key code only if the key message is current again after the nested loop. A
        // value of -1 means another message or none was current, and the initial 0 means the
        // handler never ran.
        afterQuestion = m != nullptr && m->message == VM_KEY ? m->param1 : -1;
        return ColourView::onKey(key, parameter);
    }
    Party* mApp;
    int afterQuestion = 0;
};

TEST_F(LoopTest, AfterANestedLoopTheOuterMessageIsCurrentAgain) {
    AskingView screen(&app);
    gMessageQueue.postMessage(&screen, VM_KEY, 117, 1);
    runPosted();
    EXPECT_EQ(screen.timers, std::vector<int>{1});
    EXPECT_EQ(screen.afterQuestion, 117);
    EXPECT_EQ(app.currentMessage(), nullptr);
}

TEST_F(LoopTest, TouchCoordinatesDecodeSignedHalves) {
    ColourView screen(0xFF000000);
    // -5 becomes 0xFFFB in the low half and 10 fills the high half, giving 0x000AFFFB. The low
    // half must be read back as a signed 16-bit number; unsigned it would give x = 65531. The
    // recorded touch is -5 + 100000 = 99995.
    int32_t p = int32_t((uint32_t(-5) & 0xFFFF) | (uint32_t(10) << 16));
    gMessageQueue.postMessage(&screen, VM_TOUCHDOWN, p, 0);
    runPosted();
    EXPECT_EQ(screen.touches, std::vector<int>{-5 + 10 * 10000});
}

// Outside a modal loop, a message whose view has died is not dropped: it goes to the default
// handler, in order with the untargeted one.
TEST_F(LoopTest, MessageForARemovedViewReachesTheDefaultHandler) {
    View* gone;
    {
        ColourView screen(0xFF000000);
        gone = &screen;
    }
    gMessageQueue.postMessage(gone, VM_TIMER, 4, 0);
    gMessageQueue.postMessage(nullptr, VM_DEVICECHANGE, 1, 0);
    runPosted();
    EXPECT_EQ(app.defaults, (std::vector<int>{VM_TIMER, VM_DEVICECHANGE}));
}

TEST_F(LoopTest, NothingIsDrawnWhileBlankedAndTheFirstPassAfterDrawsTheLatest) {
    ColourView screen(0xFF0000FF);
    runPosted();
    unsigned swaps = gSurfaceEngine.swapCount();
    EXPECT_EQ(display->pixel(100, 100), 0xFF0000FFu);
    gGraphicSystem.setScreenBlank(1);
    screen.mColour = 0xFF00FF00;
    screen.invalidate();
    // The repaint request has to survive all three blanked runs. They add no swap, and the first
    // run after unblanking adds exactly one, showing the colour set meanwhile.
    for (int i = 0; i < 3; ++i) runPosted();
    EXPECT_EQ(gSurfaceEngine.swapCount(), swaps);
    EXPECT_EQ(display->pixel(100, 100), 0xFF000000u);  // blank shows black
    gGraphicSystem.setScreenBlank(0);
    runPosted();
    EXPECT_EQ(gSurfaceEngine.swapCount(), swaps + 1);
    EXPECT_EQ(display->pixel(100, 100), 0xFF00FF00u);
}

// The topmost full screen hides bottom completely, so bottom is never asked to draw. The small
// view lies above that screen and covers only (0, 0) to (100, 100), hence the two sample points.
TEST_F(LoopTest, OnlyTheBaseScreenAndWhatIsAboveItIsPainted) {
    ColourView bottom(0xFF111111);
    ColourView base(0xFF222222);
    Rect r(0, 0, 100, 100);
    ColourView over(0xFF333333, nullptr, &r, 0);
    runPosted();
    EXPECT_EQ(bottom.draws, 0);
    EXPECT_EQ(base.draws, 1);
    EXPECT_EQ(display->pixel(50, 50), 0xFF333333u);
    EXPECT_EQ(display->pixel(200, 200), 0xFF222222u);
    // Clean views are recomposed from their textures, not drawn again.
    over.invalidate();
    runPosted();
    EXPECT_EQ(base.draws, 1);
    EXPECT_EQ(over.draws, 2);
}

TEST_F(LoopTest, SlideTransitionShowsTwentyThreeFramesThenTheAfterPicture) {
    ColourView first(0xFF0000FF);
    runPosted();
    // Started while first still fills the display; second, created afterwards, supplies the
    // picture the slide ends on.
    first.startTransition(1);
    ColourView second(0xFF00FF00);
    unsigned before = gSurfaceEngine.swapCount();
    runPosted();
    // 23 sliding frames plus one swap for the final picture, 24 in all.
    EXPECT_EQ(gSurfaceEngine.swapCount() - before, 23u + 1u);
    EXPECT_EQ(app.getTransition(), 0);
    EXPECT_EQ(display->pixel(10, 10), 0xFF00FF00u);
    EXPECT_TRUE(app.mBeforePicture.isEmpty());
}

// With transitionView left null there are no sliding frames, so a single swap brings up the new
// colour.
TEST_F(LoopTest, OverlayTransitionWithoutTransitionViewShowsOnlyTheAfterPicture) {
    ColourView first(0xFF0000FF);
    runPosted();
    first.startTransition(3);
    first.mColour = 0xFF00FFFF;
    first.invalidate();
    unsigned before = gSurfaceEngine.swapCount();
    runPosted();
    EXPECT_EQ(gSurfaceEngine.swapCount() - before, 1u);
    EXPECT_EQ(display->pixel(300, 700), 0xFF00FFFFu);
}

TEST_F(LoopTest, OverlayTransitionSlidesTheViewInFromTheTop) {
    ColourView screen(0xFF000000);
    Rect r(0, 0, 480, 360);
    ColourView panel(0xFFFFFFFF, nullptr, &r, 0);
    // Hidden for the first run, so the picture the transition starts from does not contain the
    // panel yet.
    panel.setVisible(0);
    runPosted();
    app.transitionView = &panel;
    panel.onDraw();  // its texture exists before it is shown
    screen.startTransition(3);
    panel.setVisible(1);
    unsigned before = gSurfaceEngine.swapCount();
    runPosted();
    // Steps of 10 up to 350 make 35 frames, the last one short of the panel's height of 360; the
    // final swap shows it fully in place.
    EXPECT_EQ(gSurfaceEngine.swapCount() - before, 35u + 1u);  // d = 10, 20, ... 350
    EXPECT_EQ(display->pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(display->pixel(10, 500), 0xFF000000u);
}

TEST(WakeLock, WritesTheNameWithItsTerminatorAndFailsWithoutTheFile) {
    test::TempRoot root;
    Party app;
    EXPECT_EQ(app.wakeLock("tavro"), -1);
    ASSERT_TRUE(test::writeBoardNodes(root));
    EXPECT_EQ(app.wakeLock("tavro"), 0);
    EXPECT_EQ(app.wakeUnlock("playerlock"), 0);
    // The length counts the terminating zero byte: 5 letters + 1 = 6, and 10 + 1 = 11 below.
    EXPECT_EQ(test::readFile(root.at(board::kWakeLock)), std::string("tavro", 6));
    EXPECT_EQ(test::readFile(root.at(board::kWakeUnlock)), std::string("playerlock", 11));
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Polls up to 500 times with a 10 ms pause, about five seconds, and checks once more after the
// last pause.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        sleep(10);
    }
    return done();
}

// The loop sleeps while nothing happens: a message, a wake (a control request) or a view
// invalidated from another thread each bring it back, and an idle screen is not redrawn.
TEST_F(LoopTest, AnIdleLoopSleepsUntilAMessageAWakeOrARepaintComes) {
    ColourView screen(0xFF0000FF);
    std::thread loop([&] { app.messageAndRenderLoop(nullptr); });
    // The first frame, then the passes its wake-ups left: the loop settles.
    int passes = -1;
    // Settled means that the pass count stayed the same over a 50 ms pause and the screen was
    // drawn at least once. Starting from -1 forces at least one pause, and 100 rounds bound the
    // wait.
    for (int i = 0; i < 100 && (passes != app.passes.load() || screen.draws == 0); ++i) {
        passes = app.passes.load();
        sleep(50);
    }
    const int drawn = screen.draws;
    const unsigned swaps = gSurfaceEngine.swapCount();
    sleep(100);
    EXPECT_EQ(app.passes.load(), passes) << "an idle loop keeps passing";
    EXPECT_EQ(gSurfaceEngine.swapCount(), swaps) << "an idle screen was redrawn";

    passes = app.passes.load();
    // A wake carries no message, so only the pass counter can show that it reached the loop.
    gMessageQueue.wake();
    EXPECT_TRUE(eventually([&] { return app.passes.load() > passes; }));

    screen.mColour = 0xFF00FF00;
    screen.invalidate();  // from this thread, as a background job would
    EXPECT_TRUE(eventually([&] { return gSurfaceEngine.swapCount() > swaps; }));

    gMessageQueue.postMessage(&screen, VM_KEY, 115, 1);
    gMessageQueue.postMessage(nullptr, VM_QUIT, 0, 0);
    // The recorded keys are read only after the join, when the loop thread can no longer write to
    // them.
    loop.join();
    EXPECT_EQ(screen.keys, std::vector<int>{115});
    // One repaint for the one invalidate; neither the wake nor the key caused another.
    EXPECT_EQ(screen.draws, drawn + 1);
    EXPECT_EQ(display->pixel(100, 100), 0xFF00FF00u);
}

}  // namespace
}  // namespace tavro
