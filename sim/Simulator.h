// The virtual board inside the player.
#pragma once

#include "sim/CommandEmulation.h"

namespace tavro {

// Any thread, before commands run or the window opens; idempotent. Registers the virtual
// board with the platform: the command emulation for the command runner, the input
// injector as the window's input sink (closing the window quits the player) and the
// control channel's service as the loop-pass hook.
void installVirtualBoardHooks();

// Application thread, once, right after the options, when a device root is set (never
// on the device itself): the control channel and the simulated DAC. Answers 0, -2 when
// another player already runs on the root (the caller must not start a second one on
// the same databases), or -1 when a part could not start (logged; the player still runs).
int startVirtualBoard();

// The player's start of the board under a device root: the hooks above, exitHook for
// the board's reboot commands, then startVirtualBoard. Answers as startVirtualBoard.
int startSimulator(BoardExitHook exitHook);

}  // namespace tavro
