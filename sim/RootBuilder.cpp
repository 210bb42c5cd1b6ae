/*
 * Creates or refreshes a device root in a host folder. buildDeviceRoot resolves the output path,
 * makes it the process's device root, then places folders, system image, board nodes, FIFOs, card
 * slots and last the demo music, which needs the card folder ready. Helpers that join paths to the
 * output folder work on host paths, while the sys calls and VirtualBoard take device paths and
 * depend on the switched root. The first failing step ends the build and leaves what was already
 * placed, which a later run picks up.
 */
#include "sim/RootBuilder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "sim/DemoCard.h"
#include "sim/VirtualBoard.h"

namespace tavro {

namespace {

const char* const kFolders[] = {"/data",      "/cache/recovery", "/mnt",   "/run",   "/dev/input",
                                "/dev/block", "/dev/snd",        "/cards", "/system"};

// Makes each parent in turn: for "/a/b" it creates "/a" at the second slash and "/a/b" at the end
// of the string. Starting at 1 skips the leading slash. An empty path creates nothing and still
// answers true, so buildDeviceRoot rejects it first.
bool hostDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (mkdir(path.substr(0, i).c_str(), 0775) != 0 && errno != EEXIST) {
            LOG_ERROR("can't create %s: %s", path.substr(0, i).c_str(), strerror(errno));
            return false;
        }
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, const struct stat& src) {
    struct stat dst;
    // Unchanged files stay: a rebuilt root costs no copy of the fonts.
    if (stat(to.c_str(), &dst) == 0 && dst.st_size == src.st_size && dst.st_mtime == src.st_mtime)
        return true;
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // The copy grows under a temporary name and replaces the target by rename, so an older target
    // stays intact until the new one is written.
    std::string temp = to + ".part";
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n;
    while (ok && (n = read(in, buf, sizeof buf)) > 0) ok = write(out, buf, size_t(n)) == n;
    close(in);
    // Closing can report a write error that came late, so it counts as part of the copy.
    if (out >= 0 && close(out) != 0) ok = false;
    if (ok) {
        // The source's modification time goes onto the copy, in whole seconds; without it the
        // check at the top would never match and each rebuild would copy the file again.
        struct timeval times[2] = {{src.st_atime, 0}, {src.st_mtime, 0}};
        utimes(temp.c_str(), times);
        ok = rename(temp.c_str(), to.c_str()) == 0;
    }
    if (!ok) {
        LOG_ERROR("can't copy %s: %s", from.c_str(), strerror(errno));
        unlink(temp.c_str());
    }
    return ok;
}

bool copyTree(const std::string& from, const std::string& to, int depth) {
    // Links are followed below, so a folder linked to its own parent would recurse without end;
    // the depth limit stops it and fails the copy.
    if (depth > 16 || !hostDirs(to)) return false;
    DIR* dir = opendir(from.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::string a = from + "/" + e->d_name;
        std::string b = to + "/" + e->d_name;
        struct stat st;
        // A link whose target is gone is skipped and does not fail the copy.
        if (stat(a.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The call stands before "&& ok" so that the remaining entries are still copied after
            // a failure, while the result stays false.
            ok = copyTree(a, b, depth + 1) && ok;
        } else if (S_ISREG(st.st_mode)) {
            ok = copyFile(a, b, st) && ok;
        }
    }
    closedir(dir);
    return ok;
}

bool placeSystemImage(const RootOptions& o) {
    std::string target = o.out + "/system/tavro";
    if (o.systemImage.empty()) {
        LOG_WARN("no system image: the player will run without fonts and resources");
        return true;
    }
    struct stat st;
    // A link from an earlier build goes first. Otherwise copyTree would write through it into the
    // host's own image folder, and a new link could not be made.
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(target.c_str());
    if (o.linkSystemImage) {
        if (lstat(target.c_str(), &st) == 0) {
            LOG_ERROR("%s exists; can't link the system image there", target.c_str());
            return false;
        }
        return symlink(o.systemImage.c_str(), target.c_str()) == 0;
    }
    return copyTree(o.systemImage, target, 0);
}

// An existing FIFO is kept, so programs that have it open stay connected to the same pipe.
// Anything else of that name is removed.
bool placeFifo(const char* devicePath) {
    struct stat st;
    if (sysLstat(devicePath, &st) == 0) {
        if (S_ISFIFO(st.st_mode)) return true;
        sysUnlink(devicePath);
    }
    if (sysMkfifo(devicePath, 0600) != 0) {
        LOG_ERROR("can't make the FIFO %s: %s", devicePath, strerror(errno));
        return false;
    }
    return true;
}

bool placeSlot(const RootOptions& o, int slot) {
    const board::SlotInfo& s = board::slotInfo(slot);
    std::string folder = o.out + s.cardFolder;
    struct stat st;
    bool isLink = lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (!o.link[slot].empty()) {
        char real[PATH_MAX];
        // The link needs an absolute target: a relative one would be resolved from the folder
        // holding the link, not from the working directory.
        if (realpath(o.link[slot].c_str(), real) == nullptr) {
            LOG_ERROR("can't use %s for %s: %s", o.link[slot].c_str(), s.name, strerror(errno));
            return false;
        }
        // Removes only the link; the host folder it shows is untouched.
        if (isLink) unlink(folder.c_str());
        // An empty folder of the card gives way to the link; one with files does not.
        if (!isLink && lstat(folder.c_str(), &st) == 0 && rmdir(folder.c_str()) != 0) {
            LOG_ERROR("%s holds files; not replacing it by a link", folder.c_str());
            return false;
        }
        if (symlink(real, folder.c_str()) != 0) {
            LOG_ERROR("can't link %s: %s", folder.c_str(), strerror(errno));
            return false;
        }
    } else if (!isLink && !hostDirs(folder)) {
        return false;
    }
    // A linked slot counts as present even when its present option is false.
    bool present = o.present[slot] || !o.link[slot].empty();
    const char* markers[] = {s.disk, s.partition, s.platformDisk, s.platformPart};
    const std::string marker = present ? VirtualBoard::cardMarker(slot) : std::string();
    for (const char* m : markers) {
        if (m == nullptr) continue;
        if (present) {
            if (VirtualBoard::writeNode(m, marker.c_str()) != 0) return false;
        } else {
            sysUnlink(m);
        }
    }
    // The card's lock switch.
    if (o.readOnly[slot]) return VirtualBoard::writeNode(kStorageLockMarks[slot], "") == 0;
    // ENOENT means the card was not locked before, which is the state wanted here.
    if (sysUnlink(kStorageLockMarks[slot]) != 0 && errno != ENOENT) return false;
    return true;
}

// A fresh boot has nothing mounted: links left in /mnt by an earlier run go.
void unmountAll(const std::string& root) {
    std::string mnt = root + "/mnt";
    DIR* dir = opendir(mnt.c_str());
    if (dir == nullptr) return;
    while (struct dirent* e = readdir(dir)) {
        std::string path = mnt + "/" + e->d_name;
        struct stat st;
        // lstat looks at the link itself; stat would describe its target and the link would stay.
        // Real folders are left alone.
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(path.c_str());
    }
    closedir(dir);
}

// Restores the process's device root however the build ends.
struct RootSwitch {
    std::string previous;
    // The root is shared by the whole process, so other threads see the new one too until the
    // destructor runs.
    explicit RootSwitch(const std::string& root) : previous(deviceRoot()) {
        setDeviceRoot(root.c_str());
    }
    ~RootSwitch() { setDeviceRoot(previous.c_str()); }
};

}  // namespace

std::string builtSystemImage() {
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = '\0';
    char* slash = strrchr(exe, '/');
    if (slash == nullptr) return "";
    *slash = '\0';
    std::string image = std::string(exe) + "/system/tavro";
    struct stat st;
    return stat(image.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? image : "";
}

int buildDeviceRoot(const RootOptions& options, bool* freshDemo) {
    if (freshDemo != nullptr) *freshDemo = false;
    if (options.out.empty() || !hostDirs(options.out)) return -1;
    char real[PATH_MAX];
    // realpath works only on an existing path, hence hostDirs before it.
    if (realpath(options.out.c_str(), real) == nullptr) return -1;
    RootOptions o = options;
    o.out = real;
    if (o.demo && !o.link[board::SLOT_CARD1].empty()) {
        LOG_ERROR("the demo fills card 1, which is linked to %s",
                  o.link[board::SLOT_CARD1].c_str());
        return -1;
    }
    if (o.demo) o.present[board::SLOT_CARD1] = true;
    // Must come before the first call that takes a device path, or that call would act on the
    // previous root.
    RootSwitch root(o.out);
    for (const char* f : kFolders)
        if (!hostDirs(o.out + f)) return -1;
    unmountAll(o.out);
    if (!placeSystemImage(o)) return -1;
    if (VirtualBoard::writeMissingDefaults() != 0) return -1;
    if (!placeFifo(board::kTouchDevice) || !placeFifo(board::kKeyDevice)) return -1;
    for (int slot = 0; slot < board::SLOT_COUNT; ++slot)
        if (!placeSlot(o, slot)) return -1;
    if (o.demo) {
        const std::string card = o.out + board::slotInfo(board::SLOT_CARD1).cardFolder;
        struct stat st;
        // The check on the options sees only links asked for now; this one finds a link kept from
        // an earlier build, because placeSlot leaves it when no new link is given.
        if (lstat(card.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            LOG_WARN("card 1 shows a folder of the host: no demo music written into it");
            return 0;
        }
        // Looked up before writeDemoCard runs, since afterwards a finished demo has its stamp
        // either way. The caller is told only once the writing succeeded.
        bool fresh = lstat((card + "/" + kDemoStamp).c_str(), &st) != 0;
        DemoCardOptions demo;
        demo.songSeconds = o.demoSeconds;
        demo.mountPoint = board::slotInfo(board::SLOT_CARD1).mountPoint;
        if (writeDemoCard(card, demo) != 0) return -1;
        if (freshDemo != nullptr) *freshDemo = fresh;
    }
    return 0;
}

}  // namespace tavro
