#include "graphics/Blit.h"

#include <string.h>

namespace tavro {

namespace {
// alphaOver onto an opaque target (A = 255, f = sa) with red and blue in one word; each
// half is below 65,536, and (x + 1 + (x >> 8)) >> 8 is x / 255 there.
inline uint32_t blendOpaque(uint32_t s, uint32_t d, uint32_t f) {
    uint32_t nf = 255 - f;
    uint32_t rb = (s & 0x00FF00FFu) * f + (d & 0x00FF00FFu) * nf;
    uint32_t g = ((s >> 8) & 0xFFu) * f + ((d >> 8) & 0xFFu) * nf;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = ((g + 1 + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | g << 8;
}
}  // namespace

void fillWords(uint32_t* dst, uint32_t value, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        dst[i] = value;
        dst[i + 1] = value;
        dst[i + 2] = value;
        dst[i + 3] = value;
        dst[i + 4] = value;
        dst[i + 5] = value;
        dst[i + 6] = value;
        dst[i + 7] = value;
    }
    for (; i < count; i++) dst[i] = value;
}

int blockTransfer(uint32_t* dst, int dstStride, int dx, int dy, int width, int height,
                  const uint32_t* src, int srcStride, int sx, int sy, uint32_t rop,
                  uint32_t constantAlpha) {
    (void)constantAlpha;
    if (dst == nullptr || src == nullptr) return 0;
    if (width <= 0 || height <= 0) return 1;
    if (rop == ROP_COPY) {
        for (int row = 0; row < height; row++) {
            uint32_t* d = dst + (long)(dy + row) * dstStride + dx;
            const uint32_t* s = src + (long)(sy + row) * srcStride + sx;
            // memmove is the 16-byte mover and stays right when the rows overlap.
            memmove(d, s, size_t(width) * 4);
        }
        return 1;
    }
    if (rop == ROP_ALPHA) {
        for (int row = 0; row < height; row++) {
            uint32_t* d = dst + (long)(dy + row) * dstStride + dx;
            const uint32_t* s = src + (long)(sy + row) * srcStride + sx;
            // Opaque targets take the branch-free kernel, which is exact for every source
            // alpha (0 keeps the target, 255 gives the source); others the full rule.
            int i = 0;
            while (i < width) {
                int run = i;
                while (run < width && (d[run] >> 24) == 255) run++;
                for (; i < run; i++) d[i] = blendOpaque(s[i], d[i], s[i] >> 24);
                if (i < width) {
                    d[i] = alphaOver(s[i], d[i]);
                    i++;
                }
            }
        }
        return 1;
    }
    return 0;
}

}  // namespace tavro
