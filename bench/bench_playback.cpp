// Playback figures: decode (+ ReplayGain + equaliser) throughput in multiples of real time for FLAC
// 24/96 and MP3 on one core, and the CPU time that one second of real-time playback
// through the null sink costs, with the equaliser on and off.
#include <benchmark/benchmark.h>
#include <math.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/player/Decoder.h"
#include "platform/player/Equalizer.h"
#include "platform/player/ReplayGain.h"
#include "playback/MediaPlayerService.h"
#include "runtime/Mutex.h"

// POSIX leaves this declaration to the program. It hands ffmpeg the environment of the benchmark.
extern char** environ;

namespace {

const int kClassic[10] = {3, 1, 0, -2, -4, -4, -2, 0, 1, 2};

// The folder is made once per process and its name kept; if it cannot be made, the fixtures go
// straight into /tmp.
std::string folder() {
    static std::string dir;
    if (dir.empty()) {
        char templ[] = "/tmp/tavro-bench-play.XXXXXX";
        dir = mkdtemp(templ) ? templ : "/tmp";
    }
    return dir;
}

// Returns the path of a fixture, running ffmpeg only if no file of that name exists. The arguments
// are not compared, so different audio needs a different name. The path comes back even when
// ffmpeg could not run; decode() then skips its case because the file does not open.
std::string make(const char* name, std::vector<std::string> args) {
    std::string path = folder() + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return path;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    std::vector<char*> raw;
    // These pointers lead into the strings of argv, which must not change until the spawn. The
    // list ends with a null pointer, as posix_spawnp requires.
    for (std::string& a : argv) raw.push_back(&a[0]);
    raw.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, raw.data(), environ) == 0) {
        int status;
        // Waits for ffmpeg to exit, so that no caller opens a half-written file.
        waitpid(pid, &status, 0);
    }
    return path;
}

std::string flac2496() {
    return make("music-2496.flac",
                {"-f", "lavfi", "-i", "anoisesrc=d=10:c=pink:r=96000:a=0.3", "-ac", "2", "-c:a",
                 "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"});
}

std::string mp3() {
    return make("music.mp3", {"-f", "lavfi", "-i", "anoisesrc=d=10:c=pink:r=44100:a=0.3", "-ac",
                              "2", "-c:a", "libmp3lame", "-b:a", "320k"});
}

// Every case runs the same loop and calls both stages; eq and gain only change their settings. The
// difference between two cases on one file is thus the cost of the stage switched on.
void decode(benchmark::State& state, const std::string& file, bool eq, bool gain = false) {
    omxal::Decoder decoder;
    if (decoder.open(file.c_str()) != 0) {
        state.SkipWithError("fixture missing");
        return;
    }
    omxal::Equalizer equalizer;
    equalizer.configure(decoder.format().sampleRate, decoder.format().channels);
    for (int b = 0; b < 10; ++b) equalizer.setBand(b, kClassic[b]);
    equalizer.setEnabled(eq);
    omxal::GainStage replayGain;
    replayGain.setFactor(gain ? 0.63 : 1, false);  // -4 dB
    // Sized from the opened file's own format, so a full read of 4096 frames fits.
    std::vector<unsigned char> buf(4096 * size_t(decoder.format().bytesPerFrame()));
    int64_t frames = 0;
    for (auto _ : state) {
        // One iteration decodes the whole file from its start. A result of zero or less from
        // read() ends the pass.
        decoder.seek(0);
        int n;
        while ((n = decoder.read(buf.data(), 4096)) > 0) {
            replayGain.process(buf.data(), n, decoder.format().channels,
                               decoder.format().bitsPerSample);
            equalizer.process(buf.data(), n, decoder.format().bitsPerSample);
            frames += n;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    // Seconds of audio divided by the measured time. For the ten-second FLAC file, 50 passes are
    // 500 s of audio; done in 2.5 s, they give 200.
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / decoder.format().sampleRate,
                                                      benchmark::Counter::kIsRate);
}

void BM_DecodeFlac2496(benchmark::State& state) {
    decode(state, flac2496(), false);
}
void BM_DecodeFlac2496Eq(benchmark::State& state) {
    decode(state, flac2496(), true);
}
void BM_DecodeFlac2496GainEq(benchmark::State& state) {
    decode(state, flac2496(), true, true);
}
void BM_DecodeMp3(benchmark::State& state) {
    decode(state, mp3(), false);
}
void BM_DecodeMp3Eq(benchmark::State& state) {
    decode(state, mp3(), true);
}
BENCHMARK(BM_DecodeFlac2496)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac2496Eq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac2496GainEq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3Eq)->Unit(benchmark::kMillisecond);

