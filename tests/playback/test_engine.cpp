// The player engine through the media player service: bit-perfect output, the
// equaliser, seeking and pausing, and files that cannot be played.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>

#include "playback/MediaPlayerService.h"
#include "runtime/Thread.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/support/TestEnv.h"

using tavro::test::audioFixture;
using tavro::test::EngineRun;
using tavro::test::EventLog;
using tavro::test::ffmpegDecode;
using tavro::test::readWav;
using tavro::test::sinkFile;
using tavro::test::WavData;

namespace {

std::string sine16() {
    return audioFixture(
        "sine16.flac",
        {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=3",
         "-c:a", "flac", "-sample_fmt", "s16"});
}

std::string sine24() {
    return audioFixture(
        "sine24.flac",
        {"-f", "lavfi", "-i",
         "aevalsrc=0.5*sin(2*PI*1000*t)+0.001*random(0)|0.3*sin(2*PI*3000*t):s=96000:d=2", "-c:a",
         "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"});
}

std::string wav16() {
    return audioFixture("noise.wav", {"-f", "lavfi", "-i", "anoisesrc=d=2:c=pink:r=48000:a=0.3",
                                      "-ac", "2", "-c:a", "pcm_s16le"});
}

// Plays one file to its end through the service into a WAV sink and answers the sink.
WavData playThrough(const std::string& file, void (*setup)(kestin::MediaPlayerService&) = nullptr) {
    std::string out = sinkFile("play");
    EngineRun run("wav:" + out);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    if (setup != nullptr) setup(service);
    service.setDataSource(file.c_str());
    EXPECT_EQ(1, service.prepare());
    EXPECT_EQ(1, service.start());
    EXPECT_EQ(2, events.take());
    service.release();
    return readWav(out);
}

double rms(const std::vector<int32_t>& s, size_t from, size_t to, int step, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from * step + channel; i < to * step && i < s.size(); i += step) {
        sum += double(s[i]) * double(s[i]);
        ++n;
    }
    return n ? sqrt(sum / n) : 0;
}

}  // namespace

struct BitPerfectCase {
    const char* name;
    std::string (*file)();
    const char* refFormat;
    int bits;
};

class BitPerfect : public ::testing::TestWithParam<BitPerfectCase> {};

TEST_P(BitPerfect, SinkGetsFfmpegsDecode) {
    const BitPerfectCase& c = GetParam();
    std::string file = c.file();
    int channels = 0;
    std::vector<int32_t> ref = ffmpegDecode(file, c.refFormat, &channels);
    ASSERT_FALSE(ref.empty());
    WavData out = playThrough(file);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(c.bits, out.bits);
    EXPECT_EQ(channels, out.channels);
    ASSERT_EQ(ref.size(), out.samples.size());
    EXPECT_TRUE(ref == out.samples);
}

