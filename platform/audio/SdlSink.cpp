/*
 * Plays audio through SDL from a ring buffer shared by two threads. write() filters samples in a
 * scratch buffer and appends them behind the ring's last frame; SDL's audio thread runs fill(),
 * which takes frames from the head and scales them by a gain that moves towards 1 while playing
 * and 0 while paused. Once the device runs, the ring's indices, the gain and the pause flag are
 * used under SDL's device lock. pause(), resume() and flush() only set state, and the callback
 * carries out the fades.
 */
#include "platform/audio/SdlSink.h"

#include <stdlib.h>
#include <string.h>

#include "platform/LogSink.h"

namespace tavro {

SdlSink::~SdlSink() {
    close();
    free(mScratch);
}

int SdlSink::open(const AudioFormat& format) {
    // Comes before the format check, so an invalid format also leaves the sink closed.
    close();
    if (!format.valid()) return -1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        PLOG_ERROR("SDL audio: %s", SDL_GetError());
        return -1;
    }
    mInited = true;
    SDL_AudioSpec want;
    SDL_AudioSpec have;
    SDL_zero(want);
    want.freq = format.sampleRate;
    want.format = format.bitsPerSample == 16 ? AUDIO_S16SYS : AUDIO_S32SYS;
    want.channels = Uint8(format.channels);
    want.samples = 1024;
    want.callback = &SdlSink::callback;
    want.userdata = this;
    // With no allowed changes SDL converts by itself, so the callback gets exactly the format
    // asked for and have needs no check. A device opens paused: the callback does not run before
    // the ring exists.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mDevice == 0) {
        PLOG_ERROR("SDL audio open: %s", SDL_GetError());
        close();
        return -1;
    }
    mFormat = format;
    // 80 ms of frames, 3840 at 48000 Hz.
    mRingFrames = format.sampleRate * 80 / 1000;
    mRing =
        static_cast<unsigned char*>(calloc(size_t(mRingFrames), size_t(format.bytesPerFrame())));
    if (mRing == nullptr) {
        close();
        return -1;
    }
    mHead = 0;
    mFill = 0;
    mTail = 0;
    mLastTake = 0;
    mPaused = false;
    mGain = 1.0f;
    SDL_PauseAudioDevice(mDevice, 0);
    return 0;
}

void SdlSink::close() {
    if (mDevice != 0) {
        // What is still audible fades out first (a few milliseconds; bounded, since a
        // device whose callback does not run would never finish it).
        SDL_LockAudioDevice(mDevice);
        mPaused = true;
        SDL_UnlockAudioDevice(mDevice);
        for (int waited = 0; waited < 150; waited += 2) {
            SDL_LockAudioDevice(mDevice);
            // A ring held by an earlier pause is not audible: with the gain at 0 and no tail, the
            // wait ends at once.
            bool audible = mTail > 0 || (mGain > 0.0f && mFill > 0);
            SDL_UnlockAudioDevice(mDevice);
            if (!audible) break;
            SDL_Delay(2);
        }
        // Returns only when the callback is no longer running, so the ring can be freed after it.
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }
    free(mRing);
    mRing = nullptr;
    mRingFrames = 0;
    if (mInited) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // Nothing else of SDL in use (headless): release its global state too.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        mInited = false;
    }
}

int SdlSink::writable() {
    if (mDevice == 0) return 0;
    SDL_LockAudioDevice(mDevice);
    int room = mRingFrames - mFill;
    SDL_UnlockAudioDevice(mDevice);
    return room;
}

int SdlSink::write(const void* data, int frames) {
    if (mDevice == 0 || frames <= 0) return 0;
    // With one writer the room can only grow after this check, since the callback only takes
    // frames. That is why the filter can run without the device lock.
    int room = writable();
    if (frames > room) frames = room;
    if (frames == 0) return 0;
    int bpf = mFormat.bytesPerFrame();
    int bytes = frames * bpf;
    if (bytes > mScratchBytes) {
        void* grown = realloc(mScratch, size_t(bytes));
        if (grown == nullptr) return 0;
        mScratch = static_cast<unsigned char*>(grown);
        mScratchBytes = bytes;
    }
    memcpy(mScratch, data, size_t(bytes));
    applySinkFilter(mScratch, frames, mFormat);
    SDL_LockAudioDevice(mDevice);
    int tail = (mHead + mFill) % mRingFrames;
    // The copy splits at the ring's end: with 3840 frames in the ring and the tail at 3800, a
    // write of 100 puts 40 there and 60 at the start.
    int first = frames < mRingFrames - tail ? frames : mRingFrames - tail;
    memcpy(mRing + size_t(tail) * bpf, mScratch, size_t(first) * bpf);
    memcpy(mRing, mScratch + size_t(first) * bpf, size_t(frames - first) * bpf);
    mFill += frames;
    SDL_UnlockAudioDevice(mDevice);
    return frames;
}

