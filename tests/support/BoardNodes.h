// The board's attribute nodes and card devices under a test's root, taken from the virtual
// board's own table (sim/BoardLayout.h) so no test keeps a copy of the paths.
#pragma once

#include <vector>

#include "sim/BoardLayout.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {

struct NodeText {
    const char* path;
    const char* text;
};

// The codec's nodes at 0 where the board starts otherwise (volume, line mute, filter,
// mode), so what the program writes there shows.
extern const std::vector<NodeText> kCodecCleared;

// Every attribute node of a fresh board written under root with its default, then the
// given texts over them. False when a file could not be written.
bool writeBoardNodes(const TempDir& root, const std::vector<NodeText>& over = {});

// The folders the cards need: each slot's controller folder under /dev/block/platform,
// its folder under /cards, and /mnt.
bool makeCardFolders(const TempDir& root);
// A card in a slot as the command emulation reads it: its partition (or whole disk)
// holding the name of its file system, and the controller's marker where the slot has one.
bool addCard(const TempDir& root, int slot, const char* fileSystem, bool wholeDisk = false);

}  // namespace test
}  // namespace tavro
