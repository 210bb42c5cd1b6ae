// The letter rail of the artists list as a person uses it, in the rail of each UI
// language's alphabet: a finger put down at the top of the rail and drawn to a letter
// (Latin 'W', Russian 'П', Japanese 'さ') leaves the letter's first artist at the top of
// the list.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/RailArtists.h"
#include "tests/e2e/Touches.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace tavro {
namespace e2e {
// Test names and failures name the world.
inline void PrintTo(const RailWorld& world, std::ostream* out) {
    *out << world.name;
}
}  // namespace e2e
}  // namespace tavro

namespace {

class LetterRail : public DemoRootTest, public ::testing::WithParamInterface<RailWorld> {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(makeRailWorld(root, GetParam()));
        start();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    }
    void TearDown() override { gCollation.setLanguage(0); }
    void touch(const char* what, Touch t) {
        ASSERT_EQ(0, player->ctl({"touch", what, S(t.x), S(t.y)}));
    }
};

}  // namespace

TEST_P(LetterRail, ADragToALetterShowsItsFirstArtistAtTheTop) {
    const RailWorld& world = GetParam();
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    const Touch artists = myMusicTile(MyMusiceFrameView::FN_ARTISTS);
    tap(artists.x, artists.y);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    const Touch top = railPoint(world.language, L"#");
    const Touch to = railPoint(world.language, world.letter);
    ASSERT_GE(top.y, 0);
    ASSERT_GT(to.y, top.y);
    touch("down", top);
    touch("move", Touch{to.x, (top.y + to.y) / 2});
    touch("move", to);
    ASSERT_EQ(0, player->ctl({"touch", "up", S(to.x), S(to.y)}));
    ASSERT_TRUE(player->idle());
    // The top row is the letter's first artist: its album, then its song, which plays.
    tap(240, test::rowCentreY(0));
    tap(240, test::rowCentreY(0));
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_TRUE(eventually([&] { return player->shownTitle() == world.first; }, 5000))
        << player->shownTitle();
    ASSERT_EQ(0, player->ctl({"quit"}));
    EXPECT_EQ(0, player->waitEnd(10000));
}

INSTANTIATE_TEST_SUITE_P(Languages, LetterRail,
                         ::testing::Values(kLatinRail, kRussianRail, kJapaneseRail),
                         [](const ::testing::TestParamInfo<RailWorld>& info) {
                             return std::string(info.param.name);
                         });
