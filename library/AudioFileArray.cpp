/*
 * Walks a folder and turns its audio files into entries holding path, picture, fingerprint, size
 * and a change time. The public listFile starts an empty chain of folder ids and hands it to the
 * private overload, which calls itself for subfolders and uses the chain to detect link loops.
 * Each call reads its directory to the end or until stopped, sorting names by classifyFileName and
 * holding songs and cue sheets aside. Only then does it append its songs, because the folder
 * picture and the sheets may come later in the directory than the songs they belong to.
 */
#include "library/AudioFileArray.h"

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <unordered_map>

#include "library/AudioTagReader.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

// FFmpeg reads every one; Opus, Ogg audio, audiobook MP4 and Matroska/WebM audio follow
// the first fourteen.
const char* const kAudioExtensions[] = {"mp3",  "wav", "flac", "aac", "ogg",  "ape", "m4a",
                                        "wma",  "aif", "aiff", "dsf", "dff",  "wv",  "au",
                                        "opus", "oga", "m4b",  "mka", "webm", ""};
const char* const kCueExtensions[] = {"cue", ""};
const char* const kPictureExtensions[] = {"jpg", "png", "bmp", ""};
const char* const kPlaylistExtensions[] = {"m3u", "m3u8", ""};

// ext must already be in lower case. The empty string ends each table, so an empty ext matches
// nothing.
bool inTable(const char* const* table, const char* ext) {
    for (; (*table)[0] != '\0'; ++table)
        if (strcmp(*table, ext) == 0) return true;
    return false;
}

// Owns an open directory stream.
class DirHandle {
public:
    explicit DirHandle(const char* path) : mDir(sysOpendir(path)) {}
    ~DirHandle() {
        if (mDir) closedir(mDir);
    }
    // A copy would close the same stream a second time.
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return mDir; }

private:
    DIR* mDir;
};

// Times before 1970 give -1, the value for unknown; 5 s and 20 ns give 5000000020.
int64_t nanoseconds(const struct stat& st) {
    if (st.st_mtim.tv_sec < 0) return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string foldedAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A null stop means the walk can't be interrupted.
bool stopped(const std::atomic<unsigned char>* stop) {
    return stop && stop->load() != 0;
}

}  // namespace

