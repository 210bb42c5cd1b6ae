// Composition speed of the surface engine: opaque copy, alpha-over and scaled draw of
// 480 × 800 layers, and a full frame of five layers.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Display.h"
#include "platform/Surface.h"

using namespace tavro;

namespace {

// The XOR varies the colour bits from pixel to pixel and leaves the alpha byte alone: with
// 0xFF336699, pixel 0 keeps that value and pixel 1 becomes 0xFF041F28.
SurfaceTexture layer(uint32_t colour, int w = 480, int h = 800) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = colour ^ (uint32_t(i * 2654435761u) & 0x00FFFFFFu);
    SurfaceTexture t;
    t.create(w, h, px.data());
    return t;
}

SurfaceEngine& engine() {
    static SurfaceEngine e;
    // The comma expression runs initialize once, at the first call, whichever benchmark comes
    // first.
    static bool ready = (e.initialize(480, 800, "offscreen"), true);
    (void)ready;
    return e;
}

// One 480 × 800 draw is 0.384 Mpix; 1,000 of them in half a second report 768 a second.
void pixelsProcessed(benchmark::State& state, int64_t perIteration) {
    state.counters["Mpix"] = benchmark::Counter(
        double(perIteration) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_OpaqueCopy(benchmark::State& state) {
    SurfaceTexture t = layer(0xFF336699);
    for (auto _ : state) engine().drawTexture(t, 0, 0, SurfaceEngine::FLAG_COPY);
    pixelsProcessed(state, 480 * 800);
}
BENCHMARK(BM_OpaqueCopy);

void BM_AlphaOver(benchmark::State& state) {
    // Alpha 0x80 makes every pixel about half transparent, so each has to be mixed with what lies
    // under it.
    SurfaceTexture t = layer(0x80336699);
    for (auto _ : state) engine().drawTexture(t, 0, 0, SurfaceEngine::FLAG_BLEND);
    pixelsProcessed(state, 480 * 800);
}
BENCHMARK(BM_AlphaOver);

void BM_ScaledDraw(benchmark::State& state) {
    SurfaceTexture t = layer(0xC0336699, 240, 400);
    for (auto _ : state) engine().drawTexture(t, 0, 0, 240, 400, 0, 0, 480, 800);
    // Counted by target pixels: the 240 × 400 source is stretched to four times its own area.
    pixelsProcessed(state, 480 * 800);
}
BENCHMARK(BM_ScaledDraw);

// A typical screen: wallpaper, screen, list, status bar, pop-up; cleared and swapped.
void BM_FullFrameFiveLayers(benchmark::State& state) {
    SurfaceTexture wallpaper = layer(0xFF202020);
    SurfaceTexture screen = layer(0x40000000);
    SurfaceTexture list = layer(0xFF0F0F0F, 480, 600);
    SurfaceTexture bar = layer(0xE0000000, 480, 56);
    SurfaceTexture popup = layer(0xF0525252, 400, 300);
    SurfaceEngine& e = engine();
    for (auto _ : state) {
        e.clear();
        // Back to front, since each later layer blends over what is already drawn. The list covers
        // rows 120 to 719, the pop-up rows 250 to 549.
        e.drawTexture(wallpaper, 0, 0, SurfaceEngine::FLAG_COPY);
        e.drawTexture(screen, 0, 0, SurfaceEngine::FLAG_BLEND);
        e.drawTexture(list, 0, 120, SurfaceEngine::FLAG_BLEND);
        e.drawTexture(bar, 0, 0, SurfaceEngine::FLAG_BLEND);
        e.drawTexture(popup, 40, 250, SurfaceEngine::FLAG_BLEND);
        e.swapBuffer();
    }
}
BENCHMARK(BM_FullFrameFiveLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
