/*
 * Runs the board's shell commands as file operations inside the device root instead of on the
 * host. A command line is parsed and its redirection targets opened, while an argv skips both
 * steps; either way the words go to one dispatcher, which picks a handler by name. Handlers map
 * device paths through one gate, collect their text in a shared record and answer a raw wait
 * status. That text then goes to the redirection files, the caller or the log. State that outlives
 * a command is the file tree, the list of mount points this process linked, and the exit hook.
 */
#include "sim/CommandEmulation.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"
#include "sim/CommandLine.h"
#include "sim/ControlChannel.h"

namespace tavro {

namespace {

// Atomic because the application thread sets it while a reboot command may read it on another
// thread. Null selects defaultExit.
std::atomic<BoardExitHook> gExitHook{nullptr};

// The exit code a shell gives for a command it can't find; also used when there is no device root
// or the line can't be parsed.
const int kRefused = 127;

// Builds the raw wait status that callers decode, with the exit code in bits 8 to 15: 1 becomes
// 256 and 127 becomes 32512. The mask keeps the code to one byte.
int exitStatus(int code) {
    return (code & 0xff) << 8;
}

// What one command has written so far. Handlers append to both strings, and the text is routed
// only after the command has ended.
struct Run {
    std::string out;
    std::string err;
};

typedef std::vector<std::string> Words;

// A device path argument mapped onto the host. Relative paths and ".." are refused: a
// command of the board never needs them, and they are the way out of the root.
bool toHost(const std::string& devicePath, std::string* host, Run& run, const char* command) {
    bool ok = !devicePath.empty() && devicePath[0] == '/';
    // Walks the components between slashes and refuses one that is exactly "..". For "/mnt/../x"
    // the components are "", "mnt" and "..", so the walk stops there; a name such as "a..b"
    // passes.
    for (size_t start = 0; ok && start < devicePath.size();) {
        size_t end = devicePath.find('/', start);
        if (end == std::string::npos) end = devicePath.size();
        if (devicePath.compare(start, end - start, "..") == 0) ok = false;
        start = end + 1;
    }
    char buf[PATH_MAX];
    // Skipped once the checks above have failed, so buf holds a usable path only while ok stays
    // true. The host output is left untouched on failure.
    if (ok) ok = mapDevicePath(devicePath.c_str(), buf, sizeof buf) == 0;
    if (!ok) {
        LOG_ERROR("%s: path outside the device root refused: %s", command, devicePath.c_str());
        run.err += std::string(command) + ": " + devicePath + ": Permission denied\n";
        return false;
    }
    *host = buf;
    return true;
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool exists(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
}

// Follows links, unlike exists: a mount point linked to a card folder counts as a directory.
bool isDirectory(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the part after the last slash, so "/dev/block/mmcblk1p1" becomes "mmcblk1p1". A path that
// ends in a slash gives an empty name.
std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string rootFolder(const char* relative) {
    return std::string(deviceRoot()) + "/" + relative;
}

// Which card folder of the root a block device stands for, "" when none.
std::string cardFolderOf(const std::string& blockName) {
    // USB disks are known by name alone; card devices need a marker under their controller's
    // folder, looked up below.
    if (blockName.compare(0, 2, "sd") == 0) return "cards/usb";
    if (exists(rootFolder("dev/block/platform/10214000.rksdmmc/") + blockName)) return "cards/sd1";
    if (exists(rootFolder("dev/block/platform/10218000.rksdmmc/") + blockName)) return "cards/sd2";
    return "";
}

// Reads the first word of the marker as the file system name. A marker that is empty or can't be
// opened counts as "vfat". The width 31 leaves room in buf for the terminator.
std::string fileSystemOf(const std::string& markerHost) {
    char buf[32] = {0};
    FILE* f = fopen(markerHost.c_str(), "r");
    if (f != nullptr) {
        if (fscanf(f, "%31s", buf) != 1) buf[0] = '\0';
        fclose(f);
    }
    return buf[0] != '\0' ? buf : "vfat";
}

// The mount points this process linked: a link found on a point outside this list was
// left by an earlier run. claim true adds the point (false when it was listed already),
// false removes it.
bool claimMount(const std::string& pointHost, bool claim) {
    // Commands may run on several threads, so the lock guards the list for the whole search and
    // change.
    static Mutex lock;
    static std::vector<std::string> points;
    MutexGuard guard(lock);
    auto at = std::find(points.begin(), points.end(), pointHost);
    if (!claim) {
        if (at != points.end()) points.erase(at);
        return true;
    }
    // A point already listed was linked by this process, which mountCard takes as still mounted
    // and reports as busy.
    if (at != points.end()) return false;
    points.push_back(pointHost);
    return true;
}

// Links mountPoint to the card folder of device when type fits the card's file system;
// an empty type accepts any.
int mountCard(const char* command, const std::string& device, const std::string& mountPoint,
              const std::string& type, Run& run) {
    // Both paths are mapped before anything else is looked at. After that, refusals answer exit
    // code 1 and failures of the mount itself answer 255.
    std::string deviceHost, pointHost;
    if (!toHost(device, &deviceHost, run, command) || !toHost(mountPoint, &pointHost, run, command))
        return exitStatus(1);
    const std::string prefix = std::string(command) + ": ";
    // The device must lie under "/dev/block/" (11 characters) and the point under "/mnt/" (5
    // characters). The size check refuses "/mnt/" itself, which would otherwise be replaced by a
    // link.
    if (device.compare(0, 11, "/dev/block/") != 0 || mountPoint.compare(0, 5, "/mnt/") != 0 ||
        mountPoint.size() <= 5) {
        LOG_ERROR("%s: not a board device or mount point: %s %s", command, device.c_str(),
                  mountPoint.c_str());
        run.err += prefix + "Permission denied\n";
        return exitStatus(1);
    }
    std::string folder = cardFolderOf(baseName(device));
    // A card is mountable only with its marker, a slot that claims the device name, and the slot's
    // content folder all in place.
    if (!exists(deviceHost) || folder.empty() || !isDirectory(rootFolder(folder.c_str()))) {
        run.err += prefix + "No such file or directory\n";
        return exitStatus(255);
    }
    std::string fs = fileSystemOf(deviceHost);
    if (!type.empty() && type != fs) {
        // An NTFS volume fails the exFAT driver at the superblock read, as on the board.
        run.err +=
            prefix + (fs == "ntfs" && type == "exfat" ? "I/O error\n" : "Invalid argument\n");
        return exitStatus(255);
    }
    // A relative link keeps the root movable.
    std::string target;
    // Adds one "../" for each folder between the root and the link. "/mnt/firstsd" has one slash
    // after the leading one, so card 1 gives "../cards/sd1"; "/mnt/a/b" would give
    // "../../cards/sd1". Doubled slashes count once.
    for (size_t i = 1; i < mountPoint.size(); ++i)
        if (mountPoint[i] == '/' && mountPoint[i - 1] != '/') target += "../";
    target += folder;
    struct stat st;
    if (lstat(pointHost.c_str(), &st) == 0) {
        // The same card on the same point, linked by a player that ended without
        // unmounting: the board booted since, so the mount is this run's now.
        char linked[PATH_MAX];
        // readlink adds no terminator, so the comparison below uses the length n. The claim comes
        // last in that condition, so a point is listed only when its link already leads to this
        // card.
        ssize_t n = S_ISLNK(st.st_mode) ? readlink(pointHost.c_str(), linked, sizeof linked) : -1;
        if (n > 0 && target.compare(0, std::string::npos, linked, size_t(n)) == 0 &&
            claimMount(pointHost, true)) {
            LOG_INFO("%s: %s was left on %s by an earlier run", command, device.c_str(),
                     mountPoint.c_str());
            return 0;
        }
        // An empty folder is removed to make way for the link. Another link, a plain file or a
        // folder with contents is left alone and reported as busy.
        if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || rmdir(pointHost.c_str()) != 0) {
            run.err += prefix + "Device or resource busy\n";
            return exitStatus(255);
        }
    }
    if (symlink(target.c_str(), pointHost.c_str()) != 0) {
        run.err += prefix + strerror(errno) + "\n";
        return exitStatus(255);
    }
    // Lists the new link as this run's own, so a second mount on the same point is busy instead of
    // being taken for a leftover.
    claimMount(pointHost, true);
    LOG_INFO("%s: %s (%s) on %s", command, device.c_str(), fs.c_str(), mountPoint.c_str());
    return 0;
}

int doMount(const Words& w, Run& run) {
    std::string type;
    std::vector<std::string> rest;
    for (size_t i = 1; i < w.size(); ++i) {
        // "-o" and "-t" each consume the next word, but only the type is used; mount options are
        // accepted and ignored. Either one as the last word has no value and falls through to the
        // unsupported option branch.
        if ((w[i] == "-o" || w[i] == "-t") && i + 1 < w.size()) {
            if (w[i] == "-t") type = w[i + 1];
            ++i;
        } else if (!w[i].empty() && w[i][0] == '-') {
            run.err += "mount: unsupported option " + w[i] + "\n";
            return exitStatus(1);
        } else {
            rest.push_back(w[i]);
        }
    }
    if (rest.size() != 2) {
        run.err += "mount: needs a device and a mount point\n";
        return exitStatus(1);
    }
    return mountCard("mount", rest[0], rest[1], type, run);
}

int doNtfs(const Words& w, Run& run) {
    if (w.size() != 3) {
        run.err += "ntfs-3g: needs a device and a mount point\n";
        return exitStatus(1);
    }
    // A separate record catches mountCard's message so it can be reworded. "ntfs-3g: Invalid
    // argument" loses its 9-character prefix and is appended to "Failed to mount '/dev/block/...':
    // ".
    Run inner;
    int status = mountCard("ntfs-3g", w[1], w[2], "ntfs", inner);
    const size_t prefix = strlen("ntfs-3g: ");
    if (status != 0)
        run.err += "Failed to mount '" + w[1] + "': " +
                   (inner.err.size() > prefix ? inner.err.substr(prefix) : std::string("error\n"));
    return status;
}

int doUmount(const Words& w, Run& run) {
    if (w.size() != 2) {
        run.err += "umount: needs a mount point\n";
        return exitStatus(1);
    }
    std::string host;
    if (!toHost(w[1], &host, run, "umount")) return exitStatus(1);
    struct stat st;
    // Only a link counts as mounted. A plain folder, such as the one left after an earlier umount,
    // gives "Invalid argument".
    if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || unlink(host.c_str()) != 0) {
        run.err += "umount: can't umount " + w[1] + ": Invalid argument\n";
        return exitStatus(1);
    }
    // Drops the claim along with the link, so the list names only points this process still has
    // linked.
    claimMount(host, false);
    // The device keeps an empty folder where the card was.
    mkdir(host.c_str(), 0775);
    LOG_INFO("umount: %s", w[1].c_str());
    return 0;
}

// Callback for nftw in doRm. A nonzero answer stops the walk at the first entry that can't be
// removed.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path) == 0 ? 0 : -1;
}

int doRm(const Words& w, Run& run) {
    bool recursive = false, force = false;
    std::vector<std::string> paths;
    for (size_t i = 1; i < w.size(); ++i) {
        // Options count only before the first path, and letters may be combined as in "-rf". A
        // lone "-" is taken as a path.
        if (w[i].size() > 1 && w[i][0] == '-' && paths.empty()) {
            for (size_t k = 1; k < w[i].size(); ++k) {
                char c = w[i][k];
                if (c == 'r' || c == 'R') {
                    recursive = true;
                } else if (c == 'f') {
                    force = true;
                } else {
                    run.err += "rm: unsupported option " + w[i] + "\n";
                    return exitStatus(1);
                }
            }
        } else {
            paths.push_back(w[i]);
        }
    }
    int code = 0;
    // Works on a copy because trailing slashes are cut off. With "/mnt/firstsd/" lstat would
    // follow the link and describe the card's folder instead of the link. A path that fails sets
    // code to 1 and the remaining paths are still handled.
    for (std::string path : paths) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        std::string host;
        if (!toHost(path, &host, run, "rm")) {
            code = 1;
            continue;
        }
        if (sysWriteRefused(path.c_str(), "rm")) {
            run.err += "rm: can't remove '" + path + "': Read-only file system\n";
            code = 1;
            continue;
        }
        // "/", "/." and the like all name the root itself.
        if (host == deviceRoot()) {
            LOG_ERROR("rm: refusing to remove the device root: %s", path.c_str());
            run.err += "rm: refusing to remove '" + path + "'\n";
            code = 1;
            continue;
        }
        struct stat st;
        if (lstat(host.c_str(), &st) != 0) {
            // "-f" only silences a missing path; other failures are still reported.
            if (!force) {
                run.err += "rm: can't remove '" + path + "': No such file or directory\n";
                code = 1;
            }
            continue;
        }
        int rc;
        if (S_ISDIR(st.st_mode)) {
            if (!recursive) {
                run.err += "rm: '" + path + "' is a directory\n";
                code = 1;
                continue;
            }
            // FTW_DEPTH visits contents before their folder, which must be empty to be removed.
            // FTW_PHYS keeps the walk from following links, so removing a tree with a mount point
            // in it removes the link and leaves the card's files.
            rc = nftw(host.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        } else {
            rc = unlink(host.c_str());
        }
        if (rc != 0) {
            run.err += "rm: can't remove '" + path + "': " + strerror(errno) + "\n";
            code = 1;
        }
    }
    return exitStatus(code);
}

bool copyFile(const std::string& from, const std::string& to, Run& run) {
    struct stat a, b;
    // Opening the target would empty the source first.
    if (stat(from.c_str(), &a) == 0 && stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        run.err += "cp: '" + baseName(from) + "' and '" + baseName(to) + "' are the same file\n";
        return false;
    }
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    bool ok = out >= 0;
    char buf[65536];
    while (ok) {
        // A result of 0 is the end of the file and success; a negative one is a read error and
        // makes the copy fail.
        ssize_t n = read(in, buf, sizeof buf);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than asked, so the rest of the block is sent again from where
        // it stopped.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t m = write(out, buf + done, size_t(n - done));
            ok = m > 0;
            done += m > 0 ? m : 0;
        }
    }
    close(in);
    // A failing close counts as a failed copy, since some file systems report write errors only
    // then.
    if (out >= 0 && close(out) != 0) ok = false;
    return ok;
}

