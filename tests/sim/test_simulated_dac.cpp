// The simulated DAC against the values the player writes to the codec's nodes.
#include <gtest/gtest.h>
#include <math.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "sim/SimulatedDac.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

class Dac : public ::testing::Test {
protected:
    void SetUp() override {
        // The player writes the number with its terminating NUL.
        set(board::kCodecVolume, "255255");
        set(board::kCodecMute, "0");
        set(board::kLineMute, "1");
        set(board::kHeadsetSwitch, "0");
        set(board::kCodecPower, "1");
    }
    void set(const char* node, const std::string& value) {
        ASSERT_TRUE(test::makeDirs(root.at(node).substr(0, root.at(node).rfind('/'))));
        ASSERT_TRUE(test::writeFile(root.at(node), value + std::string(1, '\0')));
    }
    // A settled DAC: the ramp of a change is over after one long buffer.
    void settle(SimulatedDac& dac) {
        dac.refresh();
        std::vector<int16_t> scratch(2 * 48000);
        dac.process(scratch.data(), 48000, 2, 16, 48000);
    }

    test::TempRoot root;
};

bool exists(const std::string& host) {
    return access(host.c_str(), F_OK) == 0;
}

float dB(float gain) {
    return 20.f * log10f(gain);
}

}  // namespace

TEST_F(Dac, VolumeMutesAndLineOutGiveTheChannelGains) {
    struct Case {
        const char* volume;
        const char* codecMute;
        const char* lineMute;
        const char* headset;
        float leftDb;  // -999: silent
        float rightDb;
    } cases[] = {
        {"255255", "0", "1", "0", 0.f, 0.f},        // headphones ignore the line mute
        {"243255", "0", "0", "1", 0.f, -6.f},       // thousands are R, units L
        {"200196", "0", "0", "1", -29.5f, -27.5f},  // 0.5 dB a step
        {"255000", "0", "0", "0", -999.f, 0.f},     // step 0 is silence
        {"255255", "1", "0", "0", -999.f, -999.f},  // DAC muted
        {"255255", "0", "1", "2", -999.f, -999.f},  // line-out muted
        {"255255", "0", "0", "3", 0.f, 0.f},        // line-out open
        {"999999", "0", "0", "0", 0.f, 0.f},        // beyond 255 stays 0 dB
    };
    SimulatedDac dac;
    for (const Case& c : cases) {
        set(board::kCodecVolume, c.volume);
        set(board::kCodecMute, c.codecMute);
        set(board::kLineMute, c.lineMute);
        set(board::kHeadsetSwitch, c.headset);
        dac.refresh();
        const float want[2] = {c.leftDb, c.rightDb};
        for (int ch = 0; ch < 2; ++ch) {
            float g = dac.targetGain(ch);
            if (want[ch] < -900.f) {
                EXPECT_EQ(g, 0.f) << c.volume << " channel " << ch;
            } else {
                EXPECT_NEAR(dB(g), want[ch], 0.01f) << c.volume << " channel " << ch;
            }
        }
    }
    // Powering the codec down silences it too; an unreadable node keeps the last value.
    set(board::kCodecPower, "0");
    dac.refresh();
    EXPECT_EQ(dac.targetGain(0), 0.f);
    set(board::kCodecPower, "garbage");
    dac.refresh();
    EXPECT_EQ(dac.targetGain(0), 0.f);
}

TEST_F(Dac, SamplesAreScaledPerChannelAndUntouchedAtZeroDb) {
    SimulatedDac dac;
    settle(dac);
    std::vector<int16_t> pcm16 = {12345, -12345, 32767, -32768};
    std::vector<int16_t> copy = pcm16;
    dac.process(pcm16.data(), 2, 2, 16, 44100);
    EXPECT_EQ(pcm16, copy) << "0 dB must be bit-perfect";

    set(board::kCodecVolume, "243231");  // R -6 dB, L -12 dB
    settle(dac);
    const float gl = dac.targetGain(0), gr = dac.targetGain(1);
    std::vector<int16_t> s16 = {20000, 20000, -20000, -20000};
    dac.process(s16.data(), 2, 2, 16, 44100);
    EXPECT_NEAR(s16[0], 20000 * gl, 1.0);
    EXPECT_NEAR(s16[1], 20000 * gr, 1.0);
    EXPECT_NEAR(s16[2], -20000 * gl, 1.0);

    // 24 bits sit left-justified in 32: the low byte stays clear.
    std::vector<int32_t> s24 = {0x7FFFFF00, int32_t(0x80000000u), 0x12345600, 0x00000100};
    dac.process(s24.data(), 2, 2, 24, 96000);
    for (int32_t v : s24) EXPECT_EQ(v & 0xFF, 0);
    EXPECT_NEAR(double(s24[0]), double(0x7FFFFF00) * gl, 512.0);
    EXPECT_NEAR(double(s24[1]), -2147483648.0 * gr, 512.0);

    std::vector<int32_t> s32 = {1000000001, -1000000001};
    dac.process(s32.data(), 1, 2, 32, 192000);
    EXPECT_NEAR(double(s32[0]), 1000000001.0 * gl, 2.0);
}

