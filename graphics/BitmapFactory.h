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
// Largest side a caller may ask for, and the largest picture a decoder may produce
// (width × height); larger ones are refused before any pixel buffer is allocated.
const int kMaxTargetSide = 4096;
const int64_t kMaxSourcePixels = 48LL * 1024 * 1024;
// Picture files larger than this are not read.
const size_t kMaxFileBytes = 64u * 1024 * 1024;
// Largest side of a raw (cover-cache) picture.
const int kMaxRawSide = 4096;

// Any thread; touches only the holder. Each answers 1 and fills the holder with exactly
// width × height pixels, or answers 0 with the holder emptied. Accepted pictures: JPEG,
// PNG, BMP, GIF (first frame), TIFF, WebP.
int decodeFile(PixelHolder* holder, const char* devicePath, int width, int height);
int decodeMemory(PixelHolder* holder, const uint8_t* bytes, size_t length, int width, int height);
// A raw file (the cover cache): 8 bytes (width, height, little-endian 32-bit), then
// width × height pixels, rows top to bottom.
int loadRawImage(PixelHolder* holder, const char* devicePath, int width, int height);
// Same layout from memory (length bytes).
int loadRawMemory(PixelHolder* holder, const uint8_t* bytes, size_t length, int width, int height);
// Any thread. Writes pixels in the raw layout to a device path (through a temporary file
// and a rename, so a reader never sees half a file). Answers 1, or 0 with a logged error.
int writeRawImage(const char* devicePath, const uint32_t* pixels, int width, int height);
// Any thread. Stretches src (srcWidth × srcHeight, stride srcStride pixels) into the
// holder at exactly width × height. Answers 1, or 0 with the holder emptied.
int scalePixels(PixelHolder* holder, const uint32_t* src, int srcWidth, int srcHeight,
                int srcStride, int width, int height);
}  // namespace BitmapFactory

}  // namespace tavro
