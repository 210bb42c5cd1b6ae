// Feeds the player's input readers the way the panel and the buttons would: input
// records written into the device root's /dev/input FIFOs (event0 touch, event1 keys).
// Used by the control channel and by the window display for mouse and keyboard.
#pragma once

#include "platform/InputRecord.h"
#include "runtime/Mutex.h"

namespace tavro {

class InputInjector {
public:
    InputInjector() = default;
    ~InputInjector();
    InputInjector(const InputInjector&) = delete;
    InputInjector& operator=(const InputInjector&) = delete;

    // Any thread; never blocks (a full FIFO drops the report with a logged error). Each
    // answers 0, or -1 when the FIFOs are missing or the report could not be written.
    // Points are screen pixels, clamped to the panel.
    int touchDown(int x, int y);
    int touchMove(int x, int y);
    int touchUp();
    // code: a key code of the board; pressed false is the release.
    int key(int code, bool pressed);

    // Gestures built from the above; they block the caller for their duration.
    int tap(int x, int y);
    int swipe(int x1, int y1, int x2, int y2, int durationMs);
    int keyHold(int code, int durationMs);

    // Any thread. Opens the FIFOs now (they also open with the first report), so the
    // player's readers, which wait in open for a writer, start at once. Answers 0 or -1.
    int open();

    // Bytes written but not yet read by the player's readers (0 when nothing is open).
    int pendingBytes();

    // Closes the FIFOs (tests switching roots); the next report reopens them.
    void close();

private:
    int ensureOpen();
    int writeRecords(int fd, const InputRecord* records, int count);
    int report(int x, int y);

    Mutex mMutex;
    int mTouchFd = -1;
    int mKeyFd = -1;
};

extern InputInjector gInputInjector;

}  // namespace tavro