// The equaliser on 24/96 digital silence that follows music (a quiet intro, the end of
// a track): its filter memories decay towards nothing while it runs.
void BM_EqualiserSilenceAfterMusic(benchmark::State& state) {
    omxal::Equalizer eq;
    eq.configure(96000, 2);
    for (int b = 0; b < 10; ++b) eq.setBand(b, kClassic[b]);
    eq.setEnabled(true);
    std::vector<int32_t> buf(4096 * 2);
    // A 40 Hz tone at nearly half of full scale, the same in both channels. Clearing the low 8
    // bits leaves a 24-bit sample in the upper part of each 32-bit word.
    for (int i = 0; i < 4096; ++i)
        buf[2 * i] = buf[2 * i + 1] = int32_t(1e9 * sin(2 * M_PI * 40 * i / 96000.0)) & ~255;
    eq.process(buf.data(), 4096, 24);
    // Thirty seconds of silence before the measured part.
    for (int n = 0; n < 30 * 96000 / 4096; ++n) {
        // The equaliser works on the buffer in place, so the zeros are written again before each
        // call; otherwise its own output would be fed back as input. The loop runs 703 blocks,
        // just under 30 s, on the same equaliser, so its filter memories carry on into the
        // measured part.
        std::fill(buf.begin(), buf.end(), 0);
        eq.process(buf.data(), 4096, 24);
    }
    int64_t frames = 0;
    for (auto _ : state) {
        std::fill(buf.begin(), buf.end(), 0);
        eq.process(buf.data(), 4096, 24);
        frames += 4096;
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(frames) / 96000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EqualiserSilenceAfterMusic);

// Counts the CPU time of all threads of the process, so work done away from the waiting benchmark
// thread is included.
double processCpuSeconds() {
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Event 2 ends the wait and other events are ignored. A semaphore remembers a post, so an end
// reported before wait() begins is not lost.
struct EndWait {
    tavro::Semaphore done;
    static void callback(void* self, int event, int, int) {
        if (event == 2) static_cast<EndWait*>(self)->done.post();
    }
};

// Three seconds of FLAC 24/96 played in real time through the null sink.
void realTime(benchmark::State& state, bool eq) {
    // Has a name of its own because make() would otherwise return the ten-second file.
    std::string file = make("realtime-2496.flac",
                            {"-f", "lavfi", "-i", "anoisesrc=d=3:c=pink:r=96000:a=0.3", "-ac", "2",
                             "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"});
    // Set before the service is created; an inherited pace setting is removed, so the run does not
    // depend on the caller's environment.
    setenv("TAVRO_AUDIO", "null", 1);
    unsetenv("TAVRO_AUDIO_PACE");
    double cpu = 0;
    double audio = 0;
    for (auto _ : state) {
        kestin::MediaPlayerService service;
        EndWait end;
        service.setEventCallback(&EndWait::callback, &end);
        service.setEqualizerEnabled(eq ? 1 : 0);
        for (int b = 0; b < 10; ++b) service.setEqualizerBand(b, kClassic[b]);
        service.setDataSource(file.c_str());
        service.prepare();
        // Read after prepare(), so opening the file is left out and only playing is counted.
        double before = processCpuSeconds();
        service.start();
        end.done.wait();
        cpu += processCpuSeconds() - before;
        // The position is in milliseconds and is read before release() ends the playback.
        audio += service.getCurrentPosition() / 1000.0;
        service.release();
    }
    // CPU milliseconds for each second played: 0.06 s of CPU over 3 s of audio gives 20, or 2% of
    // one core. If no position was reached the figure is 0, which avoids a division by zero.
    state.counters["cpu_ms_per_s"] = audio > 0 ? 1000.0 * cpu / audio : 0;
}

void BM_RealTimeNullSink(benchmark::State& state) {
    realTime(state, false);
}
void BM_RealTimeNullSinkEq(benchmark::State& state) {
    realTime(state, true);
}
// One pass already takes the three seconds of the file. Wall time is reported because the
// benchmark thread mostly sleeps, and its own CPU time would say little.
BENCHMARK(BM_RealTimeNullSink)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealTimeNullSinkEq)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
