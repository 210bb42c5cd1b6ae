// Plays and skips as the playing list stores them, over the real engine and real files:
// what the output took of a song decides, however it was left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/SongStats.h"
#include "tests/playback/test_playback_control.h"

using namespace tavro;
using namespace tavro::test;

namespace {

const int kMinute = 60 * 1000;

std::string threeMinutes() {
    return audioFixture("pl_three_minutes.flac",
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=180",
                         "-ac", "1", "-c:a", "flac"});
}

std::string twoHours() {
    return audioFixture("pl_two_hours.flac", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t",
                                              "7200", "-c:a", "flac"});
}

class Counts : public Control {
protected:
    // The song, then another after it in the queue; both with a card identity.
    void queueSong(const std::string& host, int durationMs) {
        SongRow s;
        s.duration = durationMs;
        counted = song(put(host, "counted" + host.substr(host.rfind('.'))), s);
        s.duration = 8000;
        after = song(put(longFile(), "after.flac"), s);
        w.library.exec("update music set cardpath='1A2B-3C4D:'||path", nullptr, nullptr);
        queue({counted, after});
    }
    SongFigures figures() {
        SongFigures f;
        SongStats(&w.library).figuresOf(w.row(counted), &f);
        return f;
    }

    int counted = 0, after = 0;
};

TEST_F(Counts, ASongCountsOnceHalfOrFourMinutesWereHeardAndNextBeforeThatIsASkip) {
    struct Case {
        const char* what;
        std::function<std::string()> file;
        int durationMs;
        int mode;
        // Of the sink: heard time is what it took, and an unpaced one takes a whole song
        // before its heard frames are told.
        double pace;
        // Plays the song from its start as the listener does; answers false when the
        // engine never got there.
        std::function<bool()> listen;
        int plays;
        int skips;
    };
    auto untilNext = [this] { return test::pump(list, [&] { return list->getCurrent() == 1; }); };
    auto nextAt = [this](int ms) {
        return [this, ms] {
            if (!waitPosition(ms)) return false;
            list->nextPressed();
            return true;
        };
    };
    const Case cases[] = {
        {"a full play", longFile, 8000, PLAY_IN_ORDER, 8, untilNext, 1, 0},
        {"a skip at 10 s", file24, 24000, PLAY_IN_ORDER, 8, nextAt(10000), 0, 1},
        {"a seek past half, then next", file24, 24000, PLAY_IN_ORDER, 8,
         [this] {
             list->service()->seekTo(13000);
             if (!waitPosition(16000)) return false;
             list->nextPressed();
             return true;
         },
         0, 1},
        {"a 3-minute song played 1:40", threeMinutes, 3 * kMinute, PLAY_IN_ORDER, 40,
         nextAt(100000), 1, 0},
        {"a 2-hour file played 4 minutes", twoHours, 120 * kMinute, PLAY_IN_ORDER, 40,
         nextAt(4 * kMinute + 500), 1, 0},
        {"a 2-hour file played 3:50", twoHours, 120 * kMinute, PLAY_IN_ORDER, 40,
         nextAt(4 * kMinute - 10000), 0, 1},
        {"a repeat of one song", longFile, 8000, PLAY_REPEAT_ONE, 8,
         [this] {
             // Heard through, started again by the mode, and through again.
             return test::pump(list, [&] { return figures().plays == 2; });
         },
         2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.library.exec("delete from songstats; delete from music;", nullptr, nullptr);
        list = w.newPlaylist();
        queueSong(c.file(), c.durationMs);
        sink(c.pace);
        list->setPlayMode(c.mode);
        list->setCurrent(0);
        list->startPlay();
        ASSERT_TRUE(c.listen());
        list->stopPlayback();
        SongFigures f = figures();
        EXPECT_EQ(c.plays, f.plays);
        EXPECT_EQ(c.skips, f.skips);
        EXPECT_EQ(c.plays > 0, f.lastPlayed > 0);
    }
}

}  // namespace