// Whether the host path inside lies in (or is) the folder.
bool isWithin(const std::string& inside, const std::string& folder) {
    // The target may not exist yet, so its parent is resolved and the last name put back on. With
    // folder "/r/a", "/r/a/b" lies within, while "/r/ab" doesn't because the character after the
    // prefix is no slash. Paths that can't be resolved count as outside.
    char a[PATH_MAX], b[PATH_MAX];
    std::string parent = inside.substr(0, inside.find_last_of('/'));
    if (realpath(folder.c_str(), b) == nullptr || realpath(parent.c_str(), a) == nullptr)
        return false;
    std::string child = std::string(a) + "/" + baseName(inside);
    size_t n = strlen(b);
    return child.compare(0, n, b) == 0 && (child.size() == n || child[n] == '/');
}

// Copies one entry and calls itself for the contents of a folder. The folder test follows links,
// so a link to a folder is copied as a folder with its contents.
bool copyTree(const std::string& from, const std::string& to, bool recursive, Run& run) {
    if (!isDirectory(from)) return copyFile(from, to, run);
    if (!recursive) {
        run.err += "cp: omitting directory '" + baseName(from) + "'\n";
        return false;
    }
    // Checked before the target is created: otherwise the walk would meet its own copy and descend
    // into it again and again.
    if (isWithin(to, from)) {
        run.err += "cp: can't copy a directory into itself\n";
        return false;
    }
    // A target folder that exists already is merged into rather than refused.
    if (mkdir(to.c_str(), 0775) != 0 && errno != EEXIST) return false;
    DIR* dir = opendir(from.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // The call stands left of "&&", so one failed entry doesn't keep the others from being
        // copied; ok only remembers the failure.
        ok = copyTree(from + "/" + e->d_name, to + "/" + e->d_name, true, run) && ok;
    }
    closedir(dir);
    return ok;
}

