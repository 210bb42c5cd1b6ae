// The media player behind the OpenMAX-AL-style player object (Omxal.h): one sink, a
// decoder thread that decodes, equalises and feeds the sink, and a callback thread that
// delivers play events. A chain of streams plays through one player: the armed successor
// is handed over at the end of the current stream's decode, so its first sample follows
// the current one's last sample in the same output (a change of rate, channels or depth
// reopens the sink once the earlier stream has been heard).
//
// A stream may play a stretch of its file (a cue sheet's track): it stops at its end
// frame, and a successor that is the same file from that frame plays on with the same
// decoder, so the next track follows without a seek.
//
// Every public operation may be called from any thread and locks the player; none waits
// for audio to play.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/kestin/KestinSystem.h"
#include "platform/player/Decoder.h"
#include "platform/player/Equalizer.h"
#include "platform/player/Omxal.h"
#include "platform/player/ReplayGain.h"

namespace omxal {

class Player {
public:
    explicit Player(const char* uri);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens the file, creates the sink and starts the threads. Answers
    // XA_RESULT_SUCCESS, XA_RESULT_CONTENT_NOT_FOUND (no such file) or
    // XA_RESULT_CONTENT_UNSUPPORTED (nothing decodable).
    XAresult realize();
    bool realized() const { return mRealized; }

    XAresult setPlayState(XAuint32 state);
    XAuint32 playState();
    // Milliseconds of the current stream; XA_TIME_UNKNOWN when not known.
    XAmillisecond duration();
    XAmillisecond position();
    // The handler runs on the callback thread; events outside the mask are dropped
    // (the gapless end is always delivered).
    void setCallback(xaPlayCallback callback, void* context, XAPlayItf caller);
    void setEventMask(XAuint32 mask);
    XAresult seek(XAmillisecond ms);
    // A seek to startMs that makes endMs (XA_TIME_UNKNOWN: the file's end) the current
    // stream's end, successors handed over taken back: another track of the file.
    XAresult seekTrack(XAmillisecond startMs, XAmillisecond endMs);

    // Extension operations (see XAPlayerObjectItf_).
    XAresult setByteParam(XAuint8 value);
    XAint32 param();
    XAresult setParams(const XAint32 values[6]);
    XAresult setWordParam(XAint32 value);
    XAresult setSwitch(XAint32 value);
    XAresult setSharedBlock(void* position, void* duration, void* text);
    XAresult setEqualizerEnabled(bool enabled);
    XAresult setEqualizerBand(XAint32 band, XAint32 value);
    XAresult setGaplessMode(XAint32 mode);
    // The successor plays its file from startMs to endMs (XA_TIME_UNKNOWN: the end),
    // with ReplayGain mode gainMode (-1: the player's mode).
    XAresult setNextSong(const char* path, XAmillisecond startMs = 0,
                         XAmillisecond endMs = XA_TIME_UNKNOWN, XAint32 gainMode = -1);
    XAresult confirmGapless(const char* path);
    // 1 once the successor armed last has been handed over; 0 while it waits (armed
    // after the stream it was to follow had been heard out, it starts only when
    // confirmed), or when it was dropped.
    XAint32 successorTaken();
    XAresult setOutputInterface(XAint32 number);
    // The current stream ends at endMs of its file (XA_TIME_UNKNOWN: at the file's end).
    // One that had stopped at an earlier end plays on from there. Only while no
    // successor has been handed over.
    XAresult setTrackEnd(XAmillisecond endMs);
    // mode: GainMode of the streams present and of later ones armed without their own.
    XAresult setReplayGain(XAint32 mode, XAint32 preampMb, XAint32 untaggedMb, XAint32 preventClip);

private:
    // A stream and the stretch of it that plays. Stretches of one file share its decoder.
    struct Stretch {
        std::shared_ptr<Decoder> decoder;
        int64_t start = 0;
        int64_t end = -1;  // decoding stops at this frame; -1: at the stream's end
        int gainMode = GAIN_OFF;
        bool continues = false;  // armed: plays on where the stretch being decoded stops
        explicit operator bool() const { return decoder != nullptr; }
    };
    struct Segment : Stretch {
        int64_t sinkStart = -1;  // sink frame of basePos; -1: waits for the sink to reopen
        int64_t sinkEnd = -1;    // sink frame after its last sample, once decoded
        int64_t basePos = 0;     // stream frame heard at sinkStart
        bool viaHandover = false;
        double gain = 1;
        uint64_t serial = 0;
    };

