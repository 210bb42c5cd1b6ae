// The ten-band equaliser: peaking filters an octave wide at 31, 62, 125, 250, 500 Hz,
// 1, 2, 4, 8 and 16 kHz; a band's value is its gain in dB (-12 to 12).
// Off is a bypass (the samples pass untouched). Band changes glide to the new response
// within one buffer, and switching on or off cross-fades over one buffer, so neither
// clicks. A boost is heard as a boost; only where the boosted signal would pass full
// scale does a headroom gain come down (it sees the whole buffer ahead, ramps down
// before the peak and recovers slowly), so boosted bands never clip.
// Used by one thread at a time (the player's lock).
#pragma once

#include <vector>

namespace omxal {

class Equalizer {
public:
    static const int kBands = 10;
    static const int kMaxChannels = 8;
    static const double kFrequencies[kBands];

    Equalizer();
    // A new stream format; filter memories start again.
    void configure(int sampleRate, int channels);
    void setEnabled(bool enabled);
    bool enabled() const { return mEnabled; }
    // Answers false for a band outside 0..9 or a value outside -12..12.
    bool setBand(int band, int gainDb);
    int band(int band) const { return band >= 0 && band < kBands ? mGains[band] : 0; }
    // Filters frames in place. bitsPerSample 16 (int16) or 24/32 (int32).
    void process(void* samples, int frames, int bitsPerSample);

private:
    struct Coeffs {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        bool identity() const { return b0 == 1 && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0; }
    };
    void updateTargets();
    template <typename T>
    void run(T* samples, int frames, double fullScale, double quantum);

    int mRate = 44100;
    int mChannels = 2;
    bool mEnabled = false;
    double mMix = 0;  // 0 dry .. 1 filtered, glides to mEnabled
    int mGains[kBands];
    Coeffs mTarget[kBands];
    Coeffs mCurrent[kBands];
    bool mGliding = false;
    double mState[kBands][kMaxChannels][2];
    double mHeadroom = 1;  // the headroom gain at the end of the last buffer
    std::vector<double> mWork;
    std::vector<double> mDry;
    std::vector<double> mGain;
};

}  // namespace omxal
