// Drawing speed: a title line of text with a warm glyph cache, drawText with an ellipsis,
// fills and alpha blits. Runs on the build's system image (fonts and width tables).
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/BenchRoot.h"
#include "graphics/Blit.h"
#include "graphics/Canvas.h"
#include "graphics/FontCache.h"
#include "graphics/GraphicSystem.h"
#include "platform/DevicePath.h"

using namespace tavro;

namespace {

// The drawing target shared by the benchmarks below. Members are built in declaration order before
// the constructor body runs, so root is in place when gGraphicSystem is initialised. pixels gets
// its full size of 480 * 800 before its address goes to the bitmap; resizing it later could move
// the storage.
struct Graphics {
    Graphics() {
        gGraphicSystem.initialize(nullptr);
        pixels.assign(480 * 800, 0xFF202020u);
        bitmap.set(480, 800, 32, pixels.data());
    }
    BenchRoot root;
    std::vector<uint32_t> pixels;
    Bitmap bitmap;
};

// Built on the first call, which each benchmark makes before its timed loop, so the setup is not
// measured. The pixels carry over from one benchmark to the next.
Graphics& graphics() {
    static Graphics g;
    return g;
}

// Takes the font by pointer, so callers declare the Font before the canvas and keep both for the
// whole run. BM_FillRect passes null because it draws no text.
Canvas canvasOn(Graphics& g, Font* font) {
    Canvas canvas;
    canvas.attach();
    canvas.setBitmap(&g.bitmap);
    canvas.setFont(font);
    canvas.setTextColor(0xFFFFFF);
    canvas.setBkMode(BK_TRANSPARENT);
    return canvas;
}

// The length is repeated as the literal 30 in BM_TitleLine, spaces included; a new text needs both
// counts changed.
const wchar_t kTitle[] = L"Symphony No. 9 in D minor, Op.";  // 30 characters

void BM_TitleLine(benchmark::State& state) {
    Graphics& g = graphics();
    Font font;
    font.setSize(int(state.range(0)));
    Canvas canvas = canvasOn(g, &font);
    canvas.textOut(10, 100, kTitle);  // warms the cache
    for (auto _ : state) benchmark::DoNotOptimize(canvas.textOut(10, 100, kTitle));
    state.SetItemsProcessed(state.iterations() * 30);
    state.counters["glyphs/s"] =
        benchmark::Counter(double(state.iterations()) * 30, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TitleLine)->Arg(16)->Arg(24)->Arg(30);

void BM_TitleLineCjk(benchmark::State& state) {
    Graphics& g = graphics();
    Font font;
    font.setSize(16);
    Canvas canvas = canvasOn(g, &font);
    const wchar_t* title = L"周杰伦七里香正在播放设置語言再生中재생중";
    canvas.textOut(10, 100, title);
    // Read after the warming draw, so misses/line leaves out that draw and earlier benchmarks. 0
    // means that the cache served every repeated line.
    uint32_t misses = gFontCache.misses();
    for (auto _ : state) benchmark::DoNotOptimize(canvas.textOut(10, 100, title));
    state.SetItemsProcessed(state.iterations() * 20);
    state.counters["misses/line"] =
        double(gFontCache.misses() - misses) / double(state.iterations());
}
BENCHMARK(BM_TitleLineCjk);

void BM_DrawTextEllipsis(benchmark::State& state) {
    Graphics& g = graphics();
    Font font;
    font.setSize(24);
    Canvas canvas = canvasOn(g, &font);
    Rect box(110, 20, 480, 60);
    const wchar_t* text = L"A very long album title that will not fit into its row at all";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            canvas.drawText(text, -1, box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS));
}
BENCHMARK(BM_DrawTextEllipsis);

void BM_FillRect(benchmark::State& state) {
    Graphics& g = graphics();
    Canvas canvas = canvasOn(g, nullptr);
    Brush brush(0xFF336699u);
    for (auto _ : state) benchmark::DoNotOptimize(canvas.fillRect(Rect(0, 0, 480, 800), brush));
    // One fill is 0.384 Mpixel, so 1,000 fills in one second give 384.
    state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * 480 * 800 / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRect);

void BM_AlphaBlit(benchmark::State& state) {
    Graphics& g = graphics();
    std::vector<uint32_t> src(480 * 800);
    // The top byte runs through 0 to 255 over one colour, so a blend meets transparent, partial
    // and opaque pixels: pixel 0 is 0x00A0B0C0, pixel 255 is 0xFFA0B0C0.
    for (size_t i = 0; i < src.size(); i++) src[i] = uint32_t(i % 256) << 24 | 0x00A0B0C0u;
    uint32_t rop = state.range(0) ? ROP_ALPHA : ROP_COPY;
    for (auto _ : state)
        blockTransfer(g.pixels.data(), 480, 0, 0, 480, 800, src.data(), 480, 0, 0, rop, 255);
    state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * 480 * 800 / 1e6,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AlphaBlit)->Arg(1)->Arg(0);

}  // namespace
