// tavro-scan --root DIR [--rescan] PATH: one volume scan of a device path ("null": both
// cards) in a device root with the library's own code, then the row count and the time.
// --rescan walks without deleting the path's rows first, so unchanged files are skipped.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "runtime/Thread.h"
#include "sim/Simulator.h"

namespace {

int usage() {
    fprintf(stderr, "usage: tavro-scan --root DIR [--rescan] PATH\n");
    return 2;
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

    tavro::mediaprovider& provider = tavro::gMediaProvider;
    if (provider.initialize() != SQLITE_OK) {
        fprintf(stderr, "tavro-scan: cannot open the music database\n");
        return 1;
    }
    int before = provider.countMusic();
    uint32_t start = tavro::Time::getMillisecond();
    if (rescan)
        provider.mediascanner(path, true);
    else
        provider.VolumeScannerRunnig(path);
    uint32_t elapsed = tavro::Time::getMillisecond() - start;
    int rows = provider.countMusic();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("rows=%d before=%d time=%ums peak_kb=%ld\n", rows, before, elapsed,
           static_cast<long>(usage.ru_maxrss));
    provider.close();
    return 0;
}
