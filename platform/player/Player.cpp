/*
 * Runs playback around one mutex: API calls change the play state and the segment list, while the
 * decoder thread repeats step() to move audio from the back segment's decoder through gain and
 * equaliser into the sink. Progress is counted in sink frames: frames written minus frames the
 * sink still holds gives the frame being heard, from which positions and end events follow. Events
 * are queued under the lock and delivered by the callback thread with it released. Play state
 * changes and seeks are refused until realize() has succeeded, and a seek cuts the segment list
 * back to one stream.
 */
#include "platform/player/Player.h"

#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "platform/DevicePath.h"
#include "platform/LogSink.h"

namespace omxal {

namespace {

const int kChunkFrames = 4096;  // the most the decoder thread hands the sink at once
// The longest the decoder thread sleeps while it plays (a sink that gives no pace).
const int kRetryMs = 250;

// Releases a held mutex for a scope (the decoder and callback threads step aside).
class Unlock {
public:
    // The caller must hold the mutex. Other threads may change the player while it is released, so
    // references into mSegments and values read earlier may be stale once the scope ends.
    explicit Unlock(kestin::Mutex& m) : mMutex(m) { mMutex.unlock(); }
    ~Unlock() { mMutex.lock(); }
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;

private:
    kestin::Mutex& mMutex;
};

}  // namespace

Player::Player(const char* uri) : mUri(uri != nullptr ? uri : "") {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // waitWorker() computes its deadline from the monotonic clock, so the condition must use the
    // same one; a change of the wall clock then can't stretch or cut a sleep.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mWorkerCond, &attr);
    pthread_condattr_destroy(&attr);
    pthread_cond_init(&mEventCond, nullptr);
}

// Must not run from a play callback, because it joins the callback thread. A handler still running
// is waited for.
Player::~Player() {
    if (mThreads) {
        {
            kestin::Mutex::Autolock guard(mMutex);
            // Set under the mutex so that neither thread can test mQuit, miss the broadcast and
            // then sleep on.
            mQuit = true;
            pthread_cond_broadcast(&mWorkerCond);
            pthread_cond_broadcast(&mEventCond);
        }
        pthread_join(mWorker, nullptr);
        pthread_join(mCallbackThread, nullptr);
    }
    // Closed only after the joins, since the decoder thread writes to the sink without any check
    // for a closed one. The idle status also comes after them, so that step() can't publish over
    // it.
    if (mSink && mSinkOpen) mSink->close();
    tavro::PlaybackStatus idle;
    tavro::publishPlaybackStatus(idle);
    pthread_cond_destroy(&mWorkerCond);
    pthread_cond_destroy(&mEventCond);
}

XAresult Player::realize() {
    ApiGuard guard(*this);
    if (mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    XAresult checked = checkFile(mUri.c_str());
    if (checked != XA_RESULT_SUCCESS) return checked;
    Stretch first;
    first.decoder = std::make_shared<Decoder>();
    if (first.decoder->open(mUri.c_str()) != 0) return XA_RESULT_CONTENT_UNSUPPORTED;
    first.gainMode = mGainMode;
    mSegments.push_back(makeSegment(first));
    mSink.reset(tavro::createAudioSink());
    // Room for the largest read: kChunkFrames frames of 4-byte samples in the most channels the
    // equaliser takes. step() never reads more than kChunkFrames at once.
    mChunk.resize(size_t(kChunkFrames) * 4 * Equalizer::kMaxChannels);
    // The new thread blocks on the mutex until this call returns, so it can't see a half-realized
    // player.
    if (pthread_create(&mWorker, nullptr, &Player::workerMain, this) != 0)
        return XA_RESULT_RESOURCE_ERROR;
    if (pthread_create(&mCallbackThread, nullptr, &Player::callbackMain, this) != 0) {
        mQuit = true;
        pthread_cond_broadcast(&mWorkerCond);
        {
            // The decoder thread needs the mutex to see mQuit and leave its loop; joining it with
            // the lock held would never return.
            Unlock unlock(mMutex);
            pthread_join(mWorker, nullptr);
        }
        return XA_RESULT_RESOURCE_ERROR;
    }
    // Set only once both threads run, since the destructor joins both or neither.
    mThreads = true;
    mRealized = true;
    return XA_RESULT_SUCCESS;
}

void* Player::workerMain(void* self) {
    pthread_setname_np(pthread_self(), "omxal decoder");
    static_cast<Player*>(self)->workerLoop();
    tavro::releaseSinkThreadState();
    return nullptr;
}

void* Player::callbackMain(void* self) {
    pthread_setname_np(pthread_self(), "omxal callback");
    static_cast<Player*>(self)->callbackLoop();
    return nullptr;
}

// Answers how long the decoder thread may sleep. Example at 48000 Hz and pace 1: with 18000 frames
// pending and 6000 writable the capacity is 24000, so 6000 frames remain until it is half empty,
// which gives 125 ms. At pace 2 the 62.5 ms are rounded up to 63. The result stays between 1 and
// kRetryMs, and -1 means only a signal can bring work.
int Player::idleWaitMs() {
    if (mState != XA_PLAYSTATE_PLAYING || mSegments.empty() || mEnded) return -1;
    if (!mSinkOpen) return kRetryMs;
    const int rate = mSinkFormat.sampleRate;
    const int64_t pending = mSink->pending();
    const int64_t heardNow = mWritten - pending;
    // Wake when the front stream's end is heard (its event is due then) or when the sink
    // has drained to half, whichever comes first: no sooner, since each wake costs.
    int64_t frames = -1;
    const Segment& front = mSegments.front();
    if (front.sinkStart >= 0 && front.sinkEnd >= 0 && front.sinkEnd > heardNow)
        frames = front.sinkEnd - heardNow;
    // The back stream writes to this sink (one of another format waits for the front's end).
    const bool writes =
        mSegments.back().sinkStart >= 0 && (!mDecodeEnded || mChunkPos < mChunkFrames);
    if (writes) {
        int64_t capacity = pending + mSink->writable();
        int64_t drain = pending - capacity / 2;
        // A sink already below half needs filling now; the wait then becomes the 1 ms minimum.
        if (drain < 0) drain = 0;
        if (frames < 0 || drain < frames) frames = drain;
    }
    if (frames < 0 || rate <= 0) return kRetryMs;
    // A paced test sink hears faster than the file's rate: waking at the rate would let
    // it run dry and hold it near real time.
    const double heardRate = double(rate) * mSink->pace();
    int64_t ms = int64_t((double(frames) * 1000 + heardRate - 1) / heardRate);
    if (ms < 1) ms = 1;
    return ms > kRetryMs ? kRetryMs : int(ms);
}

void Player::waitWorker(int ms) {
    if (ms < 0) {
        pthread_cond_wait(&mWorkerCond, mMutex.native());
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Carries whole seconds out of the nanoseconds, which must stay below one second: 900000000
    // plus 250 ms gives 1150000000, so one second is carried and 150000000 remain.
    ts.tv_nsec += long(ms) * 1000000L;
    ts.tv_sec += ts.tv_nsec / 1000000000L;
    ts.tv_nsec %= 1000000000L;
    pthread_cond_timedwait(&mWorkerCond, mMutex.native(), &ts);
}

void Player::workerLoop() {
    kestin::Mutex::Autolock guard(mMutex);
    while (!mQuit) {
        bool busy = mState == XA_PLAYSTATE_PLAYING && !mSegments.empty() && step();
        if (busy) {
            // ApiGuard lowers mWaiters only after it has the lock, so yielding until the count is
            // 0 lets each queued call get in first. Merely unlocking and locking again could let
            // this thread win every time.
            if (mWaiters.load() > 0) {
                Unlock unlock(mMutex);
                while (mWaiters.load() > 0) sched_yield();
            }
            continue;
        }
        waitWorker(idleWaitMs());
    }
}

void Player::callbackLoop() {
    kestin::Mutex::Autolock guard(mMutex);
    for (;;) {
        while (!mQuit && mEvents.empty()) pthread_cond_wait(&mEventCond, mMutex.native());
        if (mQuit) return;
        XAuint32 event = mEvents.front();
        mEvents.pop_front();
        // Copied while locked, because setCallback() may replace them during the call. The lock is
        // released for the handler so that it can call the player's own operations.
        xaPlayCallback callback = mCallback;
        void* context = mCallbackContext;
        XAPlayItf caller = mCaller;
        if (callback != nullptr) {
            Unlock unlock(mMutex);
            callback(caller, context, event);
        }
    }
}

// Starts a new sink session in this format, falling back to the null sink when the device refuses
// it. Sink frames count from 0 again, so sinkStart and sinkEnd values of an earlier session mean
// nothing afterwards; step() therefore calls this only when a single segment is left.
bool Player::openSinkFor(const tavro::AudioFormat& format) {
    if (mSinkOpen) mSink->close();
    mSinkOpen = false;
    if (mSink->open(format) != 0) {
        PLOG_ERROR("audio sink %s can't play %d Hz %d bit %d ch; using null", mSink->name(),
                   format.sampleRate, format.bitsPerSample, format.channels);
        mSink.reset(tavro::createAudioSink("null"));
        if (mSink->open(format) != 0) return false;
    }
    mSinkOpen = true;
    mSinkPaused = false;
    mSinkFormat = format;
    mWritten = 0;
    mLastHeard = 0;
    mEq.configure(format.sampleRate, format.channels);
    return true;
}

int64_t Player::heard() {
    if (!mSinkOpen) return 0;
    int64_t h = mWritten - mSink->pending();
    if (h < 0) h = 0;
    // Only growth is reported: going from 600 to 1000 heard frames adds 400, and asking again
    // without progress adds nothing.
    if (h > mLastHeard) tavro::addFramesHeard(h - mLastHeard);
    mLastHeard = h;
    return h;
}

void Player::raise(XAuint32 event) {
    if ((event & mMask) == 0 && event != XA_PLAYEVENT_GAPLESSEND) return;
    mEvents.push_back(event);
    pthread_cond_signal(&mEventCond);
}

// Retires the streams heard to their end by sink frame h. With ends at 48000 and 96000 and h at
// 50000, the first is removed with one event and the second stays. The last segment is never
// removed, so position and duration still have a stream to describe.
void Player::checkHeard(int64_t h) {
    while (!mSegments.empty()) {
        Segment& front = mSegments.front();
        if (front.sinkStart < 0 || front.sinkEnd < 0 || h < front.sinkEnd) return;
        if (mSegments.size() > 1) {
            bool handedOver = mSegments[1].viaHandover;
            // Copied before pop_front(), which destroys the segment that front refers to.
            Stretch finished = front;
            mSegments.pop_front();
            // Kept until the application confirms the successor: a seek before that
            // replays this stream (repeat-one) instead of the successor.
            mRetired = handedOver ? finished : Stretch();
            raise(XA_PLAYEVENT_HEADATEND);
            continue;
        }
        // This runs on every step and position query; mEnded makes the final events go out once.
        if (mEnded) return;
        mEnded = true;
        raise(XA_PLAYEVENT_HEADATEND);
        if (front.viaHandover) raise(XA_PLAYEVENT_GAPLESSEND);
        return;
    }
}

// One round of the decoder thread. True asks for another round at once, false lets the thread
// sleep. Audio left from the last decode goes out before anything new is decoded, so mChunk is
// never overwritten while it holds unwritten frames.
bool Player::step() {
    Segment& back = mSegments.back();
    if (!mSinkOpen || back.sinkStart < 0) {
        if (mSegments.size() > 1) {
            // A new format waits until the earlier stream has been heard to its end.
            checkHeard(heard());
            publish(mLastHeard);
            if (mSegments.size() > 1) return false;
        }
        Segment& only = mSegments.back();
        if (!openSinkFor(only.decoder->format())) return false;
        only.sinkStart = 0;
        // Pairs sink frame 0 with the decoder's present position, which need not be 0 after a seek
        // or for a later stretch of a file.
        only.basePos = only.decoder->position();
    }
    if (mSink->failed()) {
        // The rest plays on the null sink: the stream still ends and is reported.
        // What the broken sink still held counts as heard.
        PLOG_ERROR("audio sink %s failed; using null", mSink->name());
        std::unique_ptr<tavro::AudioSink> null(tavro::createAudioSink("null"));
        // Opened before the old sink is closed, so a failure here leaves mSink as it was. mWritten
        // isn't reset, which keeps the segments' sink frames valid.
        if (null->open(mSinkFormat) != 0) return false;
        mSink->close();
        mSink = std::move(null);
        mSinkPaused = false;
    }
    int64_t h = heard();
    checkHeard(h);
    publish(h);
    if (mEnded) return false;
    int bpf = mSinkFormat.bytesPerFrame();
    if (mChunkPos < mChunkFrames) {
        int w = mSink->write(mChunk.data() + size_t(mChunkPos) * bpf, mChunkFrames - mChunkPos);
        mChunkPos += w;
        mWritten += w;
        return w > 0;
    }
    // Asked again on each round, so a successor armed after the decode ended can still follow.
    if (mDecodeEnded) return handOver();
    int room = mSink->writable();
    if (room <= 0) return false;
    if (room > kChunkFrames) room = kChunkFrames;
    Segment& current = mSegments.back();
    if (current.end >= 0) {
        // Cuts the read at the stretch's end: with the end at 441000 and the decoder at 440000,
        // only 1000 frames are read. The next round has 0 left, reads nothing and takes the end
        // path below.
        int64_t left = current.end - current.decoder->position();
        if (left < room) room = int(left > 0 ? left : 0);
    }
    int n = room > 0 ? current.decoder->read(mChunk.data(), room) : 0;
    if (n > 0) {
        processChunk(current, n);
        mChunkFrames = n;
        mChunkPos = 0;
        int w = mSink->write(mChunk.data(), n);
        mChunkPos = w;
        mWritten += w;
        return true;
    }
    // The chunk has been fully written by now, so mWritten is exactly the frame after this
    // stream's last sample. True is returned so that the next round starts on the successor or
    // checks for the end.
    current.sinkEnd = mWritten;
    if (!handOver()) mDecodeEnded = true;
    return true;
}

void Player::processChunk(Segment& current, int frames) {
    // A new stream takes its gain at its first sample; a changed setting glides.
    if (current.serial != mGainSerial) {
        mGain.setFactor(current.gain, false);
        mGainSerial = current.serial;
    } else if (current.gain != mGain.factor()) {
        mGain.setFactor(current.gain, true);
    }
    mGain.process(mChunk.data(), frames, mSinkFormat.channels, mSinkFormat.bitsPerSample);
    mEq.process(mChunk.data(), frames, mSinkFormat.bitsPerSample);
}

// Maps a heard sink frame to a frame of the front stream. With basePos 88200, sinkStart 1000 and h
// 5410 the answer is 92610. It is held within the stream's decoded span, so sound from a successor
// doesn't push it past the end.
int64_t Player::frontPosition(int64_t h) {
    if (mSegments.empty()) return 0;
    const Segment& f = mSegments.front();
    if (f.sinkStart < 0) return f.basePos;
    int64_t d = h - f.sinkStart;
    if (d < 0) d = 0;
    if (f.sinkEnd >= 0 && h > f.sinkEnd) d = f.sinkEnd - f.sinkStart;
    return f.basePos + d;
}

void Player::publish(int64_t h) {
    if (mSegments.empty()) return;
    const Decoder* d = mSegments.front().decoder.get();
    int rate = d->format().sampleRate;
    int64_t posMs = frontPosition(h) * 1000 / rate;
    int64_t durMs = d->durationMs();
    if (mPositionWord != nullptr)
        __atomic_store_n(mPositionWord, uint32_t(posMs), __ATOMIC_RELAXED);
    if (mDurationWord != nullptr)
        __atomic_store_n(mDurationWord, uint32_t(durMs < 0 ? 0 : durMs), __ATOMIC_RELAXED);
    // mText must have room for 128 bytes. It is rewritten only when the front decoder changes, so
    // stretches sharing one decoder leave it alone.
    if (mText != nullptr && mDescribed != d) {
        snprintf(mText, 128, "%s %d Hz %d bit %d ch", d->codecName(), rate,
                 d->format().bitsPerSample, d->format().channels);
        mDescribed = d;
    }
    tavro::PlaybackStatus status;
    status.playing = mState == XA_PLAYSTATE_PLAYING && !mEnded ? 1 : 0;
    status.positionMs = int(posMs);
    status.durationMs = int(durMs);
    status.format = d->format();
    tavro::publishPlaybackStatus(status);
}

// Restarts the front stream at a frame, in an order that matters: successors are taken back first,
// then the decoder moves, the sink drops its old audio, and the new mapping is set from what
// remains.
XAresult Player::seekFrames(int64_t frame) {
    if (mSegments.empty()) return XA_RESULT_PRECONDITIONS_VIOLATED;
    Segment& f = mSegments.front();
    if (f.viaHandover && mRetired) {
        // The application sought before taking the successor: the stream it still
        // shows is the one that just ended, and the successor goes back to being armed.
        Stretch successor = f;
        // Replaces only the stretch part; the sink frames and basePos still belong to the
        // successor until they are set below.
        static_cast<Stretch&>(f) = mRetired;
        f.viaHandover = false;
        f.gain = gainFor(f);
        f.serial = ++mSerials;
        // A successor the application has armed meanwhile takes precedence over the one taken
        // back.
        if (!mNext) rearm(successor);
    }
    mRetired = Stretch();
    if (mSegments.size() > 1) {
        Stretch successor = mSegments[1];
        while (mSegments.size() > 1) mSegments.pop_back();
        if (!mNext) rearm(successor);
    }
    Segment& front = mSegments.front();
    if (frame < 0) frame = 0;
    XAresult result =
        front.decoder->seek(frame) == 0 ? XA_RESULT_SUCCESS : XA_RESULT_CONTENT_CORRUPTED;
    if (mSinkOpen) mSink->flush();
    heard();
    mChunkFrames = 0;
    mChunkPos = 0;
    // Read back from the decoder, so the position stays true even when the seek failed or landed
    // on another frame.
    front.basePos = front.decoder->position();
    front.sinkEnd = -1;
    // The next frame written will be the first from the new position: with mWritten at 50000 and
    // basePos 88200, hearing frame 50000 reports 88200. If the format differs, -1 makes step()
    // reopen the sink.
    front.sinkStart = mSinkOpen && front.decoder->format() == mSinkFormat ? mWritten : -1;
    mDecodeEnded = false;
    mEnded = false;
    mResumeAt = -1;
    pthread_cond_signal(&mWorkerCond);
    return result;
}

XAresult Player::setPlayState(XAuint32 state) {
    ApiGuard guard(*this);
    if (!mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    // Repeating the present state has no effect; a second stop, for one, doesn't seek again.
    if (state == mState) return XA_RESULT_SUCCESS;
    switch (state) {
        case XA_PLAYSTATE_PLAYING:
            // Comes before the resume, so the sink is flushed and mapped afresh before it runs
            // again.
            if (mResumeAt >= 0) seekFrames(mResumeAt);
            if (mSinkPaused) {
                mSink->resume();
                mSinkPaused = false;
            }
            break;
        case XA_PLAYSTATE_PAUSED:
            if (mState == XA_PLAYSTATE_PLAYING && mSinkOpen) {
                // Taken before pause(), which may discard the buffered audio and with it the
                // pending count this position rests on.
                int64_t at = frontPosition(heard());
                if (!mSink->pause()) mResumeAt = at;
                mSinkPaused = true;
            }
            break;
        case XA_PLAYSTATE_STOPPED:
            seekFrames(0);
            break;
        default:
            return XA_RESULT_PARAMETER_INVALID;
    }
    mState = state;
    publish(mLastHeard);
    // While not playing, the decoder thread sleeps without a timeout, so it needs this signal to
    // notice the new state.
    pthread_cond_signal(&mWorkerCond);
    return XA_RESULT_SUCCESS;
}

XAuint32 Player::playState() {
    ApiGuard guard(*this);
    return mState;
}

XAmillisecond Player::duration() {
    ApiGuard guard(*this);
    if (mSegments.empty()) return XA_TIME_UNKNOWN;
    int64_t ms = mSegments.front().decoder->durationMs();
    return ms < 0 ? XA_TIME_UNKNOWN : XAmillisecond(ms);
}

XAmillisecond Player::position() {
    ApiGuard guard(*this);
    if (mSegments.empty()) return 0;
    int64_t h = heard();
    // May move on to the next stream, so the rate is read from the front segment only afterwards.
    checkHeard(h);
    int rate = mSegments.front().decoder->format().sampleRate;
    return XAmillisecond(frontPosition(h) * 1000 / rate);
}

void Player::setCallback(xaPlayCallback callback, void* context, XAPlayItf caller) {
    ApiGuard guard(*this);
    mCallback = callback;
    mCallbackContext = context;
    mCaller = caller;
}

void Player::setEventMask(XAuint32 mask) {
    ApiGuard guard(*this);
    // The mask is applied when an event is raised; events already queued are still delivered.
    mMask = mask;
}

XAresult Player::seek(XAmillisecond ms) {
    ApiGuard guard(*this);
    return seekLocked(ms, false, 0);
}

XAresult Player::seekTrack(XAmillisecond startMs, XAmillisecond endMs) {
    ApiGuard guard(*this);
    return seekLocked(startMs, true, endMs);
}

XAresult Player::seekLocked(XAmillisecond ms, bool newEnd, XAmillisecond endMs) {
    if (!mRealized || mSegments.empty()) return XA_RESULT_PRECONDITIONS_VIOLATED;
    const Segment& f = mSegments.front();
    // seekFrames() will put the retired stretch back in front if there is one, so the time must be
    // converted at that stream's rate. At 44100 Hz, 1 ms becomes frame 45, which reads back as 1
    // ms; frame 44 would read back as 0.
    const Decoder* target = f.viaHandover && mRetired ? mRetired.decoder.get() : f.decoder.get();
    int rate = target->format().sampleRate;
    // Rounded up so the position read back (rounded down) is never below ms.
    XAresult result = seekFrames(frameAt(ms, rate));
    if (newEnd) {
        Segment& front = mSegments.front();
        front.start = frameAt(ms, rate);
        front.end = endFrameAt(endMs, rate);
        // A successor that continues relies on decoding stopping exactly where it starts; with
        // another end it can't follow and is dropped.
        if (mNext.continues && mNext.start != front.end) mNext = Stretch();
    }
    if (mState == XA_PLAYSTATE_PAUSED) {
        // The application resumes from pause by seeking.
        if (mSinkPaused) {
            mSink->resume();
            mSinkPaused = false;
        }
        // seekFrames() has already signalled the decoder thread, but it can't run before the lock
        // is released, so it wakes to the playing state.
        mState = XA_PLAYSTATE_PLAYING;
    }
    publish(mLastHeard);
    return result;
}

XAresult Player::setByteParam(XAuint8 value) {
    ApiGuard guard(*this);
    mByteParam = value;
    return XA_RESULT_SUCCESS;
}

XAint32 Player::param() {
    ApiGuard guard(*this);
    return mByteParam;
}

XAresult Player::setParams(const XAint32 values[6]) {
    ApiGuard guard(*this);
    // An array parameter is really a pointer, so the size must come from mParams; the caller must
    // pass six values.
    memcpy(mParams, values, sizeof mParams);
    return XA_RESULT_SUCCESS;
}

XAresult Player::setWordParam(XAint32 value) {
    ApiGuard guard(*this);
    mWordParam = value;
    return XA_RESULT_SUCCESS;
}

XAresult Player::setSwitch(XAint32 value) {
    ApiGuard guard(*this);
    if (value != 0 && value != 1) return XA_RESULT_PARAMETER_INVALID;
    mSwitch = value;
    return XA_RESULT_SUCCESS;
}

// A null argument keeps the pointer given earlier. The memory stays the caller's and must outlive
// its use here, as publish() writes to it from the decoder thread too.
XAresult Player::setSharedBlock(void* position, void* duration, void* text) {
    ApiGuard guard(*this);
    if (position != nullptr) mPositionWord = static_cast<uint32_t*>(position);
    if (duration != nullptr) mDurationWord = static_cast<uint32_t*>(duration);
    if (text != nullptr) {
        mText = static_cast<char*>(text);
        // Forces the next publish() to fill the new text buffer even though the stream is the
        // same.
        mDescribed = nullptr;
    }
    return XA_RESULT_SUCCESS;
}

XAresult Player::setEqualizerEnabled(bool enabled) {
    ApiGuard guard(*this);
    mEq.setEnabled(enabled);
    return XA_RESULT_SUCCESS;
}

XAresult Player::setEqualizerBand(XAint32 band, XAint32 value) {
    ApiGuard guard(*this);
    if (band < 0 || band >= Equalizer::kBands) return XA_RESULT_PARAMETER_INVALID;
    // A stored value out of range must not keep a song from playing.
    if (value < -12) value = -12;
    if (value > 12) value = 12;
    return mEq.setBand(band, value) ? XA_RESULT_SUCCESS : XA_RESULT_PARAMETER_INVALID;
}

XAresult Player::setOutputInterface(XAint32 number) {
    static const char* const kPaths[] = {"analogue", "S/PDIF", "DSD"};
    if (number < 0 || number > 2) {
        PLOG_WARN("unknown output interface %d, using the analogue path", number);
        // Replaced before it is used as an index into kPaths; an unknown number still answers
        // success.
        number = 0;
    }
    ApiGuard guard(*this);
    mOutput = number;
    PLOG_INFO("output interface %d: %s path", number, kPaths[number]);
    return XA_RESULT_SUCCESS;
}

}  // namespace omxal
