/*
 * Prepares what drawing needs: the framebuffer mode, fonts, width tables, stock objects, resource
 * file and code page. The constructor only allocates the stock bitmap's memory and sets default
 * styles; initialize does the device and file work. Tables are read in full and checked for exact
 * size before they replace what is in use, so a failed load keeps the previous data. The
 * framebuffer descriptor stays open afterwards for blanking and page flips, and its absence is
 * tolerated throughout.
 */
#include "graphics/GraphicSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "graphics/FontCache.h"
#include "platform/DevicePath.h"
#include "platform/Surface.h"
#include "runtime/Log.h"

namespace tavro {

GraphicSystem gGraphicSystem;

const char* const GraphicSystem::kFramebufferPath = "/dev/graphics/fb0";
const char* const GraphicSystem::kResourcePath = "/system/tavro/apps/player.data";

namespace {
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};
typedef std::unique_ptr<FILE, FileCloser> File;

// Reads a whole file that must be exactly size bytes. Answers 1, 0 when it cannot be
// opened, -1 when it has another size or cannot be read.
int readExact(const char* devicePath, void* buffer, size_t size) {
    File file(sysFopen(devicePath, "rb"));
    if (!file) return 0;
    struct stat st;
    // The size is compared before reading, so a longer file is refused too, not just cut off.
    if (fstat(fileno(file.get()), &st) != 0 || uint64_t(st.st_size) != size) return -1;
    return fread(buffer, 1, size, file.get()) == size ? 1 : -1;
}
}  // namespace

GraphicSystem::GraphicSystem() {
    // One zeroed screen of 480 × 800 × 4 = 1,536,000 bytes, owned by this object and freed in the
    // destructor.
    mStockPixels = static_cast<uint32_t*>(calloc(size_t(kPageBytes), 1));
    mStockBitmap.set(kScreenWidth, kScreenHeight, 32, mStockPixels);
    mStockPen.set(0, 1, 0);
    mStockBrush.set(0, 0xFFFFFF, 0);
    mStockFont.setSize(16);
    mStockCanvas.attach(nullptr);
}

GraphicSystem::~GraphicSystem() {
    if (mFramebuffer >= 0) close(mFramebuffer);
    for (uint8_t*& table : mWidthTables) {
        free(table);
        table = nullptr;
    }
    free(mCodePage);
    mCodePage = nullptr;
    // Members are destroyed after this body runs, so the bitmap is pointed away from the pixels
    // before they are freed.
    mStockBitmap.set(0, 0, 32, nullptr);
    free(mStockPixels);
    mStockPixels = nullptr;
}

int GraphicSystem::openFramebuffer() {
    int fd = sysOpen(kFramebufferPath, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Headless and in a window there is no framebuffer: nothing is wrong.
        if (errno == ENOENT)
            LOG_INFO("no %s: no framebuffer to set up", kFramebufferPath);
        else
            LOG_ERROR("can't open %s: %s", kFramebufferPath, strerror(errno));
        return -1;
    }
    // Kept even when the mode calls below fail; from here on hasFramebuffer answers true.
    mFramebuffer = fd;
    struct fb_var_screeninfo info;
    memset(&info, 0, sizeof(info));
    if (ioctl(fd, FBIOGET_VSCREENINFO, &info) == 0) {
        // The panel's timing values are kept as the display reports them.
        info.xres = kScreenWidth;
        info.yres = kScreenHeight;
        info.xres_virtual = kScreenWidth;
        // Colour words are laid out as 0x00RRGGBB: blue in the low byte, red from bit 16, no alpha
        // bits.
        info.red.offset = 16;
        info.red.length = 8;
        info.green.offset = 8;
        info.green.length = 8;
        info.blue.offset = 0;
        info.blue.length = 8;
        info.transp.offset = 0;
        info.transp.length = 0;
        LOG_INFO("info xres %d yes %d bits_per_pixel %d", info.xres, info.yres,
                 info.bits_per_pixel);
        info.bits_per_pixel = 32;
        // Two pages one above the other, 1600 rows in all; flipDisplay pans between row 0 and row
        // 800.
        info.yres_virtual = kScreenHeight * 2;
    }
    if (ioctl(fd, FBIOPUT_VSCREENINFO, &info) != 0)
        LOG_ERROR("FBIOGET_VSCREENINFO set yres_virtual to 480 fail \n");
    return 0;
}

int GraphicSystem::initialize(Object* application) {
    mApplication = application;
    // Without a framebuffer the rest still runs: the surface engine's back end shows the
    // frames, and text, images and code pages are needed all the same.
    openFramebuffer();
    LOG_INFO("fb0 buffer address 0x%x \n", unsigned(mPageAddress[0]));
    mScreenWidth = kScreenWidth;
    mScreenHeight = kScreenHeight;
    mBytesPerRow = kScreenWidth * 4;
    mBitsPerPixel = 32;
    // The count of loaded faces is not looked at: start-up goes on with whatever opened.
    mFaces.open();
    initializeStockGraphic();
    // Here the language is compared with itself, so the glyph cache is left alone; the call serves
    // to load the code page.
    setLanguage(mLanguage);
    return 0;
}

// The new table is read into its own memory, and the old one is freed only after success. A
// pointer obtained from widthTable for this index therefore ends with the next successful load.
int GraphicSystem::loadWidthTable(int index, const char* devicePath) {
    if (index < 0 || index >= Font::kSizeCount || devicePath == nullptr) return 0;
    uint8_t* table = static_cast<uint8_t*>(malloc(kWidthTableBytes));
    if (table == nullptr) return 0;
    int rc = readExact(devicePath, table, kWidthTableBytes);
    if (rc <= 0) {
        free(table);
        if (rc == 0)
            LOG_ERROR("Can't open font width file [%d] \n", index);
        else
            LOG_ERROR("font width file [%d] %s is not %d bytes\n", index, devicePath,
                      kWidthTableBytes);
        return 0;
    }
    free(mWidthTables[index]);
    mWidthTables[index] = table;
    return 1;
}

