// tavro-mkroot --out DIR [--demo] [--card1 [PATH]] [--card2 [PATH]] [--usb [PATH]] [--queue]
// builds a device root for the player (see sim/RootBuilder.h).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/LogSink.h"
#include "sim/RootBuilder.h"

namespace {

void usage() {
    fprintf(
        stderr,
        "usage: tavro-mkroot --out DIR [--demo] [--card1 [PATH]] [--card2 [PATH]] [--usb [PATH]]\n"
        "                    [--queue] [--system DIR] [--link-system] [--demo-seconds N]\n"
        "  --demo          card 1 holds generated demo music (implies --queue)\n"
        "  --cardN, --usb  the card (USB storage) is present; PATH links it to a host folder\n"
        "  --queue         card 1's songs, scanned, become the saved now-playing queue\n"
        "  --system DIR    the system image to install (default: the build's)\n");
}

}  // namespace

// Exits with 0 when the root is built or help was asked for, 1 when the build fails and 2 for
// wrong arguments.
int main(int argc, char** argv) {
    tavro::RootOptions o;
    // Set before the loop so that --system can replace it.
    o.systemImage = tavro::builtSystemImage();
    bool queue = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The next argument is a value unless it starts with "--". In "--card1 --usb /music" card
        // 1 is present without a link, while the USB storage links to /music.
        bool hasValue = i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0;
        // The slot number indexes both present and link; -1 means the argument is no slot option.
        int slot = strcmp(a, "--card1") == 0   ? 0
                   : strcmp(a, "--card2") == 0 ? 1
                   : strcmp(a, "--usb") == 0   ? 2
                                               : -1;
        if (slot >= 0) {
            o.present[slot] = true;
            // Advancing i here keeps the path from being read as an option in the next round.
            if (hasValue) o.link[slot] = argv[++i];
        } else if (strcmp(a, "--out") == 0 && hasValue) {
            o.out = argv[++i];
        } else if (strcmp(a, "--system") == 0 && hasValue) {
            o.systemImage = argv[++i];
        } else if (strcmp(a, "--link-system") == 0) {
            o.linkSystemImage = true;
        } else if (strcmp(a, "--demo") == 0) {
            o.demo = true;
            queue = true;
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
    // Checked after the loop, so --out may stand anywhere among the options.
    if (o.out.empty()) {
        usage();
        return 2;
    }
    if (tavro::buildDeviceRoot(o) != 0) {
        fprintf(stderr, "tavro-mkroot: could not build %s (see the log above)\n", o.out.c_str());
        return 1;
    }
    if (queue) {
        // TODO: scan card 1 with the library's scanner and save its songs (folder order)
        // as the playing list saves its queue, once both exist in this build.
        fprintf(stderr, "tavro-mkroot: --queue is not available yet; the queue starts empty\n");
    }
    // The path goes to standard output while the messages above go to standard error, so a script
    // can capture it.
    printf("%s\n", o.out.c_str());
    return 0;
}
