#include "screens/shell/PlayerMain.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app/Party.h"
#include "platform/BoardHooks.h"
#include "platform/DevicePath.h"
#include "platform/Display.h"
#include "platform/audio/WavSink.h"
#include "platform/display/DisplayBackends.h"
#include "runtime/Log.h"
#include "runtime/Memory.h"
#include "runtime/Message.h"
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

// The signals a service manager stops a program with (SIGTERM) and Ctrl-C (SIGINT).
// Blocked in every thread and taken by one watcher, so they end the player as a quit
// does: the queue and the place saved first.
void stopSignals(sigset_t* set) {
    sigemptyset(set);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGINT);
}

void* watchStopSignals(void*) {
    sigset_t set;
    stopSignals(&set);
    int taken = 0;
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        // A second one while the first is being served: the user wants out now.
        if (taken++ > 0) {
            LOG_ERROR("signal %d again: ending without saving", sig);
            WavSink::finishOpenSinks();
            fflush(nullptr);
            _exit(128 + sig);
        }
        LOG_INFO("signal %d: quitting", sig);
        // On the virtual board its own quit, with its grace; else one quit for every
        // running loop, so an open question ends too.
        if (InputSink* sink = inputSink()) {
            sink->quit();
        } else {
            int loops = gApplication != nullptr ? gApplication->loopDepth() : 0;
            for (int i = 0; i < (loops > 1 ? loops : 1); ++i)
                gMessageQueue.postMessage(nullptr, VM_QUIT, 0, 0);
        }
    }
    return nullptr;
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
    limitAllocatorArenas();
    // Before any thread starts, so that every one inherits the mask.
    sigset_t stops;
    stopSignals(&stops);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    registerDisplayBackends();
    if (deviceRoot()[0] != '\0' && startBoard != nullptr) {
        if (startBoard(powerOffExit) == -2) {
            LOG_ERROR("another player runs on %s: not starting a second one", deviceRoot());
            fflush(nullptr);
            _exit(1);
        }
    }
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, watchStopSignals, nullptr) == 0)
        pthread_detach(watcher);
    else
        LOG_ERROR("no watcher for stop signals");
    int result = gPlayer.main();
    // The runtime's threads never end: static destructors must not run under them, so
    // a recording sink is finished here.
    WavSink::finishOpenSinks();
    fflush(nullptr);
    _exit(result);
}

}  // namespace tavro
