// Picture decoding into pixel holders, stretched to exactly the asked size.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace tavro {

// A decoded picture: owned 32-bit pixels (colour words, alpha in bits 24..31), its size,
// and a second owned buffer freed with it.
struct PixelHolder {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    void* extra = nullptr;

    PixelHolder() = default;
    ~PixelHolder() { empty(); }
    PixelHolder(const PixelHolder&) = delete;
    PixelHolder& operator=(const PixelHolder&) = delete;
    // Frees both buffers; width and height become 0.
    void empty();
    bool isEmpty() const { return pixels == nullptr; }
};

namespace BitmapFactory {
// Any thread; touches only the holder. Each answers 1 and fills the holder with exactly
// width × height pixels, or answers 0 with the holder emptied.
int decodeFile(PixelHolder* holder, const char* devicePath, int width, int height);
int decodeMemory(PixelHolder* holder, const uint8_t* bytes, size_t length, int width,
                 int height);
// A raw file: 8 bytes (width, height, little-endian 32-bit), then width × height pixels.
int loadRawImage(PixelHolder* holder, const char* devicePath, int width, int height);
}  // namespace BitmapFactory

}  // namespace tavro
