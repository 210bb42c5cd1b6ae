// The letter rail of a list: a touch or a drag on it brings the first row of the letter
// under the finger to the top (a letter without rows: the next one that has rows), the
// list's end never comes above the bottom, and it takes no touch on a short list.
#include <gtest/gtest.h>

#include <vector>

#include "WidgetEnv.h"
#include "widgets/ListView.h"

using namespace tavro;
using namespace tavro::test;

namespace {

class Rail : public ListScreenTest {
protected:
    // Letters A..E with their first rows (-1: none).
    void letters(std::vector<int> firstRows) {
        std::vector<RailLetter> l(firstRows.size());
        for (size_t i = 0; i < l.size(); ++i) {
            l[i].text[0] = wchar_t(L'A' + i);
            l[i].firstRow = firstRows[i];
        }
        list->setLetters(l);
        pump();
    }
    // The y on the screen of letter i of n on a list from y 100 to 800.
    static int letterY(int i, int n) { return 100 + 700 * i / n + 700 / n / 2; }
    int topRow() { return -list->getScrollY() / 110; }
};

}  // namespace

TEST_F(Rail, ATouchBringsTheLettersFirstRowToTheTopAndADragFollowsTheFinger) {
    build(100);
    letters({0, 10, -1, 40, 60});
    const struct {
        int letter;
        int top;
    } cases[] = {{1, 10}, {3, 40}, {2, 40}, {0, 0}};
    for (const auto& c : cases) {
        tap(460, letterY(c.letter, 5));
        pump();
        EXPECT_EQ(c.top, topRow()) << c.letter;
    }
    press(460, letterY(0, 5));
    press(460, letterY(1, 5));
    pump();
    EXPECT_EQ(10, topRow());
    EXPECT_EQ(1, list->railTouched()) << "the large letter shows while the finger is down";
    press(460, letterY(3, 5));
    pump();
    EXPECT_EQ(40, topRow());
    release(460, letterY(3, 5));
    pump();
    EXPECT_EQ(-1, list->railTouched());
    EXPECT_TRUE(screen->notices.empty()) << "no row was tapped";
}

TEST_F(Rail, TheListsEndStaysAtTheBottomAndTheLastLetterWithRowsTakesTheRest) {
    build(100);
    letters({0, 10, 97, -1, -1});
    tap(460, letterY(2, 5));
    pump();
    EXPECT_EQ(list->getContentHeight() - 700, -list->getScrollY());
    tap(460, letterY(4, 5));
    pump();
    EXPECT_EQ(list->getContentHeight() - 700, -list->getScrollY());
    EXPECT_EQ(97, list->railTarget(4));
}

TEST_F(Rail, AShortListHasNoRailAndTheBarZoneStillPressesItsRows) {
    build(10);
    letters({0, 3, -1, -1, -1});
    EXPECT_FALSE(list->hasRail());
    tap(460, 100 + 110 * 3 + 50);
    pump();
    ASSERT_EQ(1u, screen->notices.size());
    EXPECT_EQ(3, screen->notices[0].value);
}
