/*
 * Plays PCM through an ALSA device opened in non-blocking mode. open settles on a sample format
 * and remembers how far samples must be shifted for it; write then copies each block to a scratch
 * buffer, filters it there, shifts it if needed and hands it to the device. Underruns are mended
 * on the spot by writable and write, and an error that cannot be mended sets mFailed until the
 * next successful open. A null mPcm means closed, and every operation then returns without
 * touching ALSA.
 */
#include "platform/audio/AlsaSink.h"

#include <stdlib.h>
#include <string.h>

#include "platform/LogSink.h"

namespace tavro {

AlsaSink::~AlsaSink() {
    close();
    free(mScratch);
}

int AlsaSink::open(const AudioFormat& format) {
    close();
    if (!format.valid()) return -1;
    const char* device = getenv("TAVRO_ALSA_DEVICE");
    if (device == nullptr || *device == '\0') device = "default";
    // Non-blocking, so that a full buffer makes snd_pcm_writei answer -EAGAIN instead of waiting.
    int err = snd_pcm_open(&mPcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        PLOG_ERROR("alsa open %s: %s", device, snd_strerror(err));
        mPcm = nullptr;
        return -1;
    }
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(mPcm, hw);
    snd_pcm_hw_params_set_access(mPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    struct Choice {
        snd_pcm_format_t format;
        int shift;
        int bytes;
    };
    // In order of preference; the first format the device takes wins. S24_LE holds its sample in
    // the low 24 bits of a 4-byte word, hence the shift by 8. The sample 0x12345600 goes out
    // unchanged as S32, as 0x123456 in S24 and as 0x1234 in S16.
    Choice wide[] = {{SND_PCM_FORMAT_S32_LE, 0, 4},
                     {SND_PCM_FORMAT_S24_LE, 8, 4},
                     {SND_PCM_FORMAT_S16_LE, 16, 2}};
    Choice narrow[] = {{SND_PCM_FORMAT_S16_LE, 0, 2}};
    Choice* choices = format.bitsPerSample == 16 ? narrow : wide;
    int count = format.bitsPerSample == 16 ? 1 : 3;
    mDeviceFormat = SND_PCM_FORMAT_UNKNOWN;
    for (int i = 0; i < count; ++i) {
        if (snd_pcm_hw_params_test_format(mPcm, hw, choices[i].format) == 0) {
            mDeviceFormat = choices[i].format;
            mShift = choices[i].shift;
            mDeviceBytes = choices[i].bytes;
            break;
        }
    }
    unsigned rate = unsigned(format.sampleRate);
    // In frames: 48000 Hz gives a buffer of 4800 and periods of 1200. Both are requests, and the
    // device may choose near values.
    snd_pcm_uframes_t buffer = snd_pcm_uframes_t(format.sampleRate / 10);
    snd_pcm_uframes_t period = buffer / 4;
    if (mDeviceFormat == SND_PCM_FORMAT_UNKNOWN ||
        snd_pcm_hw_params_set_format(mPcm, hw, mDeviceFormat) < 0 ||
        snd_pcm_hw_params_set_channels(mPcm, hw, unsigned(format.channels)) < 0 ||
        snd_pcm_hw_params_set_rate_near(mPcm, hw, &rate, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(mPcm, hw, &buffer) < 0 ||
        snd_pcm_hw_params_set_period_size_near(mPcm, hw, &period, nullptr) < 0 ||
        (err = snd_pcm_hw_params(mPcm, hw)) < 0) {
        PLOG_ERROR("alsa %s does not take %d Hz, %d bits, %d channels", device, format.sampleRate,
                   format.bitsPerSample, format.channels);
        close();
        return -1;
    }
    if (rate != unsigned(format.sampleRate))
        PLOG_WARN("alsa %s plays %d Hz at %u Hz", device, format.sampleRate, rate);
    mCanPause = snd_pcm_hw_params_can_pause(hw) != 0;
    mFormat = format;
    mPaused = false;
    mFailed = false;
    snd_pcm_prepare(mPcm);
    return 0;
}

// Drops what is still queued instead of playing it out, so closing does not wait. The scratch
// buffer stays for the next open.
void AlsaSink::close() {
    if (mPcm == nullptr) return;
    snd_pcm_drop(mPcm);
    snd_pcm_close(mPcm);
    mPcm = nullptr;
}

int AlsaSink::writable() {
    if (mPcm == nullptr || mPaused) return 0;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(mPcm);
    if (avail < 0) {
        // After an underrun the count is an error code. Recovering prepares the stream again, so
        // the free space has to be asked for a second time.
        if ((avail = snd_pcm_recover(mPcm, int(avail), 1)) < 0) {
            if (!mFailed) PLOG_ERROR("alsa: %s", snd_strerror(int(avail)));
            mFailed = true;
            return 0;
        }
        avail = snd_pcm_avail_update(mPcm);
    }
    return avail > 0 ? int(avail) : 0;
}

int AlsaSink::write(const void* data, int frames) {
    if (mPcm == nullptr || frames <= 0) return 0;
    int samples = frames * mFormat.channels;
    // Sized for the wider of the stream's and the device's samples, as both forms use this one
    // buffer.
    int bytes = samples *
                (mFormat.bytesPerSample() > mDeviceBytes ? mFormat.bytesPerSample() : mDeviceBytes);
    if (bytes > mScratchBytes) {
        void* grown = realloc(mScratch, size_t(bytes));
        if (grown == nullptr) return 0;
        mScratch = static_cast<unsigned char*>(grown);
        mScratchBytes = bytes;
    }
    memcpy(mScratch, data, size_t(samples) * mFormat.bytesPerSample());
    // The filter works on the stream's own format, so it must run before the shift. It changes the
    // copy only; the caller's data stays as it was.
    applySinkFilter(mScratch, frames, mFormat);
    // Converting in place works because the output is never wider than the input: sample i is
    // written at byte 2i or 4i and read from byte 4i, so no unread sample is overwritten.
    if (mShift != 0) {
        const int32_t* in = reinterpret_cast<const int32_t*>(mScratch);
        if (mDeviceBytes == 4) {
            int32_t* out = reinterpret_cast<int32_t*>(mScratch);
            for (int i = 0; i < samples; ++i) out[i] = in[i] >> mShift;
        } else {
            int16_t* out = reinterpret_cast<int16_t*>(mScratch);
            for (int i = 0; i < samples; ++i) out[i] = int16_t(in[i] >> mShift);
        }
    }
    snd_pcm_sframes_t n = snd_pcm_writei(mPcm, mScratch, snd_pcm_uframes_t(frames));
    if (n < 0) {
        // A full buffer is no failure, only 0 frames taken. A mended error also answers 0, and the
        // caller still holds the frames to offer again.
        if (n != -EAGAIN && snd_pcm_recover(mPcm, int(n), 1) < 0) {
            if (!mFailed) PLOG_ERROR("alsa: %s", snd_strerror(int(n)));
            mFailed = true;
        }
        return 0;
    }
    return int(n);
}

int64_t AlsaSink::pending() {
    if (mPcm == nullptr) return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(mPcm, &delay) < 0 || delay < 0) return 0;
    return delay;
}

bool AlsaSink::pause() {
    if (mPcm == nullptr || mPaused) return true;
    if (mCanPause && snd_pcm_pause(mPcm, 1) == 0) {
        mPaused = true;
        return true;
    }
    // Without hardware pause the queued audio is lost. mPaused stays false, so resume has nothing
    // to do and writable reports space at once.
    snd_pcm_drop(mPcm);
    snd_pcm_prepare(mPcm);
    return false;
}

void AlsaSink::resume() {
    if (mPcm == nullptr || !mPaused) return;
    snd_pcm_pause(mPcm, 0);
    mPaused = false;
}

void AlsaSink::flush() {
    if (mPcm == nullptr) return;
    // The pause has to be lifted here, or writable would go on answering 0 after the flush.
    if (mPaused) {
        snd_pcm_pause(mPcm, 0);
        mPaused = false;
    }
    snd_pcm_drop(mPcm);
    // A dropped stream takes no frames until it is prepared again.
    snd_pcm_prepare(mPcm);
}

}  // namespace tavro
