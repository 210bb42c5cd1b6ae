// A list frame during a fling: the paint of the visible rows and the composition, for a
// list of 100 and of 20,000 text rows (a frame must not cost more for a longer list).
// bench/list_instructions.sh runs the fixed-count case under callgrind for instructions.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/Party.h"
#include "graphics/GraphicSystem.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "widgets/ListView.h"

using namespace tavro;

namespace {

class Screen : public View {
public:
    Screen() : View(L"bench", nullptr, nullptr, STYLE_SCREEN, 1) {}
    int onDraw() override {
        endDraw(beginDraw(0xFF000000));
        return 0;
    }
};

struct Bench {
    explicit Bench(int rows) {
        gSurfaceEngine.initialize(480, 800, "offscreen");
        screen.reset(new Screen);
        screen->onCreate();
        Rect r(0, 60, 480, 800);
        list.reset(new ListView(L"list", screen.get(), &r, ListView::STYLE_ROWS, 1));
        list->onCreate();
        list->setItemLayout(480, 110);
        wchar_t text[64];
        ListItem it;
        it.mask = ListItem::MASK_TEXT;
        it.text = text;
        for (int i = 0; i < rows; ++i) {
            swprintf(text, 64, L"Song number %d of the library", i);
            it.item = i;
            list->insertItem(&it);
        }
        app.repaintIfDirty();
    }
    ~Bench() {
        list.reset();
        screen.reset();
    }
    // One animation frame: the offset moves by one eased step, the loop repaints.
    void frame() {
        int y = list->getScrollY() - 37;
        if (y + list->getContentHeight() < 740) y = 0;
        list->setScrollY(y);
        app.repaintIfDirty();
    }
    Party app;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<ListView> list;
};

void BM_ListFlingFrame(benchmark::State& state) {
    Bench b(int(state.range(0)));
    for (auto _ : state) b.frame();  // the time per iteration is the time per frame
    state.counters["painted_rows"] = b.list->paintedCount();
}
BENCHMARK(BM_ListFlingFrame)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

// The frame at the end of a fling, when every visible row is rendered again.
void BM_ListFullRedrawFrame(benchmark::State& state) {
    Bench b(20000);
    for (auto _ : state) {
        b.list->setTextColors(0xFFFFFF, 0x0000FF);
        b.frame();
    }
}
BENCHMARK(BM_ListFullRedrawFrame)->Unit(benchmark::kMillisecond);

// A fixed number of frames for the instruction count.
void BM_ListFrames200(benchmark::State& state) {
    Bench b(int(state.range(0)));
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) b.frame();
}
BENCHMARK(BM_ListFrames200)->Arg(100)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