INSTANTIATE_TEST_SUITE_P(Files, BitPerfect,
                         ::testing::Values(BitPerfectCase{"flac16", &sine16, "s16le", 16},
                                           BitPerfectCase{"flac24", &sine24, "s32le", 24},
                                           BitPerfectCase{"wav16", &wav16, "s16le", 16}),
                         [](const ::testing::TestParamInfo<BitPerfectCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(Equaliser, BandFiveBoostsOneKilohertzBySixDb) {
    std::string file = audioFixture(
        "sine1k.flac", {"-f", "lavfi", "-i", "aevalsrc=0.1*sin(2*PI*1000*t):s=44100:d=1", "-ac",
                        "2", "-c:a", "flac", "-sample_fmt", "s16"});
    WavData flat = playThrough(file);
    WavData boosted = playThrough(file, [](kestin::MediaPlayerService& s) {
        s.setEqualizerEnabled(1);
        s.setEqualizerBand(5, 6);
        s.setEqualizerBand(9, -6);  // far away: nothing at 1 kHz (and two bands run paired)
    });
    ASSERT_TRUE(flat.ok && boosted.ok);
    ASSERT_EQ(flat.samples.size(), boosted.samples.size());
    double gain =
        20 * log10(rms(boosted.samples, 4410, 44100, 2, 0) / rms(flat.samples, 4410, 44100, 2, 0));
    EXPECT_NEAR(6.0, gain, 0.5);
}

TEST(Equaliser, AllBandsAtTwelveNeverClipFullScale) {
    // A full-scale chirp from 30 Hz up through every band but the top one.
    std::string file = audioFixture(
        "fullscale.flac", {"-f", "lavfi", "-i", "aevalsrc=sin(2*PI*(30+2000*t)*t):s=44100:d=2",
                           "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
    WavData out = playThrough(file, [](kestin::MediaPlayerService& s) {
        s.setEqualizerEnabled(1);
        for (int b = 0; b < 10; ++b) s.setEqualizerBand(b, 12);
    });
    ASSERT_TRUE(out.ok);
    int32_t peak = 0;
    for (int32_t v : out.samples) peak = std::max(peak, v < 0 ? -v : v);
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 16000);  // still loud: the headroom gain only takes what it must
}

TEST(Equaliser, OffAndFlatAreBitExact) {
    std::string file = sine16();
    std::vector<int32_t> ref = ffmpegDecode(file, "s16le", nullptr);
    WavData off = playThrough(file, [](kestin::MediaPlayerService& s) {
        s.setEqualizerBand(3, 9);  // bands set, equaliser off
        s.setEqualizerEnabled(0);
    });
    WavData flat =
        playThrough(file, [](kestin::MediaPlayerService& s) { s.setEqualizerEnabled(1); });
    EXPECT_TRUE(ref == off.samples);
    EXPECT_TRUE(ref == flat.samples);
}

struct SeekCase {
    const char* name;
    const char* fixture;
    std::vector<std::string> args;
    int tolerance;  // frames: one codec frame for lossy files
};

class Seek : public ::testing::TestWithParam<SeekCase> {};

// Seeking before start: the sink's first sample is the target frame's.
TEST_P(Seek, LandsOnTheTargetFrame) {
    const SeekCase& c = GetParam();
    std::string file = audioFixture(c.fixture, c.args);
    int channels = 0;
    std::vector<int32_t> ref = ffmpegDecode(file, "s16le", &channels);
    ASSERT_EQ(2, channels);
    std::string out = sinkFile("seek");
    EngineRun run("wav:" + out);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    service.setDataSource(file.c_str());
    ASSERT_EQ(1, service.prepare());
    EXPECT_EQ(0, service.seekTo(1500));
    EXPECT_EQ(1500, service.getCurrentPosition());
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(2, events.take());
    service.release();
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    const int64_t target = 1500 * 44100 / 1000;
    // Best alignment of the output against the reference around the target.
    int64_t best = -1;
    double bestErr = 1e300;
    for (int64_t off = -c.tolerance - 64; off <= c.tolerance + 64; ++off) {
        double err = 0;
        for (int64_t i = 0; i < 2048; ++i) {
            int64_t r = (target + off + i) * 2;
            if (r < 0 || r >= int64_t(ref.size())) continue;
            double d = double(w.samples[size_t(i * 2)]) - double(ref[size_t(r)]);
            err += d * d;
        }
        if (err < bestErr) {
            bestErr = err;
            best = off;
        }
    }
    EXPECT_LE(std::abs(best), c.tolerance);
    // What follows is the rest of the 3 s signal, without the encoder's padding.
    EXPECT_EQ(3 * 44100 - target, w.frames());
}

INSTANTIATE_TEST_SUITE_P(
    Files, Seek,
    ::testing::Values(
        SeekCase{"flac",
                 "seek.flac",
                 {"-f", "lavfi", "-i",
                  "aevalsrc=0.5*sin(2*PI*(200+200*t)*t)|0.5*sin(2*PI*500*t):s=44100:d=3", "-c:a",
                  "flac", "-sample_fmt", "s16"},
                 0},
        SeekCase{"mp3",
                 "seek.mp3",
                 {"-f", "lavfi", "-i",
                  "aevalsrc=0.5*sin(2*PI*(200+200*t)*t)|0.5*sin(2*PI*500*t):s=44100:d=3", "-c:a",
                  "libmp3lame", "-b:a", "192k"},
                 1152},
        SeekCase{"m4a",
                 "seek.m4a",
                 {"-f", "lavfi", "-i",
                  "aevalsrc=0.5*sin(2*PI*(200+200*t)*t)|0.5*sin(2*PI*500*t):s=44100:d=3", "-c:a",
                  "aac", "-b:a", "192k"},
                 1024}),
    [](const ::testing::TestParamInfo<SeekCase>& i) { return std::string(i.param.name); });

// Pausing holds the position; playing again continues without a sample lost or repeated;
// a seek while paused resumes at the target.
TEST(PlayState, PauseResumesWhereItWas) {
    std::string file = sine16();
    std::vector<int32_t> ref = ffmpegDecode(file, "s16le", nullptr);
    std::string out = sinkFile("pause");
    EngineRun run("wav:" + out, 4);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    service.setDataSource(file.c_str());
    ASSERT_EQ(1, service.prepare());
    ASSERT_EQ(1, service.start());
    for (int i = 0; i < 2000 && service.getCurrentPosition() < 600; ++i) tavro::sleep(5);
    EXPECT_EQ(1, service.pause());
    EXPECT_EQ(0, service.isPlaying());
    int held = service.getCurrentPosition();
    tavro::sleep(100);
    EXPECT_EQ(held, service.getCurrentPosition());
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(1, service.isPlaying());
    EXPECT_EQ(2, events.take());
    EXPECT_EQ(3000, service.getCurrentPosition());
    // After the end: a seek plays on (repeat-one) and a paused seek resumes.
    EXPECT_EQ(0, service.seekTo(2500));
    EXPECT_EQ(1, service.pause());
    EXPECT_EQ(0, service.seekTo(2900));
    EXPECT_EQ(1, service.isPlaying());
    EXPECT_EQ(2, events.take());
    service.release();
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    ASSERT_GE(w.samples.size(), ref.size());
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), w.samples.begin()));
    // The tail holds what followed the seeks (2500 ms on, then 2900 ms to the end).
    int64_t tail = (w.frames() - int64_t(ref.size()) / 2);
    EXPECT_GE(tail, int64_t(100 * 441 / 10));
    int64_t last = 100 * 44100 / 1000;  // 2900 ms .. 3000 ms
    EXPECT_TRUE(std::equal(ref.end() - last * 2, ref.end(), w.samples.end() - last * 2));
}

