// The sinks: a WAV file shared by the players of a run, the filter hook that the
// simulated DAC uses, and the desktop and ALSA sinks where this machine has none.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/audio/WavSink.h"
#include "playback/MediaPlayerService.h"
#include "runtime/Thread.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/support/TestEnv.h"

using namespace tavro::test;

namespace {

std::string tone(const char* name, int rate) {
    std::string src =
        "aevalsrc=0.25*sin(2*PI*440*t)|0.25*sin(2*PI*880*t):s=" + std::to_string(rate) + ":d=0.5";
    return audioFixture(name, {"-f", "lavfi", "-i", src, "-c:a", "flac", "-sample_fmt", "s16"});
}

int playOnce(const std::string& file) {
    kestin::MediaPlayerService service;
    EventLog events;
    service.setEventCallback(&EventLog::callback, &events);
    service.setDataSource(file.c_str());
    if (service.prepare() != 1 || service.start() != 1) return -1;
    int event = events.take();
    service.release();
    return event;
}

// Halves every sample and counts what it saw.
class HalvingFilter : public tavro::SinkFilter {
public:
    void process(void* samples, int frames, int channels, int bits, int) override {
        seen += frames;
        if (bits != 16) return;
        int16_t* s = static_cast<int16_t*>(samples);
        for (int i = 0; i < frames * channels; ++i) s[i] = int16_t(s[i] / 2);
    }
    std::atomic<long> seen{0};
};

}  // namespace

TEST(WavSinkFile, PlayersOfARunAppendAndAFormatChangeStartsAPart) {
    std::string a = tone("sink-a.flac", 44100);
    std::string b = tone("sink-b.flac", 48000);
    std::vector<int32_t> ra = ffmpegDecode(a, "s16le", nullptr);
    std::vector<int32_t> rb = ffmpegDecode(b, "s16le", nullptr);
    std::string out = sinkFile("run");
    SinkChoice sink("wav:" + out);
    EXPECT_EQ(2, playOnce(a));
    EXPECT_EQ(2, playOnce(a));
    EXPECT_EQ(2, playOnce(b));
    WavData first = readWav(out);
    WavData second = readWav(tavro::WavSink::partPath(out, 2));
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(44100, first.sampleRate);
    EXPECT_EQ(48000, second.sampleRate);
    std::vector<int32_t> twice = ra;
    twice.insert(twice.end(), ra.begin(), ra.end());
    EXPECT_TRUE(twice == first.samples);
    EXPECT_TRUE(rb == second.samples);
    // Files removed between players: the run starts them again.
    unlink(out.c_str());
    unlink(tavro::WavSink::partPath(out, 2).c_str());
    EXPECT_EQ(2, playOnce(a));
    EXPECT_TRUE(ra == readWav(out).samples);
}

TEST(SinkFilterHook, AppliedByWavDacNotByWav) {
    std::string a = tone("sink-a.flac", 44100);
    std::vector<int32_t> ref = ffmpegDecode(a, "s16le", nullptr);
    HalvingFilter filter;
    tavro::setSinkFilter(&filter);
    std::string plain = sinkFile("plain");
    {
        SinkChoice sink("wav:" + plain);
        EXPECT_EQ(2, playOnce(a));
    }
    EXPECT_EQ(0, filter.seen.load());
    std::string dac = sinkFile("dac");
    {
        SinkChoice sink("wav+dac:" + dac);
        EXPECT_EQ(2, playOnce(a));
    }
    tavro::setSinkFilter(nullptr);
    EXPECT_EQ(long(ref.size() / 2), filter.seen.load());
    EXPECT_TRUE(ref == readWav(plain).samples);
    WavData halved = readWav(dac);
    ASSERT_EQ(ref.size(), halved.samples.size());
    for (size_t i = 0; i < ref.size(); i += 97) ASSERT_EQ(int16_t(ref[i] / 2), halved.samples[i]);
}

