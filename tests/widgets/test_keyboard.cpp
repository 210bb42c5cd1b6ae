// The on-screen keyboard: where its keys are, what a tap on each tells the parent, and
// the switch key turning the pages.
#include <gtest/gtest.h>

#include "WidgetEnv.h"
#include "widgets/Keyboard.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Null marks an unused row slot. The first page's rows of ten, nine and seven keys give the widths
// and margins checked below, and the two pages share no key, so finding one shows which page is
// up.
const KeyboardPage kPages[] = {
    {{L"qwertyuiop", L"asdfghjkl", L"zxcvbnm", nullptr, nullptr}, L"abc"},
    {{L"12345", nullptr, nullptr, nullptr, nullptr}, L"123"},
};

class KeyboardTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        screen.onCreate();
        keys.reset(new KeyboardView(L"keys", &screen, &box, 0, 1));
        keys->setPages(kPages, 2);
    }
    void TearDown() override {
        // The view goes before the base fixture's teardown, and while the screen it was given as
        // parent still exists.
        keys.reset();
        WidgetTest::TearDown();
    }
    // A tap on the key that types c (its centre, on the screen).
    void tapKey(const Rect& r) {
        // Key rectangles are relative to the keyboard's box, so its corner is added: a key
        // spanning x 0 to 48 is tapped at x 24, and every y moves down by 480.
        tap(box.left + (r.left + r.right) / 2, box.top + (r.top + r.bottom) / 2);
        // The notices are filled only once the queued touches have been dispatched.
        pump();
    }
    RecordingScreen screen;
    Rect box{0, 480, 480, 800};
    std::unique_ptr<KeyboardView> keys;
};

}  // namespace

TEST_F(KeyboardTest, EachKeyTellsTheParentWhatItTypes) {
    Rect r;
    const struct {
        wchar_t key;
        int code;
        int value;
    } cases[] = {
        {L'q', KeyboardView::NOTIFY_CHARACTER, 'q'}, {L'p', KeyboardView::NOTIFY_CHARACTER, 'p'},
        {L'a', KeyboardView::NOTIFY_CHARACTER, 'a'}, {L'm', KeyboardView::NOTIFY_CHARACTER, 'm'},
        {L' ', KeyboardView::NOTIFY_CHARACTER, ' '},
    };
    for (const auto& c : cases) {
        // Notices accumulate, so clearing them lets the count below prove one notice per tap.
        screen.notices.clear();
        ASSERT_TRUE(keys->layout().findKey(c.key, &r)) << char(c.key);
        tapKey(r);
        ASSERT_EQ(1u, screen.notices.size()) << char(c.key);
        EXPECT_EQ(c.code, screen.notices[0].code);
        EXPECT_EQ(c.value, screen.notices[0].value);
    }
    screen.notices.clear();
    tapKey(keys->layout().deleteKey());
    ASSERT_EQ(1u, screen.notices.size());
    EXPECT_EQ(KeyboardView::NOTIFY_DELETE, screen.notices[0].code);
}

TEST_F(KeyboardTest, KeysOfARowAreAsWideAsTheLongestRowAllowsAndCentred) {
    Rect q, a, z;
    ASSERT_TRUE(keys->layout().findKey(L'q', &q));
    ASSERT_TRUE(keys->layout().findKey(L'a', &a));
    ASSERT_TRUE(keys->layout().findKey(L'z', &z));
    // The ten keys of the longest row share 480 pixels, 48 each. Nine such keys leave 480 - 432 =
    // 48, a margin of 24 each side; seven leave 144, so 72.
    EXPECT_EQ(48, q.width());
    EXPECT_EQ(0, q.left);
    EXPECT_EQ(24, a.left) << "nine keys centred";
    EXPECT_EQ(72, z.left) << "seven keys centred";
    EXPECT_EQ(q.bottom, a.top);
    EXPECT_EQ(keys->layout().spaceKey().left, keys->layout().switchKey().right);
    EXPECT_EQ(480, keys->layout().deleteKey().right);
    wchar_t c = 0;
    // x 10 lies in the 24-pixel margin left of the second row.
    EXPECT_EQ(KeyboardView::HIT_NONE, keys->layout().keyAt(10, a.top + 5, &c))
        << "beside a short row";
}

TEST_F(KeyboardTest, TheSwitchKeyTurnsThePagesRoundAndAPressSlidOffTypesNothing) {
    tapKey(keys->layout().switchKey());
    EXPECT_EQ(1, keys->page());
    ASSERT_EQ(1u, screen.notices.size());
    EXPECT_EQ(KeyboardView::NOTIFY_PAGE, screen.notices[0].code);
    // The lookup covers the current page alone, and a null rectangle asks just whether the key
    // exists.
    EXPECT_FALSE(keys->layout().findKey(L'q', nullptr));
    EXPECT_TRUE(keys->layout().findKey(L'3', nullptr));
    tapKey(keys->layout().switchKey());
    EXPECT_EQ(0, keys->page());
    screen.notices.clear();
    Rect q, p;
    keys->layout().findKey(L'q', &q);
    keys->layout().findKey(L'p', &p);
    // Down on the first key, up on the tenth, 432 pixels to the right.
    press(q.left + 5, box.top + q.top + 5);
    release(p.left + 5, box.top + p.top + 5);
    pump();
    EXPECT_TRUE(screen.notices.empty());
}
