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
const int kSteadyBlock = 256;    // frames per pass otherwise: the block stays in L1
const double kCeiling = 0.9990;  // of full scale: the headroom gain's target peak

// One band over a block of stereo frames; the memories stay in registers. Where the
// processor has fused multiply-add, a clone uses it (it shortens the recursion).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void stereoBiquad(double* p, int frames, const double* c, double* left, double* right) {
    const double B0 = c[0], B1 = c[1], B2 = c[2], A1 = c[3], A2 = c[4];
    double l1 = left[0], l2 = left[1];
    double r1 = right[0], r2 = right[1];
    for (int i = 0; i < frames; ++i, p += 2) {
        double xl = p[0], xr = p[1];
        double ol = B0 * xl + l1;
        double orr = B0 * xr + r1;
        l1 = (B1 * xl + l2) - A1 * ol;
        r1 = (B1 * xr + r2) - A1 * orr;
        l2 = B2 * xl - A2 * ol;
        r2 = B2 * xr - A2 * orr;
        p[0] = ol;
        p[1] = orr;
    }
    left[0] = l1;
    left[1] = l2;
    right[0] = r1;
    right[1] = r2;
}

// Two bands in one pass, the second one frame behind the first: twice the recursions
// in flight, which is what bounds a biquad's speed.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void stereoBiquadPair(double* p, int frames, const double* c, const double* d, double* s) {
    double l1 = s[0], l2 = s[1], r1 = s[2], r2 = s[3];
    double m1 = s[4], m2 = s[5], q1 = s[6], q2 = s[7];
    // Frame 0 through the first band.
    double pl = c[0] * p[0] + l1;
    double pr = c[0] * p[1] + r1;
    l1 = (c[1] * p[0] + l2) - c[3] * pl;
    r1 = (c[1] * p[1] + r2) - c[3] * pr;
    l2 = c[2] * p[0] - c[4] * pl;
    r2 = c[2] * p[1] - c[4] * pr;
    for (int i = 1; i < frames; ++i) {
        double* f = p + 2 * i;
        double xl = f[0], xr = f[1];
        double ol = c[0] * xl + l1;
        double orr = c[0] * xr + r1;
        double sl = d[0] * pl + m1;
        double sr = d[0] * pr + q1;
        l1 = (c[1] * xl + l2) - c[3] * ol;
        r1 = (c[1] * xr + r2) - c[3] * orr;
        m1 = (d[1] * pl + m2) - d[3] * sl;
        q1 = (d[1] * pr + q2) - d[3] * sr;
        l2 = c[2] * xl - c[4] * ol;
        r2 = c[2] * xr - c[4] * orr;
        m2 = d[2] * pl - d[4] * sl;
        q2 = d[2] * pr - d[4] * sr;
        f[-2] = sl;
        f[-1] = sr;
        pl = ol;
        pr = orr;
    }
    // The last frame through the second band.
    double* f = p + 2 * (frames - 1);
    double sl = d[0] * pl + m1;
    double sr = d[0] * pr + q1;
    m1 = (d[1] * pl + m2) - d[3] * sl;
    q1 = (d[1] * pr + q2) - d[3] * sr;
    m2 = d[2] * pl - d[4] * sl;
    q2 = d[2] * pr - d[4] * sr;
    f[0] = sl;
    f[1] = sr;
    s[0] = l1;
    s[1] = l2;
    s[2] = r1;
    s[3] = r2;
    s[4] = m1;
    s[5] = m2;
    s[6] = q1;
    s[7] = q2;
}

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

    int active[kBands];
    int count = 0;
    for (int b = 0; b < kBands; ++b) {
        bool glide = mGliding && memcmp(&mCurrent[b], &mTarget[b], sizeof(Coeffs)) != 0;
        if (glide || !mTarget[b].identity()) active[count++] = b;
    }
    if (count > 0) {
        double st[kBands][kMaxChannels][2];
        for (int k = 0; k < count; ++k) memcpy(st[k], mState[active[k]], sizeof st[k]);
        double b0[kBands], b1[kBands], b2[kBands], a1[kBands], a2[kBands];
        int blockLen = mGliding ? kGlideBlock : kSteadyBlock;
        int blocks = (frames + blockLen - 1) / blockLen;
        for (int blk = 0; blk < blocks; ++blk) {
            double t = mGliding ? double(blk + 1) / blocks : 1.0;
            for (int k = 0; k < count; ++k) {
                const Coeffs& from = mCurrent[active[k]];
                const Coeffs& to = mTarget[active[k]];
                b0[k] = from.b0 + (to.b0 - from.b0) * t;
                b1[k] = from.b1 + (to.b1 - from.b1) * t;
                b2[k] = from.b2 + (to.b2 - from.b2) * t;
                a1[k] = from.a1 + (to.a1 - from.a1) * t;
                a2[k] = from.a2 + (to.a2 - from.a2) * t;
            }
            int begin = blk * blockLen;
            int end = begin + blockLen < frames ? begin + blockLen : frames;
            // Band after band over the block, with the filter memories in registers and
            // both channels of a stereo stream side by side.
            for (int k = 0; k < count; ++k) {
                const double B0 = b0[k], B1 = b1[k], B2 = b2[k], A1 = a1[k], A2 = a2[k];
                if (ch == 2 && k + 1 < count && end - begin >= 2) {
                    const double c[5] = {B0, B1, B2, A1, A2};
                    const double d[5] = {b0[k + 1], b1[k + 1], b2[k + 1], a1[k + 1], a2[k + 1]};
                    double s8[8] = {st[k][0][0],     st[k][0][1],     st[k][1][0],
                                    st[k][1][1],     st[k + 1][0][0], st[k + 1][0][1],
                                    st[k + 1][1][0], st[k + 1][1][1]};
                    stereoBiquadPair(y + size_t(begin) * 2, end - begin, c, d, s8);
                    st[k][0][0] = s8[0];
                    st[k][0][1] = s8[1];
                    st[k][1][0] = s8[2];
                    st[k][1][1] = s8[3];
                    st[k + 1][0][0] = s8[4];
                    st[k + 1][0][1] = s8[5];
                    st[k + 1][1][0] = s8[6];
                    st[k + 1][1][1] = s8[7];
                    ++k;
                    continue;
                }
                if (ch == 2) {
                    const double c[5] = {B0, B1, B2, A1, A2};
                    stereoBiquad(y + size_t(begin) * 2, end - begin, c, st[k][0], st[k][1]);
                    continue;
                }
                for (int c0 = 0; c0 < ch; ++c0) {
                    double s1 = st[k][c0][0], s2 = st[k][c0][1];
                    double* p = y + size_t(begin) * ch + c0;
                    for (int i = begin; i < end; ++i, p += ch) {
                        double x = *p;
                        double out = B0 * x + s1;
                        s1 = B1 * x - A1 * out + s2;
                        s2 = B2 * x - A2 * out;
                        *p = out;
                    }
                    st[k][c0][0] = s1;
                    st[k][c0][1] = s2;
                }
            }
        }
        // Memories that silence has decayed to nothing go to zero: left alone they sink
        // into subnormal numbers, which the processor works through many times slower.
        for (int k = 0; k < count; ++k)
            for (int c0 = 0; c0 < ch; ++c0)
                for (int j = 0; j < 2; ++j)
                    if (fabs(st[k][c0][j]) < 1e-20) st[k][c0][j] = 0;
        for (int k = 0; k < count; ++k) memcpy(mState[active[k]], st[k], sizeof st[k]);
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
    if (!limiting) {
        // Mostly nothing comes near full scale: one quick look at the whole buffer.
        double top = 0;
        for (size_t i = 0; i < n; ++i) {
            double a = fabs(y[i]);
            top = a > top ? a : top;
        }
        limiting = top > ceiling;
    }
    if (limiting) {
        for (int i = 0; i < frames; ++i) {
            double peak = 0;
            for (int c0 = 0; c0 < ch; ++c0) {
                double a = fabs(y[size_t(i) * ch + c0]);
                if (a > peak) peak = a;
            }
            g[i] = peak > ceiling ? ceiling / peak : 1.0;
        }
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
    const double perQuantum = 1.0 / quantum;  // exact: quanta are powers of two
    for (size_t i = 0; i < n; ++i) {
        double v = y[i] * perQuantum;
        // Nearest whole quantum (ties to even): adding and taking away 1.5 * 2^52
        // leaves no fraction, in one vectorisable step.
        v = ((v + 6755399441055744.0) - 6755399441055744.0) * quantum;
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
