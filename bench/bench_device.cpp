// Costs on the device layer's hot paths: matching a uevent (a burst of host events must
// not back up the socket) and one volume step written to the DAC attribute.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "device/DeviceManager.h"
#include "platform/DevicePath.h"
#include "runtime/KernelListener.h"
#include "runtime/Message.h"
#include "sim/Simulator.h"

using namespace tavro;

namespace {

void drain() {
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
    }
}

void BM_UeventUnmatched(benchmark::State& state) {
    setenv("TAVRO_LOG_STDERR", "0", 1);
    KernelListener listener;
    std::string text = "add@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:046D:C52B.0009";
    for (auto _ : state)
        benchmark::DoNotOptimize(listener.processInfo(text.data(), int(text.size())));
}
BENCHMARK(BM_UeventUnmatched);

void BM_UeventCardArrival(benchmark::State& state) {
    setenv("TAVRO_LOG_STDERR", "0", 1);
    KernelListener listener;
    std::string text =
        "add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1/mmcblk1p1";
    for (auto _ : state) {
        benchmark::DoNotOptimize(listener.processInfo(text.data(), int(text.size())));
        drain();
    }
}
BENCHMARK(BM_UeventCardArrival);

void BM_VolumeStep(benchmark::State& state) {
    setenv("TAVRO_LOG_STDERR", "0", 1);
    char dir[] = "/tmp/tavro-bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string codec = std::string(dir) + "/sys/class/codec";
    for (size_t pos = 0; pos != std::string::npos;) {
        pos = codec.find('/', pos + 1);
        mkdir(codec.substr(0, pos).c_str(), 0755);
    }
    installVirtualBoardHooks();  // commands under the root run on the virtual board
    setDeviceRoot(dir);
    DeviceManager dm;
    int v = 0;
    for (auto _ : state) dm.setOutputLevel(v++ & 0xff);
    setDeviceRoot("");
    std::string cleanup = std::string(dir);
    remove((codec + "/cs4398_volume").c_str());
    for (const char* sub : {"/sys/class/codec", "/sys/class", "/sys", ""})
        rmdir((cleanup + sub).c_str());
}
BENCHMARK(BM_VolumeStep);

}  // namespace
