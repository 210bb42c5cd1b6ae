/*
 * Turns elapsed monotonic time into a count of heard frames: mBase plus the time since mOrigin
 * times the rate, with time standing still at mPausedAt during a pause.
 */
#include "platform/audio/PaceClock.h"

#include <time.h>

namespace tavro {

double PaceClock::nowSeconds() const {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void PaceClock::start(int sampleRate, double speed) {
    mRate = double(sampleRate) * (speed > 0 ? speed : 1.0);
    mOrigin = nowSeconds();
    mBase = 0;
    mPausedAt = -1;
}

int64_t PaceClock::heard(int64_t written) {
    double now = mPausedAt >= 0 ? mPausedAt : nowSeconds();
    int64_t h = mBase + int64_t((now - mOrigin) * mRate);
    if (h >= written) {
        // An underrun: the clock waits for the writer instead of running ahead.
        mBase = written;
        mOrigin = now;
        return written;
    }
    return h;
}

void PaceClock::pause() {
    if (mPausedAt < 0) mPausedAt = nowSeconds();
}

void PaceClock::resume() {
    if (mPausedAt < 0) return;
    // Moving the origin by the length of the pause keeps that time out of the count: paused at 2 s
    // and resumed at 5 s, it moves 3 s later.
    mOrigin += nowSeconds() - mPausedAt;
    mPausedAt = -1;
}

void PaceClock::reset(int64_t written) {
    mBase = written;
    mOrigin = mPausedAt >= 0 ? mPausedAt : nowSeconds();
}

}  // namespace tavro