TEST(DesktopSinks, SdlPlaysThroughTheFilterAndAlsaFallsBackToNull) {
    std::string a = tone("sink-a.flac", 44100);
    HalvingFilter filter;
    tavro::setSinkFilter(&filter);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TAVRO_AUDIO", "sdl", 1);
    EXPECT_EQ(2, playOnce(a));
    EXPECT_EQ(22050, filter.seen.load());
    tavro::setSinkFilter(nullptr);
    {
        LogCapture log("tavro");
        setenv("TAVRO_AUDIO", "alsa", 1);
        setenv("TAVRO_ALSA_DEVICE", "tavro-no-such-device", 1);
        setenv("TAVRO_AUDIO_PACE", "10", 1);
        EXPECT_EQ(2, playOnce(a));
        EXPECT_TRUE(log.contains("using null"));
    }
    unsetenv("TAVRO_AUDIO_PACE");
    unsetenv("TAVRO_ALSA_DEVICE");
    tavro::PlaybackStatus status;
    tavro::getPlaybackStatus(&status);
    EXPECT_EQ(0, status.playing);
    EXPECT_GE(status.framesHeard, 22050 * 2);
}

// ALSA without a sound card: ALSA's own file plugin (over its null device) records what
// the sink hands to the device, in the format it chose, so the path is bit-checked too.
TEST(AlsaSinkDevice, DeviceGetsTheStreamsOwnSamples) {
    struct Case {
        const char* fixture;
        std::vector<std::string> args;
        const char* refFormat;
    };
    const std::vector<Case> cases = {
        {"alsa16.flac",
         {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t):s=44100:d=0.5",
          "-c:a", "flac", "-sample_fmt", "s16"},
         "s16le"},
        // 24 bits go out left-justified in S32_LE, which ALSA's null device offers.
        {"alsa24.flac",
         {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*1000*t)+0.001*random(0):s=96000:d=0.5", "-ac",
          "2", "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"},
         "s32le"}};
    TempDir dir;
    setenv("TAVRO_AUDIO", "alsa", 1);
    for (const Case& c : cases) {
        std::string file = audioFixture(c.fixture, c.args);
        std::vector<int32_t> ref = ffmpegDecode(file, c.refFormat, nullptr);
        std::string raw = dir.path() + "/" + c.fixture + ".raw";
        setenv("TAVRO_ALSA_DEVICE", ("file:FILE=" + raw).c_str(), 1);
        LogCapture log("tavro");
        EXPECT_EQ(2, playOnce(file)) << c.fixture;
        EXPECT_FALSE(log.contains("using null")) << c.fixture;
        std::string bytes = readFile(raw);
        size_t width = strcmp(c.refFormat, "s16le") == 0 ? 2 : 4;
        ASSERT_EQ(ref.size() * width, bytes.size()) << c.fixture;
        bool same = true;
        for (size_t i = 0; i < ref.size() && same; ++i) {
            int32_t v = 0;
            if (width == 2) {
                int16_t s;
                memcpy(&s, bytes.data() + i * 2, 2);
                v = s;
            } else {
                memcpy(&v, bytes.data() + i * 4, 4);
            }
            same = v == ref[i];
        }
        EXPECT_TRUE(same) << c.fixture;
    }
    unsetenv("TAVRO_ALSA_DEVICE");
}

