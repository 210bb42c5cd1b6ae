/*
 * Collects records in memory by directory index and serialises them into one resource file. The
 * set methods encode their content as little-endian bytes and store it through setRaw, which grows
 * the directory as needed. Nothing reaches the disk until writeTo, which takes the complete image
 * from build, so records may be set in any order and a later one replaces an earlier one at the
 * same index.
 */
#include "graphics/ResourceWriter.h"

#include <stdio.h>

namespace tavro {

namespace {
void append32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(char(v >> (8 * i)));
}
}  // namespace

void ResourceWriter::reserve(uint32_t count) {
    if (mEntries.size() < count) mEntries.resize(count);
}

// Indexes skipped by the growth stay as empty records of type 0, which ResourceFile refuses as
// string or image.
void ResourceWriter::setRaw(uint32_t entry, uint32_t type, const std::string& bytes) {
    reserve(entry + 1);
    mEntries[entry].type = type;
    mEntries[entry].bytes = bytes;
}

void ResourceWriter::setString(uint32_t id, uint32_t language, const std::u32string& text) {
    std::string bytes;
    for (char32_t c : text) append32(bytes, uint32_t(c));
    setRaw(stringEntry(id, language), 6, bytes);
}

void ResourceWriter::setImage(uint32_t entry, uint32_t width, uint32_t height,
                              const uint32_t* pixels) {
    std::string bytes;
    append32(bytes, width);
    append32(bytes, height);
    append32(bytes, 0);
    for (size_t i = 0; i < size_t(width) * height; i++) append32(bytes, pixels[i]);
    setRaw(entry, 2, bytes);
}

std::string ResourceWriter::build() const {
    uint32_t count = uint32_t(mEntries.size());
    uint32_t directory = 32;
    // Data starts right after the directory. Two records of 20 and 8 bytes give base 32 + 24 = 56
    // and offsets 0 and 20.
    uint32_t base = directory + 12 * count;
    std::string out;
    append32(out, 0x52564154);  // "TAVR"
    append32(out, 1);
    append32(out, count);
    append32(out, 0);
    append32(out, directory);
    append32(out, base);
    append32(out, mFirstStringId);
    append32(out, mLanguages);
    uint32_t offset = 0;
    for (const Entry& e : mEntries) {
        append32(out, offset);
        append32(out, uint32_t(e.bytes.size()));
        append32(out, e.type);
        offset += uint32_t(e.bytes.size());
    }
    // Same order as the directory loop, since the offsets written there assume it.
    for (const Entry& e : mEntries) out += e.bytes;
    return out;
}

int ResourceWriter::writeTo(const std::string& hostPath) const {
    std::string content = build();
    FILE* old = fopen(hostPath.c_str(), "rb");
    if (old != nullptr) {
        std::string present;
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), old)) > 0) present.append(buf, n);
        fclose(old);
        if (present == content) return 1;
    }
    std::string temp = hostPath + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (f == nullptr) return 0;
    bool ok = fwrite(content.data(), 1, content.size(), f) == content.size();
    // Closing can report a write error that buffering had hidden, so its result counts too. It
    // comes first in the expression so that the file is closed even after a short write.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp.c_str(), hostPath.c_str()) != 0) {
        remove(temp.c_str());
        return 0;
    }
    return 1;
}

}  // namespace tavro
