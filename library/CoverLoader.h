// Album pictures of songs, under one set of rules for the scan and the screens: the raw
// thumbnails cached under /data/.album_img (img_path), the folder pictures they may come
// from (coverimg_path), and the full-size picture of one song on the now-playing screen.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "graphics/BitmapFactory.h"
#include "library/CoverMemo.h"

namespace tavro {

class AudioTagReader;
class CoverMemo;
class MediaInfo;

// Side in pixels of a thumbnail the scan caches.
const int kCoverSide = 219;
// Folder of the cover cache.
extern const char* const kAlbumImageDir;

// Below this much free space on the cover cache's volume no cover is written, so the
// library's rows still find room.
const uint64_t kCoverSpaceReserve = 8ull << 20;
extern const char* const kCoverSpaceVolume;
// Any thread; blocks on statfs. True (logged once a spell) while the cover cache's volume
// has less than kCoverSpaceReserve free.
bool diskShortOfSpace();
// Any thread; blocks on the file system. Writes a decoded picture to the cache file
// (the cache folder is made when missing); nothing while the disk is short of space.
// Answers true when written.
bool storeCover(const char* cachePath, const PixelHolder& holder);
bool storeCover(const char* cachePath, const uint32_t* pixels, int width, int height);
// Any thread; blocks on decoding and the file system. Decodes picture bytes (an embedded
// cover) or a picture file (a folder picture) at side x side and stores it at cachePath.
// Answers true when the cache file was written.
bool cacheCoverBytes(const char* cachePath, const uint8_t* bytes, size_t size, int side);
bool cacheCoverFile(const char* cachePath, const char* picturePath, int side);

// Scanner threads; may block while another worker decodes the same bytes. The thumbnail
// of an embedded picture into out: decoded, or, with the scan's memo, taken from the same
// bytes decoded earlier in the scan. out->ok tells whether it decoded.
void decodeCoverBytes(const uint8_t* bytes, int size, CoverMemo* memo, CoverMemo::Decoded* out);

// Scanner threads; blocks on decoding and the file system. Decides the cover columns of a
// new row. kind and bytes come from the reader (kind -1: none); folderPicture may be
// empty. Decodes and writes the cache file when it is missing; two threads that want the
// same cache file take turns. With the scan's memo no picture is decoded twice in a scan
// (embedded bytes seen before reuse their pixels, a folder picture that failed is not
// tried again).
void resolveCover(int kind, const unsigned char* bytes, int size, const char* songMd5,
                  const std::string& folderPicture, std::string* imgPath, std::string* coverImgPath,
                  CoverMemo* memo = nullptr);

// Any thread; blocks on decoding and the file system. The picture of a song that has a
// cached cover (img_path set): its folder picture (coverimg_path) when that file exists,
// else the picture embedded in the file that reader has open, decoded into out at
// side x side. held names the folder picture out already holds (or null): it is kept,
// not decoded again. An embedded picture whose cache file has gone is cached again at
// thumbSide (logged "save file success"). Answers true when out holds the picture;
// false leaves out as it was or empty.
bool loadSongCover(const MediaInfo& entry, AudioTagReader* reader, int side, int thumbSide,
                   const char* held, PixelHolder* out);

}  // namespace tavro
