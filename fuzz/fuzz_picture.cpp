// Picture decoding of outside bytes (covers embedded in tags, pictures on the cards).
#include <stddef.h>
#include <stdint.h>

#include "graphics/BitmapFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavro::PixelHolder holder;
    tavro::BitmapFactory::decodeMemory(&holder, data, size, 37, 23);
    return 0;
}
