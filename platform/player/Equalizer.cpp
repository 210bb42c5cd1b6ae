#include "platform/player/Equalizer.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace omxal {

const double Equalizer::kFrequencies[kBands] = {31,   62,   125,  250,  500,
                                                1000, 2000, 4000, 8000, 16000};

namespace {
const double kQ = 1.41;          // one octave
const int kGlideBlock = 32;      // frames between coefficient steps while gliding
const double kCeiling = 0.9990;  // of full scale: the headroom gain's target peak
}  // namespace

Equalizer::Equalizer() {
    memset(mGains, 0, sizeof mGains);
    memset(mState, 0, sizeof mState);
}

void Equalizer::configure(int sampleRate, int channels) {
    mRate = sampleRate > 0 ? sampleRate : 44100;
    mChannels = channels < 1 ? 1 : (channels > kMaxChannels ? kMaxChannels : channels);
    memset(mState, 0, sizeof mState);
    mHeadroom = 1;
    updateTargets();
    for (int b = 0; b < kBands; ++b) mCurrent[b] = mTarget[b];
    mGliding = false;
}

void Equalizer::setEnabled(bool enabled) {
    if (enabled && !mEnabled && mMix == 0) {
        memset(mState, 0, sizeof mState);
        for (int b = 0; b < kBands; ++b) mCurrent[b] = mTarget[b];
        mGliding = false;
        mHeadroom = 1;
    }
    mEnabled = enabled;
}

bool Equalizer::setBand(int band, int gainDb) {
    if (band < 0 || band >= kBands || gainDb < -12 || gainDb > 12) return false;
    if (mGains[band] == gainDb) return true;
    mGains[band] = gainDb;
    updateTargets();
    mGliding = true;
    return true;
}

void Equalizer::updateTargets() {
    for (int b = 0; b < kBands; ++b) {
        Coeffs c;
        double f0 = kFrequencies[b];
        if (mGains[b] != 0 && f0 < 0.45 * mRate) {
            double A = pow(10.0, mGains[b] / 40.0);
            double w0 = 2 * M_PI * f0 / mRate;
            double alpha = sin(w0) / (2 * kQ);
            double a0 = 1 + alpha / A;
            c.b0 = (1 + alpha * A) / a0;
            c.b1 = (-2 * cos(w0)) / a0;
            c.b2 = (1 - alpha * A) / a0;
            c.a1 = c.b1;
            c.a2 = (1 - alpha / A) / a0;
        }
        mTarget[b] = c;
    }
}

template <typename T>
void Equalizer::run(T* samples, int frames, double fullScale, double quantum) {
    const int ch = mChannels;
    const size_t n = size_t(frames) * ch;
    if (mWork.size() < n) {
        mWork.resize(n);
        mDry.resize(n);
    }
    if (mGain.size() < size_t(frames)) mGain.resize(size_t(frames));
    double* y = mWork.data();
    for (size_t i = 0; i < n; ++i) y[i] = double(samples[i]);
    bool fading = (mMix != (mEnabled ? 1.0 : 0.0));
    if (fading) memcpy(mDry.data(), y, n * sizeof(double));

    int blocks = (frames + kGlideBlock - 1) / kGlideBlock;
    for (int b = 0; b < kBands; ++b) {
        Coeffs from = mCurrent[b];
        Coeffs to = mTarget[b];
        bool glide = mGliding && memcmp(&from, &to, sizeof from) != 0;
        if (!glide && to.identity()) continue;
        for (int k = 0; k < blocks; ++k) {
            Coeffs c = to;
            if (glide) {
                double t = double(k + 1) / blocks;
                c.b0 = from.b0 + (to.b0 - from.b0) * t;
                c.b1 = from.b1 + (to.b1 - from.b1) * t;
                c.b2 = from.b2 + (to.b2 - from.b2) * t;
                c.a1 = from.a1 + (to.a1 - from.a1) * t;
                c.a2 = from.a2 + (to.a2 - from.a2) * t;
            }
            int begin = k * kGlideBlock;
            int end = begin + kGlideBlock < frames ? begin + kGlideBlock : frames;
            for (int c0 = 0; c0 < ch; ++c0) {
                double s1 = mState[b][c0][0];
                double s2 = mState[b][c0][1];
                double* p = y + size_t(begin) * ch + c0;
                for (int i = begin; i < end; ++i, p += ch) {
                    double x = *p;
                    double out = c.b0 * x + s1;
                    s1 = c.b1 * x - c.a1 * out + s2;
                    s2 = c.b2 * x - c.a2 * out;
                    *p = out;
                }
                mState[b][c0][0] = s1;
                mState[b][c0][1] = s2;
            }
        }
    }
    for (int b = 0; b < kBands; ++b) mCurrent[b] = mTarget[b];
    mGliding = false;

    // Cross-fade between the dry and the filtered signal when switching.
    if (fading) {
        double target = mEnabled ? 1.0 : 0.0;
        double step = (target - mMix) / frames;
        for (int i = 0; i < frames; ++i) {
            double m = mMix + step * (i + 1);
            for (int c0 = 0; c0 < ch; ++c0) {
                size_t at = size_t(i) * ch + c0;
                y[at] = mDry[at] + (y[at] - mDry[at]) * m;
            }
        }
        mMix = target;
    }

    // Headroom: the gain each frame may have without passing the ceiling, then limited
    // to a slow rise and, looking backwards, a 1 ms descent ahead of every peak.
    double ceiling = fullScale * kCeiling;
    double* g = mGain.data();
    double release = 1.0 / (0.25 * mRate);
    double attack = 1.0 / (0.001 * mRate);
    bool limiting = mHeadroom < 1;
    for (int i = 0; i < frames; ++i) {
        double peak = 0;
        for (int c0 = 0; c0 < ch; ++c0) {
            double a = fabs(y[size_t(i) * ch + c0]);
            if (a > peak) peak = a;
        }
        g[i] = peak > ceiling ? ceiling / peak : 1.0;
        if (g[i] < 1) limiting = true;
    }
    if (limiting) {
        double prev = mHeadroom;
        for (int i = 0; i < frames; ++i) {
            double rise = prev + release;
            if (g[i] > rise) g[i] = rise;
            prev = g[i];
        }
        for (int i = frames - 2; i >= 0; --i)
            if (g[i] > g[i + 1] + attack) g[i] = g[i + 1] + attack;
        mHeadroom = g[frames - 1];
        for (int i = 0; i < frames; ++i)
            for (int c0 = 0; c0 < ch; ++c0) y[size_t(i) * ch + c0] *= g[i];
    }

    double lo = -fullScale;
    double hi = fullScale - quantum;
    for (size_t i = 0; i < n; ++i) {
        double v = quantum == 1 ? nearbyint(y[i]) : nearbyint(y[i] / quantum) * quantum;
        samples[i] = T(v < lo ? lo : (v > hi ? hi : v));
    }
}

void Equalizer::process(void* samples, int frames, int bitsPerSample) {
    if (frames <= 0) return;
    if (!mEnabled && mMix == 0) return;  // bypass: bit-exact
    if (bitsPerSample == 16)
        run(static_cast<int16_t*>(samples), frames, 32768.0, 1);
    else  // 24 bits stay left-justified: whole steps of 256
        run(static_cast<int32_t*>(samples), frames, 2147483648.0, bitsPerSample == 24 ? 256 : 1);
}

}  // namespace omxal
