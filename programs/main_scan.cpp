// tavro-scan --root DIR [--rescan] PATH: one volume scan of a device path ("null": both
// cards) in a device root with the library's own code, then the row count and the time.
// Without --rescan it is the volume scan the player runs (remembered until it ends, rows
// on neither card dropped for "null"); --rescan is the bare walk and read of one root.
// Either reads only the files that are new or changed.
// The root's cards are mounted as the device manager mounts them at start, and the ones
// this run mounted are unmounted again at its end.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "device/DeviceManager.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "runtime/Shell.h"
#include "runtime/Thread.h"
#include "sim/Simulator.h"

namespace {

int usage() {
    fprintf(stderr, "usage: tavro-scan --root DIR [--rescan] PATH\n");
    return 2;
}

const char* const kMountPoints[] = {"/mnt/firstsd", "/mnt/external_sd", "/mnt/usb_storage"};

// A mount point holds a card when it is a link (the virtual board's mounts) or a file
// system of its own.
bool mounted(const char* mountPoint) {
    struct stat st, parent;
    if (tavro::sysLstat(mountPoint, &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    return tavro::sysStat("/mnt", &parent) == 0 && parent.st_dev != st.st_dev;
}

// Mounts the storage present as the player does at start; answers which mount points
// this call mounted.
std::vector<const char*> mountPresent() {
    bool before[3];
    for (int i = 0; i < 3; ++i) before[i] = mounted(kMountPoints[i]);
    tavro::DeviceManager devices;
    devices.initHotplugDeviceStatus();
    std::vector<const char*> mine;
    for (int i = 0; i < 3; ++i)
        if (!before[i] && mounted(kMountPoints[i])) mine.push_back(kMountPoints[i]);
    return mine;
}

}  // namespace

int main(int argc, char** argv) {
    // Commands under the root go to the virtual board, never to the host.
    tavro::installVirtualBoardHooks();
    const char* root = nullptr;
    const char* path = nullptr;
    bool rescan = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--root") == 0 && i + 1 < argc)
            root = argv[++i];
        else if (strcmp(argv[i], "--rescan") == 0)
            rescan = true;
        else if (argv[i][0] == '-')
            return usage();
        else if (path == nullptr)
            path = argv[i];
        else
            return usage();
    }
    if (path == nullptr) return usage();
    if (root != nullptr) tavro::setDeviceRoot(root);
    struct stat st;
    if (tavro::sysStat("/data", &st) != 0) tavro::sysMkdir("/data", 0775);
    std::vector<const char*> ours = mountPresent();
    auto unmount = [&ours]() {
        for (const char* mountPoint : ours) tavro::callUmount(mountPoint);
    };
    if (strcmp(path, "null") != 0 && (tavro::sysStat(path, &st) != 0 || !S_ISDIR(st.st_mode))) {
        fprintf(stderr, "tavro-scan: %s is not a folder%s\n", path,
                root != nullptr ? " of the root (is its card there?)" : "");
        unmount();
        return 1;
    }

    tavro::mediaprovider& provider = tavro::gMediaProvider;
    if (provider.initialize() != SQLITE_OK) {
        fprintf(stderr, "tavro-scan: cannot open the music database\n");
        unmount();
        return 1;
    }
    int before = provider.countMusic();
    tavro::IntArray highest;
    provider.queryIdsBySql(&highest, "select ifnull(max(_id),0) from music");
    const int lastId = highest.get(0) > 0 ? highest.get(0) : 0;
    uint32_t start = tavro::Time::getMillisecond();
    if (rescan)
        provider.mediascanner(path, true);
    else
        provider.VolumeScannerRunnig(path);
    uint32_t elapsed = tavro::Time::getMillisecond() - start;
    int rows = provider.countMusic();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    tavro::IntArray fresh;
    provider.queryIdsBySql(
        &fresh, ("select count(*) from music where _id>" + std::to_string(lastId)).c_str());
    // read: files whose tags were read; new_ids: rows this scan made.
    printf("rows=%d before=%d time=%ums peak_kb=%ld read=%d new_ids=%d\n", rows, before, elapsed,
           static_cast<long>(usage.ru_maxrss), provider.filesRead(), fresh.get(0));
    provider.close();
    unmount();
    return 0;
}
