#include "playback/PlayCounter.h"

namespace tavro {

int PlayCounter::neededMs(int durationMs) {
    if (durationMs <= 0) return kLongEnoughMs;
    int half = durationMs / 2;
    return half < kLongEnoughMs ? half : kLongEnoughMs;
}

void PlayCounter::begin(int durationMs, int64_t framesHeard) {
    mActive = true;
    mCounted = false;
    mNeededMs = neededMs(durationMs);
    mFrames = framesHeard;
    mHeardMs = 0;
    mLeftOver = 0;
}

bool PlayCounter::observe(int64_t framesHeard, int sampleRate) {
    if (!mActive) return false;
    int64_t frames = framesHeard - mFrames;
    mFrames = framesHeard;
    // A total that went back belongs to another output; nothing was heard of this song.
    if (frames > 0 && sampleRate > 0) {
        // The part of a millisecond left over is kept: looks a few frames apart would
        // otherwise each lose it.
        const int64_t units = frames * 1000 + mLeftOver;
        mHeardMs += units / sampleRate;
        mLeftOver = units % sampleRate;
    }
    if (mCounted || mHeardMs < mNeededMs) return false;
    mCounted = true;
    return true;
}

}  // namespace tavro
