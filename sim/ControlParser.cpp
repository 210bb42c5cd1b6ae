/*
 * Turns one line of text into a ControlCommand, or into a reason for refusing it, without running
 * anything. split marks the words, the first word selects a branch in parseControlCommand, and
 * that branch checks the remaining words with number, point, choice or a parser of its own.
 * Numbers end up in the command's value array, and free text in its text buffer. The words are
 * pointers into the caller's line, which must stay unchanged during the call. Nothing is kept
 * between calls, so several threads can parse at once.
 */
#include "sim/ControlParser.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sim/BoardLayout.h"

namespace tavro {

// Every entry must end in "\n": the help command searches for it and uses the result unchecked, so
// an entry without one at the end would break the loop.
const char* const kControlHelp =
    "tap X Y\n"
    "touch down|move|up X Y\n"
    "swipe X1 Y1 X2 Y2 MS\n"
    "key voldown|volup|power|prev|play|next press|release|tap|hold [MS]\n"
    "card insert|remove 1|2\n"
    "usb-storage insert|remove\n"
    "usb-cable connect|disconnect\n"
    "usb-audio insert|remove\n"
    "headset out|in|lineout\n"
    "spdif in|out\n"
    "battery PERCENT charging|discharging|full\n"
    "uevent TEXT (\\0 separates fields)\n"
    "screenshot FILE.png\n"
    "wait-idle [MS]\n"
    "clock advance MS\n"
    "views\n"
    "quit\n";

namespace {

// The longest command, swipe, has six words. Free text is not limited by this, since it is read
// through rest and not word by word.
const int kMaxWords = 8;
const int kKeyTapMs = 80;
const int kDefaultIdleTimeoutMs = 10000;
const int kMaxGestureMs = 60000;
const int kMaxWaitMs = 600000;
// 86,400,000 ms, which still fits an int.
const int kMaxClockStepMs = 24 * 3600 * 1000;
// Points beyond the panel are clamped later; absurd ones are refused here.
const int kMaxCoordinate = 10000;

// The line's first words, each a view into the line (not terminated), and where the
// rest of the line starts after each word.
struct Words {
    // Entries are set only below count; the others hold no usable value.
    const char* start[kMaxWords];
    size_t length[kMaxWords];
    // Points at word i itself and runs to the end of the line, with the spaces between later words
    // kept.
    const char* rest[kMaxWords];
    int count = 0;

