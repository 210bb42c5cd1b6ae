/*
 * Hands out a private copy of the frame on show, so a caller can work on it after the drawing goes
 * on. The source is the surface engine's back buffer, or the offscreen display's own frame once it
 * has presented one. A blanked display yields a black frame of the same size. captureScreen adds
 * nothing but the optional drawing lock, held across the whole copy.
 */
#include "sim/ScreenCapture.h"

#include <string.h>

#include "platform/Display.h"
#include "platform/Surface.h"
#include "platform/display/FbDisplay.h"
#include "platform/display/SdlDisplay.h"

namespace tavro {

namespace {

int copyFrame(std::unique_ptr<uint32_t[]>* pixels, int* width, int* height) {
    DisplayBackend* display = gSurfaceEngine.display();
    const uint32_t* src = gSurfaceEngine.backBuffer();
    int w = gSurfaceEngine.width();
    int h = gSurfaceEngine.height();
    bool blank = false;
    if (display != nullptr) {
        const char* name = display->name();
        // The name stands in for a type check: the static_cast below is valid only while a backend
        // answering this name is of that class.
        if (strcmp(name, "offscreen") == 0) {
            auto* off = static_cast<OffscreenDisplay*>(display);
            blank = off->blanked();
            if (off->frame() != nullptr && off->presentCount() > 0) {
                src = off->frame();
                w = off->width();
                h = off->height();
            }
        } else if (strcmp(name, "sdl") == 0) {
            blank = static_cast<SdlDisplay*>(display)->blanked();
        } else if (strcmp(name, "fb") == 0) {
            blank = static_cast<FbDisplay*>(display)->blanked();
        }
    }
    // Failing here leaves the caller's pixels and sizes untouched.
    if (src == nullptr || w <= 0 || h <= 0) return -1;
    size_t n = size_t(w) * size_t(h);
    pixels->reset(new uint32_t[n]);
    if (blank) {
        for (size_t i = 0; i < n; ++i) (*pixels)[i] = 0xFF000000u;
    } else {
        memcpy(pixels->get(), src, n * sizeof(uint32_t));
    }
    *width = w;
    *height = h;
    return 0;
}

}  // namespace

int captureScreen(std::unique_ptr<uint32_t[]>* pixels, int* width, int* height, bool lockDrawing) {
    if (!lockDrawing) return copyFrame(pixels, width, height);
    kestin::Mutex::Autolock guard(gSurfaceEngine.drawLock());
    return copyFrame(pixels, width, height);
}

}  // namespace tavro
