// Deleting songs from storage: the queue lets go of the file before it is removed, and
// only a file that is really gone takes its entries and library rows with it.
#include <errno.h>
#include <string.h>

#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

bool sameFile(const MediaInfo* entry, const char* path) {
    return entry != nullptr && entry->path != nullptr && strcmp(entry->path, path) == 0;
}

}  // namespace

int Playlist::removeEntriesOfFile(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    if (sameFile(getPlayingItem(), path)) clearBootInfo();
    int current = mCurrent;
    int removed = 0;
    for (int i = getCount() - 1; i >= 0; --i) {
        if (!sameFile(getItem(i), path) || removeItem(i) != 1) continue;
        ++removed;
        if (i < current) --current;
    }
    if (current < 0) current = 0;
    if (current >= getCount()) current = 0;
    mCurrent = current;
    return removed;
}

int Playlist::deleteSongFile(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        LOG_ERROR("no file to delete");
        return 0;
    }
    // A paused song holds the file as well, and play would resume what is gone.
    if (sameFile(getPlayingItem(), path) && (isPlayingNow() || mPaused)) {
        LOG_INFO("stop the song before deleting %s", path);
        stopPlayback();
    }
    if (sysUnlink(path) != 0) {
        LOG_ERROR("can't delete %s (%s): its songs stay in the queue and the library", path,
                  strerror(errno));
        return 0;
    }
    int removed = removeEntriesOfFile(path);
    library()->deleteByPath(path);
    LOG_INFO("deleted %s, %d queue entries", path, removed);
    return 1;
}

}  // namespace tavro
