// The graphic system: display preparation, stock drawing objects, width tables, language
// and code page, the resource file, and screen blanking.
#pragma once

#include <stdint.h>

#include "graphics/Canvas.h"
#include "graphics/Font.h"
#include "graphics/FontFaces.h"
#include "graphics/Geometry.h"
#include "graphics/Paint.h"
#include "graphics/ResourceFile.h"
#include "platform/Surface.h"
#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

class GraphicSystem : public Object {
public:
    static const int kScreenWidth = 480;
    static const int kScreenHeight = 800;
    static const int kPageBytes = kScreenWidth * kScreenHeight * 4;
    static const int kWidthTableBytes = 65540;
    static const int kCodePageEntries = 65792;
    static const int kCodePageBytes = kCodePageEntries * 2;  // 131,584
    static const int kLanguageCount = 14;
    static const char* const kFramebufferPath;
    static const char* const kResourcePath;

    GraphicSystem();
    ~GraphicSystem() override;
    GraphicSystem(const GraphicSystem&) = delete;
    GraphicSystem& operator=(const GraphicSystem&) = delete;

    // Application thread, once at start-up, before SurfaceEngine::initialize: the
    // framebuffer when there is one, then fonts, width tables, stock objects, resource
    // file and the code page (all of these also without a framebuffer). Answers 0.
    int initialize(Object* application);
    // Width tables, stock objects and the resource file.
    void initializeStockGraphic();
    // Application thread. Loads the language's code page and, only on success, makes it
    // the current language (also of resource strings). Answers 1 or 0.
    int setLanguage(int languageId);
    int getLanguage() const { return mLanguage; }
    // Reads the language's code-page file into the shared table. Answers 1 or 0.
    int loadLanguageCodePage(int languageId);
    // The current code page (65,792 entries), or null before the first load.
    const uint16_t* codePage() const { return mCodePage; }
    // The file of a language's code page, or null for an unknown id.
    static const char* codePageFile(int languageId);

    // Application thread. Blanks (1) or unblanks (0) the panel; the render loop draws
    // nothing while blanked. Repeating the present state does nothing.
    void setScreenBlank(int on);
    int getScreenBlank() const { return mBlank; }
    // Pans the framebuffer to the other page (nothing without one).
    void flipDisplay();

    // Loads one width table by its position in the size list (a file of another size is
    // refused). Answers 1 or 0.
    int loadWidthTable(int index, const char* devicePath);
    const uint8_t* widthTable(int index) const;

    ResourceFile& resource() { return mResource; }
    FontFaces& faces() { return mFaces; }
    Canvas& stockCanvas() { return mStockCanvas; }
    Bitmap& stockBitmap() { return mStockBitmap; }
    Pen& stockPen() { return mStockPen; }
    Brush& stockBrush() { return mStockBrush; }
    Font& stockFont() { return mStockFont; }
    Mutex& mutex() { return mMutex; }
    Object* application() const { return mApplication; }
    bool hasFramebuffer() const { return mFramebuffer >= 0; }

    int mScreenWidth = kScreenWidth;
    int mScreenHeight = kScreenHeight;
    int mBitsPerPixel = 32;
    int mBytesPerRow = kScreenWidth * 4;

private:
    int openFramebuffer();

    Object* mApplication = nullptr;
    int mFramebuffer = -1;
    int mBlank = 0;
    int mPage = 0;
    uintptr_t mPageAddress[2] = {0, uintptr_t(kPageBytes)};
    Rect mRects[4];
    Bitmap mStockBitmap;
    // The stock bitmap's pixels: the framebuffer is not mapped, so it gets memory of its own.
    uint32_t* mStockPixels = nullptr;
    Pen mStockPen;
    Brush mStockBrush;
    Font mStockFont;
    Canvas mStockCanvas;  // after the stock objects it points to
    Mutex mMutex;
    uint8_t* mWidthTables[Font::kSizeCount] = {};
    ResourceFile mResource;
    FontFaces mFaces;
    int mLanguage = 1;
    uint16_t* mCodePage = nullptr;
};

extern GraphicSystem gGraphicSystem;

}  // namespace tavro
