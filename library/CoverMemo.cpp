/*
 * Shares the result of decoding an embedded picture between scanner workers, keyed by the
 * picture's bytes. A find that misses normally leaves a pending entry and answers false; that
 * caller decodes and calls remember, while others with the same bytes poll until pending clears.
 * From then on wrote can attach a cache file to the entry, and linkCopy gives that file further
 * names. One mutex guards the entries, the clock, the byte total and the failed folder paths.
 */
#include "library/CoverMemo.h"

#include <string.h>

#include "platform/DevicePath.h"
#include "runtime/Thread.h"

namespace tavro {

// Sizes are compared first, so memcmp only runs on pictures of equal length. The pointer goes into
// mEntries, so it holds only until that vector changes or mLock is released.
CoverMemo::Entry* CoverMemo::lookupLocked(const uint8_t* bytes, size_t size) {
    for (Entry& e : mEntries)
        if (e.bytes.size() == size && memcmp(e.bytes.data(), bytes, size) == 0) return &e;
    return nullptr;
}

bool CoverMemo::find(const uint8_t* bytes, size_t size, Decoded* out) {
    if (bytes == nullptr || size == 0) return false;
    for (;;) {
        {
            MutexGuard guard(mLock);
            Entry* e = lookupLocked(bytes, size);
            if (e == nullptr) {
                // This caller decodes; the others that meet these bytes wait for it.
                if (size > kBytes) return false;
                // Room is made before the new entry goes in: entries leave one at a time, lowest
                // used first, until fewer than 16 remain and the new bytes fit under kBytes.
                // Pending entries stay, because their decoder and its waiters will look them up
                // again.
                while (mEntries.size() >= kPictures || mHeld + size > kBytes) {
                    size_t oldest = mEntries.size();
                    for (size_t i = 0; i < mEntries.size(); ++i)
                        if (!mEntries[i].pending &&
                            (oldest == mEntries.size() || mEntries[i].used < mEntries[oldest].used))
                            oldest = i;
                    if (oldest == mEntries.size()) return false;  // all busy: not remembered
                    mHeld -= mEntries[oldest].bytes.size();
                    mEntries.erase(mEntries.begin() + static_cast<long>(oldest));
                }
                Entry fresh;
                fresh.bytes.assign(bytes, bytes + size);
                fresh.used = ++mClock;
                mHeld += size;
                mEntries.push_back(std::move(fresh));
                return false;
            }
            if (!e->pending) {
                e->used = ++mClock;
                *out = e->decoded;
                return true;
            }
        }
        // The guard's scope has ended, so the decoding worker can take mLock in remember while
        // this one waits.
        sleep(1);
    }
}

void CoverMemo::remember(const uint8_t* bytes, size_t size, const Decoded& decoded) {
    if (bytes == nullptr || size == 0) return;
    MutexGuard guard(mLock);
    Entry* e = lookupLocked(bytes, size);
    // Bytes that find declined to hold have no entry; their result is simply not kept.
    if (e == nullptr) return;
    e->decoded = decoded;
    e->pending = false;
}

void CoverMemo::wrote(const uint8_t* bytes, size_t size, const std::string& cachePath) {
    if (bytes == nullptr || size == 0) return;
    MutexGuard guard(mLock);
    Entry* e = lookupLocked(bytes, size);
    if (e != nullptr && !e->pending) e->file = cachePath;
}

bool CoverMemo::linkCopy(const uint8_t* bytes, size_t size, const char* cachePath) {
    if (bytes == nullptr || size == 0 || cachePath == nullptr) return false;
    std::string file;
    {
        MutexGuard guard(mLock);
        Entry* e = lookupLocked(bytes, size);
        if (e == nullptr || e->pending || e->file.empty()) return false;
        e->used = ++mClock;
        // Copied out so that the link is made without holding mLock.
        file = e->file;
    }
    // Cache files are only ever replaced whole (a new file renamed over the name), so the
    // linked file keeps the pixels it was written with.
    return sysLink(file.c_str(), cachePath) == 0;
}

bool CoverMemo::folderPictureFailed(const std::string& path) {
    MutexGuard guard(mLock);
    return mFailedFolders.count(path) != 0;
}

void CoverMemo::folderPictureFails(const std::string& path) {
    MutexGuard guard(mLock);
    mFailedFolders.insert(path);
}

void CoverMemo::clear() {
    MutexGuard guard(mLock);
    mEntries.clear();
    mFailedFolders.clear();
    mClock = 0;
    mHeld = 0;
}

}  // namespace tavro