int doCp(const Words& w, Run& run) {
    bool recursive = false;
    std::vector<std::string> paths;
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i].size() > 1 && w[i][0] == '-' && paths.empty()) {
            for (size_t k = 1; k < w[i].size(); ++k) {
                char c = w[i][k];
                // "-a" is treated as "-r" here, while "-f" and "-p" are accepted without effect.
                if (c == 'r' || c == 'R' || c == 'a') {
                    recursive = true;
                } else if (c != 'f' && c != 'p') {
                    run.err += "cp: unsupported option " + w[i] + "\n";
                    return exitStatus(1);
                }
            }
        } else {
            paths.push_back(w[i]);
        }
    }
    if (paths.size() < 2) {
        run.err += "cp: needs a source and a target\n";
        return exitStatus(1);
    }
    std::string target;
    if (!toHost(paths.back(), &target, run, "cp")) return exitStatus(1);
    if (sysWriteRefused(paths.back().c_str(), "cp")) {
        run.err += "cp: can't create '" + paths.back() + "': Read-only file system\n";
        return exitStatus(1);
    }
    // Decides the meaning of the last path: copying "/a/x.txt" to an existing folder "/b" writes
    // "/b/x.txt", otherwise the last path is itself the new name. Several sources need an existing
    // folder.
    bool intoFolder = isDirectory(target);
    if (paths.size() > 2 && !intoFolder) {
        run.err += "cp: '" + paths.back() + "' is not a directory\n";
        return exitStatus(1);
    }
    int code = 0;
    for (size_t i = 0; i + 1 < paths.size(); ++i) {
        std::string source;
        if (!toHost(paths[i], &source, run, "cp")) {
            code = 1;
            continue;
        }
        std::string to = intoFolder ? target + "/" + baseName(source) : target;
        if (!exists(source) || !copyTree(source, to, recursive, run)) {
            run.err += "cp: can't copy '" + paths[i] + "'\n";
            code = 1;
        }
    }
    return exitStatus(code);
}

