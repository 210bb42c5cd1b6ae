// The resource-file reader on arbitrary files: every lookup must stay inside the file and
// the caller's buffers.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "graphics/ResourceFile.h"
#include "platform/DevicePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char path[] = "/tmp/fuzz_resource.XXXXXX";
    static int made = -1;
    if (made < 0) {
        made = mkstemp(path);
        if (made < 0) return 0;
        tavro::setDeviceRoot("");
    }
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    tavro::ResourceFile file;
    if (!file.open(path)) return 0;
    static std::vector<uint32_t> pixels(4096);
    uint32_t header[3];
    wchar_t text[258];
    for (int id = 0; id < 8; id++) {
        file.loadImage(id, header, pixels.data(), int(pixels.size() * 4));
        file.imageSize(id, nullptr, nullptr);
        for (int language = 0; language < 3; language++) file.loadString(id, language, text, 257);
    }
    file.loadString(0x7FFFFFFF, 0x7FFFFFFF, text, 257);
    return 0;
}
