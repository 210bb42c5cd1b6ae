// The control channel's commands: one line in, data lines and a status line out.
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/PngWriter.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "sim/ControlChannel.h"
#include "sim/ControlRequests.h"
#include "sim/ControlSocket.h"
#include "sim/InputInjector.h"
#include "sim/VirtualBoard.h"

namespace tavro {

namespace {

const int kMaxWords = 8;
const int kMaxViews = 128;
const int kAskTimeoutMs = 5000;
const int kDefaultIdleTimeoutMs = 10000;
const int kIdleChecks = 3;  // settled this many times in a row, 20 ms apart

const char kHelp[] =
    "tap X Y\n"
    "touch down|move|up X Y\n"
    "swipe X1 Y1 X2 Y2 MS\n"
    "key voldown|volup|power|prev|play|next press|release|tap|hold [MS]\n"
    "card insert|remove 1|2\n"
    "usb-storage insert|remove\n"
    "usb-cable connect|disconnect\n"
    "headset out|in|lineout\n"
    "spdif in|out\n"
    "battery PERCENT charging|discharging|full\n"
    "uevent TEXT (\\0 separates fields)\n"
    "screenshot FILE.png\n"
    "wait-idle [MS]\n"
    "views\n"
    "quit\n";

struct Words {
    char buffer[kControlLineMax + 1];
    const char* word[kMaxWords];
    int count = 0;
    const char* rest[kMaxWords];  // the original line from word i on
};

void split(const char* line, Words* w) {
    size_t n = strlen(line);
    if (n > kControlLineMax) n = kControlLineMax;
    memcpy(w->buffer, line, n);
    w->buffer[n] = '\0';
    char* p = w->buffer;
    while (w->count < kMaxWords) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        w->rest[w->count] = line + (p - w->buffer);
        w->word[w->count++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        if (*p == '\0') break;
        *p++ = '\0';
    }
}

bool parseInt(const char* text, long low, long high, int* out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *out = int(v);
    return true;
}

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

bool point(const Words& w, int first, int* x, int* y) {
    // Screen pixels; beyond the panel is clamped by the injector, absurd values refused.
    return first + 1 < w.count && parseInt(w.word[first], -10000, 10000, x) &&
           parseInt(w.word[first + 1], -10000, 10000, y);
}

int commandTouch(const Words& w, std::string* answer) {
    int x = 0, y = 0;
    const char* what = w.count > 1 ? w.word[1] : "";
    if (strcmp(what, "up") == 0) return done(answer, gInputInjector.touchUp(), "touch");
    if (!point(w, 2, &x, &y)) return fail(answer, "usage: touch down|move|up X Y");
    if (strcmp(what, "down") == 0) return done(answer, gInputInjector.touchDown(x, y), "touch");
    if (strcmp(what, "move") == 0) return done(answer, gInputInjector.touchMove(x, y), "touch");
    return fail(answer, "usage: touch down|move|up X Y");
}

int commandKey(const Words& w, std::string* answer) {
    if (w.count < 3) return fail(answer, "usage: key NAME press|release|tap|hold MS");
    int code = board::keyCodeByName(w.word[1]);
    if (code < 0) return fail(answer, "unknown key %s", w.word[1]);
    const char* how = w.word[2];
    if (strcmp(how, "press") == 0) return done(answer, gInputInjector.key(code, true), "key");
    if (strcmp(how, "release") == 0) return done(answer, gInputInjector.key(code, false), "key");
    if (strcmp(how, "tap") == 0) return done(answer, gInputInjector.keyHold(code, 80), "key");
    int ms = 0;
    if (strcmp(how, "hold") == 0 && w.count > 3 && parseInt(w.word[3], 0, 60000, &ms))
        return done(answer, gInputInjector.keyHold(code, ms), "key");
    return fail(answer, "usage: key NAME press|release|tap|hold MS");
}

int commandCard(int slot, const char* how, std::string* answer) {
    const char* name = slot == board::SLOT_USB ? "usb storage" : (slot == 0 ? "card 1" : "card 2");
    bool present = gVirtualBoard.isCardPresent(slot);
    if (strcmp(how, "insert") == 0) {
        if (present) return fail(answer, "%s already present", name);
        return done(answer, gVirtualBoard.insertCard(slot), "insert");
    }
    if (strcmp(how, "remove") == 0) {
        if (!present) return fail(answer, "%s not present", name);
        return done(answer, gVirtualBoard.removeCard(slot), "remove");
    }
    return fail(answer, "usage: insert or remove");
}

int commandBattery(const Words& w, std::string* answer) {
    int percent = 0;
    if (w.count < 3 || !parseInt(w.word[1], 0, 100, &percent))
        return fail(answer, "usage: battery PERCENT charging|discharging|full");
    const char* status = nullptr;
    if (strcmp(w.word[2], "charging") == 0) status = "Charging";
    if (strcmp(w.word[2], "discharging") == 0) status = "Discharging";
    if (strcmp(w.word[2], "full") == 0) status = "Full";
    if (status == nullptr) return fail(answer, "usage: battery PERCENT charging|discharging|full");
    return done(answer, gVirtualBoard.setBattery(percent, status), "battery");
}

int commandUevent(const Words& w, std::string* answer) {
    if (w.count < 2) return fail(answer, "usage: uevent TEXT");
    // "\0" in the text stands for the NUL bytes between a uevent's fields.
    char message[VirtualBoard::kUeventSize];
    int n = 0;
    for (const char* p = w.rest[1]; *p != '\0' && n < int(sizeof message) - 1; ++p) {
        if (p[0] == '\\' && p[1] == '0') {
            message[n++] = '\0';
            ++p;
        } else {
            message[n++] = *p;
        }
    }
    message[n++] = '\0';
    gVirtualBoard.sendUevent(message, n);
    return okay(answer);
}

int commandViews(std::string* answer) {
    std::unique_ptr<ViewRecord[]> views(new ViewRecord[kMaxViews]);
    AppRequest request;
    request.kind = APP_VIEWS;
    request.views = views.get();
    request.capacity = kMaxViews;
    if (askApplication(&request, kAskTimeoutMs) != 0) return fail(answer, "application busy");
    if (request.result < 0) return fail(answer, "the application serves no view stack");
    int count = request.result < kMaxViews ? request.result : kMaxViews;
    for (int i = 0; i < count; ++i) {
        ViewRecord& v = views[i];
        v.name[sizeof v.name - 1] = '\0';
        v.className[sizeof v.className - 1] = '\0';
        v.state[sizeof v.state - 1] = '\0';
        char line[256];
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

int commandWaitIdle(const Words& w, std::string* answer) {
    int timeout = kDefaultIdleTimeoutMs;
    if (w.count > 1 && !parseInt(w.word[1], 0, 600000, &timeout))
        return fail(answer, "usage: wait-idle [MS]");
    uint32_t start = Time::getMillisecond();
    int settled = 0;
    for (;;) {
        AppRequest request;
        request.kind = APP_SETTLED;
        bool asked = askApplication(&request, kAskTimeoutMs) == 0;
        // Input still in the FIFOs has not reached the queue yet.
        bool idle = asked && request.result == 1 && pendingInputBytes() == 0;
        settled = idle ? settled + 1 : 0;
        if (settled >= kIdleChecks) return okay(answer);
        if (Time::getMillisecond() - start >= uint32_t(timeout)) return fail(answer, "timeout");
        sleep(20);
    }
}

int commandScreenshot(const Words& w, std::string* answer) {
    if (w.count < 2) return fail(answer, "usage: screenshot FILE.png");
    const char* path = w.rest[1];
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

std::atomic<bool> gQuitting{false};
std::atomic<int> gQuitGraceMs{5000};

void* quitWatchdog(void*) {
    int grace = gQuitGraceMs.load();
    sleep(uint32_t(grace));
    LOG_ERROR("quit: the player did not end within %d ms; exiting", grace);
    fflush(nullptr);
    _exit(0);
}

}  // namespace

void setQuitGrace(int ms) {
    gQuitGraceMs.store(ms);
}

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

int executeControlCommand(const char* line, std::string* answer, bool* quitAfter) {
    *quitAfter = false;
    Words w;
    split(line, &w);
    if (w.count == 0) return fail(answer, "empty command");
    const char* c = w.word[0];
    int x = 0, y = 0, x2 = 0, y2 = 0, ms = 0;
    if (strcmp(c, "tap") == 0) {
        if (!point(w, 1, &x, &y)) return fail(answer, "usage: tap X Y");
        return done(answer, gInputInjector.tap(x, y), "tap");
    }
    if (strcmp(c, "touch") == 0) return commandTouch(w, answer);
    if (strcmp(c, "swipe") == 0) {
        if (!point(w, 1, &x, &y) || !point(w, 3, &x2, &y2) || w.count < 6 ||
            !parseInt(w.word[5], 0, 60000, &ms))
            return fail(answer, "usage: swipe X1 Y1 X2 Y2 MS");
        return done(answer, gInputInjector.swipe(x, y, x2, y2, ms), "swipe");
    }
    if (strcmp(c, "key") == 0) return commandKey(w, answer);
    if (strcmp(c, "card") == 0) {
        int n = 0;
        if (w.count < 3 || !parseInt(w.word[2], 1, 2, &n))
            return fail(answer, "usage: card insert|remove 1|2");
        return commandCard(n - 1, w.word[1], answer);
    }
    if (strcmp(c, "usb-storage") == 0) {
        if (w.count < 2) return fail(answer, "usage: usb-storage insert|remove");
        return commandCard(board::SLOT_USB, w.word[1], answer);
    }
    if (strcmp(c, "usb-cable") == 0) {
        const char* how = w.count > 1 ? w.word[1] : "";
        if (strcmp(how, "connect") == 0)
            return done(answer, gVirtualBoard.setUsbCable(true), "usb-cable");
        if (strcmp(how, "disconnect") == 0)
            return done(answer, gVirtualBoard.setUsbCable(false), "usb-cable");
        return fail(answer, "usage: usb-cable connect|disconnect");
    }
    if (strcmp(c, "headset") == 0) {
        const char* how = w.count > 1 ? w.word[1] : "";
        int state = strcmp(how, "out") == 0       ? 0
                    : strcmp(how, "in") == 0      ? 1
                    : strcmp(how, "lineout") == 0 ? 2
                                                  : -1;
        if (state < 0) return fail(answer, "usage: headset out|in|lineout");
        return done(answer, gVirtualBoard.setHeadset(state), "headset");
    }
    if (strcmp(c, "spdif") == 0) {
        const char* how = w.count > 1 ? w.word[1] : "";
        if (strcmp(how, "in") == 0) return done(answer, gVirtualBoard.setSpdif(true), "spdif");
        if (strcmp(how, "out") == 0) return done(answer, gVirtualBoard.setSpdif(false), "spdif");
        return fail(answer, "usage: spdif in|out");
    }
    if (strcmp(c, "battery") == 0) return commandBattery(w, answer);
    if (strcmp(c, "uevent") == 0) return commandUevent(w, answer);
    if (strcmp(c, "screenshot") == 0) return commandScreenshot(w, answer);
    if (strcmp(c, "wait-idle") == 0) return commandWaitIdle(w, answer);
    if (strcmp(c, "views") == 0) return commandViews(answer);
    if (strcmp(c, "quit") == 0) {
        *quitAfter = true;
        return okay(answer);
    }
    if (strcmp(c, "help") == 0) {
        for (const char* p = kHelp; *p != '\0';) {
            const char* nl = strchr(p, '\n');
            *answer += "  ";
            answer->append(p, size_t(nl - p) + 1);
            p = nl + 1;
        }
        return okay(answer);
    }
    return fail(answer, "unknown command %s", c);
}

}  // namespace tavro
