// The pixel kernels are the hot path of every frame; let the compiler vectorise them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "platform/Surface.h"

#include <string.h>

#include "platform/Display.h"

namespace tavro {

SurfaceEngine gSurfaceEngine;

void Bitmap::set(int width, int height, int bitsPerPixel, void* pixels) {
    mWidth = width;
    mHeight = height;
    mBitsPerPixel = bitsPerPixel;
    mPixels = static_cast<uint32_t*>(pixels);
}

// A bitmap of another depth is refused before the content is touched, so the texture keeps what it
// showed. The other overload empties the texture when it refuses.
int SurfaceTexture::create(const Bitmap& bitmap) {
    if (bitmap.getBitsPerPixel() != 32) return -1;
    return create(bitmap.getWidth(), bitmap.getHeight(), bitmap.getPixels());
}

// The limit of 8192 per side also keeps the 16.16 arithmetic of the scaled drawTexture within 32
// bits.
int SurfaceTexture::create(int width, int height, const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr || width > 8192 || height > 8192) {
        mContent.reset();
        return -1;
    }
    size_t n = size_t(width) * size_t(height);
    // Reuse the pixel store when nobody else shows it and the size is unchanged.
    if (!mContent || mContent.use_count() != 1 || mContent->width != width ||
        mContent->height != height) {
        // A texture that shares the old content keeps its pixels, because this one moves to a new
        // store instead of overwriting the shared one. The new array starts uninitialised; the
        // copy below fills all of it.
        auto c = std::make_shared<Content>();
        c->width = width;
        c->height = height;
        c->pixels.reset(new uint32_t[n]);
        mContent = std::move(c);
    }
    memcpy(mContent->pixels.get(), pixels, n * sizeof(uint32_t));
    return 0;
}

void SurfaceTexture::destory() {
    mContent.reset();
}

