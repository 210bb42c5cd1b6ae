// When a song counts as played: once half of it, or four minutes, have been heard,
// whichever comes first. Heard time is what the output took of the song, so a seek
// forward adds nothing and a pause stops the count. Pure; the playing list feeds it.
#pragma once

#include <stdint.h>

namespace tavro {

class PlayCounter {
public:
    static const int kLongEnoughMs = 4 * 60 * 1000;

    // A song starts (afresh, or again): durationMs its length (0 or less: unknown, four
    // minutes count), framesHeard the output's running total of frames.
    void begin(int durationMs, int64_t framesHeard);
    // The output's running total now, at sampleRate. Answers true exactly once per start:
    // when the song has just become a play.
    bool observe(int64_t framesHeard, int sampleRate);
    // Forgets the song (nothing is counted until the next begin).
    void end() { mActive = false; }
    bool active() const { return mActive; }
    bool counted() const { return mCounted; }
    int heardMs() const { return int(mHeardMs); }
    // The heard time a song of that length needs.
    static int neededMs(int durationMs);

private:
    bool mActive = false;
    bool mCounted = false;
    int mNeededMs = kLongEnoughMs;
    int64_t mFrames = 0;
    int64_t mHeardMs = 0;
    int64_t mLeftOver = 0;  // heard frames times 1000 short of a whole millisecond
};

}  // namespace tavro
