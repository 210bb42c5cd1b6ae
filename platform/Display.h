// Display back ends: where the surface engine's composed frames go.
//   offscreen  memory only (tests, CI); screenshots as PNG
//   sdl        a desktop window (the simulator)
//   fb         the Linux framebuffer of a real board
// Chosen at start by --display / TAVRO_DISPLAY; the default is sdl when a display server
// is reachable, else offscreen.
#pragma once

#include <stdint.h>

namespace tavro {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual const char* name() const = 0;
    // Application thread, once. Answers 0, or -1 when the display cannot be used.
    virtual int open(int width, int height) = 0;
    // Application thread. Shows one composed frame of width × height colour words
    // (0xAABBGGRR, opaque). May block until the frame is shown.
    virtual void present(const uint32_t* pixels, int width, int height) = 0;
    // Application thread. Blanking shows black until unblanked.
    virtual void setBlank(bool blank) = 0;
};

typedef DisplayBackend* (*DisplayFactory)();
// Back ends outside platform/ (sdl, fb) register themselves at static initialisation.
void registerDisplayBackend(const char* name, DisplayFactory factory);
// A new back end by name, or null for an unknown name. The caller owns it.
DisplayBackend* createDisplayBackend(const char* name);
// The name chosen by setDisplayName, else TAVRO_DISPLAY, else the default rule.
const char* chosenDisplayName();
void setDisplayName(const char* name);

// Keeps frames in memory. Tests count presented frames and probe pixels.
class OffscreenDisplay : public DisplayBackend {
public:
    OffscreenDisplay() = default;
    ~OffscreenDisplay() override;
    const char* name() const override { return "offscreen"; }
    int open(int width, int height) override;
    void present(const uint32_t* pixels, int width, int height) override;
    void setBlank(bool blank) override { mBlank = blank; }

    // What a person would see now (black while blanked).
    uint32_t pixel(int x, int y) const;
    const uint32_t* frame() const { return mFrame; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    bool blanked() const { return mBlank; }
    unsigned presentCount() const { return mPresents; }

private:
    uint32_t* mFrame = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    bool mBlank = false;
    unsigned mPresents = 0;
};

}  // namespace tavro
