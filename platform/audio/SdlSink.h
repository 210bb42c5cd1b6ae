// sdl: SDL2 audio, for listening on a desktop (PulseAudio, PipeWire, ...). SDL converts
// to whatever the sound server takes. Pause, resume, flush and close ramp over a few
// milliseconds so they do not click; the ring holds at most ~80 ms.
#pragma once

#include <SDL2/SDL.h>

#include "platform/audio/AudioSink.h"

namespace tavro {

class SdlSink : public AudioSink {
public:
    SdlSink() = default;
    ~SdlSink() override;
    int open(const AudioFormat& format) override;
    void close() override;
    int writable() override;
    int write(const void* data, int frames) override;
    int64_t pending() override;
    bool pause() override;
    void resume() override;
    void flush() override;
    const char* name() const override { return "sdl"; }

private:
    static void callback(void* self, Uint8* stream, int len);
    void fill(Uint8* stream, int len);

    SDL_AudioDeviceID mDevice = 0;
    bool mInited = false;
    AudioFormat mFormat;
    unsigned char* mRing = nullptr;
    int mRingFrames = 0;
    int mHead = 0;         // next frame to play
    int mFill = 0;         // frames in the ring
    int mLastTake = 0;     // frames the device took at its last callback
    Uint64 mLastFill = 0;  // when
    bool mPaused = false;
    float mGain = 1.0f;  // ramped towards 0 while pausing, 1 while playing
    int mTail = 0;       // frames at the ring's head from before a flush: they fade out
    unsigned char* mScratch = nullptr;
    int mScratchBytes = 0;
};

}  // namespace tavro
