// ReplayGain: the loudness tags of a stream, the factor they give under the user's
// settings, and the stage that applies it to integer PCM ahead of the equaliser.
// A factor of exactly 1 (ReplayGain off, or a unity result) leaves samples untouched,
// so the output stays bit-perfect.
#pragma once

#include <stdint.h>

struct AVDictionary;

namespace omxal {

// Gains in dB relative to the ReplayGain reference; peaks linear (1 = full scale),
// 0 when the file gives none.
struct GainTags {
    bool hasTrack = false;
    bool hasAlbum = false;
    double trackDb = 0;
    double albumDb = 0;
    double trackPeak = 0;
    double albumPeak = 0;
};

// REPLAYGAIN_TRACK/ALBUM_GAIN/PEAK as FFmpeg exposes Vorbis comments (FLAC, Ogg), ID3
// TXXX frames, APE tags and MP4 freeform atoms, and Opus's R128_TRACK/ALBUM_GAIN (Q7.8
// dB to -23 LUFS, taken 5 dB up to the ReplayGain reference). The container's
// dictionary is read first, then the stream's. Values that do not parse are ignored.
GainTags readGainTags(const AVDictionary* container, const AVDictionary* stream);

// Parses "-6.50 dB" / "+1.2" (the unit optional). Answers false for anything else or a
// value beyond +-60 dB.
bool parseGainDb(const char* text, double* db);

enum GainMode { GAIN_OFF = 0, GAIN_TRACK = 1, GAIN_ALBUM = 2 };

struct GainSettings {
    int preampMb = 0;    // hundredths of a dB added to a tagged gain, -600..600
    int untaggedMb = 0;  // the gain of a stream without tags, hundredths of a dB
    bool preventClip = true;
};

// The linear factor for a stream. Track mode falls back to the album gain and album
// mode to the track gain; clip prevention keeps factor x peak at or below full scale
// (an unknown peak counts as full scale).
double gainFactor(const GainTags& tags, int mode, const GainSettings& settings);

class GainStage {
public:
    // The factor from the next buffer on; glide: reach it over one buffer (a setting
    // changed while a stream plays), else at once (a new stream).
    void setFactor(double factor, bool glide);
    double factor() const { return mTarget; }
    // Scales frames in place, saturating at full scale. bitsPerSample 16 (int16) or
    // 24/32 (int32, 24 left-justified: the low byte stays 0).
    void process(void* samples, int frames, int channels, int bitsPerSample);

private:
    double mTarget = 1;
    double mFrom = 1;  // the factor at the start of the next buffer
};

}  // namespace omxal
