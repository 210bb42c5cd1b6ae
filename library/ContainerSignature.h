// The demuxer a file's name and first bytes agree on, so the scan need not ask every
// demuxer libavformat has (its probe costs more than the rest of a row).
#pragma once

#include <stdint.h>

struct AVInputFormat;

namespace tavro {

namespace ff {
class FileReader;
}

// Any thread; may read more of the file (the frames behind a long ID3v2 tag). The demuxer
// when the name's extension names a container and the bytes carry its signature, else
// null (the full probe decides). head: the file's first size bytes, from offset 0.
const AVInputFormat* signedFormat(const char* name, const uint8_t* head, int size,
                                  ff::FileReader* file);

}  // namespace tavro
