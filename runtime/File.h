// Directory iteration with wide-character names, and small path helpers.
#pragma once

#include <dirent.h>
#include <stdint.h>
#include <wchar.h>

#include "runtime/Object.h"

namespace tavro {

// Longest wide path the helpers convert, in characters.
static const int kWidePathMax = 780;
// Room for one entry name in wide characters (names are at most 255 bytes).
static const int kFindNameSize = 256;

static const uint32_t kFindAttributeDirectory = 0x90;
static const uint32_t kFindAttributeFile = 0x80;

// An open directory stream and its path as UTF-8. One thread at a time.
class File : public Object {
public:
    File() = default;
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    DIR* mDir = nullptr;
    char mPath[kWidePathMax * 4 + 1] = {0};
};

// Any thread; blocks on the file system. Opens the directory (a device path) and drops
// its "." entry. Answers 1 when it is open and holds an entry, else 0 (closed).
int findOpen(File* file, const wchar_t* path);
// The file's thread; blocks on the file system. Next entry: its name (at most nameSize - 1
// characters, terminated) and 0x90 for a directory, 0x80 otherwise (also when stat fails). ".." is
// reported, "." never. Answers 1, or 0 at the end.
int findNext(File* file, wchar_t* name, uint32_t* attribute, int nameSize = kFindNameSize);
// The file's thread. Closes the stream; the destructor does it too.
void findClose(File* file);

// Any thread; blocks on stat. 1 when the device path is a directory, else 0 (stat
// failures are logged).
int isDirect(const char* path);
// Any thread; pure. Appends "/" unless the path (length characters, in a buffer of capacity
// characters) already ends with one or has no room left.
void appendSlash(wchar_t* path, int length, int capacity = kWidePathMax + 1);
// Any thread; pure. Cuts the path to its parent. Answers 1 when it cut, 0 when no "/" followed by a
// character was found (the path is unchanged).
int cutLastComponent(wchar_t* path, int length);
// Any thread; blocks on stat. Size in bytes of the file at the device path, or -1 (null
// path, stat failure).
long long get_file_size(const char* path);

// Any thread; pure. UTF-8 and wide text for paths (at most kWidePathMax characters);
// bytes that are not UTF-8 are skipped. Answer the characters or bytes written,
// terminator excluded.
int utf8ToWidePath(const char* text, wchar_t* out, int outSize);
int wideToUtf8Path(const wchar_t* text, char* out, int outSize);

}  // namespace tavro
