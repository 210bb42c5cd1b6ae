// Builds resource files in the layout ResourceFile reads (the resource compiler and the
// tests use it).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace tavro {

class ResourceWriter {
public:
    ResourceWriter(uint32_t firstStringId, uint32_t languages)
        : mFirstStringId(firstStringId), mLanguages(languages) {}

    // Makes the directory at least count entries long (empty entries have type 0).
    void reserve(uint32_t count);
    // Directory entry of string id in a language.
    uint32_t stringEntry(uint32_t id, uint32_t language) const {
        return mFirstStringId + mLanguages * (id - mFirstStringId) + language;
    }
    void setString(uint32_t id, uint32_t language, const std::u32string& text);
    void setImage(uint32_t entry, uint32_t width, uint32_t height, const uint32_t* pixels);
    // A record of any type and content (tests of refusals).
    void setRaw(uint32_t entry, uint32_t type, const std::string& bytes);
    uint32_t entryCount() const { return uint32_t(mEntries.size()); }

    // The whole file.
    std::string build() const;
    // Writes to a host path through a temporary file; a file with the same content is
    // left untouched. Answers 1 or 0.
    int writeTo(const std::string& hostPath) const;

private:
    struct Entry {
        uint32_t type = 0;
        std::string bytes;
    };
    uint32_t mFirstStringId;
    uint32_t mLanguages;
    std::vector<Entry> mEntries;
};

}  // namespace tavro
