// Pixel kernels of the canvas: word fills, the block transfer and the alpha-over rule.
// Colour words: red in bits 0..7, green 8..15, blue 16..23, alpha 24..31.
#pragma once

#include <stdint.h>

namespace tavro {

enum RasterOp : uint32_t {
    ROP_COPY = 0x00CC0020u,
    ROP_ALPHA = 0x1000000Du,
};

// Source word s composed over target word d with the target's own alpha: the new alpha
// is 255 - (255 - sa)(255 - da)/255 and the source factor sa·255/A, at most 255.
inline uint32_t alphaOver(uint32_t s, uint32_t d) {
    uint32_t sa = s >> 24;
    if (sa == 255) return s;
    if (sa == 0) return d;
    uint32_t da = d >> 24;
    uint32_t a, f;
    if (da == 255) {
        // The same rule with its divisions worked out: A = 255 and f = sa.
        a = 255;
        f = sa;
    } else {
        a = 255 - (255 - sa) * (255 - da) / 255;
        f = sa * 255 / a;
        if (f > 255) f = 255;
    }
    uint32_t nf = 255 - f;
    uint32_t r = ((s & 0xFF) * f + (d & 0xFF) * nf) / 255;
    uint32_t g = (((s >> 8) & 0xFF) * f + ((d >> 8) & 0xFF) * nf) / 255;
    uint32_t b = (((s >> 16) & 0xFF) * f + ((d >> 16) & 0xFF) * nf) / 255;
    return a << 24 | b << 16 | g << 8 | r;
}

// Sets count words to value, eight at a time.
void fillWords(uint32_t* dst, uint32_t value, int count);

// Moves a width × height block from src (stride in pixels, at sx, sy) to dst (at dx, dy)
// with ROP_COPY or ROP_ALPHA. The caller has clipped the block to both buffers. The
// constant alpha is accepted and not read. Answers 1, or 0 for an unknown operation.
int blockTransfer(uint32_t* dst, int dstStride, int dx, int dy, int width, int height,
                  const uint32_t* src, int srcStride, int sx, int sy, uint32_t rop,
                  uint32_t constantAlpha);

}  // namespace tavro
