// The drawing context: paints into a 32-bit bitmap in memory with the selected styles and
// the effective clip (the bitmap, the clip region's rectangle and the clip rectangle).
// Text operations are in CanvasText.cpp. Application thread (or the drawing lock).
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "graphics/Font.h"
#include "graphics/Geometry.h"
#include "graphics/Paint.h"
#include "runtime/Object.h"

namespace tavro {

class Bitmap;
class SurfaceTexture;

enum DrawTextFlags : uint32_t {
    DT_LEFT = 0,
    DT_TOP = 0,
    DT_CENTER = 1,
    DT_RIGHT = 2,
    DT_VCENTER = 4,
    DT_BOTTOM = 8,
    DT_SINGLELINE = 0x20,
    DT_END_ELLIPSIS = 0x8000,
};

enum BackgroundMode { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };

// One laid-out line: start index into the text, character count, width in pixels.
struct TextLine {
    int start;
    int count;
    int width;
};

// Copies at most 256 characters of text into out (257 elements) with right-to-left runs
// reversed: a Hebrew letter followed by a space or a Hebrew letter starts a run that goes
// on while spaces and Hebrew letters follow (spaces after its last letter stay in place).
// Answers the count.
int reorderRightToLeft(const wchar_t* text, int length, wchar_t* out);

class Canvas : public Object {
public:
    static const int kMaxLines = 10;
    static const int kLineBuffer = 256;           // textOut's reordered line
    static const int kByteStringChars = 80;       // byte-string forms
    static const size_t kLaidOutBytesMax = 4096;  // byte strings laid out by drawText
    static const int kStringResourceChars = 257;
    // drawImage's transient buffer: a full screen and a header.
    static const int kImageBufferBytes = 480 * 800 * 4 + 32;

    Canvas();
    ~Canvas() override = default;
    Canvas(const Canvas&) = default;
    Canvas& operator=(const Canvas&) = default;

    // Resets to the stock objects with a view's screen rectangle as origin and clip (no
    // rectangle: origin 0, 0 and the stock bitmap's size).
    void attach(const Rect* area = nullptr);
    // Each setter answers the previous value. The canvas owns none of them.
    Bitmap* setBitmap(Bitmap* bitmap);
    Pen* setPen(Pen* pen);
    Brush* setBrush(Brush* brush);
    Font* setFont(Font* font);
    Region* setClipRegion(Region* region);
    Rect setClipRect(const Rect& rect);
    uint32_t setTextColor(uint32_t colour);
    uint32_t setBkColor(uint32_t colour);
    // Accepts 1..9; anything else answers -1 and changes nothing.
    int setBkMode(int mode);
    int setSpacing(int spacing);
    // Sets the selected font's size; answers the size chosen.
    int setFontSize(int size);

    Bitmap* getBitmap() const { return mBitmap; }
    Font* getFont() const { return mFont; }
    Brush* getBrush() const { return mBrush; }
    Pen* getPen() const { return mPen; }
    Region* getClipRegion() const { return mClipRegion; }
    const Rect& getClipRect() const { return mClipRect; }
    const Point& getOrigin() const { return mOrigin; }
    uint32_t getTextColor() const { return mTextColor; }
    uint32_t getBkColor() const { return mBkColor; }
    int getBkMode() const { return mBkMode; }
    int getSpacing() const { return mSpacing; }

    // The effective clip; answers false (and an empty rectangle) when nothing can draw.
    bool effectiveClip(Rect* out) const;

    // Drawing. Each answers 1, or 0 when nothing could be drawn.
    int clear(uint32_t colour);
    int fillRect(const Rect& rect, const Brush& brush);
    int frameRect(const Rect& rect, const Brush& brush);
    // Resource image id at x, y: blend 0 copies, else alpha-over.
    int drawImage(int imageId, int x, int y, int blend);
    // A caller's width × height buffer composed with alpha-over.
    int drawPixels(const uint32_t* pixels, int x, int y, int width, int height);
    // Reads resource image id into the engine's scratch bitmap, then recreates the texture
    // from it.
    int loadImageTexture(SurfaceTexture* texture, int imageId);
    void flipDisplay();

    // Text (CanvasText.cpp). length -1: up to the terminating 0.
    // One line with its top-left at x, y; answers the x after the last character.
    int textOut(int x, int y, const wchar_t* text, int length = -1);
    // Text laid out in rect by the DT_ flags; answers 1, or 0 when nothing was drawn.
    int drawText(const wchar_t* text, int length, const Rect& rect, uint32_t flags);
    // Width and height of one line.
    Size measureText(const wchar_t* text, int length = -1) const;
    // Byte strings (UTF-8 or the language's code page): one line of at most 80
    // characters, or laid out whole (up to kLaidOutBytesMax bytes).
    int textOut(int x, int y, const char* text, int length = -1);
    int drawText(const char* text, int length, const Rect& rect, uint32_t flags);
    // Resource strings in the current language; a missing string draws nothing and
    // answers the loader's result (0).
    int textOutString(int stringId, int x, int y);
    int drawTextString(int stringId, const Rect& rect, uint32_t flags);
    // Breaks text into at most kMaxLines lines of at most maxWidth; answers the count and
    // the block's width and height.
    int breakLines(const wchar_t* text, int length, int maxWidth, TextLine lines[kMaxLines],
                   Size* block) const;

private:
    int charWidth(uint32_t codePoint) const;
    // What textOut moves x by for a character: a Thai mark or a combining accent sits on
    // the character before it, so it adds nothing (U+0E33 half its glyph) whatever its
    // table entry says.
    int drawnWidth(uint32_t codePoint) const;
    // Composes a glyph's visible part (box at gx, gy clipped to clip).
    void composeGlyph(const uint8_t* coverage, int width, int height, int gx, int gy,
                      const Rect& clip);
    // textOut within an explicit clip.
    int textOutClipped(int x, int y, const wchar_t* text, int length, const Rect& clip);

    Region* mClipRegion = nullptr;
    Bitmap* mBitmap = nullptr;
    Pen* mPen = nullptr;
    Brush* mBrush = nullptr;
    Font* mFont = nullptr;
    Point mOrigin;
    Rect mClipRect;
    int mSpacing = 0;
    uint32_t mTextColor = 0x000000;
    uint32_t mBkColor = 0xFFFFFF;
    int mBkMode = BK_OPAQUE;
};

}  // namespace tavro
