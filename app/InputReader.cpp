#include "app/InputReader.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "app/ViewManager.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/Message.h"
#include "widgets/Gesture.h"
#include "widgets/View.h"

namespace tavro {

namespace {

const char* const kTouchNode = "/dev/input/event0";
const char* const kKeyNode = "/dev/input/event1";

const uint16_t kCodeTouchButton = 330;  // BTN_TOUCH
const uint16_t kCodeTouchMajor = 48;    // ABS_MT_TOUCH_MAJOR
const uint16_t kCodeX = 53;             // ABS_MT_POSITION_X
const uint16_t kCodeY = 54;             // ABS_MT_POSITION_Y

// Reads up to 32 records; a record split across reads is completed by the next read.
class RecordReader {
public:
    explicit RecordReader(int fd) : mFd(fd) {}
    // Answers the complete records now in the buffer, or -1 when the read returned less
    // than one record's worth (end of file, error).
    int next() {
        // Keep the tail of a split record at the front.
        size_t done = size_t(mRecords) * sizeof(struct input_event);
        if (done > 0) {
            memmove(mBuffer, mBuffer + done, mFill - done);
            mFill -= done;
        }
        ssize_t n;
        do {
            n = read(mFd, mBuffer + mFill, sizeof(mBuffer) - mFill);
        } while (n < 0 && errno == EINTR);
        if (n <= 0 || mFill + size_t(n) < sizeof(struct input_event)) {
            mRecords = 0;
            return -1;
        }
        mFill += size_t(n);
        mRecords = int(mFill / sizeof(struct input_event));
        return mRecords;
    }
    struct input_event record(int i) const {
        struct input_event e;
        memcpy(&e, mBuffer + size_t(i) * sizeof e, sizeof e);
        return e;
    }

private:
    int mFd;
    unsigned char mBuffer[TouchReader::kChunkRecords * sizeof(struct input_event)];
    size_t mFill = 0;
    int mRecords = 0;
};

}  // namespace

TouchReader::TouchReader(ViewManager* manager) : mManager(manager) {}

void TouchReader::handle(const struct input_event& r) {
    switch (r.type) {
        case EV_KEY:
            if (r.code == kCodeTouchButton) mPressed = false;
            break;
        case EV_ABS:
            if (r.code == kCodeX)
                mX = r.value;
            else if (r.code == kCodeY)
                mY = r.value;
            else if (r.code == kCodeTouchMajor)
                mPressed = true;
            break;
        case EV_SYN:
            if (r.code == SYN_REPORT) deliver(mX, mY, mPressed);
            break;
        default:
            LOG_INFO("Unknow type %d \n", r.type);
            break;
    }
}

void TouchReader::deliver(int rawX, int rawY, bool pressed) {
    Point clamped = clampToPanel(rawX, rawY);
    int x = clamped.x;
    int y = clamped.y;
    ViewManager& vm = *mManager;
    if (!vm.mLastPressed && !pressed) return;
    vm.mLastPressed = pressed;
    if (!vm.mTouchInProgress && pressed)
        vm.mTouchTarget = vm.mViewZAxis.chooseTouchTarget(x, y, &mOrigin, &mTargetHandle);
    else if (vm.mTouchInProgress && mTargetHandle == 0 && vm.mTouchTarget != nullptr)
        // A reader that takes over a touch in progress (the node reopened) follows its
        // target from now on.
        vm.mViewZAxis.originOf(vm.mTouchTarget, &mOrigin, &mTargetHandle);
    // The target is followed by its handle: once it is destroyed the rest of the touch
    // goes to the application, never to a new view that took the dead one's address.
    View* target = vm.mViewZAxis.liveView(mTargetHandle, &mOrigin);
    if (target == nullptr) {
        mTargetHandle = 0;
        mOrigin.set(0, 0);
    }
    vm.mTouchTarget = target;
    int32_t local = packTouchPoint(x - mOrigin.x, y - mOrigin.y);
    Point screen(x, y);
    if (vm.mTouchInProgress) {
        if (pressed) {
            gMessageQueue.removeTouchMoves();
            int32_t code = vm.mGestureDetector.update(VM_TOUCHMOVE, screen);
            gMessageQueue.postMessage(target, VM_TOUCHMOVE, local, code);
        } else {
            int32_t code = vm.mGestureDetector.update(VM_TOUCHUP, screen);
            gMessageQueue.postMessage(target, VM_TOUCHUP, local, code);
            vm.mTouchInProgress = false;
        }
    } else if (pressed) {
        int32_t code = vm.mGestureDetector.update(VM_TOUCHDOWN, screen);
        gMessageQueue.postMessage(target, VM_TOUCHDOWN, local, code);
        vm.mTouchInProgress = true;
    }
}

KeyReader::KeyReader(ViewManager* manager) : mManager(manager) {}

void KeyReader::handle(const struct input_event& r) {
    LOG_INFO("type = %d, code = %d, value = %d\n", r.type, r.code, r.value);
    if (r.type != EV_KEY) return;
    if (r.value == 1) {
        // One key at a time: a second press while one is held is ignored.
        if (mDown == -1) {
            mDown = r.code;
            mManager->mKeyTimingTask.pushKey(uint32_t(r.code) | KeyTimingTask::kPressBit);
        }
    } else {
        mManager->mKeyTimingTask.pushKey(r.code);
        mDown = -1;
    }
}

int runTouchReader(ViewManager* manager, const char* path) {
    int fd = sysOpen(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LOG_ERROR("can't open %s \n", path);
        return -1;
    }
    LOG_INFO("Open %s \n", path);
    TouchReader reader(manager);
    RecordReader records(fd);
    for (;;) {
        int n = records.next();
        if (n < 0) break;
        for (int i = 0; i < n; ++i) reader.handle(records.record(i));
    }
    LOG_ERROR("read bytes less sizeof (struct input_event) \n");
    close(fd);
    return -1;
}

int runKeyReader(ViewManager* manager, const char* path) {
    int fd = sysOpen(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LOG_ERROR("can't open %s \n", path);
        return -1;
    }
    KeyReader reader(manager);
    RecordReader records(fd);
    for (;;) {
        int n = records.next();
        if (n < 0) break;
        for (int i = 0; i < n; ++i) reader.handle(records.record(i));
    }
    LOG_ERROR("reading \n");
    close(fd);
    return -1;
}

void* touchReaderRoutine(void* manager) {
    runTouchReader(static_cast<ViewManager*>(manager), kTouchNode);
    return nullptr;
}

void* keyReaderRoutine(void* manager) {
    runKeyReader(static_cast<ViewManager*>(manager), kKeyNode);
    return nullptr;
}

}  // namespace tavro
