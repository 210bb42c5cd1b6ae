// The list view: item records, layout, painting of visible items, and its touch behaviour
// driven through the touch reader's handling, the real queue, dispatch and repaint.
#include <gtest/gtest.h>

#include <vector>

#include "WidgetEnv.h"
#include "widgets/ListView.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// A screen with a list below a 100-pixel title area, filled by a colour adapter.
using ListTest = ListScreenTest;

}  // namespace

TEST_F(ListTest, ItemRecordsInsertSetReadAndDelete) {
    RecordingScreen s;
    ListView l(nullptr, &s, nullptr, ListView::STYLE_ROWS, 1);
    ListItem b = textItem(0, L"b");
    EXPECT_EQ(0, l.insertItem(&b));
    ListItem a = textItem(0, L"a"), c = textItem(2, L"c"), far = textItem(99, L"d");
    EXPECT_EQ(0, l.insertItem(&a));    // index 0 prepends
    EXPECT_EQ(0, l.insertItem(&c));    // index == count appends
    EXPECT_EQ(0, l.insertItem(&far));  // past the end appends
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d"}), rowTexts(l));

    ListItem stateOnly;
    stateOnly.mask = ListItem::MASK_STATE;
    EXPECT_EQ(-1, l.insertItem(&stateOnly));
    ListItem sub = textItem(0, L"x");
    sub.subItem = 1;
    EXPECT_EQ(-1, l.insertItem(&sub));
    ListItem negative = textItem(-1, L"x");
    EXPECT_EQ(-1, l.insertItem(&negative));

    ListItem st;
    st.stateMask = 0x2;
    st.state = 0x3;
    EXPECT_EQ(0, l.setItemState(1, &st));
    EXPECT_EQ(-1, l.setItemState(9, &st));
    ListItem read;
    read.mask = ListItem::MASK_STATE;
    read.item = 1;
    l.getItem(&read);
    EXPECT_EQ(0x2u, read.state);

    // Sub-items are created on demand and read back; the item's text is unchanged.
    EXPECT_EQ(1, l.setItem(&sub));
    wchar_t buf[8];
    ListItem back = textItem(0, nullptr);
    back.subItem = 1;
    back.text = buf;
    back.textMax = 8;
    EXPECT_EQ(0, l.getItem(&back));
    EXPECT_STREQ(L"x", buf);
    ListItem tooSmall = textItem(0, nullptr);
    wchar_t one[1] = {L'?'};
    tooSmall.text = one;
    tooSmall.textMax = 1;  // "a" needs two
    l.getItem(&tooSmall);
    EXPECT_EQ(L'?', one[0]);
    ListItem unknown = textItem(7, L"x");
    EXPECT_EQ(0, l.setItem(&unknown));

    EXPECT_EQ(1, l.deleteItem(0));
    EXPECT_EQ(-1, l.deleteItem(3));
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"c", L"d"}), rowTexts(l));
    l.setScrollY(-300);
    l.deleteAllItems();
    EXPECT_EQ(0, l.getItemCount());
    EXPECT_EQ(0, l.getScrollY());
    EXPECT_EQ(0, l.getScrollX());
}

TEST_F(ListTest, SortIsStableAndUsesTheComparison) {
    RecordingScreen s;
    ListView l(nullptr, &s, nullptr, ListView::STYLE_ROWS, 1);
    const wchar_t* in[] = {L"pear", L"Apple", L"fig", L"apple", L"banana"};
    for (int i = 0; i < 5; ++i) {
        ListItem it = textItem(i, in[i], ListItem::MASK_TEXT | ListItem::MASK_PARAM);
        it.param = i;
        l.insertItem(&it);
    }
    l.sortItems();
    EXPECT_EQ((std::vector<std::wstring>{L"Apple", L"apple", L"banana", L"fig", L"pear"}),
              rowTexts(l));
    EXPECT_EQ(1, l.nodeAt(0)->record.param);  // equal texts keep their order
    EXPECT_EQ(3, l.nodeAt(1)->record.param);
}