const uint8_t* GraphicSystem::widthTable(int index) const {
    if (index < 0 || index >= Font::kSizeCount) return nullptr;
    // Null as well for an index in range whose file never loaded.
    return mWidthTables[index];
}

void GraphicSystem::initializeStockGraphic() {
    // The position in the size list is also the table index: index 2 is size 16 and reads
    // cwidth16.dat. A file that fails leaves its entry as it was, and the loop goes on.
    for (int i = 0; i < Font::kSizeCount; i++) {
        char path[64];
        snprintf(path, sizeof(path), "/system/tavro/cwidth/cwidth%d.dat", Font::kSizes[i]);
        loadWidthTable(i, path);
    }
    mStockBitmap.set(kScreenWidth, kScreenHeight, 32, mStockPixels);
    mStockPen.set(0, 1, 0);
    mStockBrush.set(0, 0xFFFFFF, 0);
    mStockFont.setSize(16);
    mStockCanvas.attach(nullptr);
    mResource.open(kResourcePath);
    // Strings follow the current language from the start, even if the code page load that comes
    // later in initialize fails.
    mResource.setLanguage(mLanguage);
}

const char* GraphicSystem::codePageFile(int languageId) {
    // Indexed by language id, with one entry for each of the 14 ids. Several ids share a file: 0
    // and 1 both use c_936.bin.
    static const char* const kFiles[kLanguageCount] = {
        "c_936.bin",    "c_936.bin",    "c_950.bin",    "c_932.bin",      "c_949_kr.bin",
        "c_874_th.bin", "c_866_ru.bin", "c_850_la.bin", "c_860_pu.bin",   "c_850_la.bin",
        "c_850_la.bin", "c_850_la.bin", "c_850_la.bin", "c_20280_it.bin",
    };
    if (languageId < 0 || languageId >= kLanguageCount) return nullptr;
    return kFiles[languageId];
}

int GraphicSystem::loadLanguageCodePage(int languageId) {
    const char* file = codePageFile(languageId);
    if (file == nullptr) return 0;
    char path[96];
    snprintf(path, sizeof(path), "/system/tavro/codepage/%s", file);
    // Read aside first, so a bad file never leaves half a table in use.
    std::unique_ptr<uint16_t[]> fresh(new uint16_t[kCodePageEntries]);
    int rc = readExact(path, fresh.get(), kCodePageBytes);
    if (rc == 0) {
        LOG_ERROR("Can't open id 0x%x codepage file\n", languageId);
        return 0;
    }
    if (rc < 0) {
        LOG_ERROR("codepage file %s is not %d bytes\n", path, kCodePageBytes);
        return 0;
    }
    // The shared table is allocated once and then overwritten in place, so a pointer from codePage
    // stays valid across language changes while its contents change.
    if (mCodePage == nullptr) {
        mCodePage = static_cast<uint16_t*>(malloc(kCodePageBytes));
        if (mCodePage == nullptr) return 0;
        LOG_INFO("allocate memory for codepage 0x%x\n", unsigned(uintptr_t(mCodePage)));
    }
    // Stored little-endian, as this host and the device are.
    memcpy(mCodePage, fresh.get(), kCodePageBytes);
    return 1;
}

// The code page comes first because it is the step that can fail; on failure the language, glyph
// cache and resource strings all stay as they were.
int GraphicSystem::setLanguage(int languageId) {
    if (!loadLanguageCodePage(languageId)) return 0;
    // Han and kana come from another face in Japanese: cached shapes of the old face
    // would stay on screen.
    if (faceForCodePoint(0x4E00, languageId) != faceForCodePoint(0x4E00, mLanguage))
        gFontCache.reset();
    // Assigned only after the comparison above, which needs the old language.
    mLanguage = languageId;
    mResource.setLanguage(languageId);
    return 1;
}

void GraphicSystem::setScreenBlank(int on) {
    // Reduced to 0 or 1 so that the comparison with mBlank holds for any non-zero argument.
    on = on ? 1 : 0;
    LOG_INFO("setScreenBlank\xA1\xA1%s", on ? "powerdown" : "unblank");
    if (on == mBlank) return;
    if (mFramebuffer >= 0) {
        int rc = ioctl(mFramebuffer, FBIOBLANK, on ? FB_BLANK_POWERDOWN : FB_BLANK_UNBLANK);
        if (rc != 0) {
            LOG_ERROR("setScreenBlank\xA1\xA1%d, err=%d", on, rc);
            // Leaving before mBlank changes keeps the old state on record, so a repeated call
            // tries the panel again.
            return;
        }
    }
    // Reached without a framebuffer as well, so the surface engine is told of the state in every
    // setup.
    gSurfaceEngine.setBlank(on != 0);
    mBlank = on;
}

void GraphicSystem::flipDisplay() {
    if (mFramebuffer < 0) return;
    struct fb_var_screeninfo info;
    // The current mode is read afresh so that the pan request differs from it only in yoffset.
    if (ioctl(mFramebuffer, FBIOGET_VSCREENINFO, &info) != 0) return;
    info.yoffset = mPage == 0 ? kScreenHeight : 0;
    if (ioctl(mFramebuffer, FBIOPAN_DISPLAY, &info) != 0) return;
    // Switched only after a successful pan, so mPage keeps naming the page on show: from page 0
    // the offset is 800, from page 1 it is 0.
    mPage ^= 1;
}

}  // namespace tavro