int64_t SdlSink::pending() {
    if (mDevice == 0) return 0;
    SDL_LockAudioDevice(mDevice);
    // The ring, and of the device's last buffer what cannot have played out yet.
    int64_t inDevice = 0;
    if (!mPaused && mLastTake > 0) {
        double elapsed =
            double(SDL_GetPerformanceCounter() - mLastFill) / double(SDL_GetPerformanceFrequency());
        // If the device took 1024 frames at 48000 Hz 10 ms ago, 1024 - 480 = 544 still count.
        inDevice = mLastTake - int64_t(elapsed * mFormat.sampleRate);
        if (inDevice < 0) inDevice = 0;
    }
    int64_t p = mFill - mTail + inDevice;  // the fading tail was flushed already
    SDL_UnlockAudioDevice(mDevice);
    return p;
}

bool SdlSink::pause() {
    if (mDevice == 0) return true;
    SDL_LockAudioDevice(mDevice);
    mPaused = true;
    SDL_UnlockAudioDevice(mDevice);
    return true;
}

void SdlSink::resume() {
    if (mDevice == 0) return;
    SDL_LockAudioDevice(mDevice);
    mPaused = false;
    SDL_UnlockAudioDevice(mDevice);
}

void SdlSink::flush() {
    if (mDevice == 0) return;
    SDL_LockAudioDevice(mDevice);
    // The oldest few milliseconds stay to fade out what is heard now; the next audio,
    // written behind them, fades in: no click at a seek.
    int fade = mFormat.sampleRate / 200 + 1;
    // While audible at 48000 Hz up to 241 frames stay; paused or silent, none are needed.
    int keep = !mPaused && mGain > 0.0f ? (mFill < fade ? mFill : fade) : 0;
    // A second flush during a fade does not shorten the tail that is already running down.
    if (mTail > keep) keep = mTail < mFill ? mTail : mFill;
    // mHead stays, so frames are dropped from the back and the next write lands right behind the
    // kept ones.
    mFill = keep;
    mTail = keep;
    mLastTake = 0;
    if (keep == 0) mGain = 0.0f;
    SDL_UnlockAudioDevice(mDevice);
}

void SdlSink::callback(void* self, Uint8* stream, int len) {
    static_cast<SdlSink*>(self)->fill(stream, len);
}

namespace {

// tail: leading frames that fade out to 0 across their length (counted down).
template <typename T>
void ramp(T* samples, int frames, int channels, float& gain, float target, float step, int& tail) {
    for (int f = 0; f < frames; ++f) {
        if (tail > 0) {
            // Sharing the remaining gain among the remaining frames gives a straight line: from
            // gain 1 with a tail of 4 the gains are 0.75, 0.5, 0.25 and 0.
            gain -= gain / float(tail);
            if (--tail == 0) gain = 0.0f;
        } else if (gain < target) {
            gain = gain + step > target ? target : gain + step;
        } else if (gain > target) {
            gain = gain - step < target ? target : gain - step;
        }
        if (gain == 1.0f) continue;
        for (int c = 0; c < channels; ++c) {
            T& s = samples[f * channels + c];
            s = T(double(s) * gain);
        }
    }
}

}  // namespace

// SDL's audio thread, with the device locked.
void SdlSink::fill(Uint8* stream, int len) {
    memset(stream, 0, size_t(len));
    int bpf = mFormat.bytesPerFrame();
    if (bpf == 0 || mRing == nullptr) return;
    int frames = len / bpf;
    // Pausing keeps playing the ring for a 5 ms fade, then holds it.
    float step = 1.0f / (float(mFormat.sampleRate) * 0.005f);
    if (mPaused && mGain <= 0.0f && mTail == 0) return;
    int take = frames < mFill ? frames : mFill;
    if (mPaused) {
        // From gain 1 at 48000 Hz the fade needs about 241 frames; the rest of the ring waits for
        // resume().
        int fade = int(mGain / step) + 1;
        if (fade < mTail) fade = mTail;
        if (take > fade) take = fade;
    }
    int first = take < mRingFrames - mHead ? take : mRingFrames - mHead;
    memcpy(stream, mRing + size_t(mHead) * bpf, size_t(first) * bpf);
    memcpy(stream + size_t(first) * bpf, mRing, size_t(take - first) * bpf);
    mHead = (mHead + take) % mRingFrames;
    mFill -= take;
    mLastTake = take;
    mLastFill = SDL_GetPerformanceCounter();
    float target = mPaused ? 0.0f : 1.0f;
    if (mFormat.bitsPerSample == 16)
        ramp(reinterpret_cast<int16_t*>(stream), take, mFormat.channels, mGain, target, step,
             mTail);
    else
        ramp(reinterpret_cast<int32_t*>(stream), take, mFormat.channels, mGain, target, step,
             mTail);
    // The ring may run dry before the ramp reaches 0. Settling the gain here makes the next
    // resume() fade in from silence.
    if (mPaused && mTail == 0) mGain = 0.0f;
}

}  // namespace tavro
