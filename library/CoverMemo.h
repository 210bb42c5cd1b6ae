// What one scan learnt about cover pictures: the pixels of the embedded pictures it
// decoded last (the songs of an album usually embed the same bytes) and the folder
// pictures that could not be decoded, so no picture is decoded twice in a scan.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

class CoverMemo : public Object {
public:
    // Embedded pictures remembered at once, and their bytes together; the oldest gives
    // way.
    static const size_t kPictures = 16;
    static const size_t kBytes = 16 * 1024 * 1024;

    // What became of one picture's bytes.
    struct Decoded {
        bool ok = false;
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    CoverMemo() = default;
    CoverMemo(const CoverMemo&) = delete;
    CoverMemo& operator=(const CoverMemo&) = delete;

    // Scanner workers; may block while another worker decodes the same bytes. Answers
    // true with *out filled when these bytes were decoded before in this scan. Answers
    // false when they were not: the caller decodes them and must call remember.
    bool find(const uint8_t* bytes, size_t size, Decoded* out);
    // Scanner workers. The outcome for bytes the caller's find did not know.
    void remember(const uint8_t* bytes, size_t size, const Decoded& decoded);

    // Scanner workers. The cache file written last from the pixels of these bytes, and
    // another name for it: linkCopy makes cachePath a hard link to that file and answers
    // true, or answers false when there is none yet or the link fails (a file system
    // without links, say); the caller then writes the file itself.
    void wrote(const uint8_t* bytes, size_t size, const std::string& cachePath);
    bool linkCopy(const uint8_t* bytes, size_t size, const char* cachePath);

    // Scanner workers. Whether a folder picture failed to decode in this scan, and noting
    // that one did.
    bool folderPictureFailed(const std::string& path);
    void folderPictureFails(const std::string& path);

    // The scan's thread, between scans: forgets everything.
    void clear();

private:
    struct Entry {
        std::vector<uint8_t> bytes;
        bool pending = true;  // a worker is decoding them
        Decoded decoded;
        std::string file;  // cache file written from decoded, or empty
        uint64_t used = 0;
    };
    // With mLock held: the entry holding these bytes, or null.
    Entry* lookupLocked(const uint8_t* bytes, size_t size);

    Mutex mLock;
    std::vector<Entry> mEntries;
    uint64_t mClock = 0;
    size_t mHeld = 0;  // bytes of the pictures remembered
    std::unordered_set<std::string> mFailedFolders;
};

}  // namespace tavro
