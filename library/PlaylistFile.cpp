#include "library/PlaylistFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "library/MediaTypes.h"
#include "library/UserPlaylists.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

// FAT keeps 255 UTF-16 units a name; with ".m3u" and multi-byte text this stays inside.
const size_t kFileNameMax = 200;

// The size is tested first, so memcmp does not read past data shorter than the prefix.
bool startsWith(const char* data, size_t size, const char* prefix, size_t n) {
    return size >= n && memcmp(data, prefix, n) == 0;
}

// Splits a path into its components, resolving "." and "..". False when ".." climbs
// above the top.
bool normalise(const std::string& path, std::string* out) {
    // Works as a stack: "/a/./b//../c" pushes a and b, drops b at "..", then pushes c and gives
    // "/a/c". Empty parts from doubled or trailing slashes are ignored.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    out->clear();
    for (const std::string& p : parts) *out += "/" + p;
    if (out->empty()) *out = "/";
    return true;
}

bool onStorage(const std::string& path) {
    for (const char* mount : kStorageMounts) {
        size_t n = strlen(mount);
        // The "/" after the mount is required, so that a mount "/x" does not accept "/xy/song".
        // The mount folder itself fails too, because at least one character must follow the slash.
        if (path.size() > n + 1 && path.compare(0, n, mount) == 0 && path[n] == '/') return true;
    }
    return false;
}

// Cuts text to at most max bytes without splitting a UTF-8 character.
void cutUtf8(std::string* text, size_t max) {
    if (text->size() <= max) return;
    // Byte n is the first one to be dropped. While it is a continuation byte, the cut moves back
    // to the character's lead byte: with max 200 and a three-byte character at 199 to 201, the
    // text ends at 199 bytes.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
    text->resize(n);
}

// Opens root/m3u/file for writing, making the folder when the first try fails.
FILE* openIn(const std::string& root, const std::string& file, std::string* folder) {
    *folder = root + "/m3u";
    std::string path = *folder + "/" + file;
    FILE* f = sysFopen(path.c_str(), "wb");
    if (f != nullptr) return f;
    // EEXIST means that the folder is already there, so the file is still tried a second time. The
    // caller closes the file it gets.
    if (sysMkdir(folder->c_str(), 0777) != 0 && errno != EEXIST) {
        LOG_ERROR("mkdir %s failed: %s", folder->c_str(), strerror(errno));
        return nullptr;
    }
    return sysFopen(path.c_str(), "wb");
}

// Writes the songs' paths, one a line, flushed to the card. False (errno kept) when a
// write, the flush or the sync failed.
bool writeEntries(FILE* f, const MusicArray& songs, int* listed) {
    // A cue album's tracks share their file: it is listed once.
    std::set<std::string> seen;
    bool ok = true;
    for (int i = 0; i < songs.count() && ok; ++i) {
        const char* path = songs.get(i)->path;
        if (path == nullptr || !seen.insert(path).second) continue;
        ok = fputs(path, f) >= 0 && fputs("\r\n", f) >= 0;
    }
    ok = ok && fflush(f) == 0 && fsync(fileno(f)) == 0;
    *listed = static_cast<int>(seen.size());
    return ok;
}

}  // namespace

int splitM3u(const char* data, size_t size, std::vector<M3uEntry>* out) {
    if (out == nullptr) return -1;
    out->clear();
    if (data == nullptr) return 0;
    // The two marks identify UTF-16; the search for NUL also catches such files without a mark,
    // since plain letters carry a zero byte there.
    if (startsWith(data, size, "\xFF\xFE", 2) || startsWith(data, size, "\xFE\xFF", 2) ||
        memchr(data, '\0', size) != nullptr) {
        LOG_ERROR("playlist file is not text (UTF-16 or NUL bytes): nothing imported");
        return -1;
    }
    size_t pos = startsWith(data, size, "\xEF\xBB\xBF", 3) ? 3 : 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
        size_t next = end;
        // Takes one line end, be it CR, LF or the pair. In "a\r\nb" end is 1 and next becomes 3;
        // in "a\n\nb" next becomes 2, and the empty line is dropped on the following round.
        if (next < size && data[next] == '\r') ++next;
        if (next < size && data[next] == '\n' && (next == end || data[end] == '\r')) ++next;
        size_t length = end - pos;
        if (length > kM3uLineMax) {
            LOG_ERROR("playlist line of %d bytes skipped", static_cast<int>(length));
        } else if (length > 0 && data[pos] != '#') {
            M3uEntry entry;
            entry.text.assign(data + pos, length);
            // The offset counts from the start of the data, byte-order mark included, so it can be
            // divided by the file size for progress.
            entry.end = next;
            out->push_back(std::move(entry));
        }
        pos = next;
    }
    return static_cast<int>(out->size());
}

