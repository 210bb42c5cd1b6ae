// When a song counts as played, and when moving on is a skip.
#include <gtest/gtest.h>

#include <vector>

#include "playback/PlayCounter.h"

namespace tavro {
namespace {

const int kRate = 44100;
const int kMinute = 60 * 1000;

// One step of what the output does with a song.
struct Step {
    enum Kind { Hear, Seek, Again } kind;
    int ms;
};

struct CountCase {
    const char* what;
    int durationMs;
    std::vector<Step> steps;
    int plays;       // times the song became a play
    bool skipAtEnd;  // moving on at the end would count a skip
};

TEST(PlayCounter, CountsHalfOrFourMinutesHeardWhicheverComesFirst) {
    const CountCase cases[] = {
        {"a full play", 5 * kMinute, {{Step::Hear, 5 * kMinute}}, 1, false},
        {"a skip at 10 s", 5 * kMinute, {{Step::Hear, 10000}}, 0, true},
        {"a seek past half, then heard to the end",
         5 * kMinute,
         {{Step::Hear, 10000}, {Step::Seek, 3 * kMinute}, {Step::Hear, 2 * kMinute}},
         0,
         true},
        {"a seek past half, then heard long enough",
         5 * kMinute,
         {{Step::Seek, 3 * kMinute}, {Step::Hear, 150000}},
         1,
         false},
        {"a 3-minute song played 1:40", 3 * kMinute, {{Step::Hear, 100000}}, 1, false},
        {"a 3-minute song played 1:29", 3 * kMinute, {{Step::Hear, 89000}}, 0, true},
        {"a 2-hour file played 4 minutes", 120 * kMinute, {{Step::Hear, 4 * kMinute}}, 1, false},
        {"a 2-hour file played 3:59", 120 * kMinute, {{Step::Hear, 4 * kMinute - 1000}}, 0, true},
        {"a repeat of one song",
         3 * kMinute,
         {{Step::Hear, 3 * kMinute}, {Step::Again, 0}, {Step::Hear, 3 * kMinute}},
         2,
         false},
        {"a repeat cut short",
         3 * kMinute,
         {{Step::Hear, 3 * kMinute}, {Step::Again, 0}, {Step::Hear, 5000}},
         1,
         true},
        {"an unknown length played 4 minutes", 0, {{Step::Hear, 4 * kMinute}}, 1, false},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayCounter counter;
        int64_t frames = 777;  // the output's total runs on from earlier songs
        counter.begin(c.durationMs, frames);
        int plays = 0;
        for (const Step& step : c.steps) {
            if (step.kind == Step::Again) {
                counter.begin(c.durationMs, frames);
                continue;
            }
            if (step.kind == Step::Seek) continue;  // the output takes nothing for a seek
            // Heard in half-second ticks, as the screen's timer looks.
            for (int heard = 0; heard < step.ms; heard += 500) {
                frames += int64_t(kRate) * (step.ms - heard < 500 ? step.ms - heard : 500) / 1000;
                if (counter.observe(frames, kRate)) ++plays;
            }
        }
        EXPECT_EQ(c.plays, plays);
        EXPECT_EQ(c.skipAtEnd, !counter.counted());
    }
}

TEST(PlayCounter, LooksAFewFramesApartLoseNoHeardTime) {
    // 8 kHz, looked at every 5 frames (0.625 ms): four minutes heard are four minutes.
    const int rate = 8000;
    PlayCounter counter;
    counter.begin(120 * kMinute, 0);
    int64_t frames = 0;
    bool counted = false;
    while (frames < int64_t(rate) * 240 && !counted) counted = counter.observe(frames += 5, rate);
    EXPECT_TRUE(counted);
    EXPECT_EQ(int64_t(rate) * 240, frames);
}

TEST(PlayCounter, NothingIsCountedOnceTheSongIsLeftOrBeforeItBegins) {
    PlayCounter counter;
    EXPECT_FALSE(counter.observe(int64_t(kRate) * 600, kRate));
    counter.begin(kMinute, 0);
    counter.end();
    EXPECT_FALSE(counter.observe(int64_t(kRate) * 600, kRate));
}

}  // namespace
}  // namespace tavro
