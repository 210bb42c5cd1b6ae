#include "sim/SimulatedDac.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "sim/VirtualBoard.h"

namespace tavro {

SimulatedDac gSimulatedDac;

namespace {

// Without change notices the nodes are read this often.
const uint32_t kPollMs = 50;
// The folders of the nodes the DAC follows; a write to one of their files wakes it.
const char* const kWatchedFolders[] = {"/sys/class/codec", "/sys/class/switch/h2w"};

// Reads a node's decimal number; the player writes it with its terminating NUL.
bool readNumber(const char* node, int* out) {
    char text[24];
    if (VirtualBoard::readNode(node, text, sizeof text) <= 0) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (end == text || errno != 0 || v < 0 || v > 999999) return false;
    *out = int(v);
    return true;
}

template <typename T>
void scale(T* s, int frames, int channels, const float* from, const float* to, int ramp,
           int64_t low, int64_t high, int32_t mask) {
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            int k = c < 2 ? c : 0;
            float g = f < ramp ? from[k] + (to[k] - from[k]) * float(f) / float(ramp) : to[k];
            int64_t v = llrint(double(s[c]) * double(g));
            if (v < low) v = low;
            if (v > high) v = high;
            s[c] = T(int32_t(v) & mask);
        }
        s += channels;
    }
}

}  // namespace

// A started DAC is the global one and stays the sinks' filter until the process ends
// (their lock may already be gone while globals are destroyed); only its thread stops.
SimulatedDac::~SimulatedDac() {
    if (!mStarted) return;
    mStop.store(true);
    if (mStopFd >= 0) {
        uint64_t one = 1;
        if (write(mStopFd, &one, sizeof one) < 0) LOG_ERROR("simulated DAC: can't stop its thread");
    }
    mThread.join();
    if (mStopFd >= 0) close(mStopFd);
    if (mNoticeFd >= 0) close(mNoticeFd);
}

float SimulatedDac::gainOfStep(int step) {
    if (step <= 0) return 0.f;
    if (step >= 255) return 1.f;
    return float(pow(10.0, -0.5 * double(255 - step) / 20.0));
}

float SimulatedDac::targetGain(int channel) const {
    return mTarget[channel == 0 ? 0 : 1].load();
}

void SimulatedDac::refresh() {
    readNumber(board::kCodecVolume, &mVolume);
    readNumber(board::kCodecMute, &mCodecMute);
    readNumber(board::kLineMute, &mLineMute);
    readNumber(board::kHeadsetSwitch, &mHeadset);
    readNumber(board::kCodecPower, &mPower);
    bool lineOut = mHeadset == 2 || mHeadset == 3;
    // The line mute only silences the line output; headphones hang off the DAC itself.
    bool silent = mCodecMute != 0 || mPower == 0 || (lineOut && mLineMute != 0);
    int left = mVolume % 1000;
    int right = mVolume / 1000;
    mTarget[0].store(silent ? 0.f : gainOfStep(left));
    mTarget[1].store(silent ? 0.f : gainOfStep(right));
    followCodecMode();
}

void SimulatedDac::followCodecMode() {
    // In mode 2 the codec's own USB bridge comes up as the DSD playback device a short
    // while after the write, and goes with any other mode. It hangs off no port the
    // kernel listener watches, so no event comes with it; a DAC on the OTG port (the
    // same node) is left alone.
    int mode = mCodecMode;
    readNumber(board::kCodecMode, &mode);
    uint32_t now = Time::getMillisecond();
    if (mode == 2 && mCodecMode != 2) mModeSince = now;
    mCodecMode = mode;
    bool present = VirtualBoard::exists(board::kUsbAudioDevice);
    if (mode == 2 && !present && !mBridgeUp && now - mModeSince >= kBridgeUpMs) {
        if (VirtualBoard::writeNode(board::kUsbAudioDevice, "") == 0) {
            mBridgeUp = true;
            LOG_INFO("simulated DAC: DSD playback device up");
        }
    } else if (mode != 2 && mBridgeUp) {
        mBridgeUp = false;
        if (present && sysUnlink(board::kUsbAudioDevice) != 0 && errno != ENOENT)
            LOG_ERROR("can't remove %s: %s", board::kUsbAudioDevice, strerror(errno));
        else
            LOG_INFO("simulated DAC: DSD playback device gone");
    }
}

