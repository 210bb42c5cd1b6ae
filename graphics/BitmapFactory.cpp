#include "graphics/BitmapFactory.h"

#include <stdlib.h>

namespace tavro {

void PixelHolder::empty() {
    free(pixels);
    free(extra);
    pixels = nullptr;
    extra = nullptr;
    width = 0;
    height = 0;
}

namespace BitmapFactory {
// Decoders land with the graphics work; until then every picture is refused.
int decodeFile(PixelHolder* holder, const char*, int, int) {
    if (holder) holder->empty();
    return 0;
}
int decodeMemory(PixelHolder* holder, const uint8_t*, size_t, int, int) {
    if (holder) holder->empty();
    return 0;
}
int loadRawImage(PixelHolder* holder, const char*, int, int) {
    if (holder) holder->empty();
    return 0;
}
}  // namespace BitmapFactory

}  // namespace tavro
