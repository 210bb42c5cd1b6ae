// alsa: the default PCM device, or TAVRO_ALSA_DEVICE. The stream's own format when the
// device offers it (S16_LE, S32_LE for 24-in-32 and 32 bits), else the nearest it takes
// (S24_LE or S16_LE, shifted). About 100 ms of buffer.
#pragma once

#include <alsa/asoundlib.h>

#include "platform/audio/AudioSink.h"

namespace tavro {

class AlsaSink : public AudioSink {
public:
    AlsaSink() = default;
    ~AlsaSink() override;
    int open(const AudioFormat& format) override;
    void close() override;
    int writable() override;
    int write(const void* data, int frames) override;
    int64_t pending() override;
    bool pause() override;
    void resume() override;
    void flush() override;
    const char* name() const override { return "alsa"; }
    bool failed() const override { return mFailed; }

private:
    snd_pcm_t* mPcm = nullptr;
    AudioFormat mFormat;
    snd_pcm_format_t mDeviceFormat = SND_PCM_FORMAT_UNKNOWN;
    int mShift = 0;        // right shift from the stream's samples to the device's
    int mDeviceBytes = 0;  // bytes per device sample
    bool mCanPause = false;
    bool mPaused = false;
    bool mFailed = false;  // an error snd_pcm_recover could not mend
    unsigned char* mScratch = nullptr;
    int mScratchBytes = 0;
};

}  // namespace tavro
