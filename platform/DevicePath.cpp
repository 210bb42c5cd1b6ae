/*
 * Translates device paths into host paths below an optional root and wraps the file system calls
 * around that translation. Each sys function builds a Mapped on its stack, which calls
 * mapDevicePath and, for calls that write, looks for the lock mark of the card the path lies on;
 * the system call runs only when that succeeded. The root is shared state, taken from TAVRO_ROOT
 * on first use unless setDeviceRoot came earlier. With an empty root paths are only normalised,
 * and no lock marks are consulted.
 */
#include "platform/DevicePath.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include "platform/LogSink.h"

namespace tavro {

// Index i here and in kStorageLockMarks is the same card, so both lists must keep one order.
const char* const kStorageMounts[kStorageCount] = {"/mnt/firstsd", "/mnt/external_sd",
                                                   "/mnt/usb_storage"};
const char* const kStorageLockMarks[kStorageCount] = {
    "/run/locked/firstsd", "/run/locked/external_sd", "/run/locked/usb_storage"};

namespace {

// Empty means no root. deviceRoot hands out this very buffer, so a later setDeviceRoot changes the
// text under pointers callers already hold.
char gRoot[PATH_MAX];
std::once_flag gRootFromEnv;

void storeRoot(const char* hostDir) {
    if (hostDir == nullptr) hostDir = "";
    // A relative root would make every link placed in it resolve against the wrong folder.
    char absolute[PATH_MAX];
    if (hostDir[0] != '\0' && hostDir[0] != '/' && getcwd(absolute, sizeof absolute) != nullptr) {
        size_t used = strlen(absolute);
        // The strict comparison leaves room for the terminator, which the copy below includes.
        if (used + 1 + strlen(hostDir) < sizeof absolute) {
            absolute[used] = '/';
            memcpy(absolute + used + 1, hostDir, strlen(hostDir) + 1);
            hostDir = absolute;
        }
    }
    size_t n = strlen(hostDir);
    while (n > 1 && hostDir[n - 1] == '/') --n;
    // A root of "/" becomes the empty root, so it behaves as on the device.
    if (n == 1 && hostDir[0] == '/') n = 0;
    if (n >= sizeof gRoot) n = sizeof gRoot - 1;
    memcpy(gRoot, hostDir, n);
    gRoot[n] = '\0';
}

// Runs inside the once flag: it must not go through setDeviceRoot, which waits for it.
void readRootFromEnv() {
    const char* env = getenv("TAVRO_ROOT");
    if (env != nullptr && gRoot[0] == '\0') storeRoot(env);
}

// Lexically normalises an absolute device path into out: "." and empty components
// vanish, ".." removes the previous component and is refused at the top.
int normalise(const char* path, char* out, size_t size) {
    // out[0..len) is always empty or a run of "/component" pieces without a trailing slash.
    // "/mnt/./a//../b" grows to "/mnt", then "/mnt/a", shrinks back to "/mnt" at the ".." and ends
    // as "/mnt/b".
    size_t len = 0;
    const char* p = path;
    while (*p != '\0') {
        while (*p == '/') ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != '/') ++p;
        size_t n = size_t(p - start);
        if (n == 1 && start[0] == '.') continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            // Refusing here keeps the text from climbing above the root that mapDevicePath has put
            // in front of out.
            if (len == 0) {
                errno = EACCES;
                return -1;
            }
            while (len > 0 && out[len - 1] != '/') --len;
            if (len > 0) --len;  // the slash before the removed component
            continue;
        }
        // Counts the slash, the component and the terminator.
        if (len + 1 + n + 1 > size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        out[len++] = '/';
        memcpy(out + len, start, n);
        len += n;
    }
    // Reached for "/" and for paths that cancel out, such as "/a/..".
    if (len == 0) {
        if (size < 2) {
            errno = ENAMETOOLONG;
            return -1;
        }
        out[len++] = '/';
    }
    out[len] = '\0';
    return 0;
}

// Maps into a buffer on the caller's stack; a writer's path on a write-protected card is
// refused.
struct Mapped {
    // Valid only while ok is true. When ok is false, errno holds the reason.
    char path[PATH_MAX];
    bool ok;
    explicit Mapped(const char* devicePath, const char* writer = nullptr) {
        ok = mapDevicePath(devicePath, path, sizeof path) == 0;
        if (ok && writer != nullptr && lockedCard(path) >= 0) {
            PLOG_ERROR("%s %s: the card is write-protected", writer, devicePath);
            // Set after the log call, which could change errno; sysWriteRefused depends on this
            // value.
            errno = EROFS;
            ok = false;
        }
    }
    // The card whose mount point holds the mapped path when that card is locked, else -1.
    // The mount point itself is not on the card: linking or removing it writes nothing there.
    static int lockedCard(const char* mapped) {
        const char* root = deviceRoot();
        size_t rootLen = strlen(root);
        if (rootLen == 0 || strncmp(mapped, root, rootLen) != 0) return -1;
        const char* device = mapped + rootLen;
        for (int i = 0; i < kStorageCount; ++i) {
            size_t n = strlen(kStorageMounts[i]);
            // The slash test leaves out the mount point itself and also names that merely begin
            // alike, such as "/mnt/firstsd2".
            if (strncmp(device, kStorageMounts[i], n) != 0 || device[n] != '/') continue;
            char mark[PATH_MAX];
            struct stat st;
            // Only the mark's existence counts, not its content. It is looked up with plain stat
            // because the root is already in front.
            if (snprintf(mark, sizeof mark, "%s%s", root, kStorageLockMarks[i]) <
                    int(sizeof mark) &&
                stat(mark, &st) == 0)
                return i;
        }
        return -1;
    }
};

bool writesTo(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

}  // namespace

// Using up the once flag with an empty function is what keeps the environment from being read
// later. If deviceRoot ran first, the environment's root is simply overwritten.
void setDeviceRoot(const char* hostDir) {
    // An explicit root wins over TAVRO_ROOT, which is then never read.
    std::call_once(gRootFromEnv, [] {});
    storeRoot(hostDir);
}

const char* deviceRoot() {
    std::call_once(gRootFromEnv, readRootFromEnv);
    return gRoot;
}

int mapDevicePath(const char* devicePath, char* out, size_t size) {
    if (devicePath == nullptr || out == nullptr || size == 0) {
        errno = EINVAL;
        return -1;
    }
    const char* root = deviceRoot();
    // A relative path is passed through untouched: no root, no normalising, so it resolves against
    // the process's working directory.
    if (devicePath[0] != '/') {
        size_t n = strlen(devicePath);
        if (n + 1 > size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        memcpy(out, devicePath, n + 1);
        return 0;
    }
    size_t rootLen = strlen(root);
    if (rootLen >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(out, root, rootLen);
    // Normalising happens behind the root prefix. With root "/tmp/r", "/mnt/../data/x" becomes
    // "/tmp/r/data/x".
    if (normalise(devicePath, out + rootLen, size - rootLen) != 0) return -1;
    // "/" would map to the root with a trailing slash; this trims it to the root folder's own
    // name.
    if (rootLen > 0 && out[rootLen] == '/' && out[rootLen + 1] == '\0') out[rootLen] = '\0';
    return 0;
}

// Asks the lock question without touching the file, though a refusal is still logged under
// caller's name. The errno test separates a locked card from a path that could not be mapped.
bool sysWriteRefused(const char* devicePath, const char* caller) {
    Mapped m(devicePath, caller);
    return !m.ok && errno == EROFS;
}

int sysOpen(const char* path, int flags, mode_t mode) {
    // A read-only open passes no writer, so files on a locked card stay readable.
    Mapped m(path, writesTo(flags) ? "open" : nullptr);
    return m.ok ? open(m.path, flags, mode) : -1;
}

FILE* sysFopen(const char* path, const char* mode) {
    // The plus sign is included because "r+" writes too.
    bool write = mode != nullptr && strpbrk(mode, "wa+") != nullptr;
    Mapped m(path, write ? "fopen" : nullptr);
    return m.ok ? fopen(m.path, mode) : nullptr;
}

int sysStat(const char* path, struct stat* st) {
    Mapped m(path);
    return m.ok ? stat(m.path, st) : -1;
}

bool sysExists(const char* path) {
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent.
    return path != nullptr && path[0] != '\0' && sysStat(path, &st) == 0;
}

bool sysIsMounted(const char* mountPoint) {
    Mapped m(mountPoint);
    struct stat st;
    if (!m.ok || stat(m.path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Under a root a card counts as mounted when its mount point is a symbolic link; the stat
    // above has already made sure that the link leads to a folder.
    if (deviceRoot()[0] != '\0') {
        struct stat link;
        return lstat(m.path, &link) == 0 && S_ISLNK(link.st_mode);
    }
    char parent[PATH_MAX];
    struct stat up;
    if (snprintf(parent, sizeof parent, "%s/..", m.path) >= int(sizeof parent) ||
        stat(parent, &up) != 0)
        return false;
    // On the device a mounted file system has another device number than the folder that holds its
    // mount point. For "/" both are the same, so the answer is false.
    return up.st_dev != st.st_dev;
}

int sysLstat(const char* path, struct stat* st) {
    Mapped m(path);
    return m.ok ? lstat(m.path, st) : -1;
}

int sysAccess(const char* path, int mode) {
    Mapped m(path);
    return m.ok ? access(m.path, mode) : -1;
}

DIR* sysOpendir(const char* path) {
    Mapped m(path);
    return m.ok ? opendir(m.path) : nullptr;
}

int sysMkdir(const char* path, mode_t mode) {
    Mapped m(path, "mkdir");
    return m.ok ? mkdir(m.path, mode) : -1;
}

int sysRmdir(const char* path) {
    Mapped m(path, "rmdir");
    return m.ok ? rmdir(m.path) : -1;
}

int sysUnlink(const char* path) {
    Mapped m(path, "unlink");
    return m.ok ? unlink(m.path) : -1;
}

int sysRename(const char* from, const char* to) {
    // The source is checked as a writer too, since renaming removes its entry from the card.
    Mapped a(from, "rename");
    Mapped b(to, "rename");
    return a.ok && b.ok ? rename(a.path, b.path) : -1;
}

int sysLink(const char* from, const char* to) {
    Mapped a(from);
    // Only the new name is checked against the locks; the existing file's path is just mapped.
    Mapped b(to, "link");
    return a.ok && b.ok ? link(a.path, b.path) : -1;
}

int sysStatfs(const char* path, struct statfs* st) {
    Mapped m(path);
    return m.ok ? statfs(m.path, st) : -1;
}

int sysSymlink(const char* target, const char* linkPath) {
    Mapped m(linkPath, "symlink");
    // The target is stored as given, without mapping, so under a root an absolute target names a
    // host path. Linking a locked card's mount point is still allowed, because lockedCard does not
    // count it as on the card.
    return m.ok ? symlink(target, m.path) : -1;
}

int sysTruncate(const char* path, off_t length) {
    Mapped m(path, "truncate");
    return m.ok ? truncate(m.path, length) : -1;
}

int sysMkfifo(const char* path, mode_t mode) {
    Mapped m(path, "mkfifo");
    return m.ok ? mkfifo(m.path, mode) : -1;
}

}  // namespace tavro
