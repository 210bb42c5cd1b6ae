#include "playback/SongPlaces.h"

#include <string.h>
#include <strings.h>

namespace tavro {

namespace {

// The folders whose songs are listened to in parts.
const char* const kSpokenFolders[] = {"audiobooks", "podcasts", "books"};

bool inSpokenFolder(const char* path) {
    // Every component but the last (the file's own name).
    for (const char* start = path; *start != '\0';) {
        const char* slash = strchr(start, '/');
        if (slash == nullptr) break;
        size_t length = size_t(slash - start);
        for (const char* folder : kSpokenFolders)
            if (length == strlen(folder) && strncasecmp(start, folder, length) == 0) return true;
        start = slash + 1;
    }
    return false;
}

}  // namespace

bool keepsOwnPlace(const MediaInfo& song) {
    if (song.iscue == 1 || song.path == nullptr) return false;
    return song.duration > kLongSongMs || inSpokenFolder(song.path);
}

}  // namespace tavro