TEST_F(Dac, ChangesRampInsteadOfJumping) {
    SimulatedDac dac;
    settle(dac);
    set(board::kCodecMute, "1");
    dac.refresh();
    // A constant signal through a mute: falling over about 10 ms, never rising, then 0.
    const int rate = 48000, frames = 1000;
    std::vector<int16_t> pcm(frames, 10000);
    dac.process(pcm.data(), frames, 1, 16, rate);
    EXPECT_GT(pcm[0], 9000);
    for (int i = 1; i < frames; ++i) EXPECT_LE(pcm[i], pcm[i - 1]) << i;
    EXPECT_EQ(pcm[rate / 100 + 1], 0);
    EXPECT_EQ(pcm[frames - 1], 0);
    // A ramp longer than the buffer goes on in the next one.
    set(board::kCodecMute, "0");
    dac.refresh();
    std::vector<int16_t> a(100, 10000), b(100, 10000);
    dac.process(a.data(), 100, 1, 16, rate);
    dac.process(b.data(), 100, 1, 16, rate);
    EXPECT_LT(a[99], b[0]);
    EXPECT_LT(b[99], 10000);
    EXPECT_GT(b[99], a[99]);

    // However short the buffers, the ramp ends on the target within its 10 ms, and at
    // 0 dB the samples are bit-perfect again.
    settle(dac);
    set(board::kCodecMute, "1");
    settle(dac);
    set(board::kCodecMute, "0");
    dac.refresh();
    const int hiRate = 96000, chunk = 64;
    std::vector<int32_t> pcm24(2 * chunk);
    for (int done = 0; done < hiRate / 100; done += chunk) {
        pcm24.assign(2 * chunk, 0x40000000);
        dac.process(pcm24.data(), chunk, 2, 24, hiRate);
    }
    pcm24.assign(2 * chunk, 0x7FFFFF00);
    dac.process(pcm24.data(), chunk, 2, 24, hiRate);
    for (int32_t v : pcm24) ASSERT_EQ(v, 0x7FFFFF00);
}

namespace {

// The samples of a WAV file the sink wrote (16-bit), after its data chunk header.
std::vector<int16_t> wavSamples(const std::string& path) {
    std::string bytes = test::readFile(path);
    size_t data = bytes.find("data");
    std::vector<int16_t> out;
    if (data == std::string::npos) return out;
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2)
        out.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return out;
}

std::vector<int16_t> record(const std::string& sinkName, int frames) {
    std::unique_ptr<AudioSink> sink(createAudioSink(sinkName.c_str()));
    AudioFormat format;
    format.sampleRate = 44100;
    format.channels = 2;
    format.bitsPerSample = 16;
    EXPECT_EQ(sink->open(format), 0) << sinkName;
    std::vector<int16_t> pcm(size_t(frames) * 2, 16000);
    int written = 0;
    while (written < frames) {
        int n = sink->write(pcm.data() + 2 * written, frames - written);
        if (n <= 0) break;
        written += n;
    }
    sink->close();
    return wavSamples(sinkName.substr(sinkName.find(':') + 1));
}

}  // namespace

TEST_F(Dac, WavDacRecordsWhatIsHeardAndWavTheDigitalStream) {
    set(board::kCodecVolume, "243255");  // R -6 dB
    ASSERT_EQ(gSimulatedDac.start(), 0);
    const int frames = 4410;
    std::vector<int16_t> heard = record("wav+dac:" + root.path() + "/heard.wav", frames);
    std::vector<int16_t> digital = record("wav:" + root.path() + "/digital.wav", frames);
    ASSERT_EQ(heard.size(), size_t(frames) * 2);
    ASSERT_EQ(digital.size(), size_t(frames) * 2);
    EXPECT_EQ(heard[2 * (frames - 1)], 16000) << "L stays at 0 dB";
    EXPECT_NEAR(heard[2 * (frames - 1) + 1], 16000 * SimulatedDac::gainOfStep(243), 1.0)
        << "R 6 dB down";
    for (int16_t v : digital) ASSERT_EQ(v, 16000) << "wav: is bit-perfect";

    // The player mutes the DAC: the poll thread sees it, and what is heard goes silent.
    set(board::kCodecMute, "1");
    for (int i = 0; i < 200 && gSimulatedDac.targetGain(0) != 0.f; ++i) tavro::sleep(10);
    ASSERT_EQ(gSimulatedDac.targetGain(0), 0.f);
    heard = record("wav+dac:" + root.path() + "/muted.wav", frames);
    ASSERT_EQ(heard.size(), size_t(frames) * 2);
    EXPECT_EQ(heard[2 * (frames - 1)], 0);
    EXPECT_EQ(heard[2 * (frames - 1) + 1], 0);
}

TEST_F(Dac, CodecModeTwoBringsUpTheDsdDeviceAndAnotherModeTakesItAway) {
    SimulatedDac dac;
    const std::string device = root.at(board::kUsbAudioDevice);
    ASSERT_TRUE(test::makeDirs(device.substr(0, device.rfind('/'))));
    set(board::kCodecMode, "1");
    dac.refresh();
    set(board::kCodecMode, "2");
    dac.refresh();
    EXPECT_FALSE(exists(device));  // not at once
    tavro::sleep(SimulatedDac::kBridgeUpMs + 50);
    dac.refresh();
    EXPECT_TRUE(exists(device));
    set(board::kCodecMode, "1");
    dac.refresh();
    EXPECT_FALSE(exists(device));

    // A DAC on the OTG port is the same node: it stays whatever the mode.
    ASSERT_TRUE(test::writeFile(device, ""));
    set(board::kCodecMode, "2");
    dac.refresh();
    tavro::sleep(SimulatedDac::kBridgeUpMs + 50);
    dac.refresh();
    set(board::kCodecMode, "1");
    dac.refresh();
    EXPECT_TRUE(exists(device));
}
