// The result of a folder walk: audio files in walk order with their folder picture and
// fingerprint.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

#include "runtime/Object.h"

namespace tavro {

struct AudioFileEntry {
    std::string path;
    std::string cover;  // the folder's picture (last picture met there), or empty
    std::string md5;    // fingerprint of path
    // What tells a scan the file changed: its size in bytes and its modification time in
    // nanoseconds, the latest of the file's, its cue sheet's and its folder picture's (-1:
    // unknown).
    int64_t size = -1;
    int64_t time = -1;
    // The sheet beside it with its base name and ".cue" as the folder spells it (a card's
    // file system ignores case, so "A.CUE" serves "A.flac"), or empty.
    std::string cueSheet;
};

// Which table a file name belongs to.
enum FileKind {
    kFileOther = 0,
    kFileAudio = 1,
    kFileCue = 2,
    kFilePicture = 3,
    kFilePlaylist = 4,  // m3u, m3u8
};

// Classifies a file name by its extension: the text after the last '.', when that dot is
// not the name's first character and the extension has at most four characters,
// compared in lower case.
FileKind classifyFileName(const char* name);

class AudioFileArray : public Object {
public:
    // Paths are built in buffers of this size; longer ones are skipped with a log line.
    static const int kPathSize = 1024;

    int count() const { return static_cast<int>(mEntries.size()); }
    // Null outside the array.
    const AudioFileEntry* get(int index) const;
    void clear() { mEntries.clear(); }
    void add(const std::string& path, const std::string& cover);
    void add(const AudioFileEntry& entry) { mEntries.push_back(entry); }

    // The scanner's thread; blocks on directory reads. Appends the audio files of a
    // device folder: subfolders' songs as their folder is met (before the rest of this
    // folder's), then this folder's in file-system order. Names starting with '.' are
    // skipped, and so are entries that are neither folders nor regular files (a FIFO
    // would block the reader) and folders already on the walk's path (link loops).
    // Stops reading when *stop becomes non-zero (stop may be null).
    void listFile(const char* folder, bool recursive, const std::atomic<unsigned char>* stop);

private:
    struct FolderId {
        dev_t dev;
        ino_t ino;
    };
    void listFile(const char* folder, bool recursive, const std::atomic<unsigned char>* stop,
                  std::vector<FolderId>* ancestors);

    std::vector<AudioFileEntry> mEntries;
};

}  // namespace tavro
