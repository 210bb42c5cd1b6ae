// The one glyph cache: a fixed 1 MiB arena of a 24-byte header, an index of 65,536 slot
// numbers (one per code point modulo 65,536) and 276-byte slots in least-recently-used
// order. A slot holds a 19-byte header and up to 256 coverage bytes; larger glyphs are
// never cached. No allocation after construction.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "runtime/Object.h"

namespace tavro {

class FontCache : public Object {
public:
    static const size_t kArenaSize = 1048576;
    static const size_t kHeaderSize = 24;
    static const size_t kIndexEntries = 65536;
    static const size_t kSlotHeader = 19;
    static const size_t kSlotSize = (16 * 16 + 23) / 4 * 4;  // 276
    static const uint16_t kNoSlot = 0xFFFF;

    explicit FontCache(size_t arenaSize = kArenaSize);
    ~FontCache() override;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    struct Glyph {
        const uint8_t* coverage;  // null when width is 0
        int width;
        int height;
        int top;
    };
    // Application thread. A hit moves the slot to the most-recently-used end.
    bool lookup(uint32_t codePoint, int size, int style, Glyph* out);
    // Application thread. Stores a glyph of fewer than 257 coverage bytes in the least
    // recently used slot (nothing when the index already holds it). Answers 1 when stored,
    // with the stored glyph in out (optional).
    int store(uint32_t codePoint, int size, int style, int width, int height, int top,
              const uint8_t* coverage, int pitch, Glyph* out = nullptr);
    // Empties every slot (tests).
    void reset();

    uint32_t slotCount() const;
    // Counters for tests and benchmarks.
    uint32_t hits() const { return mHits; }
    uint32_t misses() const { return mMisses; }
    // The slot number of the least and most recently used slots.
    uint32_t leastRecent() const;
    uint32_t mostRecent() const;

private:
    void init(size_t arenaSize);
    uint8_t* slot(uint32_t index) const;
    void unlink(uint32_t index);
    void linkLast(uint32_t index);

    uint8_t* mArena = nullptr;
    uint32_t mHits = 0;
    uint32_t mMisses = 0;
};

extern FontCache gFontCache;

}  // namespace tavro
