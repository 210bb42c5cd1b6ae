// ReplayGain in the engine: each tag form FFmpeg exposes is found, the output's level
// moves by gain plus preamp, clip prevention keeps a loud peak within full scale, an
// untagged file takes the untagged gain, and with ReplayGain off the output is the
// decode itself.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/player/Decoder.h"
#include "platform/player/ReplayGain.h"
#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"

using namespace tavro::test;

namespace {

// Both constants are in hundredths of a dB. A tagged case therefore expects its tag's gain plus 1:
// -3.50 dB comes out as -2.5.
const int kPreampMb = 100;     // +1 dB on tagged files
// The level test recognises the untagged case by its expected change of -9 dB, so no tagged case
// may expect that same figure.
const int kUntaggedMb = -900;  // -9 dB on untagged ones, unlike any tagged case

// The amplitude is printed with two decimals, so a finer value would be rounded. No codec is named
// here: the caller adds one with with(), or the file's extension decides.
std::vector<std::string> tone(double amplitude) {
    char expr[96];
    snprintf(expr, sizeof expr, "aevalsrc=%.2f*sin(2*PI*997*t):s=44100:d=1", amplitude);
    return {"-f", "lavfi", "-i", expr, "-ac", "2"};
}

// The added arguments go behind the -i of tone(), where FFmpeg takes them as options of the output
// file. The list is passed by value, so the caller's copy stays as it was.
std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The caller must make sure that four bytes follow at. The widening to uint32_t comes before the
// shift because a byte promoted to int could be shifted into the sign bit.
uint32_t be32(const std::vector<unsigned char>& d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// Overwrites four bytes that must already exist, so appendAtom() resizes first.
void putBe32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = (v >> (24 - 8 * i)) & 0xFF;
}

// The child atom of that type within [begin, end), or 0.
size_t child(const std::vector<unsigned char>& d, size_t begin, size_t end, const char* type) {
    // Goes from sibling to sibling by their sizes and never descends, so a nested atom takes one
    // call per level. The bound leaves room for the 8 header bytes that are read below.
    for (size_t at = begin; at + 8 <= end;) {
        uint32_t size = be32(d, at);
        // A size below 8 cannot cover the atom's own header, and a size of 0 would keep the loop
        // on the same spot for good. An atom reaching past its parent also ends the search.
        if (size < 8 || at + size > end) return 0;
        if (memcmp(&d[at + 4], type, 4) == 0) return at;
        at += size;
    }
    // Offset 0 can stand for "not found" because an MP4 file begins with ftyp, which nothing here
    // looks for.
    return 0;
}

// The stored size includes the 8 header bytes: the "mean" body of 4 zero bytes and 16 characters
// makes an atom of 28. A container is built the same way, with its finished children as the body.
void appendAtom(std::vector<unsigned char>& out, const char* type, const std::string& body) {
    size_t at = out.size();
    out.resize(at + 8);
    putBe32(out, at, uint32_t(8 + body.size()));
    memcpy(&out[at + 4], type, 4);
    out.insert(out.end(), body.begin(), body.end());
}

// An M4A with a freeform ----:com.apple.iTunes:NAME item, as iTunes and taggers write
// ReplayGain (FFmpeg's muxer writes none). FFmpeg puts moov after mdat, so no chunk
// offset moves.
std::string withFreeform(const std::string& m4a, const std::string& name,
                         const std::string& value) {
    // Failures below return an empty path, which the level test refuses before it plays anything.
    std::string out = fixturePath("freeform-" + name + ".m4a");
    FILE* f = fopen(m4a.c_str(), "rb");
    if (f == nullptr) return "";
    std::vector<unsigned char> d;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    fclose(f);
    size_t moov = child(d, 0, d.size(), "moov");
    size_t mdat = child(d, 0, d.size(), "mdat");
    // Chunk offsets count from the start of the file. With mdat behind moov the insertion would
    // shift the audio away from them, so such a layout is refused.
    if (moov == 0 || mdat == 0 || mdat > moov) return "";
    size_t udta = child(d, moov + 8, moov + be32(d, moov), "udta");
    size_t meta = udta ? child(d, udta + 8, udta + be32(d, udta), "meta") : 0;
    // meta carries 4 bytes of version and flags after its header, so its children start at 12.
    // From 8, child() would read those zero bytes as a size and give up.
    size_t ilst = meta ? child(d, meta + 12, meta + be32(d, meta), "ilst") : 0;
    if (ilst == 0) return "";
    std::string zero(4, '\0');
    std::vector<unsigned char> mean, nameAtom, data, item;
    appendAtom(mean, "mean", zero + "com.apple.iTunes");
    appendAtom(nameAtom, "name", zero + name);
    // The length is given because the literal holds zero bytes; without it the string would end at
    // the first one and be empty.
    appendAtom(data, "data", std::string("\0\0\0\1\0\0\0\0", 8) + value);
    std::string body(mean.begin(), mean.end());
    body.append(nameAtom.begin(), nameAtom.end());
    body.append(data.begin(), data.end());
    appendAtom(item, "----", body);
    // The end of ilst also lies within meta, udta and moov, so the item becomes the last child of
    // ilst.
    size_t insertAt = ilst + be32(d, ilst);
    d.insert(d.begin() + long(insertAt), item.begin(), item.end());
    // Each enclosing atom grows by the whole item. For replaygain_track_gain and "-5.00 dB" that
    // is 8 + 28 + 33 + 24 = 93 bytes. The four offsets still hold, as they lie before the
    // insertion.
    for (size_t box : {moov, udta, meta, ilst})
        putBe32(d, box, be32(d, box) + uint32_t(item.size()));
    f = fopen(out.c_str(), "wb");
    if (f == nullptr) return "";
    fwrite(d.data(), 1, d.size(), f);
    fclose(f);
    return out;
}

// The engine's own decode of a file, as the WAV sink stores it.
std::vector<int32_t> engineDecode(const std::string& path) {
    omxal::Decoder decoder;
    std::vector<int32_t> out;
    // A file that does not open gives an empty result, which then differs from the played samples.
    if (decoder.open(path.c_str()) != 0) return out;
    const tavro::AudioFormat& f = decoder.format();
    std::vector<unsigned char> buf(4096 * size_t(f.bytesPerFrame()));
    int n;
    // read() counts frames, not bytes or samples, hence the factor of the channels below. An error
    // ends the loop like the end of the file and shows up as a decode that is too short.
    while ((n = decoder.read(buf.data(), 4096)) > 0) {
        for (int i = 0; i < n * f.channels; ++i) {
            // 16-bit samples are widened with their sign. Other depths are read as 32-bit words,
            // in which 24-bit samples sit in the upper bytes, as fullScale() assumes.
            if (f.bitsPerSample == 16)
                out.push_back(reinterpret_cast<const int16_t*>(buf.data())[i]);
            else
                out.push_back(reinterpret_cast<const int32_t*>(buf.data())[i]);
        }
    }
    return out;
}

WavData play(const std::string& path, int mode, bool preventClip) {
    std::string out = sinkFile("gain");
    {
        // The inner block ends the run before the file is read back. The checks are EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        EngineRun run("wav:" + out);
        // Preamp and untagged gain are passed with GAIN_OFF too, so the comparison with the plain
        // decode also shows that the mode switches them off.
        run.service.setReplayGain(mode, kPreampMb, kUntaggedMb, preventClip ? 1 : 0);
        run.service.setDataSource(path.c_str());
        EXPECT_EQ(1, run.service.prepare());
        EXPECT_EQ(1, run.service.start());
        EXPECT_EQ(2, run.events.take(20000));
        run.service.release();
    }
    return readWav(out);
}

// Summed in double, since the squares of a few 32-bit samples would already overflow 64 bits.
double rms(const WavData& w) {
    double sum = 0;
    for (int32_t s : w.samples) sum += double(s) * double(s);
    return w.samples.empty() ? 0 : sqrt(sum / double(w.samples.size()));
}

int64_t peak(const WavData& w) {
    int64_t p = 0;
    // Widened before the sign is turned, as the lowest 32-bit value has no positive counterpart. A
    // 16-bit sample of -32768 gives 32768, one more than fullScale().
    for (int32_t s : w.samples) p = std::max(p, int64_t(s < 0 ? -int64_t(s) : s));
    return p;
}

int64_t fullScale(const WavData& w) {
    // The 24-bit figure is 0x7FFFFF moved up by 8 bits, matching samples left-justified in 32.
    return w.bits == 16 ? 32767 : w.bits == 24 ? 0x7FFFFF00 : 0x7FFFFFFF;
}

struct GainCase {
    const char* name;
    std::string file;
    int mode;
    double db;  // the level change expected against ReplayGain off
};

// The saturation test takes the loud file by its position, index 6, so a case inserted before it
// means changing that index.
std::vector<GainCase> cases() {
    const std::string rg = "REPLAYGAIN_";
    // The title gives the muxer something to store in an ilst, which withFreeform() needs to find.
    std::string m4a = audioFixture(
        "rg-plain.m4a", with(tone(0.1), {"-c:a", "aac", "-b:a", "192k", "-metadata", "title=rg"}));
    // R128 gains count in 1/256 dB against a reference 5 dB below ReplayGain's: -2048 is -8, plus
    // 5, plus 1 of preamp gives -2. The loud case asks for 7 dB, which would lift its peak of 0.9
    // to about 2.01, so prevention leaves 1/0.9, about 0.92 dB. Album mode without an album tag
    // uses the track's: -2.5 + 1 = -1.5.
    return {
        {"FLAC Vorbis comment, track",
         audioFixture("rg.flac", with(tone(0.1), {"-metadata", rg + "TRACK_GAIN=-3.50 dB",
                                                  "-metadata", rg + "TRACK_PEAK=0.1"})),
         omxal::GAIN_TRACK, -2.5},
        {"Ogg Vorbis comment, album",
         audioFixture("rg.ogg",
                      with(tone(0.1), {"-c:a", "libvorbis", "-metadata", rg + "TRACK_GAIN=-1.00 dB",
                                       "-metadata", rg + "ALBUM_GAIN=-6.00 dB", "-metadata",
                                       rg + "ALBUM_PEAK=0.11"})),
         omxal::GAIN_ALBUM, -5},
        {"MP3 ID3 TXXX, track",
         audioFixture("rg.mp3", with(tone(0.1), {"-c:a", "libmp3lame", "-b:a", "256k", "-metadata",
                                                 rg + "TRACK_GAIN=+4.00 dB", "-metadata",
                                                 rg + "TRACK_PEAK=0.12"})),
         omxal::GAIN_TRACK, 5},
        {"WavPack APE tag, album falls back to track",
         audioFixture("rg.wv", with(tone(0.1), {"-metadata", rg + "TRACK_GAIN=-2.50 dB",
                                                "-metadata", rg + "TRACK_PEAK=0.1"})),
         omxal::GAIN_ALBUM, -1.5},
        {"M4A freeform atom, track", withFreeform(m4a, "replaygain_track_gain", "-5.00 dB"),
         omxal::GAIN_TRACK, -4},
        {"Opus R128 gain, track",
         audioFixture("rg.opus", with(tone(0.1), {"-c:a", "libopus", "-b:a", "128k", "-metadata",
                                                  "R128_TRACK_GAIN=-2048"})),
         omxal::GAIN_TRACK, -2},
        {"a peak that would clip, prevented",
         audioFixture("rg-loud.flac", with(tone(0.9), {"-metadata", rg + "TRACK_GAIN=+6.00 dB",
                                                       "-metadata", rg + "TRACK_PEAK=0.9"})),
         omxal::GAIN_TRACK, 20 * log10(1 / 0.9)},
        {"untagged", audioFixture("rg-none.flac", tone(0.1)), omxal::GAIN_TRACK,
         kUntaggedMb / 100.0},
    };
}

}  // namespace

