// Shared by the widget tests: an application object on the offscreen display, a loop pump
// that runs the real dispatch and repaint until nothing is left, and views that record what
// reaches them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/InputReader.h"
#include "app/Party.h"
#include "app/ViewManager.h"
#include "graphics/Canvas.h"
#include "platform/Display.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "tests/support/ListDriver.h"
#include "tests/support/TestEnv.h"
#include "widgets/ListView.h"
#include "widgets/View.h"

namespace tavro {
namespace test {

class RecordingParty : public Party {
public:
    int defaultMessageProcess(Message* m) override {
        defaults.push_back(m->message);
        return -1;
    }
    std::vector<int> defaults;
};

struct Notice {
    View* source;
    int code;
    int value;
};

// An opaque screen of one colour that records notifications and commands of its controls.
class RecordingScreen : public View {
public:
    explicit RecordingScreen(uint32_t colour = 0xFF202020, uint32_t style = STYLE_SCREEN)
        : View(L"screen", nullptr, nullptr, style, 1), mColour(colour) {}
    int onDraw() override {
        Bitmap* b = beginDraw(mColour);
        endDraw(b);
        return 0;
    }
    int onNotify(View* source, int32_t code, int32_t value) override {
        notices.push_back({source, code, value});
        return 0;
    }
    int onCommand(int id, int code, View* source) override {
        commands.push_back({source, id, code});
        return 0;
    }
    int onActivate() override {
        ++activations;
        return 0;
    }
    uint32_t mColour;
    std::vector<Notice> notices;
    std::vector<Notice> commands;  // code holds the id, value the code
    int activations = 0;
};

// Rows of solid colours: row i is colour(i), with a one-pixel marker line at row 50.
class ColourAdapter : public BaseAdapter {
public:
    static constexpr uint32_t kMarker = 0xFF00FF00;
    explicit ColourAdapter(ListView* list, int count) : BaseAdapter(list), mCount(count) {}
    static uint32_t colour(int index) {
        return 0xFF000000u | uint32_t(index * 37 % 200 + 40) << 16 | 0x40;
    }
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int) override {
        Bitmap* b = canvas->getBitmap();
        Rect all(0, 0, b->getWidth(), b->getHeight());
        canvas->fillRect(all, Brush(selected ? 0xFFFFFFFF : colour(item->item)));
        canvas->fillRect(Rect(0, 50, b->getWidth(), 51), Brush(kMarker));
        ++draws;
        return 1;
    }
    int refresh() override {
        mList->setAdapter(this);
        mList->deleteAllItems();
        mList->setItemLayout(480, 110);
        for (int i = 0; i < mCount; ++i) {
            ListItem it = adapterItem(i, i);
            mList->insertItem(&it);
        }
        mList->invalidate();
        return 1;
    }
    int getCount() override { return mCount; }
    int mCount;
    int draws = 0;
};

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gestures are told apart by the time between reports: on a loaded machine the
        // real clock would turn a fling into a drag.
        fakeNow() = Time::getMillisecond();
        Time::setClock([] { return __atomic_load_n(&fakeNow(), __ATOMIC_RELAXED); });
        gSurfaceEngine.initialize(480, 800, "offscreen");
        display = static_cast<OffscreenDisplay*>(gSurfaceEngine.display());
        drain();
        gViewManager.mViewZAxis.clearDirty();
        gViewManager.forgetTouch();
    }
    void TearDown() override {
        drain();
        Time::setClock(nullptr);
    }
    static uint32_t& fakeNow() {
        static uint32_t now = 0;
        return now;
    }
    // Input reports come 10 ms apart, as a panel sends them.
    static void advance(uint32_t ms = 10) { __atomic_add_fetch(&fakeNow(), ms, __ATOMIC_RELAXED); }
    static void drain() { test::drainMessages(); }
    // The application loop without its idle sleep: dispatch and repaint until nothing is
    // waiting and nothing is invalid. Answers the frames drawn.
    int pump(int maxPasses = 10000) {
        int frames = 0;
        Message m;
        for (int i = 0; i < maxPasses; ++i) {
            int took = gMessageQueue.peekMessage(&m);
            if (took) app.dispatchMessage(&m);
            int drew = app.repaintIfDirty();
            frames += drew;
            if (!took && !drew) return frames;
        }
        ADD_FAILURE() << "the loop never became idle";
        return frames;
    }
    // Touch reports as the panel gives them, through the touch reader's own handling.
    void press(int x, int y) {
        advance();
        reader.deliver(x, y, true);
    }
    void release(int x, int y) {
        advance();
        reader.deliver(x, y, false);
    }
    void tap(int x, int y) {
        press(x, y);
        release(x, y);
    }
    // A straight drag in steps of at most step pixels; the release follows the last move at
    // once, so a last step above 32 pixels is a fling.
    void drag(int x0, int y0, int x1, int y1, int steps) {
        press(x0, y0);
        for (int i = 1; i <= steps; ++i)
            press(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        release(x1, y1);
    }
    uint32_t pixel(int x, int y) const { return display->pixel(x, y) | 0xFF000000u; }

    RecordingParty app;
    OffscreenDisplay* display = nullptr;
    TouchReader reader{&gViewManager};
};

// A recording screen with a list of colour rows in rect; fill false leaves the list
// empty with the adapter set (no items, no item layout).
class ListScreenTest : public WidgetTest {
protected:
    void build(int count, const Rect& rect = Rect(0, 100, 480, 800), bool fill = true) {
        screen.reset(new RecordingScreen);
        list = makeList(screen.get(), rect);
        adapter.reset(new ColourAdapter(list.get(), count));
        if (fill)
            adapter->refresh();
        else
            list->setAdapter(adapter.get());
        pump();
    }
    void TearDown() override {
        list.reset();
        screen.reset();
        WidgetTest::TearDown();
    }
    std::unique_ptr<RecordingScreen> screen;
    std::unique_ptr<ListView> list;
    std::unique_ptr<ColourAdapter> adapter;
};

}  // namespace test
}  // namespace tavro
