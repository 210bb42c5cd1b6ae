/*
 * Keeps rendered glyph bitmaps in one block of memory, so that repeated text does not go back to
 * FreeType. The low 16 bits of a code point select an index entry, which names a slot; the slot's
 * stored code point, size and style then confirm the match. Slots form a doubly linked list from
 * least to most recently used, with its two ends in the arena header. A hit moves its slot to the
 * recent end, and a store overwrites the slot at the other end. If the arena could not be set up,
 * lookups miss and stores are refused.
 */
#include "graphics/FontCache.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/Log.h"

namespace tavro {

FontCache gFontCache;

namespace {
// Header words.
enum { H_FIRST, H_LAST, H_SLOTS, H_COUNT, H_SLOT_SIZE };
// Ends the list in both directions; it is a 32-bit link value, distinct from the 16-bit kNoSlot of
// the index.
const uint32_t kNone = 0xFFFFFFFFu;
const size_t kIndexOffset = FontCache::kHeaderSize;
const size_t kSlotsOffset = FontCache::kHeaderSize + FontCache::kIndexEntries * 2;  // 131,096

// Slot layout: next, previous, code point (32-bit each), size, style, width, height,
// top (8-bit), two spare bytes, then the coverage.
enum {
    S_NEXT = 0,
    S_PREV = 4,
    S_CODE = 8,
    S_SIZE = 12,
    S_STYLE = 13,
    S_WIDTH = 14,
    S_HEIGHT = 15,
    S_TOP = 16
};

uint32_t get32(const uint8_t* p) {
    // Copying bytes avoids any alignment or aliasing demands on the arena, which is a plain byte
    // array.
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
void put32(uint8_t* p, uint32_t v) {
    memcpy(p, &v, 4);
}
}  // namespace

FontCache::FontCache(size_t arenaSize) {
    init(arenaSize);
}

FontCache::~FontCache() {
    free(mArena);
    mArena = nullptr;
}

void FontCache::init(size_t arenaSize) {
    if (arenaSize < kSlotsOffset) {
        LOG_ERROR("memory is too small \n");
        return;
    }
    mArena = static_cast<uint8_t*>(malloc(arenaSize));
    if (mArena == nullptr) return;
    // With the default arena this is (1,048,576 - 131,096) / 276 = 3,324 slots, with 56 bytes left
    // over.
    size_t count = (arenaSize - kSlotsOffset) / kSlotSize;
    // The cap makes 65,534 the highest slot number, so kNoSlot (65,535) can never name a real
    // slot.
    if (count > 65535) count = 65535;
    put32(mArena + 4 * H_SLOTS, uint32_t(kSlotsOffset));
    put32(mArena + 4 * H_COUNT, uint32_t(count));
    put32(mArena + 4 * H_SLOT_SIZE, uint32_t(kSlotSize));
    put32(mArena + 20, 0);
    // Must follow the header writes, because reset reads the slot count from the arena.
    reset();
}

uint32_t FontCache::slotCount() const {
    return mArena ? get32(mArena + 4 * H_COUNT) : 0;
}
uint32_t FontCache::leastRecent() const {
    return mArena ? get32(mArena + 4 * H_FIRST) : kNone;
}
uint32_t FontCache::mostRecent() const {
    return mArena ? get32(mArena + 4 * H_LAST) : kNone;
}

uint8_t* FontCache::slot(uint32_t index) const {
    return mArena + kSlotsOffset + size_t(index) * kSlotSize;
}

void FontCache::reset() {
    if (mArena == nullptr) return;
    uint16_t* index = reinterpret_cast<uint16_t*>(mArena + kIndexOffset);
    for (size_t i = 0; i < kIndexEntries; i++) index[i] = kNoSlot;
    uint32_t count = slotCount();
    for (uint32_t i = 0; i < count; i++) {
        uint8_t* s = slot(i);
        memset(s, 0, kSlotHeader);
        // The list starts in slot order, so slot 0 is the first to be filled and the last slot
        // counts as most recent.
        put32(s + S_NEXT, i + 1 < count ? i + 1 : kNone);
        put32(s + S_PREV, i > 0 ? i - 1 : kNone);
    }
    put32(mArena + 4 * H_FIRST, count ? 0 : kNone);
    put32(mArena + 4 * H_LAST, count ? count - 1 : kNone);
    mHits = 0;
    mMisses = 0;
}

void FontCache::unlink(uint32_t i) {
    uint8_t* s = slot(i);
    uint32_t next = get32(s + S_NEXT), prev = get32(s + S_PREV);
    // A slot without a neighbour on one side is an end of the list, so the header word changes
    // instead of a neighbour's link.
    if (prev != kNone)
        put32(slot(prev) + S_NEXT, next);
    else
        put32(mArena + 4 * H_FIRST, next);
    if (next != kNone)
        put32(slot(next) + S_PREV, prev);
    else
        put32(mArena + 4 * H_LAST, prev);
}

void FontCache::linkLast(uint32_t i) {
    uint8_t* s = slot(i);
    uint32_t last = get32(mArena + 4 * H_LAST);
    put32(s + S_PREV, last);
    put32(s + S_NEXT, kNone);
    if (last != kNone)
        put32(slot(last) + S_NEXT, i);
    else
        put32(mArena + 4 * H_FIRST, i);
    put32(mArena + 4 * H_LAST, i);
}

bool FontCache::lookup(uint32_t codePoint, int size, int style, Glyph* out) {
    if (mArena == nullptr) return false;
    const uint16_t* index = reinterpret_cast<const uint16_t*>(mArena + kIndexOffset);
    uint32_t i = index[codePoint & 0xFFFF];
    // Also catches an empty entry, since kNoSlot is never below the slot count.
    if (i >= slotCount()) {
        mMisses++;
        return false;
    }
    uint8_t* s = slot(i);
    // An index entry can be stale: store reuses a slot without clearing the entry of the glyph it
    // held. Code points that share their low 16 bits also meet here, so the full key decides.
    if (get32(s + S_CODE) != codePoint || s[S_SIZE] != uint8_t(size) ||
        s[S_STYLE] != uint8_t(style)) {
        mMisses++;
        return false;
    }
    mHits++;
    if (get32(mArena + 4 * H_LAST) != i) {
        unlink(i);
        linkLast(i);
    }
    out->width = s[S_WIDTH];
    out->height = s[S_HEIGHT];
    // The cast back to a signed byte restores a negative top, which a glyph reaching above the
    // line's top has.
    out->top = int8_t(s[S_TOP]);
    out->coverage = out->width > 0 ? s + kSlotHeader : nullptr;
    return true;
}

int FontCache::store(uint32_t codePoint, int size, int style, int width, int height, int top,
                     const uint8_t* coverage, int pitch, Glyph* out) {
    if (mArena == nullptr || slotCount() == 0) return 0;
    // The limits on each side come before the product, which keeps it from overflowing. A 16 by 16
    // glyph (256 bytes) fits; 17 by 16 (272) does not.
    if (width < 0 || height < 0 || width > 255 || height > 255 || width * height >= 257) return 0;
    if (top < -128 || top > 127 || size < 0 || size > 255) return 0;
    if (width * height > 0 && (coverage == nullptr || pitch < width)) return 0;
    uint16_t* index = reinterpret_cast<uint16_t*>(mArena + kIndexOffset);
    uint32_t present = index[codePoint & 0xFFFF];
    // A glyph already held is refused with 0 and out is left untouched, so callers look up before
    // they store.
    if (present < slotCount()) {
        const uint8_t* s = slot(present);
        if (get32(s + S_CODE) == codePoint && s[S_SIZE] == uint8_t(size) &&
            s[S_STYLE] == uint8_t(style))
            return 0;
    }
    uint32_t i = get32(mArena + 4 * H_FIRST);
    uint8_t* s = slot(i);
    put32(s + S_CODE, codePoint);
    s[S_SIZE] = uint8_t(size);
    s[S_STYLE] = uint8_t(style);
    s[S_WIDTH] = uint8_t(width);
    s[S_HEIGHT] = uint8_t(height);
    s[S_TOP] = uint8_t(int8_t(top));
    // Rows are packed to the glyph's width, so the source padding is dropped and readers step by
    // width, not by pitch.
    for (int row = 0; row < height && width > 0; row++)
        memcpy(s + kSlotHeader + row * width, coverage + row * pitch, size_t(width));
    unlink(i);
    linkLast(i);
    // One entry serves all sizes and styles of a character: storing 'A' at 24 after 'A' at 16
    // hides the 16-pixel slot, which then drifts to the old end and is reused.
    index[codePoint & 0xFFFF] = uint16_t(i);
    if (out != nullptr) {
        out->width = width;
        out->height = height;
        out->top = top;
        out->coverage = width > 0 ? s + kSlotHeader : nullptr;
    }
    return 1;
}

}  // namespace tavro
