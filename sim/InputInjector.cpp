/*
 * Turns taps, swipes and key presses into input records and writes them to two FIFOs under the
 * device root, one for touch and one for keys. The gestures are built from the single reports,
 * which take the mutex, open missing FIFOs and hand their records to one write. The mutex guards
 * the two descriptors and is held for one report, not for a whole gesture, so reports from two
 * threads can interleave within a swipe or a key hold.
 */
#include "sim/InputInjector.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/DevicePath.h"
#include "platform/InputRecord.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"

namespace tavro {

InputInjector gInputInjector;

namespace {

const int kTapMs = 60;
const int kMoveStepMs = 16;
const int kMaxGestureMs = 60000;

InputRecord record(int type, int code, int value) {
    InputRecord ev;
    memset(&ev, 0, sizeof ev);
    struct timeval now;
    gettimeofday(&now, nullptr);
    ev.seconds = uint32_t(now.tv_sec);
    ev.microseconds = uint32_t(now.tv_usec);
    ev.type = uint16_t(type);
    ev.code = uint16_t(code);
    ev.value = value;
    return ev;
}

// The limit is exclusive: with a limit of 480, 480 becomes 479 and -5 becomes 0.
int clampTo(int v, int limit) {
    return v < 0 ? 0 : (v >= limit ? limit - 1 : v);
}

// Opened read-write: the FIFO then always has a writer, so the reader never sees an end
// of file between reports, and opening never waits for the reader.
int openFifo(const char* devicePath) {
    // Never write into a real input device of the host.
    if (deviceRoot()[0] == '\0') return -1;
    struct stat st;
    if (sysStat(devicePath, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        LOG_ERROR("%s is not a FIFO of the device root", devicePath);
        return -1;
    }
    // O_NONBLOCK also governs later writes: a full pipe makes write fail at once instead of
    // stalling the caller while it holds mMutex.
    int fd = sysOpen(devicePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) LOG_ERROR("can't open %s: %s", devicePath, strerror(errno));
    return fd;
}

}  // namespace

InputInjector::~InputInjector() {
    close();
}

void InputInjector::close() {
    MutexGuard guard(mMutex);
    if (mTouchFd >= 0) ::close(mTouchFd);
    if (mKeyFd >= 0) ::close(mKeyFd);
    // With -1 a second close, such as the destructor's, does nothing, and ensureOpen knows to open
    // again.
    mTouchFd = -1;
    mKeyFd = -1;
}

int InputInjector::open() {
    MutexGuard guard(mMutex);
    return ensureOpen();
}

// The descriptors are open for reading too, so FIONREAD on them counts what the reader has not
// taken yet. A closed descriptor or a failed ioctl adds nothing.
int InputInjector::pendingBytes() {
    MutexGuard guard(mMutex);
    int total = 0;
    for (int fd : {mTouchFd, mKeyFd}) {
        int n = 0;
        if (fd >= 0 && ioctl(fd, FIONREAD, &n) == 0) total += n;
    }
    return total;
}

// The caller holds mMutex. Both FIFOs must be open for success, so a touch report also fails while
// the key FIFO is missing. One that did open is kept, and the next call tries only the other.
int InputInjector::ensureOpen() {
    if (mTouchFd < 0) mTouchFd = openFifo(board::kTouchDevice);
    if (mKeyFd < 0) mKeyFd = openFifo(board::kKeyDevice);
    return mTouchFd >= 0 && mKeyFd >= 0 ? 0 : -1;
}

int InputInjector::writeRecords(int fd, const InputRecord* records, int count) {
    if (fd < 0) return -1;
    // One report in one write: a pipe keeps writes below PIPE_BUF whole.
    size_t bytes = sizeof(InputRecord) * size_t(count);
    ssize_t n = write(fd, records, bytes);
    if (n != ssize_t(bytes)) {
        LOG_ERROR("input report dropped: %s", n < 0 ? strerror(errno) : "short write");
        return -1;
    }
    return 0;
}

// A press and a move send the same full state, button included; the reader tells them apart by
// what came before.
int InputInjector::report(int x, int y) {
    InputRecord ev[6] = {
        record(EV_KEY, BTN_TOUCH, 1),
        record(EV_ABS, ABS_MT_TOUCH_MAJOR, 8),
        record(EV_ABS, ABS_MT_POSITION_X, clampTo(x, board::kScreenWidth)),
        record(EV_ABS, ABS_MT_POSITION_Y, clampTo(y, board::kScreenHeight)),
        record(EV_SYN, SYN_MT_REPORT, 0),
        record(EV_SYN, SYN_REPORT, 0),
    };
    MutexGuard guard(mMutex);
    if (ensureOpen() != 0) return -1;
    return writeRecords(mTouchFd, ev, 6);
}

int InputInjector::touchDown(int x, int y) {
    return report(x, y);
}

int InputInjector::touchMove(int x, int y) {
    return report(x, y);
}

int InputInjector::touchUp() {
    // The panel reports a lifted finger by its touch button only.
    InputRecord ev[2] = {record(EV_KEY, BTN_TOUCH, 0), record(EV_SYN, SYN_REPORT, 0)};
    MutexGuard guard(mMutex);
    if (ensureOpen() != 0) return -1;
    return writeRecords(mTouchFd, ev, 2);
}

int InputInjector::key(int code, bool pressed) {
    InputRecord ev[2] = {record(EV_KEY, code, pressed ? 1 : 0), record(EV_SYN, SYN_REPORT, 0)};
    MutexGuard guard(mMutex);
    if (ensureOpen() != 0) return -1;
    return writeRecords(mKeyFd, ev, 2);
}

int InputInjector::tap(int x, int y) {
    if (touchDown(x, y) != 0) return -1;
    sleep(kTapMs);
    return touchUp();
}

int InputInjector::swipe(int x1, int y1, int x2, int y2, int durationMs) {
    if (durationMs < 0) durationMs = 0;
    if (durationMs > kMaxGestureMs) durationMs = kMaxGestureMs;
    // 100 ms gives 6 steps with a wait of 16 each. From x 0 to 60 the moves go to 10, 20 and so
    // on; the last has i equal to steps and lands exactly on the end point. The minimum of 2 keeps
    // the divisions valid and sends moves even for a duration of 0.
    int steps = durationMs / kMoveStepMs;
    if (steps < 2) steps = 2;
    if (touchDown(x1, y1) != 0) return -1;
    for (int i = 1; i <= steps; ++i) {
        sleep(uint32_t(durationMs / steps));
        int x = x1 + (x2 - x1) * i / steps;
        int y = y1 + (y2 - y1) * i / steps;
        if (touchMove(x, y) != 0) {
            // Tries to lift the finger, so that an aborted swipe does not leave the reader with a
            // held touch.
            touchUp();
            return -1;
        }
    }
    return touchUp();
}

int InputInjector::keyHold(int code, int durationMs) {
    if (durationMs < 0) durationMs = 0;
    if (durationMs > kMaxGestureMs) durationMs = kMaxGestureMs;
    if (key(code, true) != 0) return -1;
    sleep(uint32_t(durationMs));
    return key(code, false);
}

}  // namespace tavro
