/*
 * Stands in for audio hardware by counting frames: write adds to mWritten, mClock answers how many
 * of those have been heard, and the difference is the backlog that writable keeps within 100 ms.
 */
#include "platform/audio/NullSink.h"

namespace tavro {

int NullSink::open(const AudioFormat& format) {
    if (!format.valid()) return -1;
    mFormat = format;
    mWritten = 0;
    mBufferFrames = format.sampleRate / 10;  // 100 ms, as the ALSA sink asks for
    mClock.start(format.sampleRate, mSpeed);
    return 0;
}

int NullSink::writable() {
    int64_t room = mBufferFrames - pending();
    return room > 0 ? int(room) : 0;
}

int NullSink::write(const void*, int frames) {
    int room = writable();
    // At 48000 Hz the buffer is 4800 frames, so with 4000 pending a write of 1000 takes 800.
    if (frames > room) frames = room;
    mWritten += frames;
    return frames;
}

int64_t NullSink::pending() {
    return mWritten - mClock.heard(mWritten);
}

bool NullSink::pause() {
    mClock.pause();
    return true;
}

void NullSink::resume() {
    mClock.resume();
}

void NullSink::flush() {
    mWritten = 0;
    mClock.reset(0);
}

}  // namespace tavro
