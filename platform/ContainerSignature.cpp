/*
 * Chooses a libavformat demuxer only when a file's extension and its leading bytes name the same
 * container. signedFormatOf reads the head and passes it, with the still open reader, to
 * signedFormat, which looks the extension up, has carriesSignature test the bytes and lets demuxer
 * turn the container into libavformat's object. MP3 is checked by walking frame headers instead of
 * a magic string, which can take a second read from the file. A disagreement at any step ends in
 * null.
 */
#include "platform/ContainerSignature.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <string.h>
#include <strings.h>

#include "platform/FFmpegFile.h"

namespace tavro {

namespace {

// The values index kDemuxers and the table in demuxer, so a new container goes before CONTAINERS
// with its demuxer name at the same position.
enum Container { FLAC, MP3, OGG, MP4, WAV, AIFF, WAVPACK, DSF, DFF, APE, ASF, CONTAINERS };

// libavformat's names, in the order above.
const char* const kDemuxers[CONTAINERS] = {"flac", "mp3", "ogg", "mov", "wav", "aiff",
                                           "wv",   "dsf", "iff", "ape", "asf"};

struct Extension {
    const char* ext;
    Container container;
};

const Extension kExtensions[] = {
    {"flac", FLAC}, {"mp3", MP3}, {"ogg", OGG}, {"oga", OGG},   {"opus", OGG}, {"m4a", MP4},
    {"mp4", MP4},   {"m4b", MP4}, {"wav", WAV}, {"aiff", AIFF}, {"aif", AIFF}, {"wv", WAVPACK},
    {"dsf", DSF},   {"dff", DFF}, {"ape", APE}, {"wma", ASF},
};

// An entry is null when this libavformat was built without that demuxer; signedFormat then answers
// null just as for a missing signature.
const AVInputFormat* demuxer(Container c) {
    // Looked up once: av_find_input_format walks every demuxer's names.
    static const AVInputFormat* const* table = [] {
        static const AVInputFormat* found[CONTAINERS];
        for (int i = 0; i < CONTAINERS; ++i) found[i] = av_find_input_format(kDemuxers[i]);
        return found;
    }();
    return table[c];
}

// The length test comes first, so a short head fails the match instead of being read past its end.
bool at(const uint8_t* head, int size, int offset, const char* magic) {
    int n = int(strlen(magic));
    return size >= offset + n && memcmp(head + offset, magic, size_t(n)) == 0;
}

// Bytes of an MPEG-1/2/2.5 layer III frame from its header, or 0 when the four bytes
// are no such header (free format and reserved values count as none).
int mp3FrameBytes(const uint8_t* h, uint32_t* kind) {
    // Rows follow the header's two version bits: 0 is MPEG-2.5, 1 is reserved, 2 is MPEG-2 and 3
    // is MPEG-1.
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kKbps[2][16] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return 0;
    int version = (h[1] >> 3) & 3;
    int layer = (h[1] >> 1) & 3;
    int bitrate = h[2] >> 4;
    int rate = (h[2] >> 2) & 3;
    // Must precede the table lookups: rate 3 lies outside a row of kRates, and version 1 would
    // give a rate of 0 to divide by below.
    if (version == 1 || layer != 1 || rate == 3) return 0;
    int kbps = kKbps[version == 3 ? 1 : 0][bitrate];
    if (kbps == 0) return 0;
    int hz = kRates[version][rate];
    *kind = (uint32_t(h[1]) << 8) | (h[2] & 0x0c);  // version, layer, rate
    // The last term is the padding byte. MPEG-1 at 128 kbps and 44100 Hz gives 144000 * 128 /
    // 44100 = 417, or 418 with padding.
    return (version == 3 ? 144000 : 72000) * kbps / hz + ((h[2] >> 1) & 1);
}

// A run of frames of one kind from the start of the audio (behind any ID3v2 tag).
bool mp3Frames(const uint8_t* head, int size, ff::FileReader* file) {
    const int kFrames = 4;
    int64_t start = 0;
    if (at(head, size, 0, "ID3")) {
        // The four size bytes hold seven bits each, so a set high bit means this is no valid tag.
        if (size < 10 || ((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0) return false;
        // The stored size leaves out the ten-byte tag header. Size bytes 0, 0, 2, 1 mean 2 * 128 +
        // 1 = 257, so the audio starts at 267.
        start = 10 + ((head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9]);
        if (head[5] & 0x10) start += 10;  // footer
    }
    // The largest frame mp3FrameBytes can answer is 1441 bytes (320 kbps at 32000 Hz, padded), so
    // four always fit.
    uint8_t frames[4 * 1500];
    const uint8_t* p = head + start;
    int have = size - int(start);
    // A head of kSignatureHead bytes is smaller than this window, so it always takes the file
    // read, and without a reader the answer is false. Only a caller with a larger head is served
    // from memory.
    if (start + int64_t(sizeof frames) > size) {
        ssize_t n = file != nullptr ? file->readAt(frames, sizeof frames, start) : -1;
        if (n <= 0) return false;
        p = frames;
        have = int(n);
    }
    uint32_t first = 0;
    int offset = 0;
    for (int i = 0; i < kFrames; ++i) {
        // Only the header of the last frame has to be present, not its body.
        if (offset + 4 > have) return false;
        uint32_t kind = 0;
        int bytes = mp3FrameBytes(p + offset, &kind);
        // The kind leaves out bitrate and padding, so variable bitrate files pass, while a chance
        // sync pattern rarely repeats at the computed distance.
        if (bytes == 0 || (i > 0 && kind != first)) return false;
        first = kind;
        offset += bytes;
    }
    return true;
}

bool carriesSignature(Container c, const uint8_t* head, int size, ff::FileReader* file) {
    switch (c) {
        case FLAC:
            // STREAMINFO first, of its fixed length.
            return at(head, size, 0, "fLaC") && size >= 8 && (head[4] & 0x7f) == 0 &&
                   head[5] == 0 && head[6] == 0 && head[7] == 34;
        case MP3:
            return mp3Frames(head, size, file);
        case OGG:
            // The byte after the magic is the Ogg stream version, which is 0.
            return at(head, size, 0, "OggS") && size > 4 && head[4] == 0;
        case MP4:
            // The first four bytes are the box size, which varies, so the type is matched behind
            // it.
            return at(head, size, 4, "ftyp");
        case WAV:
            return at(head, size, 0, "RIFF") && at(head, size, 8, "WAVE");
        case AIFF:
            return at(head, size, 0, "FORM") &&
                   (at(head, size, 8, "AIFF") || at(head, size, 8, "AIFC"));
        case WAVPACK:
            return at(head, size, 0, "wvpk");
        case DSF:
            // The leading DSD chunk is 28 bytes long, which puts the fmt chunk at that offset.
            return at(head, size, 0, "DSD ") && at(head, size, 28, "fmt ");
        case DFF:
            return at(head, size, 0, "FRM8") && at(head, size, 12, "DSD ");
        case APE:
            return at(head, size, 0, "MAC ");
        case ASF: {
            static const uint8_t kGuid[16] = {0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                              0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c};
            return size >= 16 && memcmp(head, kGuid, 16) == 0;
        }
        default:
            return false;
    }
}

}  // namespace

const AVInputFormat* signedFormat(const char* name, const uint8_t* head, int size,
                                  ff::FileReader* file) {
    if (name == nullptr || head == nullptr || size <= 0) return nullptr;
    const char* dot = strrchr(name, '.');
    const char* slash = strrchr(name, '/');
    // A dot before the last slash belongs to a folder: "/a.b/song" has no extension.
    if (dot == nullptr || (slash != nullptr && dot < slash)) return nullptr;
    for (const Extension& e : kExtensions) {
        if (strcasecmp(dot + 1, e.ext) != 0) continue;
        // The first matching extension settles it. A FLAC stream named .mp3 gets null, not the
        // flac demuxer.
        return carriesSignature(e.container, head, size, file) ? demuxer(e.container) : nullptr;
    }
    return nullptr;
}

const AVInputFormat* signedFormatOf(const char* hostPath) {
    ff::FileReader file;
    uint8_t head[kSignatureHead];
    if (hostPath == nullptr || file.open(hostPath) != 0) return nullptr;
    // A file shorter than the buffer is fine: n, not the buffer's size, bounds every signature
    // test.
    ssize_t n = file.readAt(head, sizeof head, 0);
    return n > 0 ? signedFormat(hostPath, head, int(n), &file) : nullptr;
}

}  // namespace tavro
