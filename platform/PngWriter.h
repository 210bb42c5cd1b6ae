// PNG files from 32-bit colour words (0xAABBGGRR: bytes red, green, blue, alpha in memory),
// written with FFmpeg's PNG encoder.
#pragma once

#include <stdint.h>

namespace tavro {

// Any thread. Writes width × height pixels (rows of stride pixels) to a host path.
// keepAlpha false writes RGB. Answers 0, or -1 with a logged error.
int writePng(const char* hostPath, const uint32_t* pixels, int width, int height, int stride,
             bool keepAlpha = false);

}  // namespace tavro
