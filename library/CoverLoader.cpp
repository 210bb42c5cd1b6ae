#include "library/CoverLoader.h"

#include <errno.h>
#include <string.h>
#include <sys/statfs.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "library/AudioTagReader.h"
#include "library/MediaTypes.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

namespace tavro {

const char* const kAlbumImageDir = "/data/.album_img";
const char* const kCoverSpaceVolume = "/data";

namespace {

// Cache files being made right now. The workers meet the songs of one folder side
// by side; a second worker that wants the same picture waits for the first rather than
// writing the same file beside it (one of the two writes would fail and leave its song
// without a cover).
class CoverClaim {
public:
    explicit CoverClaim(const std::string& cachePath) : mPath(cachePath) {
        for (;;) {
            {
                MutexGuard guard(sLock);
                // The search and the push happen under one hold of sLock, so two threads cannot
                // both find the path absent and claim it.
                if (std::find(sBusy.begin(), sBusy.end(), mPath) == sBusy.end()) {
                    sBusy.push_back(mPath);
                    return;
                }
            }
            // The guard's scope has ended here. Pausing with sLock held would keep the owner's
            // destructor from removing its entry.
            sleep(2);
        }
    }
    ~CoverClaim() {
        MutexGuard guard(sLock);
        // The constructor adds a path only when it is absent, so exactly one entry matches and
        // find cannot return end().
        sBusy.erase(std::find(sBusy.begin(), sBusy.end(), mPath));
    }
    // A copy would erase the same entry a second time when destroyed.
    CoverClaim(const CoverClaim&) = delete;
    CoverClaim& operator=(const CoverClaim&) = delete;

private:
    static Mutex sLock;
    static std::vector<std::string> sBusy;
    std::string mPath;
};

Mutex CoverClaim::sLock;
std::vector<std::string> CoverClaim::sBusy;

}  // namespace

bool diskShortOfSpace() {
    // Rows matter more than covers: a cover (192 KB) is only written with room to spare.
    static std::atomic<bool> sShort{false};
    struct statfs fs;
    // When the free space cannot be read, the volume counts as having room and the write is
    // attempted.
    if (sysStatfs(kCoverSpaceVolume, &fs) != 0) return false;
    // Both factors are widened first so the product is formed in 64 bits. With 4096-byte blocks
    // the reserve is 2048 blocks: 2047 available is short, 2048 is not.
    bool isShort = uint64_t(fs.f_bavail) * uint64_t(fs.f_bsize) < kCoverSpaceReserve;
    // exchange returns the previous state, so among threads that see the change together only one
    // logs it.
    if (isShort && !sShort.exchange(true))
        LOG_WARN("%s is short of space: covers are not cached", kCoverSpaceVolume);
    if (!isShort && sShort.exchange(false))
        LOG_INFO("%s has room again: covers are cached", kCoverSpaceVolume);
    return isShort;
}

bool storeCover(const char* cachePath, const PixelHolder& holder) {
    return storeCover(cachePath, holder.pixels, holder.width, holder.height);
}

bool storeCover(const char* cachePath, const uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return false;
    if (diskShortOfSpace()) return false;
    // Another worker may make the folder between the check and the mkdir, so EEXIST counts as
    // success.
    if (!sysExists(kAlbumImageDir) && sysMkdir(kAlbumImageDir, 0777) != 0 && errno != EEXIST) {
        LOG_ERROR("mkdir %s failed: %s", kAlbumImageDir, strerror(errno));
        return false;
    }
    return BitmapFactory::writeRawImage(cachePath, pixels, width, height) == 1;
}

void decodeCoverBytes(const uint8_t* bytes, int size, CoverMemo* memo, CoverMemo::Decoded* out) {
    if (memo != nullptr && memo->find(bytes, static_cast<size_t>(size), out)) return;
    PixelHolder holder;
    out->ok = BitmapFactory::decodeMemory(&holder, bytes, static_cast<size_t>(size), kCoverSide,
                                          kCoverSide) == 1 &&
              holder.width > 0 && holder.height > 0 && holder.pixels != nullptr;
    if (out->ok) {
        out->width = holder.width;
        out->height = holder.height;
        // A full 219 x 219 thumbnail is 47,961 pixels, or 191,844 bytes at four bytes each.
        out->pixels.assign(holder.pixels,
                           holder.pixels + size_t(holder.width) * size_t(holder.height));
    }
    // A failed decode is handed over too, with ok false, not just usable pixels.
    if (memo != nullptr) memo->remember(bytes, static_cast<size_t>(size), *out);
}

bool cacheCoverBytes(const char* cachePath, const uint8_t* bytes, size_t size, int side) {
    PixelHolder holder;
    return BitmapFactory::decodeMemory(&holder, bytes, size, side, side) == 1 &&
           storeCover(cachePath, holder);
}

bool cacheCoverFile(const char* cachePath, const char* picturePath, int side) {
    PixelHolder holder;
    return BitmapFactory::decodeFile(&holder, picturePath, side, side) == 1 &&
           storeCover(cachePath, holder);
}

void resolveCover(int kind, const unsigned char* bytes, int size, const char* songMd5,
                  const std::string& folderPicture, std::string* imgPath, std::string* coverImgPath,
                  CoverMemo* memo) {
    *imgPath = "(null)";
    *coverImgPath = "(null)";
    if (kind >= 0) {
        std::string cache = std::string(kAlbumImageDir) + "/" + (songMd5 ? songMd5 : "");
        CoverClaim claim(cache);
        if (sysExists(cache.c_str())) {
            *imgPath = cache;
            return;
        }
        if (size > 0 && bytes != nullptr) {
            // The songs of an album embed the same picture: their cache files, which hold
            // the same bytes, become names of one file.
            if (memo != nullptr && !diskShortOfSpace() &&
                memo->linkCopy(bytes, static_cast<size_t>(size), cache.c_str())) {
                *imgPath = cache;
                return;
            }
            CoverMemo::Decoded decoded;
            decodeCoverBytes(bytes, size, memo, &decoded);
            if (decoded.ok &&
                storeCover(cache.c_str(), decoded.pixels.data(), decoded.width, decoded.height)) {
                *imgPath = cache;
                if (memo != nullptr) memo->wrote(bytes, static_cast<size_t>(size), cache);
            }
        }
        return;
    }
    if (folderPicture.empty()) return;
    char pictureMd5[33];
    fingerprint(folderPicture.c_str(), pictureMd5);
    std::string cache = std::string(kAlbumImageDir) + "/" + pictureMd5;
    CoverClaim claim(cache);
    if (sysExists(cache.c_str())) {
        *imgPath = cache;
        *coverImgPath = folderPicture;
        return;
    }
    // A picture that would not decode for one song of the folder will not for the next.
    if (memo != nullptr && memo->folderPictureFailed(folderPicture)) return;
    LOG_INFO("info.cover.getString()=%s", folderPicture.c_str());
    PixelHolder holder;
    if (BitmapFactory::decodeFile(&holder, folderPicture.c_str(), kCoverSide, kCoverSide) != 1) {
        if (memo != nullptr) memo->folderPictureFails(folderPicture);
        return;
    }
    if (storeCover(cache.c_str(), holder)) {
        *imgPath = cache;
        *coverImgPath = folderPicture;
    }
}

bool loadSongCover(const MediaInfo& entry, AudioTagReader* reader, int side, int thumbSide,
                   const char* held, PixelHolder* out) {
    if (out == nullptr || !hasText(entry.img_path)) return false;
    if (hasText(entry.coverimg_path) && sysExists(entry.coverimg_path)) {
        // The songs of an album share their folder's picture: decode it once.
        if (held != nullptr && strcmp(held, entry.coverimg_path) == 0) return true;
        // A folder picture that exists but does not decode falls through to the embedded one.
        if (BitmapFactory::decodeFile(out, entry.coverimg_path, side, side) == 1) return true;
    }
    if (reader == nullptr || reader->getCover() < 1) return false;
    const uint8_t* bytes = reader->coverBytes();
    size_t size = size_t(reader->coverSize());
    if (BitmapFactory::decodeMemory(out, bytes, size, side, side) != 1) return false;
    // The cache went missing: write it again for the list screens.
    if (!sysExists(entry.img_path) && cacheCoverBytes(entry.img_path, bytes, size, thumbSide))
        LOG_INFO("save file success");
    // The result depends on the decode into out alone; failing to rewrite the thumbnail does not
    // change it.
    return true;
}

}  // namespace tavro
