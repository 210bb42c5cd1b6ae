/*
 * Turns a code point and a pixel size into text measures and coverage bitmaps. Advances and line
 * heights come from the width table gGraphicSystem holds for the size, so measuring renders
 * nothing. Glyphs are sought in gFontCache first; a miss picks a face by script and language,
 * renders through FreeType and offers the result to the cache. The bitmap getGlyph answers is
 * borrowed from the cache, FreeType or one shared scratch buffer, so it must be used before the
 * next request.
 */
#include "graphics/Font.h"

#include <string.h>

#include "graphics/FontCache.h"
#include "graphics/GraphicSystem.h"

namespace tavro {

const int Font::kSizes[Font::kSizeCount] = {8, 12, 16, 20, 24, 28, 32, 36, 48, 72};

namespace {
// These two bytes lie past the 65,536 per-character entries, out of reach of the masked index in
// advance.
const int kWidthDefault = 65538;
const int kWidthLineHeight = 65537;
// Rows of glyphs too large for the cache, compacted when FreeType pads them.
uint8_t gGlyphScratch[256 * 256];
}  // namespace

int Font::sizeIndex(int requested) {
    // Relies on kSizes ascending: the last entry not above the request wins, so 30 gives index 5
    // (28 pixels), and a request under 8 keeps index 0.
    int index = 0;
    for (int i = 0; i < kSizeCount; i++) {
        if (kSizes[i] <= requested) index = i;
    }
    return index;
}

int Font::setSize(int requested) {
    mSize = kSizes[sizeIndex(requested)];
    return mSize;
}

const uint8_t* Font::widthTable() const {
    return gGraphicSystem.widthTable(sizeIndex(mSize));
}

int Font::defaultAdvance() const {
    const uint8_t* table = widthTable();
    return table ? table[kWidthDefault] / 4 : 0;
}

int Font::advance(uint32_t codePoint) const {
    const uint8_t* table = widthTable();
    if (table == nullptr) return 0;
    // Clearing the low two bits makes a tab exactly four default advances: a stored 34 gives a tab
    // of 32 and a default of 34 / 4 = 8.
    if (codePoint == '\t') return table[kWidthDefault] & ~3;
    int a = table[codePoint & 0xFFFF];
    return a ? a : table[kWidthDefault] / 4;
}

int Font::lineHeight() const {
    const uint8_t* table = widthTable();
    return table ? table[kWidthLineHeight] : 0;
}

const uint8_t* Font::getGlyph(uint32_t codePoint, Size* size, int* top, bool* found) const {
    FontCache::Glyph glyph;
    if (found) *found = false;
    if (size) size->set(0, 0);
    if (top) *top = 0;
    // The key does not include the face, so GraphicSystem::setLanguage has to empty the cache when
    // the face for Han changes.
    if (!gFontCache.lookup(codePoint, mSize, mStyle, &glyph)) {
        FontFaces::Rendered r;
        int face = faceForCodePoint(codePoint, gGraphicSystem.getLanguage());
        if (!gGraphicSystem.faces().render(face, codePoint, mSize, &r)) return nullptr;
        if (!gFontCache.store(codePoint, mSize, mStyle, r.width, r.rows, r.top, r.buffer, r.pitch,
                              &glyph)) {
            // Reached when the cache refuses the glyph, for example for more than 256 coverage
            // bytes. One too large for the scratch buffer as well counts as not found.
            if (size_t(r.width) * size_t(r.rows) > sizeof(gGlyphScratch)) return nullptr;
            glyph.width = r.width;
            glyph.height = r.rows;
            glyph.top = r.top;
            glyph.coverage = nullptr;
            if (r.width > 0 && r.rows > 0) {
                if (r.pitch == r.width) {
                    glyph.coverage = r.buffer;
                } else {
                    for (int row = 0; row < r.rows; row++)
                        memcpy(gGlyphScratch + row * r.width, r.buffer + row * r.pitch,
                               size_t(r.width));
                    glyph.coverage = gGlyphScratch;
                }
            }
        }
    }
    if (found) *found = true;
    if (size) size->set(glyph.width, glyph.height);
    if (top) *top = glyph.top;
    return glyph.width > 0 ? glyph.coverage : nullptr;
}

int scriptClass(uint32_t c) {
    if (c <= 0x7F) return 0;
    if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3100 && c <= 0x312F) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xF900 && c <= 0xFAFF))
        return 1;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) return 3;
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
        (c >= 0xAC00 && c <= 0xD7AF))
        return 4;
    if (c >= 0x0E00 && c <= 0x0E7F) return 5;
    if (c >= 0x0400 && c <= 0x052F) return 6;
    if ((c >= 0x0080 && c <= 0x02AF) || (c >= 0x1E00 && c <= 0x1EFF)) return 7;
    return -1;
}

int thaiMarkKind(uint32_t c) {
    if (c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E)) return 1;
    if (c == 0x0E33) return 2;
    return 0;
}

int faceForCodePoint(uint32_t codePoint, int language) {
    int cls = scriptClass(codePoint);
    if (cls == 0) return 1;
    // Language matters only to Han and kana; setLanguage relies on this when it tests U+4E00
    // alone.
    if (cls == 1 || cls == 3) return language == 3 ? 2 : 1;
    return 0;
}

}  // namespace tavro
