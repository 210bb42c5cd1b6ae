// The application's view of the platform player: one abstract interface whose
// operations, in this order, the media player service implements. Every operation of
// the base answers 0, except getPlayerSwitch and setOutputInterface, which answer -1.
// The operations after setOutputInterface go beyond the platform's own set.
#pragma once

#include <stdint.h>

namespace kestin {

// Event numbers passed to the callback: 1 termination (a = 100), 2 end of stream,
// 3 end of a chain of gapless hand-overs.
typedef void (*MediaPlayerEventCallback)(void* user, int event, int a, int b);

class MediaPlayerInterface {
public:
    virtual ~MediaPlayerInterface();
    virtual int setEventCallback(MediaPlayerEventCallback callback, void* user);
    virtual int reserved();
    virtual int setDataSource(const char* path);
    virtual int release();
    virtual int getDuration();
    virtual int getCurrentPosition();
    virtual int seekTo(int ms);
    virtual int prepare();
    virtual int start();
    virtual int stop();
    virtual int isPlaying();
    virtual int pause();
    virtual int setPlayerByteParam(uint8_t value);
    virtual int getPlayerParam();
    virtual int setEqualizerEnabled(uint8_t enabled);
    virtual int setEqualizerBand(int band, int value);
    virtual int isSpdifCablePlugged();
    virtual int setUserValue(int32_t value);
    virtual int getUserValue();
    virtual int setPlayerParams(int a, int b, int c, int d, int e, int f);
    virtual int setPlayerWordParam(int value);
    virtual int sigTerm();
    virtual int setNextSongForGapless(const char* path);
    virtual int gaplessPlay(const char* path);
    virtual int setGaplessMode(int mode);
    virtual int setPlayerSwitch(int value);
    virtual int getPlayerSwitch();
    virtual int setOutputInterface(int number);
    // Beyond the platform's own set (each answers 0 here).
    virtual int setTrackEnd(int endMs);
    virtual int setNextTrackForGapless(const char* path, int startMs, int endMs, int gainMode);
    virtual int setReplayGain(int mode, int preampMb, int untaggedMb, int preventClip);
    virtual int seekToTrack(int startMs, int endMs);
    // 1 once the player has handed over to the successor armed last.
    virtual int successorTaken();
};

}  // namespace kestin
