// The playlist-file reader and the entry resolver on arbitrary file bytes.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "library/PlaylistFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tavro::M3uEntry> entries;
    int n = tavro::splitM3u(reinterpret_cast<const char*>(data), size, &entries);
    if (n != (n < 0 ? -1 : static_cast<int>(entries.size()))) __builtin_trap();
    size_t last = 0;
    for (const tavro::M3uEntry& e : entries) {
        if (e.text.empty() || e.text.size() > tavro::kM3uLineMax || e.end > size || e.end < last)
            __builtin_trap();
        last = e.end;
        std::string path;
        if (tavro::resolveM3uEntry(e.text, "/mnt/firstsd/lists", &path)) {
            // Every resolved path lies on a storage device, with no step back up.
            if (path.compare(0, 5, "/mnt/") != 0 || path.find("/../") != std::string::npos ||
                path.find("/./") != std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
