// Our software surface engine: RGBA textures composed into a back buffer that a display
// back end shows. Pixels are 32-bit words with alpha in bits 24..31, blue 16..23, green
// 8..15, red 0..7 (RGBA 8888 bytes in memory), straight (not premultiplied) alpha. Used on the
// application thread only, except where the drawing lock says otherwise.
#pragma once

#include <stdint.h>

#include <memory>

#include "platform/kestin/KestinSystem.h"

namespace tavro {

class DisplayBackend;

// Describes a pixel array owned by somebody else.
class Bitmap {
public:
    Bitmap() = default;
    void set(int width, int height, int bitsPerPixel, void* pixels);
    void setBits(void* pixels) { mPixels = static_cast<uint32_t*>(pixels); }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getBitsPerPixel() const { return mBitsPerPixel; }
    uint32_t* getPixels() const { return mPixels; }

private:
    int mWidth = 0;
    int mHeight = 0;
    int mBitsPerPixel = 32;
    uint32_t* mPixels = nullptr;
};

// Owned pixels; assignment shares the content (three page textures rotate this way).
class SurfaceTexture {
public:
    SurfaceTexture() = default;
    // Replaces the content with a copy of the bitmap's pixels (32 bits only); the bitmap
    // may be reused at once. Answers 0, or -1 for an unusable bitmap.
    int create(const Bitmap& bitmap);
    int create(int width, int height, const uint32_t* pixels);
    // Releases the content (the platform's spelling).
    void destory();
    bool isEmpty() const { return !mContent; }
    int getWidth() const { return mContent ? mContent->width : 0; }
    int getHeight() const { return mContent ? mContent->height : 0; }
    const uint32_t* getPixels() const { return mContent ? mContent->pixels.get() : nullptr; }

private:
    struct Content {
        int width;
        int height;
        std::unique_ptr<uint32_t[]> pixels;
    };
    std::shared_ptr<Content> mContent;
};

class SurfaceEngine {
public:
    enum { FLAG_BLEND = 1, FLAG_COPY = 512 };

    SurfaceEngine();
    ~SurfaceEngine();

    // Once at start-up: sets the screen size and opens the display back end chosen by
    // name (null: chosenDisplayName()). Answers 0 or -1; with -1 it composes offscreen.
    int initialize(int width = 480, int height = 800, const char* display = nullptr);
    // Replaces the back end (tests); the engine owns it. Null means none.
    void setDisplay(DisplayBackend* display);
    DisplayBackend* display() const { return mDisplay.get(); }

    // Start of every render pass; answers 0.
    int errorHandling();
    // Back buffer to opaque black.
    void clear();
    void clear(float red, float green, float blue, float alpha);
    // flags 1: composed over the back buffer by the texture's alpha; 512: opaque copy.
    void drawTexture(const SurfaceTexture& texture, int x, int y, int flags);
    // Source rectangle scaled into the destination rectangle, composed by alpha.
    void drawTexture(const SurfaceTexture& texture, int sx, int sy, int sw, int sh, int dx, int dy,
                     int dw, int dh);
    // Shows the back buffer.
    void swapBuffer();
    // Waits for queued drawing (ours is synchronous).
    void finish() {}
    // Copies the composed back buffer (rows 0..height-1) into the texture.
    void genSceneTexture(SurfaceTexture& texture, int height, bool flag);
    // A scratch bitmap of exactly width × height, reused by the next call.
    Bitmap* getDrawBitmap(int width, int height);
    void setBlank(bool blank);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const uint32_t* backBuffer() const { return mBack.get(); }
    unsigned swapCount() const { return mSwaps; }
    // Held around every composition and direct drawing to the display.
    kestin::Mutex& drawLock() { return mDrawLock; }

private:
    int mWidth = 480;
    int mHeight = 800;
    std::unique_ptr<uint32_t[]> mBack;
    std::unique_ptr<uint32_t[]> mScratch;
    size_t mScratchSize = 0;
    Bitmap mScratchBitmap;
    std::unique_ptr<DisplayBackend> mDisplay;
    unsigned mSwaps = 0;
    kestin::Mutex mDrawLock;
};

extern SurfaceEngine gSurfaceEngine;

// Pixel kernels, exposed for the benchmarks. dst is opaque.
void blendRow(uint32_t* dst, const uint32_t* src, int count);
void copyRow(uint32_t* dst, const uint32_t* src, int count);

}  // namespace tavro
