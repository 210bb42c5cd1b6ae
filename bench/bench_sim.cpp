// The virtual board's costs: the simulated DAC on the decoder thread, the control
// channel's round trip, and parsing a control line.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/DevicePath.h"
#include "sim/ControlChannel.h"
#include "sim/ControlParser.h"
#include "sim/ControlSocket.h"
#include "sim/RootBuilder.h"
#include "sim/SimulatedDac.h"
#include "sim/Simulator.h"
#include "sim/VirtualBoard.h"

using namespace tavro;

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

// A throw-away root in /tmp for the process, removed at its end.
struct BenchRoot {
    std::string path;
    BenchRoot() {
        char templ[] = "/tmp/tavro-bench-sim.XXXXXX";
        if (mkdtemp(templ) == nullptr) return;
        path = templ;
        RootOptions o;
        o.out = path;
        buildDeviceRoot(o);
        installVirtualBoardHooks();  // commands under the root run on the virtual board
        setDeviceRoot(path.c_str());
    }
    ~BenchRoot() {
        stopControlChannel();
        if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

const std::string& benchRoot() {
    static BenchRoot root;
    return root.path;
}

// 1024 stereo frames a buffer, as the sinks hand them over; -6 dB on both channels.
void BM_DacProcess(benchmark::State& state) {
    benchRoot();
    VirtualBoard::writeNode("/sys/class/codec/cs4398_volume", "243243");
    SimulatedDac dac;
    dac.refresh();
    int bits = int(state.range(0));
    const int frames = 1024;
    std::vector<int32_t> s32(frames * 2, 0x12345600);
    std::vector<int16_t> s16(frames * 2, 12345);
    for (auto _ : state) {
        if (bits == 16)
            dac.process(s16.data(), frames, 2, 16, 44100);
        else
            dac.process(s32.data(), frames, 2, bits, 96000);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_DacProcess)->Arg(16)->Arg(24);

// The poll thread's work every 50 ms: five small node reads.
void BM_DacRefresh(benchmark::State& state) {
    benchRoot();
    SimulatedDac dac;
    for (auto _ : state) dac.refresh();
}
BENCHMARK(BM_DacRefresh);

void BM_ParseLine(benchmark::State& state) {
    ControlCommand command;
    char error[128];
    const char* lines[] = {"tap 200 400", "swipe 100 700 100 100 300", "key next hold 2500",
                           "battery 80 charging", "uevent change@/devices/virtual/switch/h2w"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            parseControlCommand(lines[i++ % 5], &command, error, sizeof error));
    }
}
BENCHMARK(BM_ParseLine);

// One command over the socket and its answer (the channel in this process).
void BM_ChannelRoundTrip(benchmark::State& state) {
    const std::string& root = benchRoot();
    startControlChannel();
    int fd = connectControlChannel(root.c_str());
    if (fd < 0) {
        state.SkipWithError("no channel");
        return;
    }
    static char carry[kControlLineMax + 1];
    int carryLen = 0;
    char line[256];
    for (auto _ : state) {
        writeAll(fd, "spdif out\n", 10);
        readSocketLine(fd, carry, &carryLen, line, sizeof line);
    }
    close(fd);
}
BENCHMARK(BM_ChannelRoundTrip);

}  // namespace
