// Where a volume scan under way is remembered, so that one a power cut ended is finished
// at the next start. The settings store keeps it; the scan tool and most tests run
// without one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/Object.h"

namespace tavro {

class ScanStateStore : public Object {
public:
    // Scanner thread, before the scan changes the library: its path ("null": both cards)
    // and the highest row id it replaces (rows above it are the scan's own).
    virtual void saveScanState(const char* path, int replaceUpTo) = 0;
    // Scanner thread, once the scan is finished and its rows are on the disk.
    virtual void clearScanState() = 0;
    // Scanner thread, before a card's songs take new fingerprints in another slot (old,
    // new): a mark of the current song under an old one follows it.
    virtual void songsMoved(const std::vector<std::pair<std::string, std::string>>& moves) {
        (void)moves;
    }
};

}  // namespace tavro
