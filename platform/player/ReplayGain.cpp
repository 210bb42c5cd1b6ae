/*
 * Turns the text of loudness tags into a linear factor and multiplies integer PCM by it.
 * readGainTags fills a GainTags from the two dictionaries, gainFactor combines it with the mode
 * and settings, and a GainStage carries the result from buffer to buffer. The parsers write their
 * output only on success, so a missing or damaged tag leaves the defaults in place. GainStage
 * keeps two factors, and a difference between them becomes a ramp across the next buffer.
 */
#include "platform/player/ReplayGain.h"

#include <math.h>
#include <stdlib.h>

extern "C" {
#include <libavutil/dict.h>
}

namespace omxal {

namespace {

const double kMaxGainDb = 60;
const double kMaxPeak = 100;  // peaks beyond this are damaged tags
const double kR128ToRg = 5;   // -23 LUFS is 5 dB below the ReplayGain reference
const int kMaxR128 = 32767;   // a Q7.8 field

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// A plain decimal number, independent of the locale: [+-]digits[.digits].
const char* parseNumber(const char* s, double* out) {
    while (isSpace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    double value = 0;
    int digits = 0;
    // At most 12 integer digits are taken. A 13th stays unread, and the callers then reject the
    // text for its trailing characters.
    while (*s >= '0' && *s <= '9' && digits < 12) {
        value = value * 10 + (*s++ - '0');
        ++digits;
    }
    if (*s == '.') {
        ++s;
        double scale = 0.1;
        for (int n = 0; *s >= '0' && *s <= '9' && n < 12; ++n, scale /= 10) {
            value += (*s++ - '0') * scale;
            // Digits on both sides of the point count together, so ".5" and "5." pass while "-" or
            // "." alone fails below.
            ++digits;
        }
    }
    if (digits == 0) return nullptr;
    *out = negative ? -value : value;
    return s;
}

bool parsePeak(const char* text, double* peak) {
    double value = 0;
    const char* end = text != nullptr ? parseNumber(text, &value) : nullptr;
    if (end == nullptr) return false;
    while (isSpace(*end)) ++end;
    if (*end != '\0' || value < 0 || value > kMaxPeak) return false;
    *peak = value;
    return true;
}

// The stored integer is in 1/256 dB: "-1280" gives -5 + 5 = 0 dB, and "256" gives 1 + 5 = 6 dB. A
// number too large for strtol comes back as the limit of long and fails the range check.
bool parseR128(const char* text, double* db) {
    if (text == nullptr) return false;
    char* end = nullptr;
    long q = strtol(text, &end, 10);
    if (end == text) return false;
    while (isSpace(*end)) ++end;
    if (*end != '\0' || q < -kMaxR128 - 1 || q > kMaxR128) return false;
    *db = double(q) / 256 + kR128ToRg;
    return true;
}

// Keys match without regard to case. An entry in the container hides the stream's entry even when
// its value later fails to parse. The text belongs to the dictionary.
const char* find(const AVDictionary* container, const AVDictionary* stream, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(container, key, nullptr, 0);
    if (e == nullptr) e = av_dict_get(stream, key, nullptr, 0);
    return e != nullptr ? e->value : nullptr;
}

// Applies a linear ramp to interleaved samples, with one factor for all channels of a frame. The
// last frame stops one step short of the target, which the next buffer then starts with.
template <typename T>
void scale(T* samples, int count, double from, double to, int channels, int shift, int64_t limit) {
    int frames = channels > 0 ? count / channels : 0;
    double step = frames > 0 ? (to - from) / frames : 0;
    double f = from;
    for (int i = 0; i < frames; ++i, f += step) {
        for (int c = 0; c < channels; ++c) {
            T& s = samples[i * channels + c];
            // The shift drops the empty low byte of left-justified 24-bit samples, so rounding and
            // the limit work on the real 24-bit value.
            double x = double(int64_t(s) >> shift) * f;
            // The cast truncates toward zero, so half a unit is added away from zero first. A
            // 16-bit 30000 at factor 2 gives 60000 and is then held at 32767.
            int64_t v = int64_t(x + (x >= 0 ? 0.5 : -0.5));
            if (v > limit) v = limit;
            if (v < -limit - 1) v = -limit - 1;
            // Shifting the unsigned form avoids a left shift of a negative number.
            s = T(uint64_t(v) << shift);
        }
    }
}

}  // namespace

bool parseGainDb(const char* text, double* db) {
    double value = 0;
    const char* end = text != nullptr ? parseNumber(text, &value) : nullptr;
    if (end == nullptr) return false;
    while (isSpace(*end)) ++end;
    // The second character is read only when the first is a d, so the test never passes the
    // terminator.
    if ((end[0] == 'd' || end[0] == 'D') && (end[1] == 'b' || end[1] == 'B')) end += 2;
    while (isSpace(*end)) ++end;
    if (*end != '\0' || fabs(value) > kMaxGainDb) return false;
    *db = value;
    return true;
}

GainTags readGainTags(const AVDictionary* container, const AVDictionary* stream) {
    GainTags tags;
    tags.hasTrack = parseGainDb(find(container, stream, "REPLAYGAIN_TRACK_GAIN"), &tags.trackDb);
    tags.hasAlbum = parseGainDb(find(container, stream, "REPLAYGAIN_ALBUM_GAIN"), &tags.albumDb);
    // The R128 value is read only when the ReplayGain one is absent or does not parse.
    if (!tags.hasTrack)
        tags.hasTrack = parseR128(find(container, stream, "R128_TRACK_GAIN"), &tags.trackDb);
    if (!tags.hasAlbum)
        tags.hasAlbum = parseR128(find(container, stream, "R128_ALBUM_GAIN"), &tags.albumDb);
    parsePeak(find(container, stream, "REPLAYGAIN_TRACK_PEAK"), &tags.trackPeak);
    parsePeak(find(container, stream, "REPLAYGAIN_ALBUM_PEAK"), &tags.albumPeak);
    return tags;
}

double gainFactor(const GainTags& tags, int mode, const GainSettings& settings) {
    if (mode != GAIN_TRACK && mode != GAIN_ALBUM) return 1;
    // The album values are used in album mode when present, and in track mode only when the track
    // gain is missing.
    bool album = mode == GAIN_ALBUM ? tags.hasAlbum : !tags.hasTrack && tags.hasAlbum;
    bool tagged = tags.hasTrack || tags.hasAlbum;
    double db = settings.untaggedMb / 100.0;
    double peak = 0;
    if (tagged) {
        db = (album ? tags.albumDb : tags.trackDb) + settings.preampMb / 100.0;
        peak = album ? tags.albumPeak : tags.trackPeak;
        if (peak <= 0) peak = album ? tags.trackPeak : tags.albumPeak;
    }
    if (db == 0) return 1;
    double factor = pow(10.0, db / 20);
    if (settings.preventClip) {
        // With +6 dB and a peak of 0.9 the factor 1.995 would reach 1.796, so it becomes 1 / 0.9 =
        // 1.111. With no peak known, the same gain is cut to 1.
        if (peak <= 0) peak = 1;
        if (factor * peak > 1) factor = 1 / peak;
    }
    return factor;
}

// Without glide both factors become equal, so the next buffer is scaled evenly; with it mFrom
// keeps the old value and process ramps.
void GainStage::setFactor(double factor, bool glide) {
    mTarget = factor;
    if (!glide) mFrom = factor;
}

void GainStage::process(void* samples, int frames, int channels, int bitsPerSample) {
    if (mFrom == 1 && mTarget == 1) return;
    int count = frames * channels;
    if (bitsPerSample == 16)
        scale(static_cast<int16_t*>(samples), count, mFrom, mTarget, channels, 0, INT16_MAX);
    else if (bitsPerSample == 24)
        scale(static_cast<int32_t*>(samples), count, mFrom, mTarget, channels, 8, (1 << 23) - 1);
    else
        scale(static_cast<int32_t*>(samples), count, mFrom, mTarget, channels, 0, INT32_MAX);
    mFrom = mTarget;
}

}  // namespace omxal
