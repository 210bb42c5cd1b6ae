// The control channel's commands: one parsed line run, data lines and a status line out.
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/PngWriter.h"
#include "platform/audio/WavSink.h"
#include "runtime/Log.h"
#include "runtime/Memory.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "sim/ControlChannel.h"
#include "sim/ControlParser.h"
#include "sim/ControlRequests.h"
#include "sim/InputInjector.h"
#include "sim/VirtualBoard.h"

namespace tavro {

namespace {

const int kMaxViews = 128;
const int kAskTimeoutMs = 5000;
const int kIdleChecks = 3;  // settled this many times in a row, 20 ms apart

// Answers -1 so that a caller can fail and return in one statement. The text is cut at 511 bytes,
// but the newline is added afterwards, so the line still ends properly.
int fail(std::string* answer, const char* format, ...) __attribute__((format(printf, 2, 3)));
int fail(std::string* answer, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *answer += "error ";
    *answer += text;
    *answer += "\n";
    return -1;
}

int okay(std::string* answer, const char* text = nullptr) {
    *answer += "ok";
    if (text != nullptr && *text != '\0') {
        *answer += " ";
        *answer += text;
    }
    *answer += "\n";
    return 0;
}

int done(std::string* answer, int rc, const char* what) {
    return rc == 0 ? okay(answer) : fail(answer, "%s failed", what);
}

// The program's clock runs this far ahead of the wall clock once a test moved it: timers
// that would need a long real wait (the backlight, the power-off timers) come due at once.
std::atomic<uint32_t> gClockAhead{0};

// The sum is made in 64 bits because seconds times a million overflow 32. The cast and the
// addition then wrap modulo 2^32 ms, about 49.7 days, so compare such times by unsigned
// difference, as waitIdle does.
uint32_t aheadClock() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    const uint64_t ms = (uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec)) / 1000u;
    return uint32_t(ms) + gClockAhead.load();
}

// Moves add up: 1000 and then 500 answer "clock +1500 ms". The offset grows before the clock is
// installed, so the first reading through aheadClock already includes it.
int advanceClock(int ms, std::string* answer) {
    gClockAhead.fetch_add(uint32_t(ms));
    Time::setClock(aheadClock);
    char text[48];
    snprintf(text, sizeof text, "clock +%u ms", gClockAhead.load());
    return okay(answer, text);
}

int card(const ControlCommand& c, std::string* answer) {
    int slot = c.value[0];
    const char* name = slot == board::SLOT_USB ? "usb storage" : (slot == 0 ? "card 1" : "card 2");
    bool present = gVirtualBoard.isCardPresent(slot);
    if (c.kind == CMD_CARD_INSERT) {
        if (present) return fail(answer, "%s already present", name);
        return done(answer, gVirtualBoard.insertCard(slot), "insert");
    }
    if (!present) return fail(answer, "%s not present", name);
    return done(answer, gVirtualBoard.removeCard(slot), "remove");
}

int views(std::string* answer) {
    std::unique_ptr<ViewRecord[]> records(new ViewRecord[kMaxViews]);
    AppRequest request;
    request.kind = APP_VIEWS;
    request.views = records.get();
    request.capacity = kMaxViews;
    if (askApplication(&request, kAskTimeoutMs) != 0) return fail(answer, "application busy");
    if (request.result < 0) return fail(answer, "the application serves no view stack yet");
    int count = request.result < kMaxViews ? request.result : kMaxViews;
    for (int i = 0; i < count; ++i) {
        ViewRecord& v = records[i];
        // The texts come from the application and may fill their arrays without a terminator,
        // which %s below needs.
        v.name[sizeof v.name - 1] = '\0';
        v.className[sizeof v.className - 1] = '\0';
        v.state[sizeof v.state - 1] = '\0';
        char line[256];
        // A line reads for example "main" MainView shown 0,0,480,800 active top. An empty class or
        // state becomes "-" so that the fields keep their places. The longest line is 207
        // characters (texts of 63, 47 and 31, four 11-character numbers, both flags), so 256 bytes
        // hold it with its newline.
        snprintf(line, sizeof line, "  \"%s\" %s %s %d,%d,%d,%d%s%s\n", v.name,
                 v.className[0] != '\0' ? v.className : "-", v.state[0] != '\0' ? v.state : "-",
                 v.left, v.top, v.right, v.bottom, v.active ? " active" : "",
                 v.onTop ? " top" : "");
        *answer += line;
    }
    char status[32];
    snprintf(status, sizeof status, "%d views", count);
    return okay(answer, status);
}