void SimulatedDac::process(void* samples, int frames, int channels, int bitsPerSample,
                           int sampleRate) {
    if (samples == nullptr || frames <= 0 || channels <= 0) return;
    const float target[2] = {mTarget[0].load(), mTarget[1].load()};
    if (target[0] != mGoal[0] || target[1] != mGoal[1]) {
        // A new target restarts the ramp from where the gains are now.
        mGoal[0] = target[0];
        mGoal[1] = target[1];
        mRampLeft = sampleRate > 100 ? sampleRate / 100 : 441;
    }
    if (mRampLeft == 0 && mCurrent[0] == 1.f && mCurrent[1] == 1.f) return;  // 0 dB: bit-perfect
    const float from[2] = {mCurrent[0], mCurrent[1]};
    float to[2] = {mGoal[0], mGoal[1]};
    int ramp = frames < mRampLeft ? frames : mRampLeft;
    if (ramp < mRampLeft) {
        // The ramp goes on in the next buffer from where this one ends; its last frame
        // lands on the goal exactly, so 0 dB is bit-perfect again once it is over.
        for (int k = 0; k < 2; ++k)
            to[k] = from[k] + (mGoal[k] - from[k]) * float(ramp) / float(mRampLeft);
    }
    mRampLeft -= ramp;
    if (bitsPerSample == 16) {
        scale(static_cast<int16_t*>(samples), frames, channels, from, to, ramp, INT16_MIN,
              INT16_MAX, int32_t(-1));
    } else {
        // 24-bit samples are left-justified: their low byte stays zero.
        int32_t mask = bitsPerSample == 24 ? int32_t(0xFFFFFF00u) : int32_t(-1);
        scale(static_cast<int32_t*>(samples), frames, channels, from, to, ramp, INT32_MIN,
              INT32_MAX, mask);
    }
    mCurrent[0] = to[0];
    mCurrent[1] = to[1];
}

int SimulatedDac::watchNodes() {
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return -1;
    int watched = 0;
    for (const char* folder : kWatchedFolders) {
        char host[PATH_MAX];
        if (mapDevicePath(folder, host, sizeof host) != 0) continue;
        if (inotify_add_watch(fd, host, IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE) >= 0)
            ++watched;
    }
    if (watched == 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int SimulatedDac::nextLookMs() const {
    // The DSD device comes up a while after mode 2 without another write to wait for.
    if (mCodecMode == 2 && !mBridgeUp) {
        int32_t left = int32_t(mModeSince + kBridgeUpMs - Time::getMillisecond());
        return left > 0 ? int(left) + 1 : 1;
    }
    return -1;
}

void* SimulatedDac::pollRoutine(void* self) {
    auto* dac = static_cast<SimulatedDac*>(self);
    const int notices = dac->mNoticeFd;
    if (notices < 0)
        LOG_ERROR("simulated DAC: no change notices; reading the nodes every %u ms", kPollMs);
    while (!dac->mStop.load()) {
        if (notices < 0) {
            sleep(kPollMs);
        } else {
            // Sleeps until a node changes, the DSD device is due or the DAC stops.
            struct pollfd fds[2] = {{notices, POLLIN, 0}, {dac->mStopFd, POLLIN, 0}};
            int rc = poll(fds, dac->mStopFd >= 0 ? 2 : 1, dac->nextLookMs());
            if (rc < 0 && errno != EINTR) break;
            char drain[4096];
            while (read(notices, drain, sizeof drain) > 0) {
            }
        }
        if (!dac->mStop.load()) dac->refresh();
    }
    return nullptr;
}

int SimulatedDac::start() {
    if (mStarted) return 0;
    // Watched before the first read: a write after it is noticed, whenever the thread runs.
    mNoticeFd = watchNodes();
    refresh();
    mCurrent[0] = mGoal[0] = mTarget[0].load();
    mCurrent[1] = mGoal[1] = mTarget[1].load();
    mStopFd = eventfd(0, EFD_CLOEXEC);
    if (mThread.start(pollRoutine, this) != 0) {
        LOG_ERROR("simulated DAC: no poll thread");
        if (mNoticeFd >= 0) close(mNoticeFd);
        if (mStopFd >= 0) close(mStopFd);
        mNoticeFd = mStopFd = -1;
        return -1;
    }
    setSinkFilter(this);
    mStarted = true;
    return 0;
}

}  // namespace tavro
