// The view stack's rules: insertion with the topmost bit, lifting children, the active view
// after removal, the base view of painting, hit testing, and the view basics.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WidgetEnv.h"
#include "widgets/ViewZAxis.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Collects the stack through forEach, which visits from the bottom up, so in the expected lists
// below the last entry is the topmost view.
std::vector<View*> order() {
    std::vector<View*> out;
    gViewManager.mViewZAxis.forEach([&](View* v) { out.push_back(v); });
    return out;
}

// Counts its paints and activations so that tests can tell a repaint from a mere recomposition.
// State 1 makes a shown view and 0 a hidden one. onDraw still goes through a real beginDraw and
// endDraw pair.
class CountingView : public View {
public:
    CountingView(View* parent, const Rect* rect, uint32_t style, int state = 1)
        : View(nullptr, parent, rect, style, state) {}
    int onDraw() override {
        ++draws;
        endDraw(beginDraw(0xFF101010));
        return 0;
    }
    int onActivate() override {
        ++activations;
        return 0;
    }
    int draws = 0;
    int activations = 0;
};

// Adds nothing to the fixture; it only gives these tests their own suite name.
class StackTest : public WidgetTest {};

}  // namespace

TEST_F(StackTest, TopmostBitKeepsViewsAboveOrdinaryOnes) {
    CountingView screen(nullptr, nullptr, View::STYLE_SCREEN);
    CountingView bar(nullptr, nullptr, View::STYLE_TOPMOST);
    CountingView popup(nullptr, nullptr, 0);  // inserted below the topmost bar
    EXPECT_EQ((std::vector<View*>{&screen, &popup, &bar}), order());
    // For an ordinary view the top is the place just under the topmost ones: screen passes popup
    // but stays below bar.
    gViewManager.mViewZAxis.bringViewToTop(&screen);
    EXPECT_EQ((std::vector<View*>{&popup, &screen, &bar}), order());
    CountingView second(nullptr, nullptr, View::STYLE_TOPMOST);  // topmost views append
    EXPECT_EQ(&second, gViewManager.mViewZAxis.getTop());
    EXPECT_EQ(0, gViewManager.mViewZAxis.bringViewToTop(nullptr));
}

TEST_F(StackTest, BringingAScreenToTheTopLiftsItsChildrenInOrder) {
    CountingView a(nullptr, nullptr, View::STYLE_SCREEN);
    Rect r1(0, 0, 100, 100), r2(0, 100, 100, 200);
    CountingView c1(&a, &r1, 0), c2(&a, &r2, 0);
    CountingView g(&c2, &r1, 0);  // a control inside the panel c2
    CountingView b(nullptr, nullptr, View::STYLE_SCREEN);
    CountingView d1(&b, &r1, 0);
    EXPECT_EQ((std::vector<View*>{&a, &c1, &c2, &g, &b, &d1}), order());
    // The whole subtree moves, grandchild g included, and keeps its inner order.
    a.bringToTop();
    EXPECT_EQ((std::vector<View*>{&b, &d1, &a, &c1, &c2, &g}), order());
    // The last view in the stack is now g, yet the top root is a, the parentless view that heads
    // the lifted group.
    EXPECT_EQ(&a, gViewManager.mViewZAxis.getTopRoot());
    a.pushToBottom();
    EXPECT_EQ((std::vector<View*>{&a, &c1, &c2, &g, &b, &d1}), order());
    EXPECT_EQ(&b, gViewManager.mViewZAxis.getActive());  // the base view after the push
}

TEST_F(StackTest, RemovingTheActiveViewActivatesTheBaseView) {
    CountingView screen(nullptr, nullptr, View::STYLE_SCREEN);
    CountingView hidden(nullptr, nullptr, View::STYLE_SCREEN, 0);
    {
        // The inner scope destroys the dialog while it is still the active view, which forces the
        // stack to choose a successor.
        CountingView dialog(nullptr, nullptr, View::STYLE_MODAL);
        dialog.setActive();
        EXPECT_EQ(&dialog, gViewManager.mViewZAxis.getActive());
    }
    // The topmost shown screen, not the hidden one above it.
    EXPECT_EQ(&screen, gViewManager.mViewZAxis.getActive());
    EXPECT_EQ(1, screen.activations);
    EXPECT_EQ(0, hidden.activations);
}

TEST_F(StackTest, RenderStartsAtTheBaseViewAndSkipsHiddenOnes) {
    CountingView below(nullptr, nullptr, View::STYLE_SCREEN);
    CountingView base(nullptr, nullptr, View::STYLE_SCREEN);
    Rect r(10, 10, 50, 50), empty(5, 5, 5, 5);
    CountingView child(&base, &r, 0);
    CountingView hidden(&base, &r, 0, 0);
    CountingView flat(&base, &empty, 0);
    // The covered screen is made dirty too, so its zero draws come from its place under the base
    // view and not from being clean.
    below.invalidate();
    base.invalidate();
    pump();
    EXPECT_EQ(0, below.draws);
    EXPECT_EQ(1, base.draws);
    EXPECT_EQ(1, child.draws);
    EXPECT_EQ(0, hidden.draws);
    EXPECT_EQ(0, flat.draws);
    // Clean views are recomposed from their textures.
    child.invalidate();
    pump();
    EXPECT_EQ(1, base.draws);
    EXPECT_EQ(2, child.draws);
    // The hidden view has the same rectangle as child and was added after it, so a hit on child
    // shows that hidden views are passed over.
    EXPECT_EQ(&child, gViewManager.mViewZAxis.hitTest(20, 20));
    // x = 60 lies right of the child's edge at 50, so the base view behind it is hit.
    EXPECT_EQ(&base, gViewManager.mViewZAxis.hitTest(60, 20));
}

