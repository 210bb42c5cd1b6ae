// The channel's default view listing, over the real view stack.
#include <gtest/gtest.h>

#include <string>

#include "app/ViewManager.h"
#include "graphics/GraphicSystem.h"
#include "sim/ViewStackHooks.h"
#include "widgets/View.h"

using namespace tavro;

// Screen and popup differ in style and in their last constructor argument, and the listing must
// keep the screen as record 0 and the popup as record 1.
TEST(ViewStackHooks, ListsTheStackBottomToTopWithReadableNames) {
    Rect popup(32, 200, 448, 500);
    View screen(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
    View box(L"Caf\u00e9 \"\u65e5\u672c\" \U0001F3B5", nullptr, &popup, View::STYLE_MODAL, 0);
    gViewManager.mViewZAxis.setActive(&screen);
    ViewRecord records[4];
    // The call returns how many records it filled, 2 here although the array holds 4.
    ASSERT_EQ(gViewStackHooks.listViews(records, 4), 2);
    EXPECT_STREQ(records[0].name, "Playing");
    EXPECT_STREQ(records[0].className, "View");
    EXPECT_STREQ(records[0].state, "shown");
    // The screen was built without a rectangle and is reported with the full 480 by 800, while the
    // popup keeps its own.
    EXPECT_EQ(records[0].right, 480);
    EXPECT_EQ(records[0].bottom, 800);
    EXPECT_TRUE(records[0].active);
    EXPECT_FALSE(records[0].onTop);
    // UTF-8, with the quotes that would break the line shown as '?'.
    EXPECT_STREQ(records[1].name, "Caf\xc3\xa9 ?\xe6\x97\xa5\xe6\x9c\xac? \xf0\x9f\x8e\xb5");
    EXPECT_STREQ(records[1].state, "hidden");
    EXPECT_EQ(records[1].left, 32);
    EXPECT_EQ(records[1].bottom, 500);
    EXPECT_TRUE(records[1].onTop);
    // Room for one: the bottom view only.
    EXPECT_EQ(gViewStackHooks.listViews(records, 1), 1);
    // The view stack is global and the views are locals, so the active view is reset before screen
    // is destroyed.
    gViewManager.mViewZAxis.setActive(nullptr);
}

TEST(ViewStackHooks, ABlankedPanelWithNothingWaitingIsSettled) {
    View screen(L"Playing", nullptr, nullptr, View::STYLE_SCREEN, 1);
    gViewManager.mViewZAxis.invalidate(&screen, nullptr);
    ASSERT_TRUE(gViewManager.mViewZAxis.isDirty());
    EXPECT_FALSE(gViewStackHooks.isSettled()) << "a shown panel still has to draw";
    gGraphicSystem.setScreenBlank(1);
    EXPECT_TRUE(gViewStackHooks.isSettled()) << "nothing is drawn while blanked";
    gGraphicSystem.setScreenBlank(0);
    EXPECT_FALSE(gViewStackHooks.isSettled());
    // Unblanking left the dirty mark in place, so it is dropped here to keep a pending draw out of
    // later tests.
    gViewManager.mViewZAxis.clearDirty();
}