// Files that cannot be played fail cleanly and leave the service usable.
TEST(Failure, BadFilesFailAndTheServiceStaysUsable) {
    tavro::test::TempDir dir;
    std::string text = dir.path() + "/notes.flac";
    tavro::test::writeFile(text, "these are not the samples you are looking for\n");
    std::string missing = dir.path() + "/missing.flac";
    std::string good = sine16();
    std::string whole = tavro::test::readFile(good);
    std::string truncated = dir.path() + "/truncated.flac";
    tavro::test::writeFile(truncated, whole.substr(0, whole.size() / 2));
    std::string empty = dir.path() + "/empty.mp3";
    tavro::test::writeFile(empty, "");
    // Opening a FIFO would block until a writer came: the service's lock with it.
    std::string fifo = dir.path() + "/fifo.flac";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string folder = dir.path() + "/folder.flac";
    ASSERT_TRUE(tavro::test::makeDirs(folder));

    EngineRun run("wav:" + sinkFile("fail"));
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    for (const std::string& bad : {missing, text, empty, fifo, folder}) {
        tavro::test::LogCapture log("KestinMedia");
        service.setDataSource(bad.c_str());
        EXPECT_EQ(0, service.prepare()) << bad;
        EXPECT_TRUE(log.contains("Can't decode file")) << bad;
        EXPECT_EQ(0, service.start());
        EXPECT_EQ(-1, service.getCurrentPosition());
    }
    // A truncated file plays what can be decoded, then ends; no successor that cannot
    // be decoded is armed meanwhile.
    service.setDataSource(truncated.c_str());
    ASSERT_EQ(1, service.prepare());
    for (const std::string& bad : {missing, text, fifo, folder})
        EXPECT_EQ(0, service.setNextSongForGapless(bad.c_str())) << bad;
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(2, events.take());
    int played = service.getCurrentPosition();
    EXPECT_GT(played, 1000);
    EXPECT_LT(played, 2000);
    // And a good one afterwards plays as ever.
    service.setDataSource(good.c_str());
    ASSERT_EQ(1, service.prepare());
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(2, events.take());
    EXPECT_EQ(3000, service.getCurrentPosition());
    service.release();
}

// Band changes and switching while playing glide: no step in the output larger than the
// loudest setting's own slope, where a hard switch would jump by most of full scale.
TEST(Equaliser, ChangesWhilePlayingDoNotClick) {
    std::string file = audioFixture(
        "click.flac", {"-f", "lavfi", "-i", "aevalsrc=0.25*sin(2*PI*1000*t):s=44100:d=2", "-ac",
                       "2", "-c:a", "flac", "-sample_fmt", "s16"});
    std::string out = sinkFile("click");
    EngineRun run("wav:" + out, 4);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    service.setDataSource(file.c_str());
    ASSERT_EQ(1, service.prepare());
    ASSERT_EQ(1, service.start());
    for (int step = 0; step < 12; ++step) {
        tavro::sleep(30);
        if (step % 4 == 3)
            service.setEqualizerEnabled(step % 8 == 3 ? 1 : 0);
        else
            service.setEqualizerBand(5, step % 2 ? 6 : 12);
    }
    EXPECT_EQ(2, events.take());
    service.release();
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    // A 1 kHz sine of amplitude a moves at most a * 2 pi * 1000 / 44100 per sample;
    // at +12 dB a is about 4 * 8192.
    const double limit = 4.1 * 8192 * 2 * M_PI * 1000 / 44100 * 1.2;
    double worst = 0;
    for (size_t i = 2; i < w.samples.size(); i += 2)
        worst = std::max(worst, fabs(double(w.samples[i]) - double(w.samples[i - 2])));
    EXPECT_LT(worst, limit);
}
