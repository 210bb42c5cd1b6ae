// The cover-cache reader on arbitrary file contents.
#include <stddef.h>
#include <stdint.h>

#include "graphics/BitmapFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavro::PixelHolder holder;
    tavro::BitmapFactory::loadRawMemory(&holder, data, size, 91, 91);
    return 0;
}
