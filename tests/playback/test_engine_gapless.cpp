// Gapless chains: one continuous signal cut into four tracks joins back sample-exactly
// (FLAC) or frame-exactly (MP3 from lame and from FFmpeg's libmp3lame, AAC in M4A).
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_chain.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/support/TestEnv.h"

using namespace tavro::test;

namespace {

// Cut points in frames: deliberately not multiples of any codec's frame size.
const int64_t kCuts[] = {0, 210011, 441017, 661167, 882000};
const int kTracks = 4;

std::string source() {
    return audioFixture("gapless-src.wav", {"-f", "lavfi", "-i",
                                            "aevalsrc=0.4*sin(2*PI*(220+40*t)*t)+0.1*sin(2*PI*3000*"
                                            "t)|0.4*sin(2*PI*(330+30*t)*t):s=44100:d=20",
                                            "-c:a", "pcm_s16le"});
}

std::string trackWav(int k) {
    std::string trim = "atrim=start_sample=" + std::to_string(kCuts[k]) +
                       ":end_sample=" + std::to_string(kCuts[k + 1]);
    return audioFixture("gapless-" + std::to_string(k) + ".wav",
                        {"-i", source(), "-af", trim, "-c:a", "pcm_s16le"});
}

// FFmpeg's AAC encoder writes an edit list whose duration falls a few frames short of
// the input; the iTunSMPB tag (as iTunes writes it) declares the exact length.
std::string smpb(int k) {
    char text[96];
    long long length = kCuts[k + 1] - kCuts[k];
    long long padding = (length + 1024 + 1023) / 1024 * 1024 - length - 1024;
    snprintf(text, sizeof text, " 00000000 00000400 %08llX %016llX", padding, length);
    return text;
}

std::vector<std::string> tracks(const std::string& kind) {
    std::vector<std::string> files;
    for (int k = 0; k < kTracks; ++k) {
        std::string wav = trackWav(k);
        std::string name = "gapless-" + std::to_string(k) + "-" + kind;
        if (kind == "flac")
            files.push_back(audioFixture(name + ".flac", {"-i", wav, "-c:a", "flac"}));
        else if (kind == "lame")
            files.push_back(madeFixture(name + ".mp3", {"lame", "--quiet", "-b", "192", wav}));
        else if (kind == "libmp3lame")
            files.push_back(
                audioFixture(name + ".mp3", {"-i", wav, "-c:a", "libmp3lame", "-b:a", "192k"}));
        else
            files.push_back(audioFixture(
                name + ".m4a", {"-i", wav, "-c:a", "aac", "-b:a", "192k", "-movflags",
                                "use_metadata_tags", "-metadata", "iTunSMPB=" + smpb(k)}));
    }
    return files;
}

// Plays the chain in order with gapless on, as the playing list does; answers the sink.
WavData playChain(const std::vector<std::string>& files, std::vector<int>* events) {
    std::string out = sinkFile("chain");
    EngineRun run("wav:" + out, 20);  // the control reacts well before the next join
    kestin::MediaPlayerService& service = run.service;
    ChainControl control(service, files, ChainControl::kInOrder, true);
    *events = control.run(8);
    EXPECT_TRUE(control.stopped);
    service.release();
    return readWav(out);
}

// Offset (frames) at which the output best matches the source around frame at.
int64_t alignment(const WavData& out, const std::vector<int32_t>& src, int64_t at, int shift) {
    int64_t best = 0;
    double bestErr = -1;
    for (int64_t off = -200; off <= 200; ++off) {
        double err = 0;
        for (int64_t i = 0; i < 1024; ++i) {
            int64_t o = (at + i) * 2, s = (at + off + i) * 2;
            if (o < 0 || s < 0 || o >= int64_t(out.samples.size()) || s >= int64_t(src.size()))
                continue;
            double d = double(out.samples[size_t(o)] >> shift) - double(src[size_t(s)]);
            err += d * d;
        }
        if (bestErr < 0 || err < bestErr) {
            bestErr = err;
            best = off;
        }
    }
    return best;
}

}  // namespace

TEST(Gapless, FlacTracksJoinSampleExactly) {
    std::vector<int32_t> src = ffmpegDecode(source(), "s16le", nullptr);
    ASSERT_EQ(size_t(kCuts[kTracks] * 2), src.size());
    std::vector<int> events;
    WavData out = playChain(tracks("flac"), &events);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2, 3}), events);
    EXPECT_EQ(16, out.bits);
    ASSERT_EQ(src.size(), out.samples.size());
    EXPECT_TRUE(src == out.samples);
}

class LossyGapless : public ::testing::TestWithParam<const char*> {};

