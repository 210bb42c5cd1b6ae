// Idle cost of the application loop: CPU used in 10 s with nothing to do (it sleeps until
// something is posted).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <thread>

#include "app/Party.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"

using namespace tavro;

namespace {

// RUSAGE_SELF adds up user and system time of all threads in the process, so the loop thread's
// work is counted although another thread asks.
double cpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void BM_IdleLoopTenSeconds(benchmark::State& state) {
    gSurfaceEngine.initialize(480, 800, "offscreen");
    Party app;
    for (auto _ : state) {
        double before = cpuSeconds();
        std::thread loop([&] { app.messageAndRenderLoop(nullptr); });
        sleep(10000);
        // The loop runs on its own thread and is ended by this message; join() then makes sure its
        // last work is in the second reading.
        gMessageQueue.postMessage(nullptr, VM_QUIT, 0, 0);
        loop.join();
        double used = cpuSeconds() - before;
        state.counters["cpu_ms_in_10s"] = used * 1000.0;
        // Over 10 s, 0.05 s of CPU gives 50 ms and 0.5 percent.
        state.counters["cpu_percent"] = used * 10.0;
    }
}
BENCHMARK(BM_IdleLoopTenSeconds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
