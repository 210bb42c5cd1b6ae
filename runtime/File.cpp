#include "runtime/File.h"

#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

// One iconv descriptor per call keeps the helpers re-entrant.
class Converter {
public:
    Converter(const char* to, const char* from) : mCd(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(mCd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return mCd != reinterpret_cast<iconv_t>(-1); }
    // Converts in to out; bytes iconv rejects are replaced (replacement, replacementSize)
    // and skipped by skipSize. Answers the bytes written.
    size_t run(const char* in, size_t inSize, char* out, size_t outSize, const char* replacement,
               size_t replacementSize, size_t skipSize) {
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t left = outSize;
        while (ok() && inSize > 0) {
            if (iconv(mCd, &src, &inSize, &dst, &left) != static_cast<size_t>(-1)) break;
            if (errno == E2BIG || left < replacementSize) break;
            memcpy(dst, replacement, replacementSize);
            dst += replacementSize;
            left -= replacementSize;
            size_t skip = inSize < skipSize ? inSize : skipSize;
            src += skip;
            inSize -= skip;
        }
        return size_t(dst - out);
    }

private:
    iconv_t mCd;
};

}  // namespace

int utf8ToWidePath(const char* text, wchar_t* out, int outSize) {
    if (out == nullptr || outSize <= 0) return 0;
    out[0] = 0;
    if (text == nullptr) return 0;
    int room = outSize - 1 < kWidePathMax ? outSize - 1 : kWidePathMax;
    Converter c("WCHAR_T", "UTF-8");
    const wchar_t replacement = 0xFFFD;
    size_t bytes =
        c.run(text, strlen(text), reinterpret_cast<char*>(out), size_t(room) * sizeof(wchar_t),
              reinterpret_cast<const char*>(&replacement), sizeof replacement, 1);
    int n = int(bytes / sizeof(wchar_t));
    out[n] = 0;
    return n;
}

int wideToUtf8Path(const wchar_t* text, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return 0;
    out[0] = '\0';
    if (text == nullptr) return 0;
    size_t length = wcsnlen(text, kWidePathMax);
    Converter c("UTF-8", "WCHAR_T");
    size_t n = c.run(reinterpret_cast<const char*>(text), length * sizeof(wchar_t), out,
                     size_t(outSize - 1), "?", 1, sizeof(wchar_t));
    out[n] = '\0';
    return int(n);
}

File::~File() {
    findClose(this);
}

int findOpen(File* file, const wchar_t* path) {
    if (file == nullptr) return 0;
    findClose(file);
    char utf8[sizeof file->mPath];
    wideToUtf8Path(path, utf8, sizeof utf8);
    file->mDir = sysOpendir(utf8);
    LOG_INFO("opendir path = %s\n", utf8);
    if (file->mDir == nullptr) return 0;
    memcpy(file->mPath, utf8, sizeof utf8);
    // Entry order is the file system's: "." is dropped wherever it comes, and an entry
    // read here that is not "." is read again by the first findNext.
    long position = telldir(file->mDir);
    struct dirent* first = readdir(file->mDir);
    if (first == nullptr) {
        findClose(file);
        return 0;
    }
    if (strcmp(first->d_name, ".") != 0) seekdir(file->mDir, position);
    return 1;
}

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
        if (path[i] == L'/' && path[i + 1] != 0) {
            path[i] = 0;
            return 1;
        }
    }
    return 0;
}

long long get_file_size(const char* path) {
    struct stat st;
    if (path == nullptr || sysStat(path, &st) != 0) return -1;
    long long size = st.st_size;
    LOG_INFO("filesize=%lld,path=%s", size, path);
    return size;
}

}  // namespace tavro