int doMkdir(const Words& w, Run& run) {
    bool parents = false;
    int code = 0;
    for (size_t i = 1; i < w.size(); ++i) {
        // Takes effect for the paths after it, since words are handled in order.
        if (w[i] == "-p") {
            parents = true;
            continue;
        }
        // The mode is skipped with its option; folders are created with 0775 whatever it says.
        if (w[i] == "-m" && i + 1 < w.size()) {
            ++i;
            continue;
        }
        std::string host;
        if (!toHost(w[i], &host, run, "mkdir")) {
            code = 1;
            continue;
        }
        if (sysWriteRefused(w[i].c_str(), "mkdir")) {
            run.err += "mkdir: can't create directory '" + w[i] + "': Read-only file system\n";
            code = 1;
            continue;
        }
        if (parents) {
            // Starts past the root so that only folders below it are created. With root "/r" and
            // host "/r/a/b", k stops at 4 for "/r/a" and at 6 for "/r/a/b". Single mkdir results
            // are ignored because a folder may exist already; the check after the loop decides.
            size_t rootLength = strlen(deviceRoot());
            for (size_t k = rootLength + 1; k <= host.size(); ++k)
                if (k == host.size() || host[k] == '/') mkdir(host.substr(0, k).c_str(), 0775);
            if (!isDirectory(host)) code = 1;
        } else if (mkdir(host.c_str(), 0775) != 0) {
            run.err += "mkdir: can't create directory '" + w[i] + "': " + strerror(errno) + "\n";
            code = 1;
        }
    }
    return exitStatus(code);
}