TEST_P(LossyGapless, TracksJoinAtTheRightFrames) {
    std::vector<int32_t> src = ffmpegDecode(source(), "s16le", nullptr);
    std::vector<int> events;
    WavData out = playChain(tracks(GetParam()), &events);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ((std::vector<int>{2, 2, 2, 2, 3}), events);
    EXPECT_EQ(kCuts[kTracks], out.frames());
    int shift = out.bits == 32 ? 16 : 0;
    for (int k = 1; k < kTracks; ++k) {
        EXPECT_EQ(0, alignment(out, src, kCuts[k] - 3000, shift)) << "before join " << k;
        EXPECT_EQ(0, alignment(out, src, kCuts[k] + 2000, shift)) << "after join " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, LossyGapless, ::testing::Values("lame", "libmp3lame", "aac"));

// The program plays a chain the same way.
TEST(Gapless, TavroPlayJoinsFlacTracks) {
    std::string program = std::string(TAVRO_BINARY_DIR) + "/tavro-play";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "tavro-play not built";
    std::vector<int32_t> src = ffmpegDecode(source(), "s16le", nullptr);
    std::string out = sinkFile("program");
    std::vector<std::string> argv = {program, "--audio", "wav:" + out, "--gapless"};
    for (const std::string& f : tracks("flac")) argv.push_back(f);
    setenv("TAVRO_AUDIO_PACE", "20", 1);
    EXPECT_EQ(0, runProgram(argv));
    unsetenv("TAVRO_AUDIO_PACE");
    WavData w = readWav(out);
    EXPECT_TRUE(src == w.samples);
}

// Short files through a sink faster than real time: every successor may be armed or
// handed over after its predecessor was heard out, and every file still plays, once.
TEST(Gapless, TavroPlayPlaysEveryFileAtAnySinkSpeed) {
    std::string program = std::string(TAVRO_BINARY_DIR) + "/tavro-play";
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "tavro-play not built";
    std::vector<std::string> files;
    for (int k = 0; k < 4; ++k) {
        std::string tone = "aevalsrc=0.3*sin(2*PI*" + std::to_string(300 + 110 * k) +
                           "*t):s=44100:d=0." + std::to_string(3 + k);
        files.push_back(audioFixture(
            "speed-" + std::to_string(k) + ".flac",
            {"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"}));
    }
    struct Case {
        const char* pace;  // null: the WAV sink's own speed, unpaced
        size_t files;
    };
    const Case cases[] = {{nullptr, 3}, {nullptr, 4}, {"1000", 4}, {"4", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pace ") + (c.pace ? c.pace : "none") + ", files " +
                     std::to_string(c.files));
        std::string out = sinkFile("speed");
        std::vector<std::string> argv = {program, "--audio", "wav:" + out, "--gapless"};
        std::vector<int32_t> want;
        for (size_t k = 0; k < c.files; ++k) {
            argv.push_back(files[k]);
            std::vector<int32_t> samples = ffmpegDecode(files[k], "s16le", nullptr);
            want.insert(want.end(), samples.begin(), samples.end());
        }
        if (c.pace)
            setenv("TAVRO_AUDIO_PACE", c.pace, 1);
        else
            unsetenv("TAVRO_AUDIO_PACE");
        EXPECT_EQ(0, runProgram(argv));
        unsetenv("TAVRO_AUDIO_PACE");
        WavData w = readWav(out);
        EXPECT_EQ(want.size(), w.samples.size());
        EXPECT_TRUE(want == w.samples);
    }
}

// A successor armed only after the current song was heard out (a song shorter than its
// start takes) starts when it is confirmed, instead of leaving the chain silent.
TEST(Gapless, ASuccessorArmedAfterTheEndStartsWhenConfirmed) {
    std::string shortSong = audioFixture(
        "short-a.flac", {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t):s=44100:d=0.05", "-ac",
                         "2", "-c:a", "flac", "-sample_fmt", "s16"});
    std::string next = audioFixture(
        "short-b.flac", {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*550*t):s=44100:d=0.3", "-ac",
                         "2", "-c:a", "flac", "-sample_fmt", "s16"});
    std::vector<int32_t> expected = ffmpegDecode(shortSong, "s16le", nullptr);
    std::vector<int32_t> b = ffmpegDecode(next, "s16le", nullptr);
    expected.insert(expected.end(), b.begin(), b.end());
    std::string out = sinkFile("late");
    EngineRun run("wav:" + out, 10);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    service.setDataSource(shortSong.c_str());
    ASSERT_EQ(1, service.prepare());
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(2, events.take());
    ASSERT_EQ(1, service.setNextSongForGapless(next.c_str()));
    EXPECT_EQ(1, service.setGaplessMode(5000));
    EXPECT_EQ(1, service.gaplessPlay(next.c_str()));
    EXPECT_EQ(2, events.take(10000));
    EXPECT_EQ(3, events.take(10000));
    EXPECT_EQ(300, service.getDuration());
    EXPECT_EQ(300, service.getCurrentPosition());
    service.release();
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(expected == w.samples);
}
