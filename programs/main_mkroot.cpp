// tavro-mkroot --out DIR [--demo] [--card1 [PATH[:ro]]] [--card2 [PATH[:ro]]] [--usb [PATH[:ro]]]
// [--queue]
// builds a device root for the player (see sim/RootBuilder.h).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/DevicePath.h"
#include "platform/LogSink.h"
#include "sim/DemoCard.h"
#include "sim/QueueSeeder.h"
#include "sim/RootBuilder.h"
#include "sim/Simulator.h"

namespace {

void usage() {
    fprintf(stderr,
            "usage: tavro-mkroot --out DIR [--demo] [--card1 [PATH[:ro]]] [--card2 [PATH[:ro]]]\n"
            "                    [--usb [PATH[:ro]]]\n"
            "                    [--queue] [--system DIR] [--link-system] [--demo-seconds N]\n"
            "  --demo          card 1 holds generated demo music (queued when new)\n"
            "  --cardN, --usb  the card (USB storage) is present; PATH links it to a host folder,\n"
            "                  which the player then writes to (PATH:ro: write-protected)\n"
            "  --queue         card 1's songs, scanned, become the saved now-playing queue\n"
            "  --system DIR    the system image to install (default: the build's)\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Commands under the root go to the virtual board, never to the host.
    tavro::installVirtualBoardHooks();
    tavro::RootOptions o;
    o.systemImage = tavro::builtSystemImage();
    bool queue = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool hasValue = i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0;
        int slot = strcmp(a, "--card1") == 0   ? 0
                   : strcmp(a, "--card2") == 0 ? 1
                   : strcmp(a, "--usb") == 0   ? 2
                                               : -1;
        if (slot >= 0) {
            o.present[slot] = true;
            if (hasValue) {
                // PATH:ro locks the card, as its write-protect switch would.
                std::string value = argv[++i];
                if (value.size() >= 3 && value.compare(value.size() - 3, 3, ":ro") == 0) {
                    o.readOnly[slot] = true;
                    value.resize(value.size() - 3);
                }
                if (!value.empty()) o.link[slot] = value;
            }
        } else if (strcmp(a, "--out") == 0 && hasValue) {
            o.out = argv[++i];
        } else if (strcmp(a, "--system") == 0 && hasValue) {
            o.systemImage = argv[++i];
        } else if (strcmp(a, "--link-system") == 0) {
            o.linkSystemImage = true;
        } else if (strcmp(a, "--demo") == 0) {
            o.demo = true;
        } else if (strcmp(a, "--demo-seconds") == 0 && hasValue) {
            o.demoSeconds = atoi(argv[++i]);
        } else if (strcmp(a, "--queue") == 0) {
            queue = true;
        } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    if (o.out.empty()) {
        usage();
        return 2;
    }
    // Links inside the root are made relative to it; a relative root would not resolve.
    char cwd[4096];
    if (o.out[0] != '/' && getcwd(cwd, sizeof cwd) != nullptr)
        o.out = std::string(cwd) + "/" + o.out;
    bool freshDemo = false;
    if (tavro::buildDeviceRoot(o, &freshDemo) != 0) {
        fprintf(stderr, "tavro-mkroot: could not build %s (see the log above)\n", o.out.c_str());
        return 1;
    }
    // A new demo card comes with its queue; an existing one keeps the queue its player
    // saved since.
    if (freshDemo) queue = true;
    if (queue) {
        tavro::setDeviceRoot(o.out.c_str());
        int songs = tavro::seedQueueFromCard1();
        if (songs < 0) {
            fprintf(stderr, "tavro-mkroot: card 1 could not be queued (see the log above)\n");
            return 1;
        }
        fprintf(stderr, "tavro-mkroot: %d songs of card 1 queued\n", songs);
    }
    printf("%s\n", o.out.c_str());
    return 0;
}
