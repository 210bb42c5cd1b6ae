// The control channel's line syntax: one command a line, words separated by spaces.
// Parsing is kept apart from running so that any line can be checked without effects.
#pragma once

#include <stddef.h>

namespace tavro {

enum ControlCommandKind {
    CMD_TAP,         // x y
    CMD_TOUCH_DOWN,  // x y
    CMD_TOUCH_MOVE,  // x y
    CMD_TOUCH_UP,
    CMD_SWIPE,          // x1 y1 x2 y2 ms
    CMD_KEY_PRESS,      // code
    CMD_KEY_RELEASE,    // code
    CMD_KEY_HOLD,       // code ms (a tap is a short hold)
    CMD_CARD_INSERT,    // slot (board::Slot)
    CMD_CARD_REMOVE,    // slot
    CMD_USB_CABLE,      // 1 connect, 0 disconnect
    CMD_USB_AUDIO,      // 1 insert, 0 remove
    CMD_HEADSET,        // switch state 0, 1, 2
    CMD_SPDIF,          // 1 in, 0 out
    CMD_BATTERY,        // percent; text holds "Charging", "Discharging" or "Full"
    CMD_UEVENT,         // text holds the message (textLength bytes, NULs between fields)
    CMD_SCREENSHOT,     // text holds the host path
    CMD_WAIT_IDLE,      // timeout ms
    CMD_CLOCK_ADVANCE,  // ms
    CMD_VIEWS,
    CMD_QUIT,
    CMD_HELP,
};

struct ControlCommand {
    static const int kTextSize = 4096;  // a uevent's whole buffer

    int kind = CMD_HELP;
    int value[5] = {0, 0, 0, 0, 0};
    char text[kTextSize + 1];
    int textLength = 0;
};

// Any thread. Answers 0 with the command, or -1 with the reason ("unknown command x",
// "usage: ...") in error (size bytes, always terminated).
int parseControlCommand(const char* line, ControlCommand* out, char* error, size_t size);

// The command summary shown by "help", one command a line.
extern const char* const kControlHelp;

}  // namespace tavro