    // Lock helpers: operations queue ahead of the decoder thread, which steps aside
    // between buffers.
    class ApiGuard {
    public:
        explicit ApiGuard(Player& p) : mPlayer(p) {
            ++mPlayer.mWaiters;
            mPlayer.mMutex.lock();
            --mPlayer.mWaiters;
        }
        ~ApiGuard() { mPlayer.mMutex.unlock(); }

    private:
        Player& mPlayer;
    };

    static const char* stripScheme(const char* uri);
    static bool samePath(const std::string& uri, const char* path);
    // Rounded up, as seeks are, so that a stretch's end and the next one's start meet.
    static int64_t frameAt(XAmillisecond ms, int rate);
    static int64_t endFrameAt(XAmillisecond ms, int rate);  // XA_TIME_UNKNOWN: -1
    // Only regular files are opened: a FIFO or a device node named like a song would
    // block the caller or decode without end.
    static XAresult checkFile(const char* uri);
    static void* workerMain(void* self);
    static void* callbackMain(void* self);
    void workerLoop();
    void callbackLoop();
    // The rest run with mMutex held.
    bool step();  // false: nothing to do now, wait
    int64_t heard();
    void checkHeard(int64_t heard);
    bool handOver();
    bool openSinkFor(const tavro::AudioFormat& format);
    int64_t frontPosition(int64_t heard);
    XAresult seekFrames(int64_t frame);
    XAresult seekLocked(XAmillisecond ms, bool newEnd, XAmillisecond endMs);
    Segment makeSegment(const Stretch& stretch);
    double gainFor(const Stretch& stretch) const;
    // Arms a stretch again after a seek took it back from the segments.
    void rearm(Stretch stretch);
    // Gain and equaliser on a decoded buffer of the back segment.
    void processChunk(Segment& current, int frames);
    void raise(XAuint32 event);
    void publish(int64_t heard);
    // How long the decoder thread may sleep now (-1: until signalled).
    int idleWaitMs();
    void waitWorker(int ms);

    kestin::Mutex mMutex;
    pthread_cond_t mWorkerCond;
    pthread_cond_t mEventCond;
    std::atomic<int> mWaiters{0};
    std::string mUri;
    bool mRealized = false;
    bool mQuit = false;
    pthread_t mWorker{};
    pthread_t mCallbackThread{};
    bool mThreads = false;

    XAuint32 mState = XA_PLAYSTATE_STOPPED;
    std::unique_ptr<tavro::AudioSink> mSink;
    tavro::AudioFormat mSinkFormat;
    bool mSinkOpen = false;
    bool mSinkPaused = false;
    int64_t mWritten = 0;  // frames written in this sink session
    int64_t mLastHeard = 0;
    std::deque<Segment> mSegments;  // front: being heard; back: being decoded
    bool mDecodeEnded = false;      // the back segment is fully decoded, nothing follows
    bool mEnded = false;            // the front segment has been heard to its end
    int64_t mResumeAt = -1;         // the sink dropped its buffer on pause: reposition here
    Stretch mNext;                  // the armed successor
    bool mNextTaken = false;        // the successor armed last was handed over
    Stretch mRetired;               // the stretch before an unconfirmed hand-over
    XAint32 mGaplessMode = 0;
    std::vector<unsigned char> mChunk;
    int mChunkFrames = 0;  // frames in mChunk not yet taken by the sink
    int mChunkPos = 0;

    Equalizer mEq;
    GainStage mGain;
    GainSettings mGainSettings;
    int mGainMode = GAIN_OFF;
    uint64_t mSerials = 0;
    uint64_t mGainSerial = 0;  // the segment mGain last processed
    xaPlayCallback mCallback = nullptr;
    void* mCallbackContext = nullptr;
    XAPlayItf mCaller = nullptr;
    const Decoder* mDescribed = nullptr;  // the stream mText describes
    XAuint32 mMask = 0;
    std::deque<XAuint32> mEvents;

    XAuint8 mByteParam = 0;
    XAint32 mParams[6] = {0, 0, 0, 0, 0, 0};
    XAint32 mWordParam = 0;
    XAint32 mSwitch = 0;
    XAint32 mOutput = 0;
    uint32_t* mPositionWord = nullptr;
    uint32_t* mDurationWord = nullptr;
    char* mText = nullptr;
};

}  // namespace omxal
