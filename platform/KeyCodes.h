// Key codes of the player's buttons, as the key input device reports them (Linux input
// codes). The board, the desktop window, the key handler and the screens all use these.
#pragma once

namespace tavro {

// Not prefixed KEY_* alone: linux/input.h defines KEY_* macros, some with other values.
enum KeyCode {
    KEY_CODE_VOLUME_DOWN = 114,
    KEY_CODE_VOLUME_UP = 115,
    KEY_CODE_POWER = 116,
    // Not one of the six buttons; some screens still answer it with a repaint or a hold.
    KEY_CODE_BACK = 158,
    KEY_CODE_PREVIOUS = 160,
    KEY_CODE_PLAY_PAUSE = 161,
    KEY_CODE_NEXT = 162,
};

}  // namespace tavro
