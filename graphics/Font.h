// Fonts: a pixel size from the fixed size list, advances from the precomputed width
// tables, glyphs from the three FreeType faces through the global glyph cache.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "graphics/Geometry.h"
#include "runtime/Object.h"

namespace tavro {

class Font : public Object {
public:
    static const int kSizeCount = 10;
    static const int kSizes[kSizeCount];  // 8, 12, 16, 20, 24, 28, 32, 36, 48, 72

    Font() = default;
    Font(const Font& o) : Object(), mSize(o.mSize), mStyle(o.mStyle) {}
    Font& operator=(const Font& o) {
        mSize = o.mSize;
        mStyle = o.mStyle;
        return *this;
    }

    // The largest list entry not above the request (below 8: 8; above 72: 72) becomes the
    // size; answers it.
    int setSize(int requested);
    int getSize() const { return mSize; }
    int getStyle() const { return mStyle; }
    // Index of a size in the list for a request, by the rule of setSize.
    static int sizeIndex(int requested);

    // Application thread (or under the drawing lock). Advance of a code point in pixels
    // from the width table: a tab is four default advances, a 0 entry the default
    // advance; 0 when the size has no table.
    int advance(uint32_t codePoint) const;
    int defaultAdvance() const;
    int lineHeight() const;
    // The width table of this size (65,540 bytes), or null.
    const uint8_t* widthTable() const;

    // Application thread (or under the drawing lock). The coverage bitmap of a glyph
    // (width × height bytes, rows without gaps, 0 no ink .. 255 full ink) with its size and
    // top offset below the line's top, or null when there is no glyph (or its width is 0).
    // The bytes stay valid until the next getGlyph. found (optional) tells a glyph
    // without coverage (a space) from no glyph at all.
    const uint8_t* getGlyph(uint32_t codePoint, Size* size, int* top, bool* found = nullptr) const;

private:
    int mSize = 16;
    int mStyle = 0;
};

// Script classes of code points (0 ASCII, 1 CJK, 3 kana, 4 Hangul, 5 Thai, 6 Cyrillic,
// 7 Latin extensions, -1 none of them).
int scriptClass(uint32_t codePoint);
// Thai marks: 1 for marks that sit on the previous character, 2 for U+0E33, else 0.
int thaiMarkKind(uint32_t codePoint);
// The face (0..2) that renders a code point in a language.
int faceForCodePoint(uint32_t codePoint, int language);

}  // namespace tavro
