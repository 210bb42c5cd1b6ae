// The player's decoder on arbitrary file contents: open, read to the end, seek back
// into the middle and read again, with the equaliser on. Nothing may crash or hang.
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "platform/player/Decoder.h"
#include "platform/player/Equalizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("fuzz-audio", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    omxal::Decoder decoder;
    if (decoder.open(path) == 0) {
        const tavro::AudioFormat& f = decoder.format();
        omxal::Equalizer eq;
        eq.configure(f.sampleRate, f.channels);
        eq.setEnabled(true);
        eq.setBand(0, 12);
        eq.setBand(7, -12);
        std::vector<unsigned char> buf(1024 * size_t(f.bytesPerFrame()));
        int64_t total = 0;
        int n;
        // Bounded: a few seconds of audio at most.
        while (total < 4 * 192000 && (n = decoder.read(buf.data(), 1024)) > 0) {
            eq.process(buf.data(), n, f.bitsPerSample);
            total += n;
        }
        decoder.seek(total / 2);
        decoder.read(buf.data(), 1024);
    }
    close(fd);
    return 0;
}
