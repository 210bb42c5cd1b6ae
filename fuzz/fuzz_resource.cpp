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
    tavro::setDeviceRoot("");
    char path[] = "/tmp/fuzz_resource.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    bool written = write(fd, data, size) == ssize_t(size);
    close(fd);
    tavro::ResourceFile file;
    // The reader keeps its descriptor; the name can go at once.
    int opened = written ? file.open(path) : 0;
    unlink(path);
    if (!opened) return 0;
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
