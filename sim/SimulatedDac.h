// The simulated DAC: applies what the player writes to the codec's attribute nodes
// (volume per channel in 0.5 dB steps, the DAC and line-out mutes, codec power) to the
// audio a person hears. Installed as the sinks' filter (sdl, alsa, wav+dac); a thread
// re-reads the nodes whenever one is written, the decoder thread only reads the result.
#pragma once

#include <stdint.h>

#include <atomic>

#include "platform/audio/AudioSink.h"
#include "runtime/Thread.h"

namespace tavro {

class SimulatedDac : public SinkFilter {
public:
    SimulatedDac() = default;
    ~SimulatedDac() override;

    // Application thread, once: reads the nodes, installs the filter and starts the
    // poll thread. Answers 0, or -1 when the thread could not start.
    int start();
    // The poll thread (any one thread before start). Reads the nodes now; a missing or
    // unreadable node keeps its last value. Codec mode 2 brings up the DSD playback
    // device kBridgeUpMs later; another mode takes it away.
    void refresh();
    // Decoder thread. Scales the samples by the channel gains, ramping over 10 ms after
    // a change; at 0 dB the samples pass untouched.
    void process(void* samples, int frames, int channels, int bitsPerSample,
                 int sampleRate) override;

    // Linear gain of one 0.5 dB step value: 255 is 1, 0 is silence.
    static float gainOfStep(int step);
    // How long after codec mode 2 the DSD playback device appears.
    static const uint32_t kBridgeUpMs = 200;
    // The gains now wanted (0 while muted): channel 0 is L (the volume's units), 1 is R.
    float targetGain(int channel) const;

private:
    static void* pollRoutine(void* self);
    void followCodecMode();
    // An inotify descriptor watching the nodes' folders, or -1.
    int watchNodes();
    // The poll thread's longest sleep now (-1: until a node changes).
    int nextLookMs() const;

    std::atomic<float> mTarget[2] = {{1.f}, {1.f}};
    // Decoder thread only: the gains reached, the target the ramp heads for and the
    // frames it still takes.
    float mCurrent[2] = {1.f, 1.f};
    float mGoal[2] = {1.f, 1.f};
    int mRampLeft = 0;
    // Last values read from the nodes.
    int mVolume = 255255;
    int mCodecMute = 0;
    int mLineMute = 0;
    int mHeadset = 0;
    int mPower = 1;
    int mCodecMode = 1;
    uint32_t mModeSince = 0;
    bool mBridgeUp = false;  // the DSD device node is ours
    Thread mThread;
    bool mStarted = false;
    std::atomic<bool> mStop{false};
    int mStopFd = -1;    // wakes the thread to stop
    int mNoticeFd = -1;  // the nodes' change notices (inotify), or -1
};

extern SimulatedDac gSimulatedDac;

}  // namespace tavro