// out = (s·a + d·(255 − a)) / 255 per channel, two channels per 32-bit lane; written
// without branches so the compiler vectorises it.
void blendRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int count) {
    // Red and blue share one word, 16 bits apart. A lane reaches at most 255 · 255 + 128 = 65153,
    // and 65407 after the correction, so nothing carries into its neighbour. Adding 128 and then a
    // 256th of the sum gives the division by 255, rounded to nearest, without dividing. For s =
    // 255, a = 128, d = 0: 32640 + 128 = 32768, plus 128 is 32896, and shifted by 8 that is 128.
    for (int i = 0; i < count; ++i) {
        uint32_t s = src[i];
        uint32_t d = dst[i];
        uint32_t a = s >> 24;
        uint32_t na = 255u - a;
        uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * na + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t g = ((s >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * na + 0x80u;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        // The result is opaque whatever the source alpha was, which keeps the back buffer fit to
        // be the next call's dst.
        dst[i] = 0xFF000000u | rb | (g << 8);
    }
}

void copyRow(uint32_t* dst, const uint32_t* src, int count) {
    memcpy(dst, src, size_t(count) * sizeof(uint32_t));
}

SurfaceEngine::SurfaceEngine() {}
SurfaceEngine::~SurfaceEngine() {}

// Takes the drawing lock itself; the drawing methods below do not take it. The back buffer is made
// and blackened before the display opens. If the chosen back end is missing or fails to open, an
// OffscreenDisplay takes its place, so mDisplay is set even when the answer is -1.
int SurfaceEngine::initialize(int width, int height, const char* display) {
    kestin::Mutex::Autolock guard(mDrawLock);
    mWidth = width;
    mHeight = height;
    mBack.reset(new uint32_t[size_t(width) * size_t(height)]);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) mBack[i] = 0xFF000000u;
    const char* name = display != nullptr ? display : chosenDisplayName();
    mDisplay.reset(createDisplayBackend(name));
    if (mDisplay && mDisplay->open(width, height) == 0) return 0;
    mDisplay.reset(new OffscreenDisplay());
    mDisplay->open(width, height);
    return -1;
}

// The previous back end is destroyed before the new one opens. The new one gets the size from
// initialize, or 480 × 800 before that, and its open result is not passed on.
void SurfaceEngine::setDisplay(DisplayBackend* display) {
    mDisplay.reset(display);
    if (display != nullptr) display->open(mWidth, mHeight);
}

int SurfaceEngine::errorHandling() {
    return 0;
}

void SurfaceEngine::clear() {
    clear(0.f, 0.f, 0.f, 1.f);
}

void SurfaceEngine::clear(float red, float green, float blue, float) {
    if (!mBack) return;
    // Clamps first, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 255.
    auto channel = [](float v) -> uint32_t {
        if (v <= 0.f) return 0;
        if (v >= 1.f) return 255;
        return uint32_t(v * 255.f + 0.5f);
    };
    uint32_t c = 0xFF000000u | channel(blue) << 16 | channel(green) << 8 | channel(red);
    size_t n = size_t(mWidth) * size_t(mHeight);
    uint32_t* p = mBack.get();
    for (size_t i = 0; i < n; ++i) p[i] = c;
}

// Clips the texture to the screen and draws what is left row by row. With x = -10 and a texture
// 100 wide, x0 is 0 and x1 is 90, and each source row is read from column 10. Only FLAG_COPY is
// tested, so flags without that bit blend.
void SurfaceEngine::drawTexture(const SurfaceTexture& texture, int x, int y, int flags) {
    if (texture.isEmpty() || !mBack) return;
    int tw = texture.getWidth();
    int th = texture.getHeight();
    int x0 = x < 0 ? 0 : x;
    int y0 = y < 0 ? 0 : y;
    int x1 = x + tw > mWidth ? mWidth : x + tw;
    int y1 = y + th > mHeight ? mHeight : y + th;
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t* src = texture.getPixels();
    for (int row = y0; row < y1; ++row) {
        uint32_t* d = mBack.get() + size_t(row) * size_t(mWidth) + size_t(x0);
        const uint32_t* s = src + size_t(row - y) * size_t(tw) + size_t(x0 - x);
        if (flags & FLAG_COPY)
            copyRow(d, s, x1 - x0);
        else
            blendRow(d, s, x1 - x0);
    }
}

void SurfaceEngine::drawTexture(const SurfaceTexture& texture, int sx, int sy, int sw, int sh,
                                int dx, int dy, int dw, int dh) {
    if (texture.isEmpty() || !mBack || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    int tw = texture.getWidth();
    int th = texture.getHeight();
    // Clip the source to the texture.
    if (sx < 0 || sy < 0 || sx + sw > tw || sy + sh > th) {
        // The new destination is worked out completely before sx, sw and the rest change, since
        // the scale is dw / sw of the original rectangles. With sx = -10, sw = 100, dw = 200 and a
        // texture 50 wide, columns 0 to 50 remain: dx moves right by 20 and dw becomes 100. The
        // products are taken in 64 bits because two ints can overflow.
        int cx0 = sx < 0 ? 0 : sx, cy0 = sy < 0 ? 0 : sy;
        int cx1 = sx + sw > tw ? tw : sx + sw, cy1 = sy + sh > th ? th : sy + sh;
        if (cx0 >= cx1 || cy0 >= cy1) return;
        // Keep the scale; move the destination with the clipped source.
        int ndx = dx + int(int64_t(cx0 - sx) * dw / sw);
        int ndy = dy + int(int64_t(cy0 - sy) * dh / sh);
        int ndw = int(int64_t(cx1 - cx0) * dw / sw);
        int ndh = int(int64_t(cy1 - cy0) * dh / sh);
        sx = cx0, sy = cy0, sw = cx1 - cx0, sh = cy1 - cy0;
        dx = ndx, dy = ndy, dw = ndw, dh = ndh;
        if (dw <= 0 || dh <= 0) return;
    }
    if (sw == dw && sh == dh) {
        // Unscaled: compose rows directly.
        int x0 = dx < 0 ? 0 : dx, y0 = dy < 0 ? 0 : dy;
        int x1 = dx + dw > mWidth ? mWidth : dx + dw, y1 = dy + dh > mHeight ? mHeight : dy + dh;
        for (int row = y0; row < y1; ++row)
            blendRow(
                mBack.get() + size_t(row) * size_t(mWidth) + size_t(x0),
                texture.getPixels() + size_t(sy + row - dy) * size_t(tw) + size_t(sx + x0 - dx),
                x1 - x0);
        return;
    }
    // Nearest sample in 16.16 fixed point.
    uint32_t stepX = uint32_t((uint64_t(sw) << 16) / uint64_t(dw));
    // Source pixels per destination pixel, times 65536. Drawing 2 source rows onto 4 gives a step
    // of 32768, half a row.
    uint32_t stepY = uint32_t((uint64_t(sh) << 16) / uint64_t(dh));
    int x0 = dx < 0 ? 0 : dx, y0 = dy < 0 ? 0 : dy;
    int x1 = dx + dw > mWidth ? mWidth : dx + dw, y1 = dy + dh > mHeight ? mHeight : dy + dh;
    if (x0 >= x1 || y0 >= y1) return;
    uint32_t line[8192];
    const uint32_t* pixels = texture.getPixels();
    for (int row = y0; row < y1; ++row) {
        // The added half step samples at the middle of each destination pixel. With a step of
        // 32768 the four rows land on 0.25, 0.75, 1.25 and 1.75, so source rows 0, 0, 1, 1.
        // Counting from dy, not from the first visible row, keeps the picture in place when its
        // top is cut off.
        uint32_t syy = (uint32_t(row - dy) * stepY + stepY / 2) >> 16;
        if (syy >= uint32_t(sh)) syy = uint32_t(sh - 1);
        const uint32_t* s = pixels + size_t(sy + int(syy)) * size_t(tw) + size_t(sx);
        uint32_t fx = uint32_t(x0 - dx) * stepX + stepX / 2;
        for (int col = x0; col < x1; ++col, fx += stepX) {
            uint32_t sxx = fx >> 16;
            line[col - x0] = s[sxx < uint32_t(sw) ? sxx : uint32_t(sw - 1)];
        }
        // The samples are gathered into one line first, so scaled drawing uses the same blend
        // kernel as unscaled drawing.
        blendRow(mBack.get() + size_t(row) * size_t(mWidth) + size_t(x0), line, x1 - x0);
    }
}

// The count goes up even when there is no display to present to.
void SurfaceEngine::swapBuffer() {
    ++mSwaps;
    if (mDisplay && mBack) mDisplay->present(mBack.get(), mWidth, mHeight);
}

// A height of 0, below 0 or beyond the screen means the full height. Texture rows are as wide as
// the screen, so the top rows can be copied as one block.
void SurfaceEngine::genSceneTexture(SurfaceTexture& texture, int height, bool) {
    if (!mBack) return;
    if (height > mHeight || height <= 0) height = mHeight;
    texture.create(mWidth, height, mBack.get());
}

// The store only grows, so a smaller request reuses the larger array. Its pixels are not cleared:
// the caller finds leftovers and must write each pixel it uses. A larger request frees the old
// array, and pixel pointers taken from it then dangle.
Bitmap* SurfaceEngine::getDrawBitmap(int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
    size_t n = size_t(width) * size_t(height);
    if (n > mScratchSize) {
        mScratch.reset(new uint32_t[n]);
        mScratchSize = n;
    }
    mScratchBitmap.set(width, height, 32, mScratch.get());
    return &mScratchBitmap;
}

void SurfaceEngine::setBlank(bool blank) {
    if (mDisplay) mDisplay->setBlank(blank);
}

}  // namespace tavro