    // The lengths must agree, so neither "ta" nor "tapx" matches "tap". A word that is missing
    // matches nothing, which lets callers ask without checking count first.
    bool is(int i, const char* word) const {
        return i < count && length[i] == strlen(word) && memcmp(start[i], word, length[i]) == 0;
    }
};

// For "key  power tap" the words start at 0, 5 and 11 with lengths 3, 5 and 3. Splitting stops
// after kMaxWords; later words are reachable only through rest.
void split(const char* line, Words* w) {
    const char* p = line;
    while (w->count < kMaxWords) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        w->start[w->count] = p;
        w->rest[w->count] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        w->length[w->count] = size_t(p - w->start[w->count]);
        ++w->count;
    }
}

// Writes out only on success, and only after the range check, so the cut from long to int loses
// nothing.
bool number(const Words& w, int i, long low, long high, int* out) {
    // The limit of 12 characters keeps the copy and its end mark inside text.
    if (i >= w.count || w.length[i] == 0 || w.length[i] > 12) return false;
    char text[16];
    // strtol needs a terminated string, while a word in the line is followed by a space or more
    // text.
    memcpy(text, w.start[i], w.length[i]);
    text[w.length[i]] = '\0';
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    // errno catches overflow, and a leftover character catches words such as "12x".
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *out = int(v);
    return true;
}

bool point(const Words& w, int first, int* out) {
    return number(w, first, -kMaxCoordinate, kMaxCoordinate, &out[0]) &&
           number(w, first + 1, -kMaxCoordinate, kMaxCoordinate, &out[1]);
}

// The -1 lets a parser refuse a line with a single return; a reason longer than the buffer is cut.
int fail(char* error, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int fail(char* error, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(error, size, format, args);
    va_end(args);
    return -1;
}

// The rest of the line from word i, trailing spaces dropped, into the command's text.
bool restText(const Words& w, int i, ControlCommand* c) {
    if (i >= w.count) return false;
    // The text is taken whole, so inner spaces survive: "screenshot my shot.png" gives "my
    // shot.png".
    size_t n = strlen(w.rest[i]);
    while (n > 0 && (w.rest[i][n - 1] == ' ' || w.rest[i][n - 1] == '\t')) --n;
    // Exactly kTextSize bytes still fit, because the array has one more for the end mark.
    if (n > size_t(ControlCommand::kTextSize)) return false;
    memcpy(c->text, w.rest[i], n);
    c->text[n] = '\0';
    c->textLength = int(n);
    return true;
}

int parseKey(const Words& w, ControlCommand* c, char* error, size_t size) {
    static const char usage[] = "usage: key NAME press|release|tap|hold MS";
    if (w.count < 3) return fail(error, size, "%s", usage);
    char name[16];
    int code = -1;
    // A name of 16 characters or more cannot be copied; code stays -1 and the key is reported as
    // unknown.
    if (w.length[1] < sizeof name) {
        memcpy(name, w.start[1], w.length[1]);
        name[w.length[1]] = '\0';
        code = board::keyCodeByName(name);
    }
    if (code < 0)
        return fail(error, size, "unknown key %.*s", int(w.length[1] > 32 ? 32 : w.length[1]),
                    w.start[1]);
    c->value[0] = code;
    if (w.is(2, "press")) {
        c->kind = CMD_KEY_PRESS;
    } else if (w.is(2, "release")) {
        c->kind = CMD_KEY_RELEASE;
    } else if (w.is(2, "tap")) {
        // A tap has no kind of its own: it becomes a hold of 80 ms.
        c->kind = CMD_KEY_HOLD;
        c->value[1] = kKeyTapMs;
    } else if (w.is(2, "hold") && number(w, 3, 0, kMaxGestureMs, &c->value[1])) {
        c->kind = CMD_KEY_HOLD;
    } else {
        return fail(error, size, "%s", usage);
    }
    return 0;
}

// slotWord is the index of the word with the card number, or negative when the command has none
// and means the USB slot.
int parseCard(const Words& w, int slotWord, ControlCommand* c, char* error, size_t size,
              const char* usage) {
    if (w.is(1, "insert")) {
        c->kind = CMD_CARD_INSERT;
    } else if (w.is(1, "remove")) {
        c->kind = CMD_CARD_REMOVE;
    } else {
        return fail(error, size, "%s", usage);
    }
    if (slotWord < 0) {
        c->value[0] = board::SLOT_USB;
        return 0;
    }
    int n = 0;
    if (!number(w, slotWord, 1, 2, &n)) return fail(error, size, "%s", usage);
    // Users count cards from 1 and slots count from 0, so "card insert 2" gives slot 1.
    c->value[0] = n - 1;
    return 0;
}

// Picks the value of the word at i from a list of choices; -1 when none matches.
int choice(const Words& w, int i, const char* const* names, const int* values, int count) {
    // The tables hold no negative values, so -1 can stand for a miss. count must match the length
    // of both arrays.
    for (int k = 0; k < count; ++k)
        if (w.is(i, names[k])) return values[k];
    return -1;
}

int parseUevent(const Words& w, ControlCommand* c, char* error, size_t size) {
    if (w.count < 2) return fail(error, size, "usage: uevent TEXT");
    // "\0" stands for the NUL bytes between a uevent's fields; the message ends with one.
    int n = 0;
    // Stops one byte early to leave room for the closing NUL, so longer text is cut at kTextSize
    // bytes in all. "add@/x\0ACTION=add" becomes 6 + 1 + 10 + 1 = 18 bytes.
    for (const char* p = w.rest[1]; *p != '\0' && n < ControlCommand::kTextSize - 1; ++p) {
        // Looking one ahead stays inside the line, since its end mark follows the last character.
        // A backslash before anything but 0 is copied as it is.
        if (p[0] == '\\' && p[1] == '0') {
            c->text[n++] = '\0';
            ++p;
        } else {
            c->text[n++] = *p;
        }
    }
    c->text[n++] = '\0';
    c->textLength = n;
    c->kind = CMD_UEVENT;
    return 0;
}

}  // namespace

// After -1 the command may be partly filled, kind included, so use it only when the answer is 0.
int parseControlCommand(const char* line, ControlCommand* c, char* error, size_t size) {
    if (error != nullptr && size > 0) error[0] = '\0';
    Words w;
    split(line, &w);
    *c = ControlCommand();
    if (w.count == 0) return fail(error, size, "empty command");
    if (w.is(0, "tap")) {
        c->kind = CMD_TAP;
        return point(w, 1, c->value) ? 0 : fail(error, size, "usage: tap X Y");
    }
    if (w.is(0, "touch")) {
        static const char usage[] = "usage: touch down|move|up X Y";
        // Coordinates after "up" are not looked at; the finger lifts where it is.
        if (w.is(1, "up")) {
            c->kind = CMD_TOUCH_UP;
            return 0;
        }
        // The kind is provisional until the next line has refused words other than down and move.
        c->kind = w.is(1, "down") ? CMD_TOUCH_DOWN : CMD_TOUCH_MOVE;
        if (!w.is(1, "down") && !w.is(1, "move")) return fail(error, size, "%s", usage);
        return point(w, 2, c->value) ? 0 : fail(error, size, "%s", usage);
    }
    if (w.is(0, "swipe")) {
        c->kind = CMD_SWIPE;
        // "swipe 10 20 300 20 250" fills value with 10, 20, 300, 20, 250: start point, end point,
        // duration.
        if (point(w, 1, c->value) && point(w, 3, c->value + 2) &&
            number(w, 5, 0, kMaxGestureMs, &c->value[4]))
            return 0;
        return fail(error, size, "usage: swipe X1 Y1 X2 Y2 MS");
    }
    if (w.is(0, "key")) return parseKey(w, c, error, size);
    if (w.is(0, "card")) return parseCard(w, 2, c, error, size, "usage: card insert|remove 1|2");
    if (w.is(0, "usb-storage"))
        return parseCard(w, -1, c, error, size, "usage: usb-storage insert|remove");
    if (w.is(0, "usb-cable")) {
        static const char* const names[] = {"connect", "disconnect"};
        static const int values[] = {1, 0};
        c->kind = CMD_USB_CABLE;
        c->value[0] = choice(w, 1, names, values, 2);
        return c->value[0] >= 0 ? 0 : fail(error, size, "usage: usb-cable connect|disconnect");
    }
    if (w.is(0, "usb-audio")) {
        static const char* const names[] = {"insert", "remove"};
        static const int values[] = {1, 0};
        c->kind = CMD_USB_AUDIO;
        c->value[0] = choice(w, 1, names, values, 2);
        return c->value[0] >= 0 ? 0 : fail(error, size, "usage: usb-audio insert|remove");
    }
    if (w.is(0, "headset")) {
        static const char* const names[] = {"out", "in", "lineout"};
        static const int values[] = {0, 1, 2};
        c->kind = CMD_HEADSET;
        c->value[0] = choice(w, 1, names, values, 3);
        return c->value[0] >= 0 ? 0 : fail(error, size, "usage: headset out|in|lineout");
    }
    if (w.is(0, "spdif")) {
        static const char* const names[] = {"in", "out"};
        static const int values[] = {1, 0};
        c->kind = CMD_SPDIF;
        c->value[0] = choice(w, 1, names, values, 2);
        return c->value[0] >= 0 ? 0 : fail(error, size, "usage: spdif in|out");
    }
    if (w.is(0, "battery")) {
        static const char* const names[] = {"charging", "discharging", "full"};
        static const char* const statuses[] = {"Charging", "Discharging", "Full"};
        static const int values[] = {0, 1, 2};
        int which = choice(w, 2, names, values, 3);
        c->kind = CMD_BATTERY;
        // which must be checked before it indexes statuses, as a miss is -1.
        if (!number(w, 1, 0, 100, &c->value[0]) || which < 0)
            return fail(error, size, "usage: battery PERCENT charging|discharging|full");
        snprintf(c->text, sizeof c->text, "%s", statuses[which]);
        c->textLength = int(strlen(c->text));
        return 0;
    }
    if (w.is(0, "uevent")) return parseUevent(w, c, error, size);
    if (w.is(0, "screenshot")) {
        c->kind = CMD_SCREENSHOT;
        return restText(w, 1, c) ? 0 : fail(error, size, "usage: screenshot FILE.png");
    }
    if (w.is(0, "wait-idle")) {
        c->kind = CMD_WAIT_IDLE;
        // The default goes in first and stays when no time is given; a time that is given must be
        // valid.
        c->value[0] = kDefaultIdleTimeoutMs;
        if (w.count < 2 || number(w, 1, 0, kMaxWaitMs, &c->value[0])) return 0;
        return fail(error, size, "usage: wait-idle [MS]");
    }
    if (w.is(0, "clock")) {
        c->kind = CMD_CLOCK_ADVANCE;
        if (w.is(1, "advance") && number(w, 2, 0, kMaxClockStepMs, &c->value[0])) return 0;
        return fail(error, size, "usage: clock advance MS");
    }
    if (w.is(0, "views")) {
        c->kind = CMD_VIEWS;
        return 0;
    }
    if (w.is(0, "quit")) {
        c->kind = CMD_QUIT;
        return 0;
    }
    if (w.is(0, "help")) {
        c->kind = CMD_HELP;
        return 0;
    }
    // The word is not terminated, so its length is passed along, cut to 64 characters.
    return fail(error, size, "unknown command %.*s", int(w.length[0] > 64 ? 64 : w.length[0]),
                w.start[0]);
}

}  // namespace tavro