// Polls until three checks in a row find the player idle; one busy or unanswered check starts the
// count again. The success test comes before the deadline test, so a third good check counts even
// when time has just run out, while a timeout of 0 makes one check and fails.
int waitIdle(int timeoutMs, std::string* answer) {
    uint32_t start = Time::getMillisecond();
    int settled = 0;
    for (;;) {
        AppRequest request;
        request.kind = APP_SETTLED;
        // The wait for an answer shrinks with the time left: with 2000 ms of 6000 left, this asks
        // for 2000, not 5000. The floor of 1 keeps the wait positive when the timeout is 0 or has
        // just passed.
        int left = timeoutMs - int(Time::getMillisecond() - start);
        if (left < 1) left = 1;
        bool asked = askApplication(&request, left < kAskTimeoutMs ? left : kAskTimeoutMs) == 0;
        // Input still in the FIFOs has not reached the queue yet.
        bool idle = asked && request.result == 1 && pendingInputBytes() == 0;
        // Input can leave the FIFO between the two tests above and be missed by both; asking again
        // on later passes gives it time to show.
        settled = idle ? settled + 1 : 0;
        if (settled >= kIdleChecks) return okay(answer);
        if (Time::getMillisecond() - start >= uint32_t(timeoutMs)) return fail(answer, "timeout");
        sleep(20);
    }
}

int writeCapture(const char* path, std::string* answer) {
    AppRequest request;
    request.kind = APP_CAPTURE;
    if (askApplication(&request, kAskTimeoutMs) != 0) return fail(answer, "application busy");
    if (request.result != 0) return fail(answer, "no frame yet");
    if (writePng(path, request.pixels.get(), request.width, request.height, request.width) != 0)
        return fail(answer, "can't write %s", path);
    char text[64];
    snprintf(text, sizeof text, "%dx%d", request.width, request.height);
    return okay(answer, text);
}

int screenshot(const char* path, std::string* answer) {
    // The capture is a function of its own so that its request, which owns the pixels, is
    // destroyed before the memory is returned below.
    int rc = writeCapture(path, answer);
    // A screen's pixels and a picture file's buffers, gone: the player that measures
    // its memory must not hold them after.
    returnFreeMemory();
    return rc;
}

// Each line gets the two spaces that mark data, so none can be read as a status line. kControlHelp
// must end its last line with a newline too, since the walk goes from newline to newline.
int help(std::string* answer) {
    for (const char* p = kControlHelp; *p != '\0';) {
        const char* nl = strchr(p, '\n');
        *answer += "  ";
        answer->append(p, size_t(nl - p) + 1);
        p = nl + 1;
    }
    return okay(answer);
}

std::atomic<bool> gQuitting{false};
std::atomic<int> gQuitGraceMs{5000};

// The forced exit's save may need a lock the busy thread holds: it gets this long.
const uint32_t kForcedSaveMs = 3000;
std::atomic<bool> gForcedSaveDone{false};

// Runs on a thread of its own so that the watchdog can stop waiting if the save blocks on a lock.
void* forcedSave(void*) {
    saveForForcedExit();
    gForcedSaveDone.store(true);
    return nullptr;
}

// When the player ends in time, this thread dies with the process during the sleep. Otherwise it
// exits after the grace plus the save's wait of up to 3 s, roughly 8 s by default. sleep takes
// milliseconds here.
void* quitWatchdog(void*) {
    int grace = gQuitGraceMs.load();
    sleep(uint32_t(grace));
    LOG_ERROR("quit: the player did not end within %d ms; exiting", grace);
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&thread, &attr, forcedSave, nullptr) == 0) {
        uint32_t start = Time::getMillisecond();
        while (!gForcedSaveDone.load() && Time::getMillisecond() - start < kForcedSaveMs) sleep(10);
        if (!gForcedSaveDone.load()) LOG_ERROR("quit: saving did not finish; exiting without it");
    }
    pthread_attr_destroy(&attr);
    // _exit runs no exit handlers or static destructors, which could clash with the busy threads,
    // and flushes no stdio buffers, so the open sinks and the streams are finished by hand first.
    WavSink::finishOpenSinks();
    fflush(nullptr);
    _exit(0);
}

}  // namespace