TEST_F(ListTest, LayoutOfRowsGridsAndStrip) {
    RecordingScreen s;
    struct Case {
        uint32_t style;
        int w, h, count;
        std::vector<Rect> expect;  // first items
        int contentW, contentH;
    } cases[] = {
        {ListView::STYLE_ROWS,
         480,
         110,
         3,
         {Rect(0, 0, 480, 110), Rect(0, 110, 480, 220)},
         480,
         330},
        {ListView::STYLE_ROWS,
         160,
         160,
         4,
         {Rect(0, 0, 160, 160), Rect(160, 0, 320, 160), Rect(320, 0, 480, 160),
          Rect(0, 160, 160, 320)},
         480,
         320},
        {ListView::STYLE_ROWS,
         240,
         240,
         3,
         {Rect(0, 0, 240, 240), Rect(240, 0, 480, 240)},
         480,
         480},
        {ListView::STYLE_STRIP,
         220,
         350,
         3,
         {Rect(0, 0, 220, 800), Rect(220, 0, 440, 800)},
         660,
         800},
    };
    for (const Case& c : cases) {
        ListView l(nullptr, &s, nullptr, c.style, 1);
        l.onCreate();
        l.setItemLayout(c.w, c.h);
        for (int i = 0; i < c.count; ++i) {
            ListItem it = textItem(i, L"t");
            l.insertItem(&it);
        }
        l.layoutIfDirty();
        for (size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_EQ(c.expect[i], l.nodeAt(int(i))->rect) << i;
        EXPECT_EQ(c.contentW, l.getContentWidth());
        EXPECT_EQ(c.contentH, l.getContentHeight());
    }
}

TEST_F(ListTest, PaintsOnlyVisibleItemsAndClipsTheTopOne) {
    build(20000);
    EXPECT_EQ(7, list->paintedCount());  // 700 pixels of 110-pixel rows
    EXPECT_EQ(ColourAdapter::colour(0), pixel(10, 120));
    EXPECT_EQ(ColourAdapter::colour(1), pixel(10, 230));
    EXPECT_EQ(0xFF202020u, pixel(10, 99));  // the screen above the list
    // Half a row up: the first row shows only its lower part, from the list's top edge.
    list->setScrollY(-50);
    pump();
    EXPECT_EQ(ColourAdapter::kMarker, pixel(10, 100));
    EXPECT_EQ(ColourAdapter::colour(0), pixel(10, 101));
    EXPECT_EQ(0xFF202020u, pixel(10, 99));
    EXPECT_EQ(ColourAdapter::colour(6), pixel(10, 799));
    EXPECT_EQ(7, list->paintedCount());
    // Far down: textures only for the rows in view, wherever the list is.
    int drawsBefore = adapter->draws;
    list->setScrollY(-110 * 15000);
    pump();
    EXPECT_EQ(ColourAdapter::colour(15000), pixel(10, 120));
    EXPECT_LE(adapter->draws - drawsBefore, 8);
    int withTextures = 0;
    for (int i = 0; i < list->getItemCount(); ++i)
        if (!list->nodeAt(i)->normal.isEmpty() || !list->nodeAt(i)->selected.isEmpty())
            ++withTextures;
    EXPECT_EQ(list->paintedCount(), withTextures);
}

TEST_F(ListTest, TapNotifiesLongPressNeedsAStillFinger) {
    build(30);
    tap(100, 100 + 110 * 2 + 20);
    pump();
    ASSERT_EQ(1u, screen->notices.size());
    EXPECT_EQ(ListView::NOTIFY_TAP, screen->notices[0].code);
    EXPECT_EQ(2, screen->notices[0].value);
    EXPECT_EQ(list.get(), screen->notices[0].source);
    // A 20-pixel wobble is still a tap, but it turns the long press off.
    for (bool hold : {false, true}) {
        screen->notices.clear();
        press(100, 150);
        press(100, 170);
        pump();
        if (hold) {
            gMessageQueue.postMessage(list.get(), VM_TIMER, ListView::kLongPressTimer, 0);
            pump();
            EXPECT_TRUE(screen->notices.empty());
        }
        release(100, 170);
        pump();
        if (!hold) {
            ASSERT_EQ(1u, screen->notices.size());
            EXPECT_EQ(ListView::NOTIFY_TAP, screen->notices[0].code);
            EXPECT_EQ(0, screen->notices[0].value);
        } else {
            EXPECT_TRUE(screen->notices.empty());  // the timer ended the press
        }
    }
    // A still finger: the long press reports the pressed row, and the release no tap.
    screen->notices.clear();
    press(100, 100 + 110 + 5);
    pump();
    gMessageQueue.postMessage(list.get(), VM_TIMER, ListView::kLongPressTimer, 0);
    pump();
    release(100, 100 + 110 + 5);
    pump();
    ASSERT_GE(screen->notices.size(), 1u);
    EXPECT_EQ(ListView::NOTIFY_LONG_PRESS, screen->notices[0].code);
    EXPECT_EQ(1, screen->notices[0].value);
}

TEST_F(ListTest, LeftSwipePostsTheBackCommandAndNoTap) {
    build(30);
    for (int i = 0; i <= 10; ++i) {
        press(400 - 20 * i, 300 + (i % 2));
        pump();
    }
    release(200, 301);
    pump();
    EXPECT_TRUE(screen->notices.empty());
    ASSERT_EQ(1u, screen->commands.size());
    EXPECT_EQ(0x1000, screen->commands[0].code);  // the id
    EXPECT_EQ(1, screen->commands[0].value);      // the code
    EXPECT_EQ(list.get(), screen->commands[0].source);
}

TEST_F(ListTest, FastScrollBarFromFifteenItems) {
    for (int count : {14, 15}) {
        SCOPED_TRACE(count);
        build(count);
        bool bar = count >= 15;
        EXPECT_EQ(bar, pixel(ListView::kBarX + 2, 100 + 5) == 0xFF636363u);
        tap(470, 100 + 30);
        pump();
        EXPECT_EQ(bar ? 0u : 1u, screen->notices.size());
        if (bar) {
            // Dragging the thumb down scrolls the content up.
            press(470, 140);
            for (int y = 160; y <= 400; y += 20) {
                press(470, y);
                pump();
            }
            release(470, 400);
            pump();
            EXPECT_LT(list->getScrollY(), 0);
            EXPECT_GT(list->barThumbTop(), 0);
        }
    }
}

TEST_F(ListTest, FastScrollBarHoldsOnAThirtyThousandRowList) {
    // 3.3 million pixels of content: the bar's sums pass 32 bits.
    build(30000, Rect(0, 0, 480, 800));
    list->setScrollY(-(30000 * 110 - 800));
    pump();
    EXPECT_GE(list->barThumbTop(), 690);  // the end of the content: the thumb at the bottom
    EXPECT_EQ(0xFF636363u, pixel(ListView::kBarX + 2, 710));
    list->setScrollY(0);
    pump();
    // One long step of the thumb down the whole bar scrolls the content up.
    press(470, 5);
    pump();
    press(470, 795);
    pump();
    release(470, 795);
    pump();
    EXPECT_LT(list->getScrollY(), -100000);
    EXPECT_GT(list->barThumbTop(), 0);
}

TEST_F(ListTest, DragDownAtTheTopDoesNotMove) {
    build(30);
    for (int y = 200; y <= 400; y += 10) {
        press(100, y);
        pump();
    }
    EXPECT_EQ(0, list->getScrollY());
    release(100, 400);
    pump();
    EXPECT_EQ(0, list->getScrollY());
}

TEST_F(ListTest, DragFollowsTheFingerAndBouncesBackFromTheEnd) {
    // A short list from its top, and a long one whose end is 200 pixels away (far more
    // than a fling's distance cap from the top).
    for (int count : {10, 100}) {
        SCOPED_TRACE(count);
        build(count);
        const int start = count == 10 ? 0 : -(count * 110 - 700 - 200);
        list->setScrollY(start);
        pump();
        for (int y = 600; y >= 400; y -= 10) {
            press(100, y);
            pump();
        }
        EXPECT_LT(list->getScrollY(), start - 150);
        EXPECT_GT(list->getScrollY(), start - 210);
        advance(100);  // a slow release: no fling
        release(100, 400);
        pump();
        // Past the end the content resists (a twentieth of each step), then bounces back
        // so that its end sits on the bottom edge.
        for (int y = 780; y >= 120; y -= 40) {
            press(100, y);
            pump();
        }
        EXPECT_LT(list->getScrollY() + list->getContentHeight(), 700);
        advance(100);
        release(100, 120);
        pump();
        EXPECT_EQ(700, list->getScrollY() + list->getContentHeight());
        EXPECT_FALSE(list->isAnimating());
    }
}

TEST_F(ListTest, AScreenMayDeleteItsListFromATapOrALongPress) {
    // A menu that closes at once on its list's report.
    struct ClosingScreen : RecordingScreen {
        int onNotify(View* source, int32_t code, int32_t value) override {
            RecordingScreen::onNotify(source, code, value);
            delete mList;
            mList = nullptr;
            return 0;
        }
        ListView* mList = nullptr;
    };
    for (bool longPress : {false, true}) {
        SCOPED_TRACE(longPress);
        ClosingScreen menu;
        Rect r(0, 100, 480, 800);
        menu.mList = new ListView(L"menu", &menu, &r, ListView::STYLE_ROWS, 1);
        menu.mList->onCreate();
        for (int i = 0; i < 5; ++i) {
            ListItem it = textItem(i, L"row");
            menu.mList->insertItem(&it);
        }
        pump();
        press(100, 100 + 110 + 10);
        pump();
        if (longPress) {
            gMessageQueue.postMessage(menu.mList, VM_TIMER, ListView::kLongPressTimer, 0);
            pump();
        } else {
            release(100, 100 + 110 + 10);
            pump();
        }
        ASSERT_EQ(1u, menu.notices.size());
        EXPECT_EQ(longPress ? ListView::NOTIFY_LONG_PRESS : ListView::NOTIFY_TAP,
                  menu.notices[0].code);
        EXPECT_EQ(1, menu.notices[0].value);
        EXPECT_EQ(nullptr, menu.mList);
        release(100, 100 + 110 + 10);  // the rest of the touch finds no list
        pump();
        EXPECT_EQ(1u, menu.notices.size());
    }
}

TEST_F(ListTest, FlingUpAtTheEndStopsWithTheEndAtTheBottomEdge) {
    build(100);
    list->setScrollY(-(11000 - 700 - 300));
    pump();
    // A fast upward flick: the last step is 60 pixels.
    press(100, 600);
    pump();
    press(100, 560);
    pump();
    press(100, 500);
    pump();
    release(100, 500);
    int frames = pump();
    EXPECT_GT(frames, 2);
    EXPECT_EQ(700, list->getScrollY() + list->getContentHeight());
    EXPECT_FALSE(list->isFlinging());
}

TEST_F(ListTest, AWaitingMessageStopsAFling) {
    build(1000);
    list->setScrollY(-1000);
    pump();
    press(100, 600);
    pump();
    press(100, 560);
    pump();
    press(100, 480);
    pump();
    release(100, 480);
    Message up;
    ASSERT_TRUE(gMessageQueue.peekMessage(&up));
    app.dispatchMessage(&up);
    ASSERT_TRUE(list->isAnimating());
    int before = list->getScrollY();
    gMessageQueue.postMessage(screen.get(), VM_NOTHING, 0, 0);
    app.repaintIfDirty();
    EXPECT_FALSE(list->isAnimating());
    EXPECT_EQ(before, list->getScrollY());
    pump();
    EXPECT_EQ(before, list->getScrollY());
    EXPECT_FALSE(list->isFlinging());
}

TEST_F(ListTest, StripScrollsSidewaysAndBouncesToItsEnd) {
    screen.reset(new RecordingScreen);
    Rect r(0, 200, 480, 550);
    list.reset(new ListView(L"strip", screen.get(), &r, ListView::STYLE_STRIP, 1));
    list->onCreate();
    list->setItemLayout(220, 350);
    for (int i = 0; i < 5; ++i) {
        ListItem it = textItem(i, L"w");
        list->insertItem(&it);
    }
    pump();
    EXPECT_EQ(1100, list->getContentWidth());
    // Left past the end: resisted, then back so that the last item ends at the right edge.
    for (int x = 460; x >= 20; x -= 20) {
        press(x, 300);
        pump();
    }
    press(20, 300);
    pump();
    release(20, 300);
    pump();
    EXPECT_LT(list->getScrollX(), 0);
    for (int k = 0; k < 3; ++k) {
        for (int x = 460; x >= 100; x -= 20) {
            press(x, 300);
            pump();
        }
        press(100, 300);
        pump();
        release(100, 300);
        pump();
    }
    EXPECT_EQ(480, list->getScrollX() + list->getContentWidth());
    EXPECT_EQ(0, list->getScrollY());
    EXPECT_FALSE(list->isFlinging());
    // The visible items are the ones painted, not the first nine.
    EXPECT_EQ(3, list->paintedCount());
}
