// The player program: options, then the application's start-up and main loop.
#pragma once

namespace tavro {

// Options: --root DIR, --display sdl|fb|offscreen, --audio SINK, --scale F.
int playerMain(int argc, char** argv);

}  // namespace tavro
