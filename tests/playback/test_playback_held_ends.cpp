// The player's end events held back on its callback thread, as a slow machine delays
// them: a successor taken and heard out before its predecessor's end is handled is
// heard once, and one armed only then (its predecessor heard out) starts afresh, once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "runtime/Thread.h"
#include "tests/playback/test_playback_control.h"

using namespace tavro;
using namespace tavro::test;

namespace {

const int kHoldBoundMs = 30000;  // a broken player must not hang the test

// Forwards the player's events to the playing list. The first end waits until the
// player is at rest (the successor handed over at that end has been heard out too); the
// second until the application has settled what follows the first (it may replace the
// player next, which waits for this thread).
class HeldEnds {
public:
    HeldEnds(Playlist* list, LogCapture* log) : mList(list), mLog(log) {
        list->service()->setEventCallback(&HeldEnds::forward, this);
    }

private:
    static bool waitFor(const std::function<bool()>& done) {
        uint32_t start = Time::getMillisecond();
        while (!done()) {
            if (int32_t(Time::getMillisecond() - start) > kHoldBoundMs) return false;
            tavro::sleep(1);
        }
        return true;
    }
    static void forward(void* user, int event, int a, int b) {
        HeldEnds* self = static_cast<HeldEnds*>(user);
        if (event == 2) {
            int n = self->mEnds++;
            if (n == 0) {
                waitFor([] {
                    PlaybackStatus s;
                    getPlaybackStatus(&s);
                    return s.playing == 0;
                });
            } else if (n == 1) {
                waitFor([self] { return countLines(*self->mLog, ",mGaplessPlay====") >= 1; });
            }
        }
        Playlist::MediaPlayerEventCallback(self->mList, event, a, b);
    }

    Playlist* mList;
    LogCapture* mLog;
    std::atomic<int> mEnds{0};
};

TEST_F(Control, EndsHandledLateNeitherReplayASuccessorTakenNorLoseOneArmedLate) {
    // A long first song, so its successor is armed well before its end; two short ones
    // that a real-time sink hears out long before a held end is handled.
    std::string src = albumSource();
    std::vector<std::string> hosts = {albumTrack(0)};
    for (int i = 0; i < 2; ++i)
        hosts.push_back(audioFixture("pl_held" + std::to_string(i) + ".flac",
                                     {"-i", src, "-af",
                                      "atrim=start_sample=" + std::to_string(i * 3001) +
                                          ":end_sample=" + std::to_string(i * 3001 + 2205 + i),
                                      "-c:a", "flac", "-sample_fmt", "s16"}));
    std::vector<int32_t> ref;
    std::vector<int> ids;
    for (size_t i = 0; i < hosts.size(); ++i) {
        std::vector<int32_t> t = decode(hosts[i]);
        ref.insert(ref.end(), t.begin(), t.end());
        ids.push_back(song(put(hosts[i], "held" + std::to_string(i) + ".flac")));
    }
    queue(ids);
    std::string out = sink(1);
    HeldEnds held(list, &log);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_IN_ORDER);
    list->setCurrent(0);
    list->startPlay();
    ASSERT_TRUE(test::pump(
        list, [&] { return list->getCurrent() == 2 && list->service()->isPlaying() == 0; }))
        << "current " << list->getCurrent();
    WavData wav = readWav(out);
    EXPECT_TRUE(ref == wav.samples)
        << ref.size() << " samples expected, " << wav.samples.size() << " heard";
    // The second song was taken over at the first one's end; the third, armed once the
    // second had been heard out, started afresh.
    EXPECT_EQ(1, countLines(log, "gaplessPlay sucess"));
    EXPECT_EQ(1, countLines(log, "successor armed too late"));
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
}

}  // namespace
