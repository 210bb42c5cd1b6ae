// The Linux framebuffer of a real board (/dev/graphics/fb0, through the device root):
// a 32-bit mode with a virtual height of two pages, each frame written into the hidden
// page and shown by panning to it.
#pragma once

#include <linux/fb.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/Display.h"

namespace tavro {

class FbDisplay : public DisplayBackend {
public:
    static const char* const kDevice;  // "/dev/graphics/fb0"

    FbDisplay() = default;
    ~FbDisplay() override;
    const char* name() const override { return "fb"; }
    // Application thread. Sets the mode and maps both pages; -1 when the device is
    // missing or is no framebuffer (logged).
    int open(int width, int height) override;
    // Application thread. Converts into the hidden page and pans to it.
    void present(const uint32_t* pixels, int width, int height) override;
    // Application thread. Powers the panel down (blank level 4) or up (0).
    void setBlank(bool blank) override;
    bool blanked() const { return mBlank; }

    // Colour words (RGBA bytes in memory) to the panel's 32-bit pixels described by var.
    static void convertRow(uint32_t* dst, const uint32_t* src, int count,
                           const fb_var_screeninfo& var);

private:
    void release();

    int mFd = -1;
    uint8_t* mMap = nullptr;
    size_t mMapSize = 0;
    fb_var_screeninfo mVar{};
    uint32_t mLineLength = 0;
    int mPages = 1;
    int mShownPage = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mBlank = false;
};

}  // namespace tavro