TEST_F(StackTest, RectanglesAreRelativeToTheParentAndTextIsCopied) {
    CountingView screen(nullptr, nullptr, View::STYLE_SCREEN);
    // Without a rectangle or a parent, a view covers the whole 480 by 800 panel.
    EXPECT_EQ(Rect(0, 0, 480, 800), screen.mRect);
    Rect panelRect(20, 100, 220, 300), inner(10, 10, 30, 40);
    CountingView panel(&screen, &panelRect, 0);
    CountingView control(&panel, &inner, 0);
    CountingView filler(&panel, nullptr, 0);
    // mRect holds screen coordinates: the panel's corner (20, 100) is added to (10, 10, 30, 40).
    EXPECT_EQ(Rect(30, 110, 50, 140), control.mRect);
    // With a parent but no rectangle, a view takes the parent's area.
    EXPECT_EQ(panelRect, filler.mRect);
    // The client rectangle starts at zero and keeps only the size: 50 - 30 wide, 140 - 110 high.
    EXPECT_EQ(Rect(0, 0, 20, 30), control.clientRect());
    EXPECT_TRUE(ViewZAxis::isDescendant(&control, &screen));
    EXPECT_FALSE(ViewZAxis::isDescendant(&screen, &control));

    EXPECT_EQ(5, control.setText(L"hello"));
    EXPECT_EQ(2, control.setText(L"hi"));
    EXPECT_STREQ(L"hi", control.getText());
    // The view's own text, or a tail of it, may be given back.
    EXPECT_EQ(2, control.setText(control.getText()));
    // The argument points into the text being replaced, so setText must not lose the old
    // characters before it has copied them.
    EXPECT_EQ(1, control.setText(control.getText() + 1));
    EXPECT_STREQ(L"i", control.getText());
    // Null clears the text and returns -1, whereas a stored text returns its length.
    EXPECT_EQ(-1, control.setText(nullptr));
    EXPECT_EQ(nullptr, control.getText());
}

TEST_F(StackTest, DestroyedChildIsAnnouncedToItsParentByHandle) {
    RecordingScreen screen;
    struct Parent : RecordingScreen {
        int onChildDestroyed(View* child, int32_t) override {
            seen.push_back(child);
            return 0;
        }
        std::vector<View*> seen;
    } parent;
    auto child = std::make_unique<CountingView>(&parent, nullptr, 0);
    View* raw = child.get();
    child->onDestroy();
    pump();
    ASSERT_EQ(1u, parent.seen.size());
    EXPECT_EQ(raw, parent.seen[0]);
    // Only the handle's value outlives the view; volatile, or the optimiser flags its use.
    volatile uintptr_t handle = reinterpret_cast<uintptr_t>(raw);
    child.reset();
    // Messages to a view that is gone reach the application's default handler.
    gMessageQueue.postMessage(reinterpret_cast<View*>(handle), VM_TIMER, 1, 0);
    pump();
    ASSERT_FALSE(app.defaults.empty());
    EXPECT_EQ(VM_TIMER, app.defaults.back());
}

TEST_F(StackTest, TouchRoutingThroughTheLoop) {
    RecordingScreen screen;
    Rect listRect(0, 100, 480, 700);
    ListView list(nullptr, &screen, &listRect, ListView::STYLE_ROWS, 1);
    list.onCreate();
    // The status band goes to the application.
    tap(240, 30);
    pump();
    ASSERT_EQ(2u, app.defaults.size());
    EXPECT_EQ(VM_TOUCHDOWN, app.defaults[0]);
    EXPECT_EQ(VM_TOUCHUP, app.defaults[1]);
    // The same tap on a modal pop-up reaches the pop-up.
    {
        struct Popup : RecordingScreen {
            Popup() : RecordingScreen(0xFF000000, View::STYLE_MODAL) {}
            int onTouchDown(int x, int y, int32_t) override {
                downs.push_back(x + y * 1000);
                return 0;
            }
            std::vector<int> downs;
        } popup;
        tap(240, 30);
        pump();
        EXPECT_EQ(2u, app.defaults.size());
        EXPECT_EQ(std::vector<int>{240 + 30 * 1000}, popup.downs);
    }
    // A drag that leaves the list still reaches it: it scrolls and keeps the capture to
    // the release.
    for (int i = 0; i < 30; ++i) {
        ListItem it = textItem(i, L"row");
        list.insertItem(&it);
    }
    for (int y = 600; y >= 20; y -= 10) {
        press(200, y);
        pump();
    }
    EXPECT_EQ(&list, list.getCapture());
    EXPECT_LT(list.getScrollY(), -400);
    release(200, 20);
    pump();
    EXPECT_EQ(nullptr, list.getCapture());
    EXPECT_EQ(2u, app.defaults.size());
}
