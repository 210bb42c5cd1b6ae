// Audio sinks: where the player engine's PCM goes. One sink per player, chosen by name
// ("alsa", "sdl", "wav:FILE", "wav+dac:FILE", "null") from --audio / TAVRO_AUDIO.
//
// Samples are interleaved signed integers in the stream's own format: 16 bits per sample
// in int16, 24 bits left-justified in int32 (the low 8 bits zero), 32 bits in int32.
#pragma once

#include <stdint.h>

namespace tavro {

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 16, 24 or 32

    int bytesPerSample() const { return bitsPerSample == 16 ? 2 : 4; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool valid() const;
    bool operator==(const AudioFormat& o) const {
        return sampleRate == o.sampleRate && channels == o.channels &&
               bitsPerSample == o.bitsPerSample;
    }
    bool operator!=(const AudioFormat& o) const { return !(*this == o); }
};

// A processing step on what a listener hears: the simulated DAC installs one to apply
// the codec's volume and mutes. It is applied by the sdl and alsa sinks and by
// wav+dac:FILE, never by wav:FILE or null, in place, on the player's decoder thread,
// just before the samples enter the sink's buffer (so a change is heard within the
// sink's ~100 ms of buffering). It must not block.
class SinkFilter {
public:
    virtual ~SinkFilter();
    // samples: interleaved, format as above; frames * channels values.
    virtual void process(void* samples, int frames, int channels, int bitsPerSample,
                         int sampleRate) = 0;
};

// Any thread. Installs the filter (null removes it); the caller keeps ownership and
// keeps it alive until it is removed. Answers the previous one.
SinkFilter* setSinkFilter(SinkFilter* filter);
// Sinks: applies the installed filter, if any, under its lock.
void applySinkFilter(void* samples, int frames, const AudioFormat& format);

// One output. Every operation is called by the player that owns the sink, on its
// decoder thread or under its lock; none blocks for more than a moment.
class AudioSink {
public:
    virtual ~AudioSink();
    // Opens the output for the format. Answers 0, or -1 (logged).
    virtual int open(const AudioFormat& format) = 0;
    // Plays out nothing more and releases the output; open may follow.
    virtual void close() = 0;
    // Frames that write would take now without exceeding the sink's buffer.
    virtual int writable() = 0;
    // Takes up to frames frames without blocking; answers the frames taken.
    virtual int write(const void* data, int frames) = 0;
    // Frames taken since open (or the last flush) that have not been heard yet.
    virtual int64_t pending() = 0;
    // Stops the output promptly. Answers true when the buffered audio was kept for
    // resume, false when it was dropped (the caller then repositions its source).
    virtual bool pause() = 0;
    virtual void resume() = 0;
    // Drops everything not yet heard.
    virtual void flush() = 0;
    // The sink's name for logs ("wav", "null", ...).
    virtual const char* name() const = 0;
    // How many times real time the sink hears its frames (a paced test sink runs faster).
    virtual double pace() const { return 1.0; }
    // True once the output has broken for good since open (a device gone, a full disk);
    // the owner then replaces the sink, so playback goes on and ends instead of stalling.
    virtual bool failed() const { return false; }
};

// The sink named by spec; when spec is null or empty, the one chosen with
// setDefaultAudioSink, else the one TAVRO_AUDIO names (default "null" headless, "sdl" when
// a display server is reachable). An unknown name logs an error and gives the null sink.
// The caller owns the result.
AudioSink* createAudioSink(const char* spec = nullptr);

// Any thread. The sink the engine opens when it is given none (a spec as above) and the
// pace of the paced sinks (above 0: that many times real time; 0: TAVRO_AUDIO_PACE, else
// their own), in place of the environment. A null or empty spec returns to the
// environment's choice.
void setDefaultAudioSink(const char* spec, double pace = 0);

// A thread that opened or wrote sinks calls this before it ends: sinks may keep
// per-thread state (SDL does).
void releaseSinkThreadState();

// What the control channel can ask: the state of the most recently active player.
struct PlaybackStatus {
    int playing = 0;          // 1 while a player is in the playing state and not at its end
    int positionMs = 0;       // played position in the current stream
    int durationMs = -1;      // -1 unknown
    int64_t framesHeard = 0;  // frames heard since the process started, all streams
    AudioFormat format;
};
// Any thread.
void getPlaybackStatus(PlaybackStatus* out);
// The player engine reports here.
void publishPlaybackStatus(const PlaybackStatus& status);
void addFramesHeard(int64_t frames);

}  // namespace tavro
