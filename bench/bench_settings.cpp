// The settings screens: how long a tap takes to show its page, from the tap's handling to
// the first frame of the new screen composed, and the same for going back. Every page of
// the settings home, a page two levels down, and the brightness and system information
// screens. Runs on the build's system image (fonts, width tables, resource file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/ViewManager.h"
#include "bench/BenchRoot.h"
#include "graphics/GraphicSystem.h"
#include "platform/Surface.h"
#include "resources/ResourceIds.h"
#include "runtime/Message.h"
#include "screens/common/TitleView.h"
#include "screens/settings/OptionView.h"
#include "screens/settings/SettingsFrameView.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

using namespace tavro;

namespace {

// The settings home on the build's system image, drawn on the offscreen display.
struct World {
    World() {
        gSurfaceEngine.initialize(480, 800, "offscreen");
        gGraphicSystem.initialize(nullptr);
        gGraphicSystem.setLanguage(0);
        gPlayer.mWallpaperId = IMG_BUILT_IN_WALLPAPER_1;
        gPlayer.showSettingsFrameView();
        settle();
        home = gPlayer.mSettingsFrameView;
    }
    // What the loop does between frames: every waiting message, then the repaint.
    void settle() {
        Message m;
        while (gMessageQueue.peekMessage(&m)) gPlayer.dispatchMessage(&m);
        gPlayer.repaintIfDirty();
    }
    OptionView* option() const { return home->optionView(); }
    void tapRow(int row) { option()->onNotify(option()->list(), ListView::NOTIFY_TAP, row); }
    // The option page's back button.
    void back() { option()->onNotify(option()->titleBar(), TitleView::NOTIFY_BACK, 0); }

    BenchRoot root;
    SettingsFrameView* home = nullptr;
};

World& world() {
    static World w;
    return w;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Opening the tile's page (or screen) and its first frame; then back to the home and its
// first frame. The time per iteration is both; the counters split them.
void BM_TileOpenAndBack(benchmark::State& state) {
    World& w = world();
    const FrameTile* tile = SettingsFrameView::tileFor(int(state.range(0)));
    double open = 0, back = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        w.home->onFunction(tile, 0);
        w.settle();
        open += msSince(t0);
        View* shown = gViewManager.mViewZAxis.getBaseView();
        auto t1 = std::chrono::steady_clock::now();
        if (shown == w.option())
            w.back();
        else if (shown != nullptr && shown != w.home)
            gPlayer.closeScreen(shown);
        w.settle();
        back += msSince(t1);
    }
    state.counters["open_ms"] = open / double(state.iterations());
    state.counters["back_ms"] = back / double(state.iterations());
}
BENCHMARK(BM_TileOpenAndBack)
    ->ArgName("tile")
    ->DenseRange(0, 5)
    ->DenseRange(7, 9)
    ->Unit(benchmark::kMillisecond);

// The system page, then timers and backlight, and back page by page. Moving between
// pages slides (23 steps of at least a millisecond each); with slide 0 the slide is
// dropped after its first picture was taken, which leaves the time to the first frame of
// the slide: the tap's handling, the picture of the old page and the new page's render.
void BM_DeepPageInAndOut(benchmark::State& state) {
    World& w = world();
    const bool slide = state.range(0) != 0;
    w.home->onFunction(SettingsFrameView::tileFor(SettingsFrameView::FN_SYSTEM), 0);
    w.settle();
    auto step = [&](auto action) {
        auto t0 = std::chrono::steady_clock::now();
        action();
        if (!slide) gPlayer.setTransition(0);
        w.settle();
        return msSince(t0);
    };
    double in = 0, out = 0;
    for (auto _ : state) {
        in += step([&] { w.tapRow(2); }) / 2;
        in += step([&] { w.tapRow(0); }) / 2;
        out += step([&] { w.back(); }) / 2;
        out += step([&] { w.back(); }) / 2;
    }
    state.counters["page_in_ms"] = in / double(state.iterations());
    state.counters["page_out_ms"] = out / double(state.iterations());
    w.back();
    w.settle();
}
BENCHMARK(BM_DeepPageInAndOut)->ArgName("slide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The brightness and wallpaper screen (row 1) and the system information screen (row 4),
// each opened from the system page and closed again.
void BM_DetailScreenOpenAndBack(benchmark::State& state) {
    World& w = world();
    w.home->onFunction(SettingsFrameView::tileFor(SettingsFrameView::FN_SYSTEM), 0);
    w.settle();
    double open = 0, back = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        w.tapRow(int(state.range(0)));
        w.settle();
        open += msSince(t0);
        auto t1 = std::chrono::steady_clock::now();
        gPlayer.closeScreen(w.option()->child());
        w.settle();
        back += msSince(t1);
    }
    state.counters["open_ms"] = open / double(state.iterations());
    state.counters["back_ms"] = back / double(state.iterations());
    w.back();
    w.settle();
}
BENCHMARK(BM_DetailScreenOpenAndBack)
    ->ArgName("row")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
