// Lays out a device root on the host: the system image, data, cache, the board's
// attribute nodes with their defaults, the input FIFOs, the block markers of the cards
// present and the cards' folders (optionally linked to host folders), and the demo card.
#pragma once

#include <string>

#include "sim/BoardLayout.h"

namespace tavro {

struct RootOptions {
    std::string out;               // the root, a host folder (created when missing)
    std::string systemImage;       // host folder copied to /system/tavro; "" skips it
    bool linkSystemImage = false;  // link instead of copying (tests)
    bool demo = false;             // the demo music on card 1
    int demoSeconds = 20;
    bool present[board::SLOT_COUNT] = {false, false, false};
    std::string link[board::SLOT_COUNT];  // host folder a slot shows; "" for its own folder
    // The card's lock switch: the player writes nothing under its mount point.
    bool readOnly[board::SLOT_COUNT] = {false, false, false};
};

// Builds or refreshes the root. What the program stored (data/, the attribute values it
// wrote, the cards' contents) is kept; the block markers follow the options. A card 1
// linked to a host folder by an earlier build never receives the demo (the host's files
// are not ours to add to). Changes the process's device root while it runs and restores
// it. Answers 0, or -1 with a logged error; freshDemo (may be null) tells whether this
// build wrote a new demo card.
int buildDeviceRoot(const RootOptions& options, bool* freshDemo = nullptr);

// The build's system image beside the running program (dirname(/proc/self/exe)/system/
// tavro), or "" when there is none.
std::string builtSystemImage();

}  // namespace tavro