void setQuitGrace(int ms) {
    gQuitGraceMs.store(ms);
}

// The watchdog starts before the application is asked, since a busy application can hold that call
// for its whole timeout. The call's answer is ignored: if the request is not taken, the watchdog
// still ends the process, unless the grace is negative.
void performQuit() {
    if (gQuitting.exchange(true)) return;
    LOG_INFO("control channel: quit");
    if (gQuitGraceMs.load() >= 0) {
        pthread_t thread;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_create(&thread, &attr, quitWatchdog, nullptr);
        pthread_attr_destroy(&attr);
    }
    AppRequest request;
    request.kind = APP_QUIT;
    askApplication(&request, kAskTimeoutMs);
}

void quitPlayer() {
    performQuit();
}

// A line that does not parse runs nothing and answers the parser's reason. The caller must look at
// quitAfter, because the quit itself is not run here.
int executeControlCommand(const char* line, std::string* answer, bool* quitAfter) {
    *quitAfter = false;
    std::unique_ptr<ControlCommand> command(new ControlCommand);
    char error[256];
    if (parseControlCommand(line, command.get(), error, sizeof error) != 0)
        return fail(answer, "%s", error);
    const ControlCommand& c = *command;
    const int* v = c.value;
    switch (c.kind) {
        case CMD_TAP:
            return done(answer, gInputInjector.tap(v[0], v[1]), "tap");
        case CMD_TOUCH_DOWN:
            return done(answer, gInputInjector.touchDown(v[0], v[1]), "touch");
        case CMD_TOUCH_MOVE:
            return done(answer, gInputInjector.touchMove(v[0], v[1]), "touch");
        case CMD_TOUCH_UP:
            return done(answer, gInputInjector.touchUp(), "touch");
        case CMD_SWIPE:
            return done(answer, gInputInjector.swipe(v[0], v[1], v[2], v[3], v[4]), "swipe");
        case CMD_KEY_PRESS:
            return done(answer, gInputInjector.key(v[0], true), "key");
        case CMD_KEY_RELEASE:
            return done(answer, gInputInjector.key(v[0], false), "key");
        case CMD_KEY_HOLD:
            return done(answer, gInputInjector.keyHold(v[0], v[1]), "key");
        case CMD_CARD_INSERT:
        case CMD_CARD_REMOVE:
            return card(c, answer);
        case CMD_USB_CABLE:
            return done(answer, gVirtualBoard.setUsbCable(v[0] != 0), "usb-cable");
        case CMD_USB_AUDIO:
            if ((v[0] != 0) == gVirtualBoard.hasUsbAudio())
                return fail(answer, "usb audio %s", v[0] != 0 ? "already present" : "not present");
            return done(answer, gVirtualBoard.setUsbAudio(v[0] != 0), "usb-audio");
        case CMD_HEADSET:
            return done(answer, gVirtualBoard.setHeadset(v[0]), "headset");
        case CMD_SPDIF:
            return done(answer, gVirtualBoard.setSpdif(v[0] != 0), "spdif");
        case CMD_BATTERY:
            return done(answer, gVirtualBoard.setBattery(v[0], c.text), "battery");
        case CMD_UEVENT:
            // The length goes along because the message has NULs between its fields and would
            // otherwise seem to end at the first.
            gVirtualBoard.sendUevent(c.text, c.textLength);
            return okay(answer);
        case CMD_SCREENSHOT:
            return screenshot(c.text, answer);
        case CMD_WAIT_IDLE:
            return waitIdle(v[0], answer);
        case CMD_CLOCK_ADVANCE:
            return advanceClock(v[0], answer);
        case CMD_VIEWS:
            return views(answer);
        // Setting just the flag lets the caller send this "ok" before the program begins to end.
        case CMD_QUIT:
            *quitAfter = true;
            return okay(answer);
        default:
            return help(answer);
    }
}

}  // namespace tavro
