/*
 * Looks up strings and images by number in a resource file opened once, reading straight from the
 * descriptor with no cache. A public lookup takes the lock, turns its id into a directory index,
 * and lets readEntry check that entry and readAt fetch the bytes. The lock is held for the whole
 * lookup, so close cannot take the descriptor away in the middle. The private helpers take no lock
 * themselves and rely on the caller holding it.
 */
#include "graphics/ResourceFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

namespace {
// Builds the word byte by byte, so host byte order and alignment don't matter: 2C 01 00 00 gives
// 300.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

ResourceFile::~ResourceFile() {
    close();
}

// Besides releasing the descriptor, this zeroes the size and count, so later lookups answer 0. A
// second call finds -1 and closes nothing.
void ResourceFile::close() {
    MutexGuard guard(mLock);
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mFileSize = 0;
    mEntryCount = 0;
}

int ResourceFile::open(const char* devicePath) {
    close();
    int fd = devicePath ? sysOpen(devicePath, O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    uint8_t header[kHeaderSize];
    if (fd < 0 || fstat(fd, &st) != 0 || pread(fd, header, sizeof(header), 0) != kHeaderSize) {
        if (fd >= 0) ::close(fd);
        LOG_ERROR("Can't open resource file %s \n", devicePath ? devicePath : "(null)");
        return 0;
    }
    // The header was read into locals without the lock. Readers therefore find the file closed
    // until all fields are set together.
    MutexGuard guard(mLock);
    mFd = fd;
    mFileSize = uint64_t(st.st_size);
    mEntryCount = le32(header + 8);
    mDirectoryOffset = le32(header + 16);
    mDataBase = le32(header + 20);
    mFirstStringId = le32(header + 24);
    mLanguages = le32(header + 28);
    return 1;
}

bool ResourceFile::readAt(uint64_t offset, void* buffer, size_t length) {
    // Subtracting from the file size avoids a sum that could wrap. With 100 bytes in the file,
    // offset 90 allows a length of at most 10.
    if (offset > mFileSize || length > mFileSize - offset) return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        ssize_t n = pread(mFd, out, length, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means the file ended early, for instance because it was shortened after
        // open.
        if (n <= 0) return false;
        out += n;
        offset += uint64_t(n);
        length -= size_t(n);
    }
    return true;
}

int ResourceFile::readEntry(uint32_t index, Entry* entry) {
    if (mFd < 0 || index >= mEntryCount) return 0;
    uint8_t raw[kEntrySize];
    // The sum is made in 64 bits. With the directory at 32, entry 5 starts at 32 + 12 × 5 = 92.
    if (!readAt(uint64_t(mDirectoryOffset) + uint64_t(kEntrySize) * index, raw, sizeof(raw)))
        return 0;
    entry->offset = uint64_t(mDataBase) + le32(raw);
    entry->length = le32(raw + 4);
    entry->type = le32(raw + 8);
    // The record must lie wholly inside the file, whatever the words claim.
    if (entry->offset > mFileSize || entry->length > mFileSize - entry->offset) return 0;
    return 1;
}

// Translations of one string lie side by side. With first id 100 and 14 languages, string 102 in
// language 3 is entry 100 + 14 × 2 + 3 = 131.
int64_t ResourceFile::stringEntry(int id, int language) const {
    int64_t entry = int64_t(mFirstStringId) +
                    int64_t(mLanguages) * (int64_t(id) - int64_t(mFirstStringId)) + language;
    if (entry < 0 || entry > int64_t(UINT32_MAX)) return -1;
    return entry;
}

int ResourceFile::loadString(int id, wchar_t* buffer, int capacity) {
    return loadString(id, mLanguage, buffer, capacity);
}

int ResourceFile::loadString(int id, int language, wchar_t* buffer, int capacity) {
    MutexGuard guard(mLock);
    if (mFd < 0 || buffer == nullptr || capacity < 0 || id < 0) return 0;
    if (uint32_t(id) < mFirstStringId || language < 0) return 0;
    int64_t index = stringEntry(id, language);
    if (index < 0 || uint64_t(index) >= mEntryCount) return 0;
    Entry entry;
    if (!readEntry(uint32_t(index), &entry) || entry.type != TYPE_STRING) return 0;
    uint32_t count = entry.length / 4;
    // A string too long for the buffer is refused, not cut.
    if (count > uint32_t(capacity)) return 0;
    static_assert(sizeof(wchar_t) == 4, "wide characters are 32-bit code points");
    if (!readAt(entry.offset, buffer, size_t(count) * 4)) return 0;
    // Stored little-endian; this host is too, the arm device as well.
    buffer[count] = 0;
    return int(count);
}

int ResourceFile::imageSize(int id, int* width, int* height) {
    MutexGuard guard(mLock);
    Entry entry;
    uint8_t raw[kImageHeaderSize];
    if (id < 0 || !readEntry(uint32_t(id), &entry) || entry.type != TYPE_IMAGE ||
        entry.length < kImageHeaderSize || !readAt(entry.offset, raw, sizeof(raw)))
        return 0;
    uint64_t w = le32(raw), h = le32(raw + 4);
    // A 2 × 3 image must have a record of exactly 2 × 3 × 4 + 12 = 36 bytes.
    if (w > 0xFFFF || h > 0xFFFF || w * h * 4 + kImageHeaderSize != entry.length) return 0;
    if (width) *width = int(w);
    if (height) *height = int(h);
    return 1;
}

int ResourceFile::loadImage(int id, uint32_t header[3], uint32_t* pixels, int capacity) {
    MutexGuard guard(mLock);
    if (mFd < 0 || id < 0 || header == nullptr || pixels == nullptr) return 0;
    Entry entry;
    if (!readEntry(uint32_t(id), &entry) || entry.type != TYPE_IMAGE) return 0;
    if (entry.length < kImageHeaderSize || capacity < 0 || entry.length > uint32_t(capacity))
        return 0;
    uint8_t raw[kImageHeaderSize];
    if (!readAt(entry.offset, raw, sizeof(raw))) return 0;
    uint64_t w = le32(raw), h = le32(raw + 4);
    // Bounded sides and a 64-bit product: a lying header cannot wrap to match the length.
    if (w > 0xFFFF || h > 0xFFFF || w * h * 4 + kImageHeaderSize != entry.length) return 0;
    if (!readAt(entry.offset + kImageHeaderSize, pixels, size_t(w * h * 4))) return 0;
    // The header is filled only after the pixels have arrived, so it stays untouched on failure,
    // while pixels may be partly overwritten.
    header[0] = uint32_t(w);
    header[1] = uint32_t(h);
    header[2] = le32(raw + 8);
    return int(entry.length);
}

}  // namespace tavro
