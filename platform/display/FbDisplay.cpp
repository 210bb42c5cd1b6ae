/*
 * Shows frames on a Linux framebuffer by writing into its mapped memory. open() asks for a 32-bit
 * mode with two pages, reads back what the driver really set and derives the row length, page
 * count and map size from that. present() converts a frame into the page not on show, pans to it
 * and remembers it as shown; with a single page it draws into the mapped one directly. release()
 * drops the mapping and the descriptor, for the destructor as well as for reopening and failed
 * opens.
 */
#include "platform/display/FbDisplay.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "platform/LogSink.h"

namespace tavro {

const char* const FbDisplay::kDevice = "/dev/graphics/fb0";

FbDisplay::~FbDisplay() {
    release();
}

void FbDisplay::release() {
    if (mMap != nullptr) munmap(mMap, mMapSize);
    if (mFd >= 0) close(mFd);
    mMap = nullptr;
    mFd = -1;
}

void FbDisplay::convertRow(uint32_t* dst, const uint32_t* src, int count,
                           const fb_var_screeninfo& var) {
    const uint32_t r = var.red.offset, g = var.green.offset, b = var.blue.offset;
    const bool alpha = var.transp.length > 0;
    const uint32_t a = var.transp.offset;
    for (int i = 0; i < count; ++i) {
        uint32_t c = src[i];
        // Red is the low byte of the source word: 0xFF332211 becomes 0x00112233 with red at bit
        // 16, green at 8 and blue at 0.
        uint32_t p = (c & 0xFFu) << r | ((c >> 8) & 0xFFu) << g | ((c >> 16) & 0xFFu) << b;
        // Where the panel has an alpha field it is set to opaque, whatever alpha the source holds.
        if (alpha) p |= 0xFFu << a;
        dst[i] = p;
    }
}

int FbDisplay::open(int width, int height) {
    release();
    mFd = sysOpen(kDevice, O_RDWR | O_CLOEXEC);
    if (mFd < 0) {
        PLOG_ERROR("can't open %s: %s", kDevice, strerror(errno));
        return -1;
    }
    struct stat st;
    fb_var_screeninfo var;
    if (fstat(mFd, &st) != 0 || !S_ISCHR(st.st_mode) ||
        ioctl(mFd, FBIOGET_VSCREENINFO, &var) != 0) {
        PLOG_ERROR("%s is no framebuffer", kDevice);
        release();
        return -1;
    }
    // The panel's template: 32 bits, RGB in bits 16, 8, 0, two pages for panning. The
    // timing values stay those the driver reported.
    var.xres = uint32_t(width);
    var.yres = uint32_t(height);
    var.xres_virtual = uint32_t(width);
    var.yres_virtual = uint32_t(height) * 2;
    var.xoffset = 0;
    var.yoffset = 0;
    var.bits_per_pixel = 32;
    var.red = {16, 8, 0};
    var.green = {8, 8, 0};
    var.blue = {0, 8, 0};
    var.transp = {0, 0, 0};
    var.activate = FB_ACTIVATE_NOW;
    if (ioctl(mFd, FBIOPUT_VSCREENINFO, &var) != 0) {
        // Not fatal: the mode read back below decides, and a large enough 32-bit mode with one
        // page will do.
        PLOG_ERROR("fb: the two-page mode was refused: %s", strerror(errno));
    }
    fb_fix_screeninfo fix;
    if (ioctl(mFd, FBIOGET_VSCREENINFO, &mVar) != 0 || ioctl(mFd, FBIOGET_FSCREENINFO, &fix) != 0 ||
        mVar.bits_per_pixel != 32 || mVar.xres < uint32_t(width) || mVar.yres < uint32_t(height)) {
        PLOG_ERROR("fb: no 32-bit mode of %dx%d", width, height);
        release();
        return -1;
    }
    // Rows may be padded, so the driver's length is used; only when it reports 0 is it taken as
    // four bytes a pixel.
    mLineLength = fix.line_length != 0 ? fix.line_length : mVar.xres_virtual * 4;
    mPages = mVar.yres_virtual >= mVar.yres * 2 ? 2 : 1;
    mMapSize = size_t(mLineLength) * mVar.yres * size_t(mPages);
    // A virtual height of two pages does not prove the memory for them: 480 rows of 3200 bytes
    // need 3072000 bytes for two pages, and with less only one is mapped.
    if (fix.smem_len != 0 && mMapSize > fix.smem_len) {
        mPages = 1;
        mMapSize = size_t(mLineLength) * mVar.yres;
    }
    void* map = mmap(nullptr, mMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, mFd, 0);
    if (map == MAP_FAILED) {
        PLOG_ERROR("fb: can't map %zu bytes: %s", mMapSize, strerror(errno));
        mMap = nullptr;
        release();
        return -1;
    }
    mMap = static_cast<uint8_t*>(map);
    mWidth = width;
    mHeight = height;
    // Starts from the page the driver shows, so the first frame goes to the other: yoffset 480
    // with yres 480 is page 1.
    mShownPage = int(mVar.yoffset / (mVar.yres != 0 ? mVar.yres : 1)) % mPages;
    PLOG_INFO("fb %ux%u, %d page(s), %u bytes a row", mVar.xres, mVar.yres, mPages, mLineLength);
    return 0;
}

void FbDisplay::present(const uint32_t* pixels, int width, int height) {
    if (mMap == nullptr || pixels == nullptr || width != mWidth || height != mHeight) return;
    int page = mPages == 2 ? 1 - mShownPage : 0;
    uint8_t* base = mMap + size_t(page) * size_t(mLineLength) * mVar.yres;
    for (int y = 0; y < height; ++y)
        convertRow(reinterpret_cast<uint32_t*>(base + size_t(y) * mLineLength),
                   pixels + size_t(y) * size_t(width), width, mVar);
    if (mPages < 2) return;
    fb_var_screeninfo var = mVar;
    var.yoffset = uint32_t(page) * mVar.yres;
    if (ioctl(mFd, FBIOPAN_DISPLAY, &var) != 0) {
        // Without panning both pages stay; the next frame goes to the shown one.
        PLOG_ERROR("fb: pan failed: %s", strerror(errno));
        mPages = 1;
        return;
    }
    mShownPage = page;
}

void FbDisplay::setBlank(bool blank) {
    // mBlank changes only when the driver accepted the call, so a failed request can be repeated.
    // With no device open just the flag changes.
    if (blank == mBlank) return;
    if (mFd >= 0 && ioctl(mFd, FBIOBLANK, blank ? FB_BLANK_POWERDOWN : FB_BLANK_UNBLANK) != 0) {
        PLOG_ERROR("fb: blank %d failed: %s", blank ? 1 : 0, strerror(errno));
        return;
    }
    mBlank = blank;
}

}  // namespace tavro
