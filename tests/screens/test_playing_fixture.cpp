/*
 * These helpers build one device world that the whole program shares, and give each test its own
 * now-playing screen on top of it. SetUp returns the shared playing list and view manager to a
 * known state before it creates the view, and TearDown detaches and deletes that view. Touches go
 * in through one TouchReader per test, and idle, runUntil and runFor then pump the message queue
 * and repaint on the test's own thread. boxAnswered adds a second thread, because the action it
 * runs may stay inside a message box's loop until someone taps.
 */
#include "tests/screens/test_playing_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include "app/ViewManager.h"
#include "device/DeviceManager.h"
#include "device/SettingProvider.h"
#include "graphics/GraphicSystem.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "platform/Surface.h"
#include "platform/audio/AudioSink.h"
#include "playback/MediaPlayerService.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "screens/dialogs/MessageView.h"
#include "screens/shell/Player.h"
#include "tests/support/BoardNodes.h"
#include "tests/support/LibraryRows.h"
#include "widgets/StaticView.h"
#include "widgets/TextView.h"

// After the shell's header: linux/input.h defines its key names as macros.
#include "app/InputReader.h"

namespace tavro {
namespace test {

namespace {

void drain() {
    test::drainMessages();
}

}  // namespace

PlayingWorld& PlayingWorld::get() {
    static PlayingWorld world;  // its folder goes when the program ends
    return world;
}

PlayingWorld::PlayingWorld() {
    makeDirs(root.at("/system"));
    std::string image = std::string(TAVRO_BINARY_DIR) + "/system/tavro";
    symlink(image.c_str(), root.at("/system/tavro").c_str());
    writeBoardNodes(root, kCodecCleared);
    makeDirs(root.at("/mnt/firstsd/Music"));
    makeDirs(root.at("/data"));
    wavOut = root.at("/out.wav");
    // The engine plays into the world's WAV file, passed in rather than through the
    // environment.
    setDefaultAudioSink(("wav:" + wavOut).c_str());
    gGraphicSystem.initialize(nullptr);
    gSurfaceEngine.initialize(480, 800, "offscreen");
    gPlayer.mNote.open();
    gMediaProvider.initialize();
    gSettingProvider.initialize();
    PlaybackServices services;
    services.device = &gPlayer.mDeviceManager;
    services.note = &gPlayer.mNote;
    obtainPlayinglist(services);
}

void PlayingWorld::setNode(const char* node, const std::string& text) {
    // The qualifier is needed: a bare setNode would find this two-argument member and not the
    // helper that takes the root.
    test::setNode(root, node, text);
}

int PlayingWorld::nodeValue(const char* node) {
    return test::nodeValue(root, node);
}

int PlayingWorld::addSong(const std::string& devicePath, const std::string& title, int durationMs,
                          const std::string& imgPath, int iscue, int cuestart, int track,
                          const std::string& coverImgPath) {
    SongRow row;
    row.title = title;
    row.artist = "artist of " + title;
    // The key is the same for every song although the artist differs: title "A" gives "artist of
    // A" with key "artist".
    row.artistKey = "artist";
    row.imgPath = imgPath;
    row.coverImgPath = coverImgPath;
    row.track = track;
    row.disc = 0;
    row.duration = durationMs;
    row.iscue = iscue;
    row.cuestart = cuestart;
    return addSongRow(gMediaProvider, devicePath, row);
}

// Defined here because the header only forward-declares TouchReader, and destroying the unique_ptr
// needs the complete type.
PlayingTest::PlayingTest() = default;
PlayingTest::~PlayingTest() = default;

void PlayingTest::press(int x, int y) {
    // Delivers without running the loop, so boxAnswered can call it from its finger thread.
    reader().deliver(x, y, true);
}

void PlayingTest::release(int x, int y) {
    reader().deliver(x, y, false);
}

TouchReader& PlayingTest::reader() {
    if (!mReader) mReader.reset(new TouchReader(&gViewManager));
    return *mReader;
}

void PlayingTest::SetUp() {
    display = static_cast<OffscreenDisplay*>(gSurfaceEngine.display());
    ASSERT_NE(nullptr, display);
    unsetenv("TAVRO_AUDIO_PACE");
    drain();
    gViewManager.mViewZAxis.clearDirty();
    gViewManager.forgetTouch();
    Playlist* list = gPlayinglist;
    list->stopPlayback();
    list->clearItems();
    list->clearBootInfo();
    list->setCurrent(0);
    list->setPlayMode(PLAY_IN_ORDER);
    list->setGapless(0);
    view = new PlayingView(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
    gPlayer.mPlayingView = view;
    view->onCreate();
    view->onActivate();
    view->setActive();
    idle();
}

void PlayingTest::TearDown() {
    gPlayinglist->stopPlayback();
    // Cleared before the delete so that gPlayer never holds a pointer to a destroyed view.
    gPlayer.mPlayingView = nullptr;
    delete view;
    view = nullptr;
    drain();
    unsetenv("TAVRO_AUDIO_PACE");
}

// Both requests stop here and never reach gPlayer, but only VM_POWEROFF raises the counter.
void PlayingTest::dispatch(Message* m) {
    if (m->message == VM_POWEROFF || m->message == VM_BACKLIGHTOFF) {
        if (m->message == VM_POWEROFF) ++powerOffRequests;
        return;
    }
    gPlayer.dispatchMessage(m);
}

// done is checked before the clock, so a condition that already holds returns true without a pass.
// Each pass takes at most one message, and the bound is tested only between passes, so a slow
// dispatch can overrun it.
bool PlayingTest::runUntil(const std::function<bool()>& done, int boundMs) {
    uint32_t start = Time::getMillisecond();
    while (!done()) {
        // The unsigned difference survives a clock wrap: from 0xFFFFFFF0 to 0x10 it is 32 ms.
        if (int32_t(Time::getMillisecond() - start) > boundMs) return false;
        gViewManager.serveViewTimers(Time::getMillisecond());
        if (onPass) onPass();
        Message m;
        int took = gMessageQueue.peekMessage(&m);
        if (took) dispatch(&m);
        int drew = gPlayer.repaintIfDirty();
        if (!took && !drew) tavro::sleep(5);
    }
    return true;
}

void PlayingTest::runFor(int ms) {
    uint32_t start = Time::getMillisecond();
    // The extra second keeps the bound behind the condition: for 200 ms, done holds at 200 while
    // the bound is 1200.
    runUntil([&] { return int32_t(Time::getMillisecond() - start) >= ms; }, ms + 1000);
}

// Unlike runUntil, this serves no view timers and does not call onPass. The pass limit turns
// endless repainting or posting into a test failure instead of a hang.
void PlayingTest::idle() {
    for (int i = 0; i < 10000; ++i) {
        Message m;
        int took = gMessageQueue.peekMessage(&m);
        if (took) dispatch(&m);
        int drew = gPlayer.repaintIfDirty();
        if (!took && !drew) return;
    }
    ADD_FAILURE() << "the loop never became idle";
}

void PlayingTest::tap(int x, int y) {
    reader().deliver(x, y, true);
    reader().deliver(x, y, false);
    idle();
}

void PlayingTest::drag(int x0, int y0, int x1, int y1, int steps) {
    reader().deliver(x0, y0, true);
    // Multiplying before dividing makes the last step land exactly on the end point: from 146 to
    // 45 in 5 steps gives 126, 106, 86, 66, 45.
    for (int i = 1; i <= steps; ++i)
        reader().deliver(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, true);
    reader().deliver(x1, y1, false);
    idle();
}

bool PlayingTest::boxAnswered(const std::function<void()>& action, int x, std::wstring* told,
                              const std::function<void()>& whileUp) {
    reader();  // made before the finger's thread uses it
    boxTapped = false;
    std::atomic<bool> done{false}, shown{false};
    std::thread finger([&] {
        // Waits about 10 seconds at most for the box; the tap below is sent even if none came.
        for (int i = 0; i < 5000 && !gPlayer.mMessageViewShow; ++i) tavro::sleep(2);
        tavro::sleep(50);
        if (gPlayer.mMessageViewShow) {
            shown = true;
            if (told != nullptr && gPlayer.mMessageView != nullptr)
                *told = gPlayer.mMessageView->text();
        }
        if (whileUp) whileUp();
        press(x, 460);
        release(x, 460);
        boxTapped = true;
        for (int i = 0; i < 1000 && !done; ++i) tavro::sleep(10);
        // Reached when action has not returned about 10 seconds after the tap.
        if (!done) gMessageQueue.postMessage(nullptr, VM_QUIT, -99, 0);
    });
    action();
    // Set before the join, or the finger would wait out its limit and post VM_QUIT.
    done = true;
    // The thread uses this function's locals by reference, so it must end before they go.
    finger.join();
    idle();
    return shown;
}

void PlayingTest::queue(const std::vector<int>& ids, int current) {
    IntArray array;
    for (int id : ids) array.add(id);
    Playlist* list = gPlayinglist;
    list->clearItems();
    list->addItemsById(array);
    list->setCurrent(current);
    view->refreshSongDisplay();
    view->refreshTimeDisplay();
    idle();
}

bool PlayingTest::playing() {
    return gPlayinglist->service()->isPlaying() == 1;
}

int PlayingTest::position() {
    return gPlayinglist->service()->getCurrentPosition();
}

std::string PlayingTest::title() {
    return narrow(view->mMusicName->getText());
}

}  // namespace test
}  // namespace tavro
