// The null sink: hears nothing, paced in real time (or TAVRO_AUDIO_PACE times faster).
#pragma once

#include "platform/audio/AudioSink.h"
#include "platform/audio/PaceClock.h"

namespace tavro {

// Drops the sample data and keeps only counts, so its whole state is mWritten, the clock and the
// buffer size.
class NullSink : public AudioSink {
public:
    explicit NullSink(double speed = 1.0) : mSpeed(speed) {}
    int open(const AudioFormat& format) override;
    void close() override {}
    int writable() override;
    int write(const void* data, int frames) override;
    int64_t pending() override;
    bool pause() override;
    void resume() override;
    void flush() override;
    const char* name() const override { return "null"; }
    // A speed of zero or below is reported as real time.
    double pace() const override { return mSpeed > 0 ? mSpeed : 1.0; }

private:
    double mSpeed;
    AudioFormat mFormat;
    PaceClock mClock;
    // Frames accepted since open or the last flush, which both set it to 0.
    int64_t mWritten = 0;
    int mBufferFrames = 0;
};

}  // namespace tavro
