// A clock that "hears" frames at a fixed rate, for sinks without hardware: the null sink
// and a paced WAV sink. Not locked; its sink's owner serialises calls.
#pragma once

#include <stdint.h>

namespace tavro {

class PaceClock {
public:
    // speed: multiples of real time (1 = real time).
    void start(int sampleRate, double speed);
    // Frames heard since start or the last reset, never more than written.
    int64_t heard(int64_t written);
    void pause();
    void resume();
    // Heard restarts at written (after a flush).
    void reset(int64_t written);

private:
    double nowSeconds() const;
    double mRate = 0;
    double mOrigin = 0;  // clock time of frame mBase
    int64_t mBase = 0;
    double mPausedAt = -1;  // >= 0 while paused
};

}  // namespace tavro