int doEcho(const Words& w, Run& run) {
    size_t first = 1;
    bool newline = true;
    // Only a first word of "-n" is an option; later ones are printed as text.
    if (w.size() > 1 && w[1] == "-n") {
        newline = false;
        first = 2;
    }
    for (size_t i = first; i < w.size(); ++i) {
        if (i > first) run.out += ' ';
        run.out += w[i];
    }
    if (newline) run.out += '\n';
    return 0;
}

void defaultExit(int how) {
    LOG_INFO("board: %s, the program ends",
             how == kBoardPowerOff ? "power off" : "reboot recovery");
    // _exit doesn't flush the standard streams, so buffered log text would be lost without this.
    fflush(nullptr);
    // Other threads keep running until the very end, so no static destructor may run.
    _exit(0);
}

int doReboot(const Words& w, Run& run) {
    int how = 0;
    // Exactly one argument is accepted; how stays 0 for anything else, which is neither BoardExit
    // value.
    if (w.size() == 2 && w[1] == "-p") how = kBoardPowerOff;
    if (w.size() == 2 && w[1] == "recovery") how = kBoardRecovery;
    if (how == 0) {
        LOG_ERROR("reboot: only \"reboot -p\" and \"reboot recovery\" are emulated");
        run.err += "reboot: unsupported\n";
        return exitStatus(1);
    }
    // Must come before the exit, which may not return: other control connections get a limited
    // time to have their running commands answered. The wait leaves out the calling thread's own
    // connection, which would otherwise wait for itself.
    finishControlAnswers();
    BoardExitHook hook = gExitHook.load();
    (hook != nullptr ? hook : defaultExit)(how);
    return 0;
}

