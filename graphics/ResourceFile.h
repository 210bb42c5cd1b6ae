// Reader of the resource file: every image and user-visible string of the program, the
// strings once per language. Little-endian 32-bit words throughout.
//   header (32 bytes): -, -, entry count, -, directory offset, data base, first string id,
//                      languages per string
//   directory: entry count × (data offset from the base, length, type)
//   type 2 image: width, height, a third word, then width × height colour words
//   type 6 string: length / 4 code points, no terminator
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

class ResourceFile : public Object {
public:
    enum { TYPE_IMAGE = 2, TYPE_STRING = 6 };
    static const int kHeaderSize = 32;
    static const int kEntrySize = 12;
    static const int kImageHeaderSize = 12;

    ResourceFile() = default;
    ~ResourceFile() override;
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    // Application thread at start-up. Opens a device path and reads the header; any
    // earlier file is closed. Answers 1, or 0 with "Can't open resource file %s \n".
    int open(const char* devicePath);
    void close();
    bool isOpen() const { return mFd >= 0; }

    // The language whose translation loadString reads (0..13).
    void setLanguage(int language) { mLanguage = language; }
    int getLanguage() const { return mLanguage; }

    // Any thread (reads are positioned, so lookups never interleave). Copies string id
    // in the current language into buffer, terminated: answers the character count, or
    // 0 when the file is closed, the id is below the first string id, the entry is not
    // below the entry count, the entry is not a string, it lies outside the file, or it
    // has more than capacity characters (buffer holds capacity + 1).
    int loadString(int id, wchar_t* buffer, int capacity);
    // The same in a given language.
    int loadString(int id, int language, wchar_t* buffer, int capacity);
    // Any thread. Reads image record id: the 12-byte header into header and
    // width × height words into pixels. Answers the record length, or 0 when the file is
    // closed, id is negative or not below the entry count, the entry is not an image,
    // lies outside the file, its length differs from 12 + width × height × 4, or the
    // record is larger than capacity bytes (pixels holds capacity - 12 bytes).
    int loadImage(int id, uint32_t header[3], uint32_t* pixels, int capacity);
    // The image's width and height without its pixels; 1 or 0 as loadImage.
    int imageSize(int id, int* width, int* height);

    // Directory entry of string id in language, or -1 when the arithmetic leaves the
    // 32-bit range.
    int64_t stringEntry(int id, int language) const;
    uint32_t entryCount() const { return mEntryCount; }
    uint32_t firstStringId() const { return mFirstStringId; }
    uint32_t languagesPerString() const { return mLanguages; }

private:
    struct Entry {
        uint64_t offset;  // absolute, within the file
        uint32_t length;
        uint32_t type;
    };
    // Reads and checks directory entry index. Answers 1 or 0.
    int readEntry(uint32_t index, Entry* entry);
    bool readAt(uint64_t offset, void* buffer, size_t length);

    Mutex mLock;  // open and close against readers
    int mFd = -1;
    uint64_t mFileSize = 0;
    uint32_t mEntryCount = 0;
    uint32_t mDirectoryOffset = 0;
    uint32_t mDataBase = 0;
    uint32_t mFirstStringId = 0;
    uint32_t mLanguages = 0;
    int mLanguage = 1;
};

}  // namespace tavro
