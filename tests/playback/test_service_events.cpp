// Events as the playback control sees them: a chain of three songs in each play mode,
// gapless on and off, driven the way the playing list drives the service.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_chain.h"
#include "tests/playback/test_engine_fixtures.h"

using namespace tavro::test;

namespace {

std::vector<std::string> songs() {
    std::vector<std::string> files;
    const char* tones[] = {"440", "550", "660"};
    for (int k = 0; k < 3; ++k) {
        std::string expr = std::string("aevalsrc=0.3*sin(2*PI*") + tones[k] + "*t):s=44100:d=1";
        files.push_back(audioFixture(
            "song" + std::to_string(k) + ".flac",
            {"-f", "lavfi", "-i", expr, "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"}));
    }
    return files;
}

struct ModeCase {
    const char* name;
    int mode;
    bool gapless;
    size_t maxEvents;
    std::vector<int> events;
    std::vector<int> started;  // indices into songs()
    bool stopped;
};

class Modes : public ::testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P(Modes, EventsAndSongsInOrder) {
    const ModeCase& c = GetParam();
    std::vector<std::string> files = songs();
    std::string out = sinkFile(c.name);
    EngineRun run("wav:" + out, 10);
    kestin::MediaPlayerService& service = run.service;
    ChainControl control(service, files, c.mode, c.gapless);
    std::vector<int> events = control.run(c.maxEvents);
    bool playingAfter = service.isPlaying() == 1;
    service.release();

    EXPECT_EQ(c.events, events);
    std::vector<std::string> expected;
    for (int i : c.started) expected.push_back(files[size_t(i)]);
    EXPECT_EQ(expected, control.started);
    EXPECT_EQ(c.stopped, control.stopped);
    // Never "playing" over silence once the queue has ended.
    if (c.stopped) {
        EXPECT_FALSE(playingAfter);
    }

    // What was heard: each start's song from its beginning (repeat-one: from 60 ms).
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    size_t at = 0;
    size_t whole = c.stopped ? control.started.size() : control.started.size() - 1;
    for (size_t i = 0; i < whole; ++i) {
        std::vector<int32_t> ref = ffmpegDecode(control.started[i], "s16le", nullptr);
        size_t skip = (c.mode == ChainControl::kRepeatOne && i > 0) ? 60 * 441 / 10 * 2 : 0;
        if (c.mode == ChainControl::kRepeatOne && c.gapless && i > 0) {
            // The armed successor ran on until the repeat's seek came back from the
            // event: a few milliseconds of it may precede the repeat.
            size_t limit = std::min(w.samples.size(), at + 44100 / 5 * 2);
            while (at < limit &&
                   !std::equal(ref.begin() + long(skip), ref.begin() + long(skip) + 64,
                               w.samples.begin() + long(at)))
                at += 2;
        }
        ASSERT_LE(at + ref.size() - skip, w.samples.size()) << "song " << i;
        EXPECT_TRUE(std::equal(ref.begin() + long(skip), ref.end(), w.samples.begin() + long(at)))
            << "song " << i;
        at += ref.size() - skip;
    }
    if (c.stopped) {
        EXPECT_EQ(at, w.samples.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chain, Modes,
    ::testing::Values(
        ModeCase{"InOrderGapless", 0, true, 8, {2, 2, 2, 3}, {0, 1, 2}, true},
        ModeCase{"InOrder", 0, false, 8, {2, 2, 2}, {0, 1, 2}, true},
        ModeCase{"RepeatAllGapless", 1, true, 5, {2, 2, 2, 2, 2}, {0, 1, 2, 0, 1, 2}, false},
        ModeCase{"RepeatAll", 1, false, 5, {2, 2, 2, 2, 2}, {0, 1, 2, 0, 1, 2}, false},
        ModeCase{"ShuffleGapless", 2, true, 3, {2, 2, 2}, {0, 2, 1, 0}, false},
        ModeCase{"Shuffle", 2, false, 3, {2, 2, 2}, {0, 2, 1, 0}, false},
        ModeCase{"RepeatOneGapless", 3, true, 3, {2, 2, 2}, {0, 0, 0, 0}, false},
        ModeCase{"RepeatOne", 3, false, 3, {2, 2, 2}, {0, 0, 0, 0}, false}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });
