// The letter rail of the artists list as a person uses it: a finger put down at the top
// of the rail and drawn to 'W' leaves the first W artist at the top of the list.
#include <gtest/gtest.h>
#include <wchar.h>

#include <memory>
#include <string>

#include "library/LetterIndex.h"
#include "screens/common/Layout.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/Touches.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/Process.h"
#include "tests/support/TestEnv.h"
#include "widgets/ListView.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

// One song each; enough artists after the first W one to fill a page below it.
const char* const kArtists[] = {"Alba",  "Bruno", "Cleo",  "Dario", "Elio", "Flora", "Gina",
                                "Hugo",  "Ines",  "Juno",  "Kai",   "Lena", "Milo",  "Nora",
                                "Otto",  "Pia",   "Quinn", "Rosa",  "Sven", "Uma",   "Vera",
                                "Wilco", "Wanda", "Xenia", "Yara",  "Yoko", "Zappa", "Zora"};
const char* const kFirstW = "Wanda";

// The panel point of letter `letter` on the rail of a list below the title bar.
Touch railPoint(const wchar_t* letter) {
    const Rect list = layout::belowTitle(layout::kScreenWidth, layout::kScreenHeight);
    const int n = gLetterIndex.count();
    int i = 0;
    for (; i < n; ++i) {
        wchar_t l[LetterIndex::kLabelMax];
        gLetterIndex.label(i, l);
        if (wcscmp(l, letter) == 0) break;
    }
    if (i == n) return Touch{-1, -1};
    return Touch{list.right - ListView::kRailWidth / 2,
                 list.top + (i * list.height() + list.height() / 2) / n};
}

class LetterRail : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeDemoRoot(host.path() + "/root");
        ASSERT_FALSE(root.empty());
        const std::string music = root + "/cards/sd1/Music/Rail";
        int seed = 40;
        for (const char* a : kArtists) {
            const std::string album = music + "/" + a;
            ASSERT_TRUE(test::makeDirs(album));
            ASSERT_TRUE(
                test::noiseSong(album + "/1.flac", 1, seed++,
                                {std::string("title=Song of ") + a, std::string("artist=") + a,
                                 "album=Works of " + std::string(a), "track=1"}));
        }
        ASSERT_EQ(0, test::runProgram(
                         {binaryDir() + "/tavro-scan", "--root", root, "/mnt/firstsd/Music/Rail"}));
        ASSERT_TRUE(usedBefore(root));
        ASSERT_TRUE(storeNote(root, "system_language_id", 0));
        log = host.path() + "/player.log";
        player.reset(new PlayerRun(root, log));
        ASSERT_TRUE(player->ready()) << player->log();
        ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    }
    void tap(int x, int y) {
        ASSERT_EQ(0, player->ctl({"tap", S(x), S(y)}));
        ASSERT_TRUE(player->idle());
    }
    void touch(const char* what, Touch t) {
        ASSERT_EQ(0, player->ctl({"touch", what, S(t.x), S(t.y)}));
    }
    bool onTop(const std::string& screen) {
        return eventually([&] { return player->topScreen() == screen; }, 10000);
    }

    test::TempDir host;
    std::string root, log;
    std::unique_ptr<PlayerRun> player;
};

}  // namespace

TEST_F(LetterRail, ADragToWShowsTheFirstWArtistAtTheTop) {
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    const Touch artists = myMusicTile(MyMusiceFrameView::FN_ARTISTS);
    tap(artists.x, artists.y);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    const Touch a = railPoint(L"A"), m = railPoint(L"M"), w = railPoint(L"W");
    ASSERT_GE(w.y, 0);
    touch("down", a);
    touch("move", m);
    touch("move", w);
    ASSERT_EQ(0, player->ctl({"touch", "up", S(w.x), S(w.y)}));
    ASSERT_TRUE(player->idle());
    // The top row is the first W artist: her album, then her song, which plays.
    tap(240, test::rowCentreY(0));
    tap(240, test::rowCentreY(0));
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_TRUE(
        eventually([&] { return player->shownTitle() == std::string("Song of ") + kFirstW; }, 5000))
        << player->shownTitle();
    ASSERT_EQ(0, player->ctl({"quit"}));
    EXPECT_EQ(0, player->waitEnd(10000));
}
