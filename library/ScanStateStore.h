// Where a volume scan under way is remembered, so that one a power cut ended is finished
// at the next start. The settings store keeps it; the scan tool and most tests run
// without one.
#pragma once

#include "runtime/Object.h"

namespace tavro {

class ScanStateStore : public Object {
public:
    // Scanner thread, before the scan changes the library: its path ("null": both cards)
    // and the highest row id it replaces (rows above it are the scan's own).
    virtual void saveScanState(const char* path, int replaceUpTo) = 0;
    // Scanner thread, once the scan is finished and its rows are on the disk.
    virtual void clearScanState() = 0;
};

}  // namespace tavro
