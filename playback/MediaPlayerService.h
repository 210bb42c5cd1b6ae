// The media player service: the one object through which the application plays audio,
// over the OpenMAX-AL-style platform player. It holds no queue and no policy; the
// playing list calls it on the application's main thread, and the platform calls its
// callback on the platform's own thread.
//
// Locking: every operation that touches the engine, the player or the seek interface
// holds mMutex for its whole run (prepare included); setEventCallback, setDataSource,
// isSpdifCablePlugged, setUserValue, getUserValue, getPlayerSwitch and
// setOutputInterface take no lock. The mutex is not recursive: no locked operation
// calls another through the virtual table.
#pragma once

#include <stdint.h>

#include "platform/kestin/KestinSystem.h"
#include "platform/player/Omxal.h"
#include "playback/MediaPlayerInterface.h"

namespace kestin {

class MediaPlayerService : public MediaPlayerInterface {
public:
    static const int kPathSize = 780;
    static const int kBands = 10;
    static const int kSharedBlockSize = 136;

    MediaPlayerService();
    // Destroys the mutex only; callers release first.
    ~MediaPlayerService() override;
    MediaPlayerService(const MediaPlayerService&) = delete;
    MediaPlayerService& operator=(const MediaPlayerService&) = delete;

    // Main thread, every one. Answers as documented per operation in the .cpp.
    int setEventCallback(MediaPlayerEventCallback callback, void* user) override;
    int setDataSource(const char* path) override;
    int release() override;
    int getDuration() override;
    int getCurrentPosition() override;
    int seekTo(int ms) override;
    int prepare() override;
    int start() override;
    int stop() override;
    int isPlaying() override;
    int pause() override;
    int setPlayerByteParam(uint8_t value) override;
    int getPlayerParam() override;
    int setEqualizerEnabled(uint8_t enabled) override;
    int setEqualizerBand(int band, int value) override;
    int isSpdifCablePlugged() override;
    int setUserValue(int32_t value) override;
    int getUserValue() override;
    int setPlayerParams(int a, int b, int c, int d, int e, int f) override;
    int setPlayerWordParam(int value) override;
    int sigTerm() override;
    int setNextSongForGapless(const char* path) override;
    int gaplessPlay(const char* path) override;
    int setGaplessMode(int mode) override;
    int setPlayerSwitch(int value) override;
    int getPlayerSwitch() override;
    int setOutputInterface(int number) override;
    // Locked. The current stream ends at endMs of its file (below 0: at the file's end);
    // one stopped at an earlier end plays on. 1/0.
    int setTrackEnd(int endMs) override;
    // Locked. As setNextSongForGapless for the file's stretch from startMs to endMs
    // (below 0: its end) with ReplayGain mode gainMode (-1: the stored mode). The same
    // file from where the current stretch ends plays on without a seek. 1/0.
    int setNextTrackForGapless(const char* path, int startMs, int endMs, int gainMode) override;
    // Locked. Stores ReplayGain (mode 0 off, 1 track, 2 album; preamp and untagged gain
    // in hundredths of a dB; clip prevention 0/1) and passes it on; every new player gets
    // it. Answers 1, or 0 when the player refused it.
    int setReplayGain(int mode, int preampMb, int untaggedMb, int preventClip) override;
    // Locked. A seek to startMs that makes endMs (below 0: the file's end) the current
    // stream's end: another track of the file. 1/0.
    int seekToTrack(int startMs, int endMs) override;
    // Locked. 1 once the player has handed over to the successor armed last; 0 while it
    // waits (armed after the song it was to follow had been heard out), or without a
    // player.
    int successorTaken() override;

    // The block shared with the platform player (kSharedBlockSize bytes, allocated with
    // the first service; null before). Its contents belong to the platform.
    static void* sharedBlock();

private:
    // With mMutex held.
    int createPlayerLocked();
    void teardownLocked();
    int playStateLocked();
    const omxal::XAPlayerObjectItf_* extension() const;
    static void platformCallback(omxal::XAPlayItf caller, void* context, omxal::XAuint32 event);

    omxal::XAObjectItf mEngine = nullptr;
    omxal::XAObjectItf mPlayer = nullptr;
    omxal::XAObjectItf mOutputMix = nullptr;  // stays null: the platform's own sink
    omxal::XASeekItf mSeek = nullptr;
    omxal::XAPlayItf mPlay = nullptr;
    char mPath[kPathSize];
    MediaPlayerEventCallback mCallback = nullptr;
    void* mUser = nullptr;
    uint8_t mByteParam = 0;
    uint8_t mEqEnabled = 0;
    int32_t mEqBands[kBands];
    int32_t mUserValue = 0;
    int32_t mWordParam = 0;
    int32_t mGaplessMode = 0;
    int32_t mSwitch = 0;
    int32_t mOutputInterface = 0;
    int32_t mGainMode = 0;
    int32_t mGainPreamp = 0;
    int32_t mGainUntagged = 0;
    int32_t mGainPreventClip = 1;
    Mutex mMutex;
};

// The one service of the process; created by the playing list.
extern MediaPlayerService* gKestinplayer;

}  // namespace kestin
