#include "screens/shell/PlayerMain.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "platform/Display.h"
#include "platform/audio/WavSink.h"
#include "platform/display/DisplayBackends.h"
#include "runtime/Log.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

void usage() {
    fprintf(
        stderr,
        "usage: tavro [--root DIR] [--display sdl|fb|offscreen] [--audio alsa|sdl|wav:FILE|null]"
        " [--scale F]\n");
}

// The board's "reboot -p": what the queue and settings needed is on disk already (the
// power-off sequence saved them); end without running destructors under the threads.
void powerOffExit(int how) {
    LOG_INFO("board exit %d", how);
    WavSink::finishOpenSinks();
    fflush(nullptr);
    _exit(0);
}

}  // namespace

int playerMain(int argc, char** argv, BoardStarter startBoard) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcmp(a, "--root") == 0 && v != nullptr) {
            setDeviceRoot(v);
            ++i;
        } else if (strcmp(a, "--display") == 0 && v != nullptr) {
            setDisplayName(v);
            ++i;
        } else if (strcmp(a, "--audio") == 0 && v != nullptr) {
            setenv("TAVRO_AUDIO", v, 1);
            ++i;
        } else if (strcmp(a, "--scale") == 0 && v != nullptr) {
            setenv("TAVRO_SCALE", v, 1);
            ++i;
        } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    registerDisplayBackends();
    if (deviceRoot()[0] != '\0' && startBoard != nullptr) {
        if (startBoard(powerOffExit) == -2) {
            LOG_ERROR("another player runs on %s: not starting a second one", deviceRoot());
            fflush(nullptr);
            _exit(1);
        }
    }
    int result = gPlayer.main();
    // The runtime's threads never end: static destructors must not run under them, so
    // a recording sink is finished here.
    WavSink::finishOpenSinks();
    fflush(nullptr);
    _exit(result);
}

}  // namespace tavro
