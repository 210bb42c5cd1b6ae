/*
 * Builds the files of a pretend board under a test's root, taking paths from the board's node and
 * slot tables. Each helper carries on after a failed write and answers false at the end, so later
 * files are still tried.
 */
#include "tests/support/BoardNodes.h"

#include <string>

namespace tavro {
namespace test {

const std::vector<NodeText> kCodecCleared = {
    {board::kCodecVolume, "0"},
    {board::kLineMute, "0"},
    {board::kCodecFilter, "0"},
    {board::kCodecMode, "0"},
};

bool writeBoardNodes(const TempDir& root, const std::vector<NodeText>& over) {
    bool ok = true;
    for (const board::NodeDefault* d = board::nodeDefaults(); d->path != nullptr; ++d)
        ok = setNode(root, d->path, d->value) && ok;
    // These come after the defaults, so a path that has both ends up with the text given here.
    for (const NodeText& n : over) ok = setNode(root, n.path, n.text) && ok;
    return ok;
}

static std::string folderOf(const char* path) {
    std::string p = path;
    // "/a/b/c" gives "/a/b"; a path without a slash comes back whole.
    return p.substr(0, p.rfind('/'));
}

bool makeCardFolders(const TempDir& root) {
    bool ok = makeDirs(root.at("/mnt"));
    for (int slot = 0; slot < board::SLOT_COUNT; ++slot) {
        const board::SlotInfo& s = board::slotInfo(slot);
        ok = makeDirs(root.at(s.cardFolder)) && ok;
        if (s.platformDisk != nullptr) ok = makeDirs(root.at(folderOf(s.platformDisk))) && ok;
    }
    return ok;
}

bool addCard(const TempDir& root, int slot, const char* fileSystem, bool wholeDisk) {
    const board::SlotInfo& s = board::slotInfo(slot);
    const char* device = wholeDisk ? s.disk : s.partition;
    const char* marker = wholeDisk ? s.platformDisk : s.platformPart;
    bool ok = setNode(root, device, fileSystem);
    // The marker is an empty file, and a slot whose table entry has none gets only the device
    // node.
    if (marker != nullptr) ok = setNode(root, marker, "") && ok;
    return ok;
}

}  // namespace test
}  // namespace tavro