TEST(ReplayGain, LevelsMoveByGainAndPreampWithinFullScale) {
    for (const GainCase& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        // Each file is its own reference: the ratio of the two runs cancels what encoding did to
        // the level.
        WavData off = play(c.file, omxal::GAIN_OFF, true);
        WavData on = play(c.file, c.mode, true);
        ASSERT_TRUE(off.ok && on.ok);
        EXPECT_EQ(off.samples.size(), on.samples.size());
        EXPECT_NEAR(c.db, 20 * log10(rms(on) / rms(off)), 0.1);
        EXPECT_LE(peak(on), fullScale(on));
        omxal::Decoder decoder;
        ASSERT_EQ(0, decoder.open(c.file.c_str()));
        // Both sides come from the same division, so comparing the doubles exactly is sound here.
        bool untagged = c.db == kUntaggedMb / 100.0;
        EXPECT_EQ(!untagged, decoder.gainTags().hasTrack || decoder.gainTags().hasAlbum);
        // Off, the output is the engine's decode, sample for sample.
        EXPECT_TRUE(engineDecode(c.file) == off.samples);
    }
}

TEST(ReplayGain, WithoutPreventionALoudPeakSaturates) {
    std::string loud = cases()[6].file;
    // With 7 dB on a peak of 0.9, a sine would exceed full scale for about two thirds of each
    // cycle, so a tenth of the samples is a wide margin.
    WavData on = play(loud, omxal::GAIN_TRACK, false);
    ASSERT_TRUE(on.ok);
    size_t atFullScale = 0;
    // The negative limit is compared strictly: saturated 16-bit samples end at -32768, while
    // -32767 is still within range.
    for (int32_t s : on.samples) atFullScale += s >= fullScale(on) || s < -fullScale(on);
    EXPECT_GT(atFullScale, on.samples.size() / 10);
}

TEST(ReplayGain, TagTextsParse) {
    struct Case {
        const char* text;
        bool ok;
        double db;
    };
    // The unit may be missing or in lower case, but the whole text has to fit: a decimal comma is
    // refused rather than read as 1, and so are trailing words and a gain as large as 99 dB.
    const Case table[] = {
        {"-6.50 dB", true, -6.5}, {"+1.2", true, 1.2}, {" 3 db ", true, 3},
        {"-0.5dB", true, -0.5},   {"dB", false, 0},    {"1,5 dB", false, 0},
        {"99 dB", false, 0},      {"", false, 0},      {"-3 dB extra", false, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        double db = 0;
        EXPECT_EQ(c.ok, omxal::parseGainDb(c.text, &db));
        if (c.ok) {
            EXPECT_DOUBLE_EQ(c.db, db);
        }
    }
}
