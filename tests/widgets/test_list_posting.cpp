// Items posted to a list from other threads (the library's painter threads): they arrive
// in order, the list is only ever changed on the application thread, and a reset drops
// what was still waiting. The sanitizer build checks the races.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "WidgetEnv.h"
#include "widgets/ListView.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Row i of the posting tests carries 3 i.
ListItem adapterRow(int index) {
    return adapterItem(index, index * 3);
}

class ListPosting : public ListScreenTest {
protected:
    void SetUp() override {
        ListScreenTest::SetUp();
        build(0, Rect(0, 72, 480, 800), false);
    }
};

TEST_F(ListPosting, PostedItemsArriveInOrderAndTheScrollAfterThem) {
    std::thread painter([this] {
        for (int i = 0; i < 500; ++i) {
            ListItem r = adapterRow(i);
            ASSERT_EQ(0, list->postItem(&r));
        }
        list->postScrollY(-2200);
    });
    painter.join();
    ListItem refused;
    refused.mask = ListItem::MASK_STATE;
    EXPECT_EQ(-1, list->postItem(&refused));
    // Nothing is in the list until the application thread takes it.
    EXPECT_EQ(500, list->postedCount());
    pump();
    EXPECT_EQ(0, list->postedCount());
    EXPECT_EQ(500, list->getItemCount());
    for (int i : {0, 1, 250, 499}) EXPECT_EQ(i * 3, rowParam(*list, i));
    EXPECT_EQ(-2200, list->getScrollY());
    // Rows 20 to 26 are on screen: 2200 / 110.
    EXPECT_GT(adapter->draws, 0);
}

TEST_F(ListPosting, AResetDropsWhatWasStillWaiting) {
    for (int i = 0; i < 10; ++i) {
        ListItem r = adapterRow(i);
        list->postItem(&r);
    }
    list->postScrollY(-500);
    list->deleteAllItems();
    pump();
    EXPECT_EQ(0, list->getItemCount());
    EXPECT_EQ(0, list->getScrollY());
}

TEST_F(ListPosting, PaintingScrollingAndResettingWhilePaintersPostStaysClean) {
    // Painters fill, the application thread paints, drags and resets as fast as it can;
    // each reset waits for its painter as the browser does.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> stop{false};
        std::thread painter([this, &stop] {
            for (int i = 0; i < 3000 && !stop; ++i) {
                ListItem r = adapterRow(i);
                list->postItem(&r);
            }
        });
        for (int k = 0; k < 5; ++k) {
            app.repaintIfDirty();
            Message m;
            while (gMessageQueue.peekMessage(&m)) app.dispatchMessage(&m);
            list->setScrollY(-110 * (k * 7 % 40));
            list->getItemCount();
        }
        drag(200, 700, 200, 200, 3);
        stop = true;
        painter.join();
        const int shown = list->getItemCount();
        for (int i = 0; i < shown; i += 997) EXPECT_EQ(i * 3, rowParam(*list, i));
        list->deleteAllItems();
    }
    pump();
    EXPECT_EQ(0, list->getItemCount());
}

}  // namespace
