// wav:FILE and wav+dac:FILE: every sample the player hands over is appended to FILE.
// FILE is a host path. Within one process the players of a run share the file: the
// first open truncates it, later opens with the same format append, and a format change
// continues in FILE-2.wav, FILE-3.wav, ... (a WAV holds one format). The header is fixed
// up at every close and at every format change, about every second while samples come,
// and by finishOpenSinks when the process ends without closing its sinks. wav+dac
// applies the sink filter.
// 24-bit streams are stored as packed 24-bit PCM, the others as they are.
// Unpaced by default (writes as fast as the decoder runs); TAVRO_AUDIO_PACE=N paces it
// at N times real time; a paced file then holds what was heard (a flush takes the
// frames not yet heard back out).
#pragma once

#include <stdio.h>

#include <atomic>
#include <string>

#include "platform/audio/AudioSink.h"
#include "platform/audio/PaceClock.h"

namespace tavro {

class WavSink : public AudioSink {
public:
    WavSink(const char* path, bool applyFilter, double speed);
    ~WavSink() override;
    int open(const AudioFormat& format) override;
    void close() override;
    int writable() override;
    int write(const void* data, int frames) override;
    int64_t pending() override;
    bool pause() override;
    void resume() override;
    void flush() override;
    const char* name() const override { return mApplyFilter ? "wav+dac" : "wav"; }
    double pace() const override { return mSpeed > 0 ? mSpeed : 1.0; }
    bool failed() const override { return mFailed; }

    // The file that receives samples of the given part (1 = FILE itself).
    static std::string partPath(const std::string& path, int part);
    // Any thread, before the process ends without destructors: every open sink's header
    // counts what its file holds. Blocks for one short write per open sink.
    static void finishOpenSinks();

private:
    bool writeHeader();
    // 24-bit streams are stored packed, three bytes a sample.
    int fileSampleBytes() const {
        return mFormat.bitsPerSample == 24 ? 3 : mFormat.bytesPerSample();
    }

    std::string mPath;
    bool mApplyFilter;
    double mSpeed;
    FILE* mFile = nullptr;
    std::string mFilePath;
    AudioFormat mFormat;
    std::atomic<int64_t> mDataBytes{0};
    int64_t mHeaderAt = 0;  // when the header was last written (monotonic ms)
    int64_t mWritten = 0;
    bool mFailed = false;  // a write failed: the file keeps what was written before
    PaceClock mClock;
    unsigned char* mScratch = nullptr;
    int mScratchBytes = 0;
};

}  // namespace tavro
