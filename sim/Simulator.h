// The virtual board inside the player.
#pragma once

namespace tavro {

// Application thread, once, right after the options, when a device root is set (never
// on the device itself): the control channel and the simulated DAC. Answers 0, -2 when
// another player already runs on the root (the caller must not start a second one on
// the same databases), or -1 when a part could not start (logged; the player still runs).
int startVirtualBoard();

}  // namespace tavro
