// The provider's playlist-file import: a playlist file read on its own thread, each song
// it names that the library does not know scanned in with its folder, then all of them
// added in one step to the user playlist named after the file.
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "library/FolderSongs.h"
#include "library/MediaProvider.h"
#include "library/PlaylistFile.h"
#include "library/UserPlaylists.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

// Carries the arguments to the import thread. The file name is a copy, since the caller's text may
// be gone by the time the thread reads it.
struct ImportRequest {
    mediaprovider* provider;
    std::string file;
};

// The whole file, when it is a readable regular file of at most kM3uFileMax bytes.
bool readWhole(const char* path, std::string* out) {
    struct stat st;
    // Folders and devices are refused before opening: their size says nothing about their content,
    // and opening a pipe could block.
    if (sysStat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        LOG_ERROR("playlist file %s cannot be read", path);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kM3uFileMax) {
        LOG_ERROR("playlist file %s is too big (%lld bytes): nothing imported", path,
                  static_cast<long long>(st.st_size));
        return false;
    }
    FILE* f = sysFopen(path, "rb");
    if (f == nullptr) {
        LOG_ERROR("playlist file %s cannot be opened", path);
        return false;
    }
    out->clear();
    char buffer[8192];
    size_t n;
    // The size is checked again while reading, because the file may have grown since sysStat. At
    // most one buffer beyond the limit is kept before the loop stops.
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && out->size() <= kM3uFileMax)
        out->append(buffer, n);
    // fread answers 0 both at the end and on an error; ferror tells them apart.
    bool ok = !ferror(f) && out->size() <= kM3uFileMax;
    fclose(f);
    if (!ok) LOG_ERROR("playlist file %s could not be read whole", path);
    return ok;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return sysStat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void* mediaprovider::playlistFileEntry(void* arg) {
    pthread_detach(pthread_self());
    ImportRequest* r = static_cast<ImportRequest*>(arg);
    mediaprovider* self = r->provider;
    self->notify(kNotifyNowPlaying, FILE_SCANNER_START, 0);
    int added = self->m3ufilemediascanner(r->file.c_str());
    {
        MutexGuard guard(self->mImportedLock);
        self->mImportedName = playlistNameOfFile(r->file.c_str());
    }
    // Also after a file that could not be read: the scanner view waits for the end.
    self->mFileScanFlag = 1;
    self->notify(kNotifyNowPlaying, FILE_SCANNER_END, 0);
    self->notify(kNotifyNowPlaying, PLAYLIST_IMPORT_END, added);
    self->mPlaylistFileScanFlag = 0;
    self->mPlaylistImportRunning = 0;
    delete r;
    return nullptr;
}

std::string mediaprovider::importedPlaylistName() {
    MutexGuard guard(mImportedLock);
    return mImportedName;
}

int mediaprovider::startPlaylistFileScan(const char* file) {
    if (file == nullptr || file[0] == '\0') return -1;
    int idle = 0;
    // Changing 0 to 1 in one atomic step lets a single caller through when two arrive together.
    if (!mPlaylistImportRunning.compare_exchange_strong(idle, 1)) {
        LOG_ERROR("a playlist file is being imported: %s refused", file);
        return -1;
    }
    ImportRequest* r = new (std::nothrow) ImportRequest{this, file};
    // The started thread owns r and deletes it; when the start fails, it is still owned here. An
    // answer of 0 means that the import has begun, not that it succeeded.
    if (r == nullptr || mPlaylistFileThread.start(playlistFileEntry, r) != 0) {
        LOG_ERROR("playlist file thread did not start");
        delete r;
        mPlaylistImportRunning = 0;
        return -1;
    }
    return 0;
}

int mediaprovider::m3ufilemediascanner(const char* file) {
    std::string data;
    if (file == nullptr || !readWhole(file, &data)) return kImportRefused;
    std::vector<M3uEntry> entries;
    if (splitM3u(data.data(), data.size(), &entries) < 0) return kImportRefused;
    std::string name = playlistNameOfFile(file);
    std::string base(file, static_cast<size_t>(strrchr(file, '/') ? strrchr(file, '/') - file : 0));
    mPlaylistFileScanFlag = 1;
    std::set<std::string> scanned;
    std::vector<std::string> files;
    int lastPercent = -1;
    for (const M3uEntry& entry : entries) {
        if (!mPlaylistFileScanFlag) break;
        std::string path;
        if (resolveM3uEntry(entry.text, base, &path) && isRegularFile(path)) {
            LOG_DEBUG("ptr===%s", path.c_str());
            MusicArray found;
            queryMusicByPath(*this, path.c_str(), &found);
            // Only a folder with a song the library does not know is scanned, once.
            std::string folder = path.substr(0, path.rfind('/'));
            if (found.count() == 0 && scanned.insert(folder).second) {
                LOG_INFO("search file");
                filemediascanner(folder.c_str(), false);
                queryMusicByPath(*this, path.c_str(), &found);
            }
            LOG_DEBUG("array.getCount()=%d", found.count());
            if (found.count() > 0) files.push_back(found.get(0)->md5);
        } else {
            LOG_INFO("playlist entry skipped: %s", entry.text.c_str());
        }
        int percent = data.empty() ? 100 : static_cast<int>(entry.end * 100 / data.size());
        if (percent > 100) percent = 100;
        if (percent != lastPercent) notify(kNotifyMediaScanner, MEDIA_SCANNER_PROGRESS, percent);
        lastPercent = percent;
    }
    // A stopped import adds nothing: the playlist is absent or whole.
    if (!mPlaylistFileScanFlag) {
        LOG_INFO("import of %s stopped: nothing added", file);
        return kImportStopped;
    }
    UserPlaylists lists(this);
    int id = -1;
    int added = lists.importFiles(name.c_str(), files, &id);
    if (added < 0) {
        LOG_ERROR("playlist %s not imported from %s", name.c_str(), file);
        return kImportRefused;
    }
    LOG_INFO("playlist %s: %d songs added from %s", name.c_str(), added, file);
    return added;
}

}  // namespace tavro
