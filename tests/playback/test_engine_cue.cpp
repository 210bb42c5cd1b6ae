// Stretches of a file (cue tracks) through the service: a track stops at its end
// sample, the next track of the file plays on with the same decoder, and chains of cue
// tracks and plain files join without a lost or repeated sample, paced and unpaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"

using namespace tavro::test;

namespace {

const int kRate = 44100;
// A sheet of five tracks: 750 ms, 240 ms, 3 s, 10 s and the rest of 16 s.
const int kStarts[] = {0, 750, 990, 3990, 13990};
const int kTracks = 5;

std::string album() {
    return audioFixture("cue-album.flac",
                        {"-f", "lavfi", "-i",
                         "aevalsrc=0.4*sin(2*PI*(180+25*t)*t)|0.3*sin(2*PI*(260+15*t)*t):s=44100:"
                         "d=16",
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

std::string single(const char* name, int hz) {
    std::string tone = "aevalsrc=0.3*sin(2*PI*" + std::to_string(hz) + "*t*(1+t)):s=44100:d=1.3";
    return audioFixture(
        name, {"-f", "lavfi", "-i", tone, "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
}

// One entry of a queue: a file, or a stretch of it (end -1: to the file's end).
struct Item {
    std::string path;
    int startMs;
    int endMs;
};

std::vector<Item> albumTracks(int from, int to) {
    std::vector<Item> items;
    for (int k = from; k < to; ++k)
        items.push_back({album(), kStarts[k], k + 1 < kTracks ? kStarts[k + 1] : -1});
    return items;
}

int64_t frameAt(int ms) {
    return (int64_t(ms) * kRate + 999) / 1000;
}

// The samples an item holds, as FFmpeg decodes them.
std::vector<int32_t> expected(const std::vector<Item>& items) {
    std::vector<int32_t> all;
    for (const Item& item : items) {
        std::vector<int32_t> s = ffmpegDecode(item.path, "s16le", nullptr);
        size_t from = size_t(frameAt(item.startMs)) * 2;
        size_t to = item.endMs < 0 ? s.size() : size_t(frameAt(item.endMs)) * 2;
        all.insert(all.end(), s.begin() + long(from), s.begin() + long(to));
    }
    return all;
}

// Drives the service as the playing list does: the first item started (seek to its
// start, its end set), each successor armed ahead and confirmed at its join.
class StretchChain {
public:
    StretchChain(kestin::MediaPlayerService& service, EventLog& events, std::vector<Item> items)
        : mService(service), mEvents(events), mItems(std::move(items)) {}

    std::vector<int> run() {
        const Item& first = mItems[0];
        mService.setDataSource(first.path.c_str());
        EXPECT_EQ(1, mService.prepare());
        if (first.startMs > 0) mService.seekTo(first.startMs);
        EXPECT_EQ(1, mService.setTrackEnd(first.endMs));
        EXPECT_EQ(1, mService.start());
        arm();
        std::vector<int> seen;
        while (seen.size() < 4 * mItems.size()) {
            int event = mEvents.take();
            if (event < 0) break;
            seen.push_back(event);
            if (event != 2) continue;
            if (current + 1 >= int(mItems.size())) break;
            ++current;
            EXPECT_EQ(1, mService.gaplessPlay(mItems[size_t(current)].path.c_str()));
            arm();
        }
        mService.release();
        return seen;
    }

    int current = 0;

private:
    void arm() {
        if (current + 1 >= int(mItems.size())) {
            mService.setGaplessMode(0);
            return;
        }
        const Item& next = mItems[size_t(current) + 1];
        EXPECT_EQ(1,
                  mService.setNextTrackForGapless(next.path.c_str(), next.startMs, next.endMs, -1));
        mService.setGaplessMode(5000);
    }

    kestin::MediaPlayerService& mService;
    EventLog& mEvents;
    std::vector<Item> mItems;
};

struct ChainCase {
    const char* name;
    std::vector<Item> items;
};

}  // namespace

TEST(CueStretches, ChainsPlayEverySampleOnceInOrderAtAnySinkSpeed) {
    std::vector<Item> cueThenFile = albumTracks(3, kTracks);
    cueThenFile.push_back({single("cue-after.flac", 500), 0, -1});
    std::vector<Item> fileThenCue = {{single("cue-before.flac", 400), 0, -1}};
    for (const Item& t : albumTracks(0, 2)) fileThenCue.push_back(t);
    const ChainCase cases[] = {
        {"the whole sheet", albumTracks(0, kTracks)},
        {"a sheet's last tracks, then a file", cueThenFile},
        {"a file, then a sheet's first tracks", fileThenCue},
        {"one track alone stops at its end", albumTracks(1, 2)},
    };
    const double paces[] = {20, 0};  // 0: the WAV sink unpaced
    for (const ChainCase& c : cases) {
        std::vector<int32_t> want = expected(c.items);
        for (double pace : paces) {
            SCOPED_TRACE(std::string(c.name) + (pace > 0 ? ", paced" : ", unpaced"));
            std::string out = sinkFile("stretch");
            EngineRun run("wav:" + out, pace);
            StretchChain chain(run.service, run.events, c.items);
            std::vector<int> events = chain.run();
            EXPECT_EQ(int(c.items.size()) - 1, chain.current);
            WavData w = readWav(out);
            ASSERT_TRUE(w.ok);
            EXPECT_EQ(want.size(), w.samples.size());
            EXPECT_TRUE(want == w.samples);
        }
    }
}

// The position after a join is the file's, so the next track's elapsed time starts at
// zero; a seek past the track's end plays on into the armed next track from there.
TEST(CueStretches, ASeekPastTheEndPlaysOnInTheNextTrack) {
    std::string out = sinkFile("stretch-seek");
    EngineRun run("wav:" + out, 4);
    kestin::MediaPlayerService& service = run.service;
    service.setDataSource(album().c_str());
    ASSERT_EQ(1, service.prepare());
    ASSERT_EQ(1, service.setTrackEnd(kStarts[3]));
    ASSERT_EQ(1, service.start());
    ASSERT_EQ(1, service.setNextTrackForGapless(album().c_str(), kStarts[3], kStarts[4], -1));
    service.setGaplessMode(5000);
    service.seekTo(kStarts[3] + 2000);
    EXPECT_EQ(2, run.events.take(10000));
    EXPECT_EQ(1, service.gaplessPlay(album().c_str()));
    int position = service.getCurrentPosition();
    EXPECT_GE(position, kStarts[3] + 2000);
    EXPECT_LT(position, kStarts[4]);
    service.setGaplessMode(0);
    service.seekTo(kStarts[4] - 100);
    EXPECT_EQ(2, run.events.take(10000));
    EXPECT_EQ(kStarts[4], service.getCurrentPosition());
    service.release();
}
