// tavro-play [--root DIR] [--audio SINK] [--gapless] FILE...
// Plays the files one after the other through the media player service, the way the
// playing list drives it: each end of stream starts the next file, or, with --gapless,
// the next file is handed over ahead and joins without a gap. Files are device paths
// (host paths when no root is set). Exits 0 when all played, 1 when one could not.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "runtime/Mutex.h"

namespace {

tavro::Semaphore gEvents;
tavro::Mutex gEventMutex;
// Events carry the player they came from: one stopped since is stale.
struct Event {
    int code;
    int player;
};
std::vector<Event> gPending;
std::atomic<int> gPlayer{0};

void onEvent(void*, int event, int, int) {
    {
        tavro::MutexGuard guard(gEventMutex);
        gPending.push_back({event, gPlayer.load()});
    }
    gEvents.post();
}

// Blocks for the next event of the current player.
int nextEvent() {
    for (;;) {
        gEvents.wait();
        tavro::MutexGuard guard(gEventMutex);
        Event e = gPending.front();
        gPending.erase(gPending.begin());
        if (e.player == gPlayer.load()) return e.code;
    }
}

// Whether the current player has reported another end not taken yet.
bool endPending() {
    tavro::MutexGuard guard(gEventMutex);
    for (const Event& e : gPending)
        if (e.code == 2 && e.player == gPlayer.load()) return true;
    return false;
}

int usage() {
    fprintf(stderr,
            "usage: tavro-play [--root DIR] [--audio alsa|sdl|wav:FILE|wav+dac:FILE|null]"
            " [--gapless] FILE...\n");
    return 2;
}

bool startFile(kestin::MediaPlayerService& service, const std::string& path) {
    service.stop();
    ++gPlayer;
    if (service.setDataSource(path.c_str()) != 1 || service.prepare() != 1 ||
        service.start() != 1) {
        fprintf(stderr, "tavro-play: can't play %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool gapless = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--gapless") == 0) {
            gapless = true;
        } else if (strcmp(a, "--audio") == 0 && i + 1 < argc) {
            setenv("TAVRO_AUDIO", argv[++i], 1);
        } else if (strcmp(a, "--root") == 0 && i + 1 < argc) {
            tavro::setDeviceRoot(argv[++i]);
        } else if (strcmp(a, "--help") == 0 || (a[0] == '-' && a[1] == '-')) {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return usage();

    kestin::MediaPlayerService service;
    kestin::gKestinplayer = &service;
    service.setEventCallback(&onEvent, nullptr);
    int status = 0;
    size_t current = 0;
    size_t armed = 0;  // index of the handed-over successor, 0 when none
    auto arm = [&]() {
        armed = 0;
        if (!gapless || current + 1 >= files.size()) {
            service.setGaplessMode(0);
            return;
        }
        if (service.setNextSongForGapless(files[current + 1].c_str()) == 1) {
            armed = current + 1;
            service.setGaplessMode(5000);
        } else {
            service.setGaplessMode(0);
        }
    };
    // Starts the first playable file from index on (unplayable ones are skipped, as the
    // player's queue skips them) and arms its successor.
    auto startFrom = [&](size_t index) {
        current = index;
        while (current < files.size() && !startFile(service, files[current])) {
            status = 1;
            ++current;
        }
        if (current < files.size()) arm();
    };
    startFrom(0);
    while (current < files.size()) {
        int event = nextEvent();
        if (event == 1) break;
        // A player at rest with no end still to report never took up the file the loop
        // stands at (armed or handed over after its predecessor was heard out, which a
        // sink faster than real time makes likely): it starts afresh.
        bool idle = service.isPlaying() == 0 && !endPending();
        if (event == 3) {
            if (idle) startFrom(current);
            continue;
        }
        if (event != 2) continue;
        if (armed == 0) {
            startFrom(current + 1);
            continue;
        }
        current = armed;
        if (idle) {
            startFrom(current);
            continue;
        }
        service.gaplessPlay(files[current].c_str());
        arm();
    }
    service.release();
    kestin::gKestinplayer = nullptr;
    return status;
}
