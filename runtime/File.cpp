/*
 * Converts paths between UTF-8 and wide text, lists directories and answers questions about a path
 * through sysOpendir and sysStat. A listing runs from findOpen through repeated findNext calls to
 * findClose, with the open stream and its UTF-8 path kept in the File between calls.
 */
#include "runtime/File.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/WideText.h"

namespace tavro {

int utf8ToWidePath(const char* text, wchar_t* out, int outSize) {
    if (out == nullptr || outSize <= 0) return 0;
    out[0] = 0;
    if (text == nullptr) return 0;
    // However large the buffer, the converter is offered at most kWidePathMax characters plus the
    // terminator.
    int room = outSize < kWidePathMax + 1 ? outSize : kWidePathMax + 1;
    return utf8ToWide(text, -1, out, room);
}

int wideToUtf8Path(const wchar_t* text, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return 0;
    out[0] = '\0';
    if (text == nullptr) return 0;
    // Only the first kWidePathMax characters of a path count.
    wchar_t bounded[kWidePathMax + 1];
    wideCopyBounded(bounded, text, kWidePathMax + 1);
    return toUtf8(bounded, out, outSize);
}

// A File dropped in mid-listing still gives its directory stream back.
File::~File() {
    findClose(this);
}

int findOpen(File* file, const wchar_t* path) {
    if (file == nullptr) return 0;
    // A reused File would otherwise leak the stream of its previous listing.
    findClose(file);
    char utf8[sizeof file->mPath];
    wideToUtf8Path(path, utf8, sizeof utf8);
    file->mDir = sysOpendir(utf8);
    LOG_INFO("opendir path = %s\n", utf8);
    if (file->mDir == nullptr) return 0;
    memcpy(file->mPath, utf8, sizeof utf8);
    // Entry order is the file system's: "." is dropped wherever it comes, and an entry
    // read here that is not "." is read again by the first findNext. rewinddir, not
    // telldir/seekdir: a 32-bit long cannot hold the 64-bit hash positions of ext4.
    struct dirent* first = readdir(file->mDir);
    if (first == nullptr) {
        findClose(file);
        return 0;
    }
    if (strcmp(first->d_name, ".") != 0) rewinddir(file->mDir);
    return 1;
}

// Answers 0 at the end and on a read error alike. Only "." is skipped, so callers do get ".." and
// must not descend into it.
int findNext(File* file, wchar_t* name, uint32_t* attribute, int nameSize) {
    if (file == nullptr || file->mDir == nullptr) return 0;
    struct dirent* entry;
    do {
        entry = readdir(file->mDir);
        if (entry == nullptr) return 0;
    } while (strcmp(entry->d_name, ".") == 0);
    char full[sizeof file->mPath + 256 + 2];
    snprintf(full, sizeof full, "%s/%s", file->mPath, entry->d_name);
    if (name != nullptr) utf8ToWidePath(entry->d_name, name, nameSize);
    struct stat st;
    bool directory = false;
    // An entry whose stat fails is still returned, marked as a file.
    if (sysStat(full, &st) != 0) {
        LOG_INFO("Get stat Error:%s\n", entry->d_name);
    } else {
        directory = S_ISDIR(st.st_mode);
    }
    if (attribute != nullptr) *attribute = directory ? kFindAttributeDirectory : kFindAttributeFile;
    return 1;
}

void findClose(File* file) {
    if (file == nullptr || file->mDir == nullptr) return;
    closedir(file->mDir);
    // Clearing the pointer makes a second close harmless and a later findNext answer 0.
    file->mDir = nullptr;
}

int isDirect(const char* path) {
    struct stat st;
    if (path == nullptr || sysStat(path, &st) != 0) {
        LOG_ERROR("Get stat Error:%s\n", path ? path : "(null)");
        return 0;
    }
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

// Needs room for the slash and a new terminator: "/mnt" (length 4) takes a capacity of 6, and with
// less the path stays as it is.
void appendSlash(wchar_t* path, int length, int capacity) {
    if (path == nullptr || length < 0 || length + 2 > capacity) return;
    int last = length > 0 ? length - 1 : 0;
    if (path[last] == L'/') return;
    path[length] = L'/';
    path[length + 1] = 0;
}

int cutLastComponent(wchar_t* path, int length) {
    if (path == nullptr || length <= 0) return 0;
    for (int i = length - 1; i >= 0; --i) {
        // A trailing slash is passed over: "/mnt/card/" becomes "/mnt". "/mnt" becomes empty,
        // while "/" alone is left uncut and answers 0.
        if (path[i] == L'/' && path[i + 1] != 0) {
            path[i] = 0;
            return 1;
        }
    }
    return 0;
}

// Failure is -1, since 0 is the size of an empty file.
long long get_file_size(const char* path) {
    struct stat st;
    if (path == nullptr || sysStat(path, &st) != 0) return -1;
    long long size = st.st_size;
    LOG_INFO("filesize=%lld,path=%s", size, path);
    return size;
}

}  // namespace tavro
