// What a person sees on the panel right now, as pixels and as a PNG file.
#pragma once

#include <stdint.h>

#include <memory>

namespace tavro {

// Copies the shown frame (black while the screen is blanked). lockDrawing takes the
// surface engine's drawing lock (callers off the application thread). Answers 0, or -1
// before the surface engine has a frame.
int captureScreen(std::unique_ptr<uint32_t[]>* pixels, int* width, int* height, bool lockDrawing);

}  // namespace tavro