FileKind classifyFileName(const char* name) {
    if (name == nullptr) return kFileOther;
    const char* dot = strrchr(name, '.');
    if (dot == nullptr || dot == name) return kFileOther;
    size_t len = strlen(dot + 1);
    if (len == 0 || len > 4) return kFileOther;
    char ext[5];
    // The loop runs to len inclusive so that the terminator is copied too; four characters and the
    // terminator just fill ext. "Song.FLAC" becomes "flac" and is audio.
    for (size_t i = 0; i <= len; ++i) {
        char c = dot[1 + i];
        ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (inTable(kAudioExtensions, ext)) return kFileAudio;
    if (inTable(kCueExtensions, ext)) return kFileCue;
    if (inTable(kPictureExtensions, ext)) return kFilePicture;
    if (inTable(kPlaylistExtensions, ext)) return kFilePlaylist;
    return kFileOther;
}

const AudioFileEntry* AudioFileArray::get(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &mEntries[static_cast<size_t>(index)];
}

void AudioFileArray::add(const std::string& path, const std::string& cover) {
    if (mEntries.capacity() == 0) mEntries.reserve(100);
    AudioFileEntry entry;
    entry.path = path;
    entry.cover = cover;
    // 32 hex digits and the terminator. The digest is of the path text, not of the file's content,
    // so a renamed file gets a new one.
    char md5[33];
    fingerprint(path.c_str(), md5);
    entry.md5 = md5;
    mEntries.push_back(std::move(entry));
}

void AudioFileArray::listFile(const char* folder, bool recursive,
                              const std::atomic<unsigned char>* stop) {
    std::vector<FolderId> ancestors;
    listFile(folder, recursive, stop, &ancestors);
}

void AudioFileArray::listFile(const char* folder, bool recursive,
                              const std::atomic<unsigned char>* stop,
                              std::vector<FolderId>* ancestors) {
    if (folder == nullptr) return;
    struct stat self;
    if (sysStat(folder, &self) == 0) {
        // Only the folders from the start down to this one are in the list, so a folder reached
        // twice by separate branches is walked twice; only one that contains itself is refused.
        for (const FolderId& id : *ancestors)
            if (id.dev == self.st_dev && id.ino == self.st_ino) {
                LOG_WARN("folder loop skipped: %s", folder);
                return;
            }
        ancestors->push_back({self.st_dev, self.st_ino});
    } else {
        // A placeholder keeps the list balanced: every exit after this point pops one id.
        ancestors->push_back({0, 0});
    }
    struct Found {
        std::string path;
        struct stat st;
    };
    std::vector<Found> music;
    std::vector<Found> sheets;
    std::string picture;
    int64_t pictureTime = -1;
    {
        DirHandle dir(folder);
        if (dir.get() == nullptr) {
            ancestors->pop_back();
            return;
        }
        size_t folderLen = strlen(folder);
        // Stop is looked at before each entry. Songs gathered by then are still appended below.
        while (!stopped(stop)) {
            struct dirent* e = readdir(dir.get());
            if (e == nullptr) break;
            const char* name = e->d_name;
            size_t nameLen = strlen(name);
            // Counts the slash and the terminator: with a folder of 1000 bytes, a name of 22 gives
            // 1024 and fits, one of 23 is skipped.
            if (folderLen + 1 + nameLen + 1 > static_cast<size_t>(kPathSize)) {
                LOG_ERROR("path too long, skipped: %s/%s", folder, name);
                continue;
            }
            if (name[0] == '.') continue;
            std::string path(folder);
            path += '/';
            path += name;
            bool isDir = e->d_type == DT_DIR;
            // The directory already says what most entries are; links and file systems
            // that do not say are asked.
            if (e->d_type != DT_DIR && e->d_type != DT_REG) {
                struct stat st;
                if (sysStat(path.c_str(), &st) != 0) {
                    LOG_ERROR("Get stat Error:%s\n", path.c_str());
                } else {
                    isDir = S_ISDIR(st.st_mode);
                    if (!isDir && !S_ISREG(st.st_mode)) continue;
                }
            }
            if (isDir) {
                // The subfolder's songs go into mEntries now, while this folder's wait in music,
                // which is why they come first. This directory stays open meanwhile, one stream
                // for each level of depth.
                if (recursive) listFile(path.c_str(), recursive, stop, ancestors);
                continue;
            }
            const FileKind kind = classifyFileName(name);
            if (kind == kFileAudio || kind == kFileCue) {
                // Asked beside the open folder: no path to resolve again per file.
                Found found{path, {}};
                // Flag 0 follows links, so size and time are the target's. On failure the file is
                // still listed, with size -1 and a time that nanoseconds turns into -1.
                if (fstatat(dirfd(dir.get()), name, &found.st, 0) != 0) {
                    found.st.st_size = -1;
                    found.st.st_mtim.tv_sec = -1;
                    found.st.st_mtim.tv_nsec = 0;
                }
                (kind == kFileAudio ? music : sheets).push_back(std::move(found));
                continue;
            }
            switch (kind) {
                case kFilePicture: {
                    picture = path;
                    // A picture put in place of one that would not decode is tried again.
                    struct stat st;
                    // Replaced together with picture, so the time belongs to the last picture met.
                    // At -1 it can't raise a song's time.
                    pictureTime =
                        fstatat(dirfd(dir.get()), name, &st, 0) == 0 ? nanoseconds(st) : -1;
                    break;
                }
                default:
                    break;
            }
        }
    }
    ancestors->pop_back();
    LOG_INFO("musicList.getCount()===%d", static_cast<int>(music.size()));
    // Sheets by their own spelling and by one in lower case: the one spelt as the song
    // names it wins, else one that differs from it in case only.
    std::unordered_map<std::string, const Found*> sheetsByName;
    std::unordered_map<std::string, const Found*> sheetsByFolded;
    // The maps point into sheets, which must not grow from here on.
    for (const Found& c : sheets) {
        sheetsByName[c.path] = &c;
        // A new key starts as null. Among spellings that differ only in case the smallest path
        // wins, whatever the directory order: "A.CUE" before "A.Cue".
        const Found*& folded = sheetsByFolded[foldedAscii(c.path)];
        if (folded == nullptr || c.path < folded->path) folded = &c;
    }
    for (const Found& f : music) {
        add(f.path, picture);
        AudioFileEntry& entry = mEntries.back();
        entry.size = f.st.st_size;
        entry.time = nanoseconds(f.st);
        // A newer picture makes the song look changed: song 100 and picture 250 give 250. An
        // unknown song time stays unknown here.
        if (entry.time >= 0 && pictureTime > entry.time) entry.time = pictureTime;
        if (sheets.empty()) continue;
        // The sheet the cue step reads: the same name up to its last dot, then "cue".
        size_t dot = f.path.rfind('.');
        // "/m/A.flac" gives "/m/A.cue". The dot is there because classifyFileName accepts no audio
        // name without one.
        std::string sheet = f.path.substr(0, dot + 1) + "cue";
        auto named = sheetsByName.find(sheet);
        auto folded = sheetsByFolded.find(foldedAscii(sheet));
        const Found* found = named != sheetsByName.end()      ? named->second
                             : folded != sheetsByFolded.end() ? folded->second
                                                              : nullptr;
        if (found == nullptr) continue;
        entry.cueSheet = found->path;
        int64_t sheetTime = nanoseconds(found->st);
        if (sheetTime > entry.time) entry.time = sheetTime;
    }
}

}  // namespace tavro