// What a person hears through SDL (its disk driver records the device's stream): a
// stop, a seek and a pause while a loud tone plays fade instead of cutting it off.
TEST(DesktopSinks, SdlStopSeekAndPauseDoNotClick) {
    std::string file = audioFixture(
        "loud100.flac", {"-f", "lavfi", "-i", "aevalsrc=0.8*sin(2*PI*100*t):s=44100:d=3", "-ac",
                         "2", "-c:a", "flac", "-sample_fmt", "s16"});
    TempDir dir;
    std::string raw = dir.path() + "/sdl.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    // The disk device takes its buffers at under half of real time: a loaded machine
    // never lets the ring run dry, which would cut the tone too.
    setenv("SDL_DISKAUDIODELAY", "50", 1);
    setenv("TAVRO_AUDIO", "sdl", 1);
    {
        kestin::MediaPlayerService service;
        service.setDataSource(file.c_str());
        ASSERT_EQ(1, service.prepare());
        ASSERT_EQ(1, service.start());
        auto waitPast = [&](int ms) {
            for (int i = 0; i < 4000 && service.getCurrentPosition() < ms; ++i) tavro::sleep(2);
        };
        waitPast(150);
        EXPECT_EQ(0, service.seekTo(1234));
        waitPast(1350);
        EXPECT_EQ(1, service.pause());
        tavro::sleep(60);
        EXPECT_EQ(0, service.seekTo(1700));  // resumes
        waitPast(1800);
        EXPECT_EQ(1, service.stop());
    }
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string bytes = readFile(raw);
    ASSERT_GT(bytes.size(), size_t(44100 * 4 / 4));  // over a quarter of a second was heard
    std::vector<int16_t> s(bytes.size() / 2);
    memcpy(s.data(), bytes.data(), s.size() * 2);
    // The tone moves at most 0.8 * 32768 * 2 pi * 100 / 44100 (about 373) per sample; a
    // 5 ms fade of its full height adds about 120.
    int worst = 0;
    size_t at = 0;
    for (size_t i = 2; i < s.size(); i += 2) {
        int jump = std::abs(int(s[i]) - int(s[i - 2]));
        if (jump > worst) {
            worst = jump;
            at = i / 2;
        }
    }
    EXPECT_LT(worst, 700) << "at frame " << at << " of " << s.size() / 2;
    // The stop faded out before the device closed.
    for (size_t i = s.size() - 8; i < s.size(); ++i) EXPECT_LT(std::abs(int(s[i])), 700) << i;
}

// A full disk under the WAV sink: the error is logged once, the song still plays to its
// end on the null sink, and the file keeps a valid header over what reached it.
TEST(WavSinkFile, AFailedWriteEndsTheSongInsteadOfStalling) {
    std::string a = tone("sink-a.flac", 44100);  // 0.5 s: 88,200 bytes of samples
    std::vector<int32_t> ref = ffmpegDecode(a, "s16le", nullptr);
    std::string out = sinkFile("full");
    SinkChoice sink("wav:" + out, 10);
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    struct rlimit small = old;
    small.rlim_cur = 40000;  // the file may not grow past this
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    LogCapture log("tavro");
    int event = playOnce(a);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(2, event);
    int failures = 0;
    for (const auto& line : log.lines())
        if (line.second.find("write to wav sink file") != std::string::npos) ++failures;
    EXPECT_EQ(1, failures);
    EXPECT_TRUE(log.contains("audio sink wav failed; using null"));
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    EXPECT_GT(w.samples.size(), size_t(0));
    EXPECT_LE(w.samples.size() * 2 + 68, size_t(40000));
    EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), ref.begin()));
}

// A player that ends without closing its sink (a quit, a kill) still leaves a file whose
// sizes count its samples: kept current while writing, and finished on the way out.
TEST(WavSinkFile, AnOpenFileCountsItsSamplesWithoutAClose) {
    std::string out = sinkFile("open");
    tavro::WavSink sink(out.c_str(), false, 0);
    tavro::AudioFormat format;
    format.sampleRate = 8000;
    format.channels = 2;
    format.bitsPerSample = 16;
    ASSERT_EQ(0, sink.open(format));
    std::vector<int16_t> samples(2 * 4000, 1234);
    ASSERT_EQ(4000, sink.write(samples.data(), 4000));
    tavro::WavSink::finishOpenSinks();
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(4000, w.frames());
    // About a second later the next write brings the sizes up to date by itself.
    tavro::sleep(1100);
    ASSERT_EQ(4000, sink.write(samples.data(), 4000));
    w = readWav(out);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(8000, w.frames());
    EXPECT_EQ(1234, w.samples.back());
    sink.close();
    EXPECT_EQ(8000, readWav(out).frames());
}