// Takes the words by value so that a leading "busybox" can be removed without touching the
// caller's list. The list must hold at least one word.
int dispatch(Words w, Run& run) {
    if (w[0] == "busybox" && w.size() > 1) w.erase(w.begin());
    // Bound after the erase, which invalidates references into the vector.
    const std::string& name = w[0];
    if (name == "mount") return doMount(w, run);
    if (name == "umount") return doUmount(w, run);
    if (name == "ntfs-3g") return doNtfs(w, run);
    if (name == "rm") return doRm(w, run);
    if (name == "cp") return doCp(w, run);
    if (name == "mkdir") return doMkdir(w, run);
    if (name == "echo") return doEcho(w, run);
    if (name == "reboot") return doReboot(w, run);
    if (name == "true" || name == "sync") return 0;
    if (name == "false") return exitStatus(1);
    if (name == "openadb" || name == "/system/bin/vavoRuzer") {
        LOG_INFO("board: %s done", name.c_str());
        return 0;
    }
    LOG_ERROR("command refused on the virtual board: %s", name.c_str());
    run.err += "sh: " + name + ": not found\n";
    return exitStatus(kRefused);
}

// Opens a redirection target inside the root; "/dev/null" discards.
FILE* openTarget(const std::string& devicePath, bool append, Run& run, bool* discard) {
    *discard = devicePath == "/dev/null";
    // Null has two meanings for the caller: with discard set the text is dropped on purpose,
    // without it the open failed and run.err says why.
    if (*discard) return nullptr;
    std::string host;
    if (!toHost(devicePath, &host, run, "sh")) return nullptr;
    // The "e" in the mode closes the file in any program started by exec.
    FILE* f = fopen(host.c_str(), append ? "ae" : "we");
    if (f == nullptr) run.err += "sh: can't create " + devicePath + ": " + strerror(errno) + "\n";
    return f;
}

