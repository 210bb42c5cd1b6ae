// The now-playing tests' world: one device root for the program (the build's system
// image, board nodes, a library with generated songs on the first card), the graphic
// system on the offscreen display, the real playing list and engine with the WAV sink,
// and a pump that runs the application loop's dispatch, repaint and view timers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ViewManager.h"
#include "library/MediaTypes.h"
#include "platform/Display.h"
#include "screens/playing/PlayingView.h"
#include "screens/shell/Player.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryRows.h"
#include "tests/support/TestEnv.h"

namespace tavro {

class TouchReader;

namespace test {

struct Song {
    std::string path;  // device path
    std::string title;
    int id = 0;
};

class PlayingWorld {
public:
    // The one world of the program, made on first use.
    static PlayingWorld& get();
    // A song file at devicePath with a library row; answers the row's id.
    int addSong(const std::string& devicePath, const std::string& title, int durationMs,
                const std::string& imgPath = "(null)", int iscue = 0, int cuestart = 0,
                int track = 1, const std::string& coverImgPath = "(null)");
    int nodeValue(const char* node);
    void setNode(const char* node, const std::string& text);

    TempRoot root;
    std::string wavOut;

private:
    PlayingWorld();
};

class PlayingTest : public ::testing::Test {
protected:
    PlayingTest();
    ~PlayingTest() override;
    void SetUp() override;
    void TearDown() override;
    // Dispatch, repaint and view timers until done() holds (true) or boundMs pass (false).
    bool runUntil(const std::function<bool()>& done, int boundMs = 10000);
    // Runs the loop for about ms.
    void runFor(int ms);
    void dispatch(Message* m);
    // Runs until nothing is waiting and nothing is invalid.
    void idle();
    void press(int x, int y);
    void release(int x, int y);
    void tap(int x, int y);
    void drag(int x0, int y0, int x1, int y1, int steps);
    // Runs action, which opens a message box (directly or through the loop it runs), and
    // taps the box at (x, 460) once it shows, keeping its made text in told; whileUp runs
    // on the finger's thread before the tap; boxTapped is set once the finger lifted.
    // False when no box came.
    bool boxAnswered(const std::function<void()>& action, int x, std::wstring* told = nullptr,
                     const std::function<void()>& whileUp = nullptr);
    std::atomic<bool> boxTapped{false};
    // Queue of the given songs, the first current, not playing.
    void queue(const std::vector<int>& ids, int current = 0);
    bool playing();
    int position();
    uint32_t pixel(int x, int y) const { return display->pixel(x, y) | 0xFF000000u; }
    std::string title();

    // Runs once per loop pass (tests tick their own timing tasks here).
    std::function<void()> onPass;
    // Power-off and backlight-off requests are counted, never carried out.
    int powerOffRequests = 0;

    PlayingWorld& world = PlayingWorld::get();
    OffscreenDisplay* display = nullptr;
    std::unique_ptr<TouchReader> mReader;
    TouchReader& reader();
    PlayingView* view = nullptr;
};

}  // namespace test
}  // namespace tavro
