// Every audio kind the scanner accepts plays through the service: lossless ones
// bit-exactly, lossy ones for their length. DSD files (made here, FFmpeg writes none)
// play as PCM.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/support/TestEnv.h"

using namespace tavro::test;

namespace {

// The bar separates the channels: 440 Hz left, 660 Hz right, so swapped channels would not match
// bit for bit. Half a second at 44100 Hz is 22050 frames.
const char kTone[] = "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=0.5";

// codec holds the FFmpeg arguments that follow the input, so it can also force a container, as the
// aif case does with -f aiff. lossless chooses between comparing samples and comparing lengths;
// rate is what the sink file must show.
struct FormatCase {
    const char* name;
    const char* file;
    std::vector<std::string> codec;
    bool lossless;
    int rate = 44100;  // Opus always decodes at 48 kHz
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

struct Played {
    WavData wav;
    int prepared = 0;
    std::vector<int> events;
};

// Runs one file through a fresh service into its own WAV sink and gathers what the tests check. A
// refused prepare or start leaves events empty, while a wait that times out leaves -1 in it, so
// both differ from the expected {2}.
Played play(const std::string& file, int outputInterface = 0) {
    Played p;
    std::string out = sinkFile("format");
    EngineRun run("wav:" + out);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    service.setOutputInterface(outputInterface);
    service.setDataSource(file.c_str());
    p.prepared = service.prepare();
    if (p.prepared == 1 && service.start() == 1) p.events.push_back(events.take());
    // run lives until the function returns, so the service is released explicitly before the sink
    // file is read.
    service.release();
    p.wav = readWav(out);
    return p;
}

}  // namespace

TEST_P(Formats, Plays) {
    const FormatCase& c = GetParam();
    std::vector<std::string> args = {"-f", "lavfi", "-i", kTone};
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    std::string file = audioFixture(c.file, args);
    Played p = play(file);
    ASSERT_EQ(1, p.prepared);
    EXPECT_EQ(std::vector<int>{2}, p.events);
    ASSERT_TRUE(p.wav.ok);
    EXPECT_EQ(2, p.wav.channels);
    EXPECT_EQ(c.rate, p.wav.sampleRate);
    if (c.lossless) {
        std::vector<int32_t> ref = ffmpegDecode(file, "s16le", nullptr);
        EXPECT_EQ(16, p.wav.bits);
        EXPECT_TRUE(ref == p.wav.samples);
    } else {
        // Half a second is 22050 frames at 44100 Hz or 24000 at 48000; the margin leaves room for
        // frames a lossy codec adds or drops at the ends.
        EXPECT_NEAR(c.rate / 2, p.wav.frames(), 2048);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Formats,
    ::testing::Values(
        FormatCase{"mp3", "f.mp3", {"-c:a", "libmp3lame"}, false},
        FormatCase{"wav", "f.wav", {"-c:a", "pcm_s16le"}, true},
        FormatCase{"flac", "f.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, true},
        FormatCase{"aac", "f.aac", {"-c:a", "aac"}, false},
        FormatCase{"ogg", "f.ogg", {"-c:a", "libvorbis"}, false},
        FormatCase{"m4a_aac", "f-aac.m4a", {"-c:a", "aac"}, false},
        FormatCase{"m4a_alac", "f-alac.m4a", {"-c:a", "alac", "-sample_fmt", "s16p"}, true},
        FormatCase{"wma", "f.wma", {"-c:a", "wmav2"}, false},
        FormatCase{"aiff", "f.aiff", {"-c:a", "pcm_s16be"}, true},
        FormatCase{"aif", "f.aif", {"-f", "aiff", "-c:a", "pcm_s16be"}, true},
        FormatCase{"wv", "f.wv", {"-c:a", "wavpack", "-sample_fmt", "s16p"}, true},
        FormatCase{"au", "f.au", {"-c:a", "pcm_s16be"}, true},
        FormatCase{"opus", "f.opus", {"-c:a", "libopus"}, false, 48000},
        FormatCase{"oga", "f.oga", {"-c:a", "libvorbis"}, false},
        FormatCase{"oga_flac", "f-flac.oga", {"-c:a", "flac", "-sample_fmt", "s16"}, true},
        FormatCase{"m4b", "f.m4b", {"-c:a", "aac"}, false},
        FormatCase{"mka_flac", "f-flac.mka", {"-c:a", "flac", "-sample_fmt", "s16"}, true},
        FormatCase{"mka_opus", "f-opus.mka", {"-c:a", "libopus"}, false, 48000},
        FormatCase{"webm", "f.webm", {"-c:a", "libopus"}, false, 48000},
        FormatCase{"webm_vorbis", "f-vorbis.webm", {"-c:a", "libvorbis"}, false}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

// An audiobook's chapters are marks inside one song: the whole book plays, then ends once.
TEST(Formats, BookWithChaptersPlaysWhole) {
    std::string chapters = ffmpegTextInput(
        ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=400\ntitle=One\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=400\nEND=1500\ntitle=Two\n");
    std::string file = audioFixture(
        "chapters.m4b", {"-f", "lavfi", "-i", "sine=f=440:d=1.5:r=44100", "-f", "ffmetadata", "-i",
                         chapters, "-map", "0:a", "-map_chapters", "1", "-c:a", "aac"});
    std::string listed;
    runProgram({"ffprobe", "-v", "error", "-show_entries", "chapter=id", "-of", "csv=p=0", file},
               &listed);
    // Proves the marks reached the file; without them the test would pass on a plain song.
    ASSERT_EQ("0\n1\n", listed);
    Played p = play(file);
    ASSERT_EQ(1, p.prepared);
    EXPECT_EQ(std::vector<int>{2}, p.events);
    ASSERT_TRUE(p.wav.ok);
    // 1.5 * 44100 is 66150, while stopping at the first mark would give about 17640.
    EXPECT_NEAR(66150, p.wav.frames(), 2048);
}

// A WebM with a picture track plays its sound; a Matroska file whose one audio stream
// has a codec FFmpeg does not know is refused at prepare, with nothing played.
TEST(Formats, MatroskaPlaysItsSoundOrRefuses) {
    std::string video =
        audioFixture("video.webm", {"-f", "lavfi", "-i", kTone, "-f", "lavfi", "-i",
                                    "testsrc=d=0.5:s=64x48", "-c:a", "libopus", "-c:v", "libvpx"});
    Played p = play(video);
    ASSERT_EQ(1, p.prepared);
    EXPECT_EQ(std::vector<int>{2}, p.events);
    ASSERT_TRUE(p.wav.ok);
    EXPECT_EQ(48000, p.wav.sampleRate);
    EXPECT_NEAR(24000, p.wav.frames(), 2048);

    std::string mka = readFile(audioFixture(
        "known.mka", {"-f", "lavfi", "-i", kTone, "-c:a", "flac", "-sample_fmt", "s16"}));
    size_t codec = mka.find("A_FLAC");
    ASSERT_NE(std::string::npos, codec);
    // The replacement is as long as the original, so the element sizes stored in the file still
    // hold and only the codec is unknown.
    mka.replace(codec, 6, "A_QQQQ");
    std::string unknown = fixturePath("unknown.mka");
    ASSERT_TRUE(writeFile(unknown, mka));
    Played refused = play(unknown);
    EXPECT_NE(1, refused.prepared);
    EXPECT_TRUE(refused.events.empty());
}

namespace {

// The Ogg page checksum: CRC-32 with the polynomial 0x04c11db7, unreflected, from zero.
uint32_t oggCrc(const std::string& page) {
    // Each byte enters at the top and is shifted out in eight steps. A page of the single byte 01
    // reaches 0x80000000 after seven shifts, and the eighth yields 0x04c11db7.
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// A copy of an Ogg Opus file whose header asks for gainQ8 (dB in 1/256) on output: the
// identification header fills the first page, its gain at byte 16.
std::string withOpusGain(const std::string& opus, int16_t gainQ8) {
    std::string bytes = readFile(opus);
    // A page header is 27 fixed bytes and a table with one length byte per segment, so 28 is the
    // least with one segment. An empty return means failure, here and below.
    if (bytes.size() < 28 || bytes.compare(0, 4, "OggS") != 0) return "";
    size_t segments = uint8_t(bytes[26]);
    size_t head = 27 + segments;
    size_t body = 0;
    // The table's sum is the size of the page body. With one 19-byte segment, head is 28, the page
    // ends at 47 and the gain sits at 44 and 45.
    for (size_t i = 0; i < segments; ++i) body += uint8_t(bytes[27 + i]);
    if (bytes.size() < head + body || body < 19 || bytes.compare(head, 8, "OpusHead") != 0)
        return "";
    // The gain is little-endian two's complement: -1541 is 0xF9FB, stored as FB F9.
    bytes[head + 16] = char(uint16_t(gainQ8) & 0xff);
    bytes[head + 17] = char(uint16_t(gainQ8) >> 8);
    std::string page = bytes.substr(0, head + body);
    // The checksum is computed with its own four bytes as zero. Only the copy is cleared; the
    // result then goes little-endian into bytes, since a reader that checks pages would reject the
    // old value.
    for (int i = 22; i < 26; ++i) page[size_t(i)] = 0;
    uint32_t crc = oggCrc(page);
    for (int i = 0; i < 4; ++i) bytes[size_t(22 + i)] = char((crc >> (8 * i)) & 0xff);
    std::string out = fixturePath("gain" + std::to_string(gainQ8) + ".opus");
    return writeFile(out, bytes) ? out : "";
}

double rms(const std::vector<int32_t>& samples) {
    double sum = 0;
    for (int32_t v : samples) sum += double(v) * double(v);
    return samples.empty() ? 0 : sqrt(sum / double(samples.size()));
}

}  // namespace

// The output gain in an Opus header is part of the stream: a file asking for -6.02 dB
// plays at half the level of the same file asking for none.
TEST(Formats, OpusHeaderGainIsApplied) {
    std::string file =
        audioFixture("level.opus", {"-f", "lavfi", "-i", kTone, "-c:a", "libopus", "-b:a", "96k"});
    std::string plain = withOpusGain(file, 0);
    std::string half = withOpusGain(file, -1541);  // 20 * log10(0.5) * 256
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(half.empty());
    Played a = play(plain);
    Played b = play(half);
    ASSERT_EQ(1, a.prepared);
    ASSERT_EQ(1, b.prepared);
    EXPECT_EQ(std::vector<int>{2}, b.events);
    ASSERT_TRUE(a.wav.ok && b.wav.ok);
    ASSERT_EQ(a.wav.samples.size(), b.wav.samples.size());
    // Rules out silence, which would make the ratio below meaningless.
    ASSERT_GT(rms(a.wav.samples), 0);
    EXPECT_NEAR(0.5, rms(b.wav.samples) / rms(a.wav.samples), 0.005);
}

namespace {

// One second-order-free sigma-delta bit stream of a 1 kHz tone at DSD64, per channel.
std::vector<uint8_t> dsdBits(size_t bytes, double frequency, bool msbFirst) {
    // acc carries the gap between the input and the bits sent so far, a 1 counting as +1 and a 0
    // as -1. Near the tone's start the input is almost 0, so the bits alternate from 1: the first
    // byte is 0xAA with the highest bit first and 0x55 with the lowest first.
    std::vector<uint8_t> out(bytes, 0);
    double acc = 0;
    const double rate = 2822400;
    for (size_t i = 0; i < bytes * 8; ++i) {
        double x = 0.5 * sin(2 * M_PI * frequency * double(i) / rate);
        int bit = acc >= 0 ? 1 : 0;
        acc += x - (bit ? 1.0 : -1.0);
        if (bit) out[i / 8] |= uint8_t(msbFirst ? 0x80 >> (i % 8) : 1 << (i % 8));
    }
    return out;
}

// Appends the low bytes of v. The value 4 in 8 bytes is seven zeros then 04 in big-endian, and 04
// then seven zeros otherwise.
void put(std::string& s, uint64_t v, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        s.push_back(char((v >> shift) & 0xff));
    }
}

// DSF is little-endian, and its chunk sizes include the 12 bytes of name and size. Each channel
// gets 4096 * 44 = 180224 bytes, or 1441792 bits, about 0.51 seconds at 2822400 Hz.
std::string makeDsf(const std::string& path) {
    const size_t block = 4096, blocks = 44;  // about half a second
    std::vector<uint8_t> left = dsdBits(block * blocks, 1000, false);
    std::vector<uint8_t> right = dsdBits(block * blocks, 1500, false);
    std::string data;
    // The channels alternate in whole blocks, left first.
    for (size_t b = 0; b < blocks; ++b) {
        data.append(reinterpret_cast<const char*>(&left[b * block]), block);
        data.append(reinterpret_cast<const char*>(&right[b * block]), block);
    }
    std::string f = "DSD ";
    put(f, 28, 8, false);
    put(f, 28 + 52 + 12 + data.size(), 8, false);
    put(f, 0, 8, false);
    f += "fmt ";
    put(f, 52, 8, false);
    put(f, 1, 4, false);        // version
    put(f, 0, 4, false);        // DSD raw
    put(f, 2, 4, false);        // stereo
    put(f, 2, 4, false);        // channels
    put(f, 2822400, 4, false);  // DSD64
    put(f, 1, 4, false);        // bits per sample: LSB first
    put(f, block * blocks * 8, 8, false);
    put(f, block, 4, false);
    put(f, 0, 4, false);
    f += "data";
    put(f, 12 + data.size(), 8, false);
    f += data;
    writeFile(path, f);
    return path;
}

// DFF is big-endian, and unlike DSF its chunk sizes leave out the 12 bytes of name and size. The
// nested strings are finished before their sizes are written.
std::string makeDff(const std::string& path) {
    const size_t bytes = 176400;  // half a second per channel
    std::vector<uint8_t> left = dsdBits(bytes, 1000, true);
    std::vector<uint8_t> right = dsdBits(bytes, 1500, true);
    std::string prop = "SND ";
    prop += "FS  ";
    put(prop, 4, 8, true);
    put(prop, 2822400, 4, true);
    prop += "CHNL";
    put(prop, 10, 8, true);
    put(prop, 2, 2, true);
    prop += "SLFTSRGT";
    prop += "CMPR";
    std::string name = "not compressed";
    // Compression type, length byte, 14 letters and the pad: 20.
    put(prop, 4 + 1 + name.size() + 1, 8, true);
    prop += "DSD ";
    prop.push_back(char(name.size()));
    prop += name;
    prop.push_back('\0');  // even length
    std::string body = "DSD ";
    body += "FVER";
    put(body, 4, 8, true);
    put(body, 0x01050000, 4, true);
    body += "PROP";
    put(body, prop.size(), 8, true);
    body += prop;
    body += "DSD ";
    put(body, bytes * 2, 8, true);
    // Here the channels alternate byte by byte.
    for (size_t i = 0; i < bytes; ++i) {
        body.push_back(char(left[i]));
        body.push_back(char(right[i]));
    }
    std::string f = "FRM8";
    put(f, body.size(), 8, true);
    f += body;
    writeFile(path, f);
    return path;
}

}  // namespace

// DSD decodes to PCM; the DSD output path is selected and logged.
TEST(Formats, DsdFilesPlayAsPcm) {
    for (const std::string& file :
         {makeDsf(fixturePath("tone.dsf")), makeDff(fixturePath("tone.dff"))}) {
        // A new capture for each file keeps the first file's log line from satisfying the second
        // check.
        LogCapture log("tavro");
        Played p = play(file, 2);
        ASSERT_EQ(1, p.prepared) << file;
        EXPECT_EQ(std::vector<int>{2}, p.events) << file;
        EXPECT_TRUE(log.contains("output interface 2: DSD path"));
        ASSERT_TRUE(p.wav.ok);
        EXPECT_EQ(352800, p.wav.sampleRate) << file;
        EXPECT_EQ(32, p.wav.bits);
        // One PCM frame covers eight bits of a channel: 2822400 / 8 is 352800. The DFF file holds
        // 176400 such frames and the DSF file 180224, both inside the margin.
        EXPECT_NEAR(176400, p.wav.frames(), 4096) << file;
        double energy = 0;
        for (int32_t v : p.wav.samples) energy += double(v) * double(v);
        // A mean square of 1e14 is an RMS of 1e7, about half a percent of 32-bit full scale.
        EXPECT_GT(energy / double(p.wav.samples.size()), 1e14) << file;  // a tone, not silence
    }
}