bool resolveM3uEntry(const std::string& entry, const std::string& folder, std::string* out) {
    if (out == nullptr || entry.empty()) return false;
    std::string joined;
    // Backslashes are converted in relative entries alone; an absolute entry keeps them as part of
    // its names.
    if (entry[0] == '/') {
        joined = entry;
    } else {
        // Lists made on Windows separate folders with "\".
        std::string relative = entry;
        for (char& c : relative)
            if (c == '\\') c = '/';
        joined = folder + "/" + relative;
    }
    std::string resolved;
    // The mount test needs the resolved path: an entry may begin with a mount point and leave it
    // again through "..". On failure out keeps its old value.
    if (!normalise(joined, &resolved) || !onStorage(resolved)) {
        LOG_ERROR("playlist entry outside the storage skipped: %s", entry.c_str());
        return false;
    }
    *out = resolved;
    return true;
}

std::string m3uFileName(const char* playlistName) {
    std::string name(playlistName ? playlistName : "");
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept, so UTF-8 text survives: "AC/DC: Live" becomes "AC_DC_
        // Live".
        if (u < 0x20 || u == 0x7F || strchr("\\/:*?\"<>|", c) != nullptr) c = '_';
    }
    cutUtf8(&name, kFileNameMax);
    // "." and ".." would name folders, not files.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "_" + name;
    return name;
}

std::string playlistNameOfFile(const char* path) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    std::string name = slash ? slash + 1 : (path ? path : "");
    size_t dot = name.rfind('.');
    // A dot in first place is no extension, so ".m3u" stays whole, while "a.b.m3u" gives "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

int exportPlaylist(UserPlaylists& lists, int id, const char* name,
                   const std::vector<std::string>& roots, std::string* written,
                   ExportFailure* failure) {
    if (failure != nullptr) *failure = EXPORT_NO_CARD;
    MusicArray songs;
    lists.queryPlaylistSongs(id, &songs);
    std::string file = m3uFileName(name) + ".m3u";
    // The file is written beside its place and renamed over it: a cut or a full card
    // leaves the earlier export whole.
    std::string temp = file + ".part";
    for (const std::string& root : roots) {
        std::string folder;
        FILE* f = openIn(root, temp, &folder);
        if (f == nullptr) {
            if (errno == EROFS && failure != nullptr) *failure = EXPORT_PROTECTED;
            continue;
        }
        int listed = 0;
        bool wrote = writeEntries(f, songs, &listed);
        int error = wrote ? 0 : errno;
        bool closed = fclose(f) == 0;
        if (wrote && !closed) error = errno;
        bool ok = wrote && closed;
        std::string part = folder + "/" + temp;
        std::string path = folder + "/" + file;
        if (ok && sysRename(part.c_str(), path.c_str()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            // A card that took part of the file is full or failing: the export is refused
            // rather than put where the user would not look for it.
            LOG_ERROR("writing %s failed: %s; the earlier file stays", path.c_str(),
                      strerror(error));
            sysUnlink(part.c_str());
            if (failure != nullptr) *failure = EXPORT_WRITE_FAILED;
            return -1;
        }
        int dir = sysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        LOG_INFO("exported %d songs to %s", listed, path.c_str());
        if (written != nullptr) *written = path;
        if (failure != nullptr) *failure = EXPORT_DONE;
        return 0;
    }
    LOG_ERROR("playlist %d not exported: no card took the file", id);
    return -1;
}

}  // namespace tavro
