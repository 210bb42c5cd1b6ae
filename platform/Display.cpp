/*
 * Keeps a small table of display back ends, picks one by name and implements the one that draws
 * into memory. Back ends register a name and a factory; the start-up choice yields a name, and
 * creation looks that name up. The in-memory display is built in and needs no registration, so it
 * can serve as the last resort.
 */
#include "platform/Display.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/DevicePath.h"

namespace tavro {

namespace {

struct Entry {
    const char* name;
    DisplayFactory factory;
};
// Zero-initialised before any constructor runs, so back ends can register during static
// initialisation in whatever order their files come. Entries past the eighth are ignored.
Entry gEntries[8];
int gEntryCount = 0;
char gChosen[32];

DisplayBackend* makeOffscreen() {
    return new OffscreenDisplay();
}

}  // namespace

void registerDisplayBackend(const char* name, DisplayFactory factory) {
    if (gEntryCount < int(sizeof gEntries / sizeof gEntries[0]))
        gEntries[gEntryCount++] = Entry{name, factory};
}

DisplayBackend* createDisplayBackend(const char* name) {
    if (name == nullptr) return nullptr;
    if (strcmp(name, "offscreen") == 0) return makeOffscreen();
    for (int i = 0; i < gEntryCount; ++i)
        if (strcmp(gEntries[i].name, name) == 0) return gEntries[i].factory();
    return nullptr;
}

void setDisplayName(const char* name) {
    strncpy(gChosen, name != nullptr ? name : "", sizeof gChosen - 1);
    gChosen[sizeof gChosen - 1] = '\0';
}

const char* chosenDisplayName() {
    if (gChosen[0] != '\0') return gChosen;
    const char* env = getenv("TAVRO_DISPLAY");
    if (env != nullptr && *env != '\0') return env;
    const char* x = getenv("DISPLAY");
    const char* wl = getenv("WAYLAND_DISPLAY");
    bool server = (x != nullptr && *x != '\0') || (wl != nullptr && *wl != '\0');
    // A reachable server counts only if "sdl" was registered; otherwise the answer falls through
    // to "offscreen", and the framebuffer is not tried.
    for (int i = 0; server && i < gEntryCount; ++i)
        if (strcmp(gEntries[i].name, "sdl") == 0) return "sdl";
    // On the board itself the panel's framebuffer is a character device.
    struct stat st;
    if (!server && sysStat("/dev/graphics/fb0", &st) == 0 && S_ISCHR(st.st_mode))
        for (int i = 0; i < gEntryCount; ++i)
            if (strcmp(gEntries[i].name, "fb") == 0) return "fb";
    return "offscreen";
}

OffscreenDisplay::~OffscreenDisplay() {
    free(mFrame);
}

int OffscreenDisplay::open(int width, int height) {
    // The limit keeps a frame within 8192 × 8192 × 4 bytes, 256 MiB.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return -1;
    free(mFrame);
    mFrame = static_cast<uint32_t*>(calloc(size_t(width) * size_t(height), sizeof(uint32_t)));
    if (mFrame == nullptr) return -1;
    mWidth = width;
    mHeight = height;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) mFrame[i] = 0xFF000000u;
    return 0;
}

void OffscreenDisplay::present(const uint32_t* pixels, int width, int height) {
    // Counted even when the frame is dropped for a wrong size.
    ++mPresents;
    if (mFrame == nullptr || width != mWidth || height != mHeight) return;
    memcpy(mFrame, pixels, size_t(width) * size_t(height) * sizeof(uint32_t));
}

uint32_t OffscreenDisplay::pixel(int x, int y) const {
    // Blanking leaves the stored frame alone, so unblanking shows it again.
    if (mBlank || mFrame == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0xFF000000u;
    return mFrame[size_t(y) * size_t(mWidth) + size_t(x)];
}

}  // namespace tavro
