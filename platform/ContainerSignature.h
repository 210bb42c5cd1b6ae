// The demuxer a file's name and first bytes agree on, so neither the scan nor playback
// asks every demuxer libavformat has (its probe costs more than the rest of a row, and
// runs the code of every demuxer, module players' among them).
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

// Bytes of a file's head signedFormat wants to see.
const int kSignatureHead = 2048;

// Any thread; blocks on the file system. signedFormat for a host path: null when the file
// cannot be read or nothing is signed.
const AVInputFormat* signedFormatOf(const char* hostPath);

}  // namespace tavro
