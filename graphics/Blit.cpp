#include "graphics/Blit.h"

#include <string.h>

namespace tavro {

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
            for (int i = 0; i < width; i++) {
                uint32_t sp = s[i];
                uint32_t sa = sp >> 24;
                if (sa == 255)
                    d[i] = sp;
                else if (sa != 0)
                    d[i] = alphaOver(sp, d[i]);
            }
        }
        return 1;
    }
    return 0;
}

}  // namespace tavro
