// The player program: options, then the application's start-up and main loop.
#pragma once

namespace tavro {

// Starts the virtual board under a device root, with the player's exit for the board's
// reboot commands (how: 1 power-off, 2 recovery). Answers 0, -2 when another player
// already runs on the root, -1 when a part could not start (the player still runs).
typedef int (*BoardStarter)(void (*exitHook)(int how));

// Options: --root DIR, --display sdl|fb|offscreen, --audio SINK, --scale F. With a device
// root, startBoard (the entry that links the simulator passes it) starts the board; a
// null one runs the player without it.
int playerMain(int argc, char** argv, BoardStarter startBoard);

}  // namespace tavro
