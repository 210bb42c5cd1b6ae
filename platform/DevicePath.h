// The device root: every absolute path the program uses is a device path ("/data/...",
// "/mnt/...", "/sys/..."). Only here, at the system-call boundary, is it mapped onto the
// host by prefixing the root (--root DIR or TAVRO_ROOT; empty on the device itself).
// Every file call on a device path goes through these wrappers.
#pragma once

#include <dirent.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace tavro {

// Mount points of the storage devices, by device number: 0 card 1, 1 card 2, 2 USB storage.
enum { kStorageCount = 3 };
extern const char* const kStorageMounts[kStorageCount];
// A device root marks a card write-protected (its lock switch) with a file here, one per
// mount point: every write under that mount point is then refused (errno EROFS, logged).
extern const char* const kStorageLockMarks[kStorageCount];

// Sets the root (a host folder, "" for none). Called by main before any thread starts;
// tests may change it between cases.
void setDeviceRoot(const char* hostDir);
// The current root without a trailing slash, "" when none. First use reads TAVRO_ROOT.
const char* deviceRoot();

// Maps a device path to its host path into out (size bytes). Relative paths are host
// paths and pass unchanged. Answers 0, or -1 (errno EACCES) when ".." would climb above
// the root, or (errno ENAMETOOLONG) when out is too small.
int mapDevicePath(const char* devicePath, char* out, size_t size);

// Any thread; blocks on stat. True (errno EROFS, logged with the caller's name) when the
// device path lies on a write-protected card.
bool sysWriteRefused(const char* devicePath, const char* caller);

// The wrappers: same contracts as the C library calls they are named after; a refused
// path answers their failure value with errno set. Those that write refuse a path on a
// write-protected card.
int sysOpen(const char* path, int flags, mode_t mode = 0);
FILE* sysFopen(const char* path, const char* mode);
int sysStat(const char* path, struct stat* st);
int sysLstat(const char* path, struct stat* st);
int sysAccess(const char* path, int mode);
DIR* sysOpendir(const char* path);
int sysMkdir(const char* path, mode_t mode);
int sysRmdir(const char* path);
int sysUnlink(const char* path);
int sysRename(const char* from, const char* to);
int sysLink(const char* from, const char* to);
int sysStatfs(const char* path, struct statfs* st);
int sysSymlink(const char* target, const char* linkPath);
int sysTruncate(const char* path, off_t length);
int sysMkfifo(const char* path, mode_t mode);

// Any thread; blocks on stat. True when the device path names something that exists (a
// file, folder or device node); false for a null or empty path.
bool sysExists(const char* path);

// Any thread; blocks on stat. True when a file system is mounted at the device path now:
// its folder lies on another device than its parent's (under a device root, the board's
// mount is a link to the card's folder). An unmounted, bare mount point answers false.
bool sysIsMounted(const char* mountPoint);

}  // namespace tavro