// Errors not merged into the output are logged, so they aren't lost. The text is appended to
// output, which both entry points clear at their start.
void finish(Run& run, bool mergeStderr, std::string* output) {
    if (mergeStderr) {
        run.out += run.err;
        run.err.clear();
    }
    if (!run.err.empty()) LOG_INFO("board stderr: %s", run.err.c_str());
    if (output != nullptr) *output += run.out;
}

}  // namespace

void setBoardExitHook(BoardExitHook hook) {
    gExitHook.store(hook);
}

int emulateCommandLine(const char* command, std::string* output) {
    if (output != nullptr) output->clear();
    Run run;
    CommandLine line;
    // Without a root there is nowhere to confine the command, so nothing is run.
    if (deviceRoot()[0] == '\0') {
        LOG_ERROR("command emulation needs a device root: %s", command ? command : "(null)");
        return exitStatus(kRefused);
    }
    if (!line.parse(command)) {
        LOG_ERROR("command refused on the virtual board (%s): %s", line.error.c_str(),
                  command ? command : "(null)");
        return exitStatus(kRefused);
    }
    bool discardOut = false, discardErr = false;
    FILE* outFile = nullptr;
    FILE* errFile = nullptr;
    // Targets are opened before the command runs, as a shell does: a target that can't be opened
    // stops the command, and without append the file is emptied even if the command then fails.
    if (!line.stdoutFile.empty()) {
        outFile = openTarget(line.stdoutFile, line.appendStdout, run, &discardOut);
        if (outFile == nullptr && !discardOut) {
            finish(run, line.stderrToStdout, output);
            return exitStatus(1);
        }
    }
    if (!line.stderrFile.empty()) {
        errFile = openTarget(line.stderrFile, false, run, &discardErr);
        if (errFile == nullptr && !discardErr) {
            if (outFile != nullptr) fclose(outFile);
            finish(run, line.stderrToStdout, output);
            return exitStatus(1);
        }
    }
    int status = dispatch(line.words, run);
    // Errors sent to a file or to "/dev/null" are cleared here, so they are neither merged nor
    // logged afterwards.
    if (errFile != nullptr || discardErr) {
        if (errFile != nullptr) fwrite(run.err.data(), 1, run.err.size(), errFile);
        run.err.clear();
    }
    // Merged before the output file is written, so with both ">FILE" and "2>&1" the errors land in
    // the file, after the regular output.
    if (line.stderrToStdout) {
        run.out += run.err;
        run.err.clear();
    }
    if (outFile != nullptr || discardOut) {
        if (outFile != nullptr &&
            fwrite(run.out.data(), 1, run.out.size(), outFile) != run.out.size())
            status = exitStatus(1);
        // Redirected text is cleared so that the caller's output stays empty.
        run.out.clear();
    }
    // The stream is buffered, so a full disk may show only when fclose flushes it; that too turns
    // the status into exit code 1.
    if (outFile != nullptr && fclose(outFile) != 0) status = exitStatus(1);
    if (errFile != nullptr) fclose(errFile);
    finish(run, false, output);
    return status;
}

int emulateCommandArgv(const char* const argv[], bool mergeStderr, std::string* output) {
    if (output != nullptr) output->clear();
    if (argv == nullptr || argv[0] == nullptr || deviceRoot()[0] == '\0') {
        LOG_ERROR("command emulation: no command or no device root");
        return exitStatus(kRefused);
    }
    Words words;
    // Each argument becomes one word unchanged, with no quotes or redirections interpreted:
    // "echo", ">", "x" prints "> x" instead of writing a file.
    for (int i = 0; argv[i] != nullptr; ++i) words.push_back(argv[i]);
    Run run;
    int status = dispatch(words, run);
    finish(run, mergeStderr, output);
    return status;
}

}  // namespace tavro
