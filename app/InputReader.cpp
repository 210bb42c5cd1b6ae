#include "app/InputReader.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "app/ViewManager.h"
#include "platform/DevicePath.h"
#include "platform/InputRecord.h"
#include "runtime/Log.h"
#include "widgets/Gesture.h"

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
        size_t done = size_t(mRecords) * sizeof(InputRecord);
        if (done > 0) {
            memmove(mBuffer, mBuffer + done, mFill - done);
            mFill -= done;
        }
        ssize_t n;
        do {
            n = read(mFd, mBuffer + mFill, sizeof(mBuffer) - mFill);
        } while (n < 0 && errno == EINTR);
        if (n <= 0 || mFill + size_t(n) < sizeof(InputRecord)) {
            mRecords = 0;
            return -1;
        }
        mFill += size_t(n);
        mRecords = int(mFill / sizeof(InputRecord));
        return mRecords;
    }
    InputRecord record(int i) const {
        InputRecord e;
        memcpy(&e, mBuffer + size_t(i) * sizeof e, sizeof e);
        return e;
    }

private:
    int mFd;
    unsigned char mBuffer[TouchReader::kChunkRecords * sizeof(InputRecord)];
    size_t mFill = 0;
    int mRecords = 0;
};

}  // namespace

TouchReader::TouchReader(ViewManager* manager) : mManager(manager) {}

void TouchReader::handle(const InputRecord& r) {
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
    mManager->routeTouch(clamped.x, clamped.y, pressed, &mFollow);
}

KeyReader::KeyReader(ViewManager* manager) : mManager(manager) {}

void KeyReader::handle(const InputRecord& r) {
    LOG_INFO("type = %d, code = %d, value = %d\n", r.type, r.code, r.value);
    if (r.type != EV_KEY) return;
    if (r.value == 1) {
        // One key at a time: a second press while one is held is ignored.
        if (mDown == -1) {
            mDown = r.code;
            mManager->queueKey(r.code, true);
        }
    } else {
        mManager->queueKey(r.code, false);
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
