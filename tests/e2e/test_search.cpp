// Searching My Music as a person does: the search tile, letters typed on the on-screen
// keyboard, the artist, album and songs they find at once, a tap that plays the song
// within its album, and back to the results and then to My Music; a song a folder scan
// adds is found at once, and once deleted it leaves the results on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "screens/playing/PlayingLayout.h"
#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/Touches.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/Process.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

const Touch kSearchTile = myMusicTile(MyMusiceFrameView::FN_SEARCH);
const Touch kBack = {40, 36};

Touch centre(const layout::Box& b) {
    return Touch{b.x + b.w / 2, b.y + b.h / 2};
}

class Search : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        if (HasFatalFailure()) return;
        // Björk's album on the card, in the library before the player starts.
        const std::string album = root + "/cards/sd1/Music/Bjork/Homogenic";
        ASSERT_TRUE(test::makeDirs(album));
        ASSERT_TRUE(test::noiseSong(album + "/01 Joga.flac", 4, 31,
                                    {"title=Jóga", "artist=Björk", "album=Homogenic", "track=1"}));
        ASSERT_TRUE(
            test::noiseSong(album + "/02 Hunter.flac", 4, 32,
                            {"title=Hunter", "artist=Björk", "album=Homogenic", "track=2"}));
        ASSERT_EQ(0, test::runProgram({binaryDir() + "/tavro-scan", "--root", root,
                                       "/mnt/firstsd/Music/Bjork"}));
        start();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    }
    // Back as often as it takes (up to six times) to reach that screen.
    void backTo(const std::string& screen) {
        for (int i = 0; i < 6 && player->topScreen() != screen; ++i) tap(kBack);
        ASSERT_TRUE(onTop(screen)) << player->topScreen();
    }
    void type(const char* letters) {
        for (const char* c = letters; *c != '\0'; ++c) tap(searchKey(wchar_t(*c)));
    }
};

}  // namespace

TEST_F(Search, TypingBjoListsTheArtistHerAlbumAndSongsAndATapPlaysTheSongInItsAlbum) {
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    tap(kSearchTile);
    ASSERT_TRUE(onTop("SearchView")) << player->topScreen() << player->log();
    tap(searchKey(L'b'));
    tap(searchKey(L'j'));
    tap(searchKey(L'o'));
    ASSERT_TRUE(player->logShows("search \"bjo\": 1 artists, 1 albums, 2 songs", 5000))
        << player->log();
    // Headings and hits: Artists, Björk, Albums, Homogenic, Songs, Hunter, Jóga.
    tap(searchResult(5));
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_TRUE(eventually([&] { return player->shownTitle() == "Hunter"; }, 5000))
        << player->shownTitle();
    // Back through the album to the results, then to My Music.
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    tap(Touch{40, 36});
    ASSERT_TRUE(onTop("SearchView")) << player->topScreen();
    tap(Touch{40, 36});
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(10000));
    EXPECT_EQ((std::vector<std::string>{"Jóga", "Hunter"}), savedQueue(root))
        << "the album is the queue";
}

TEST_F(Search, ASongAFolderScanAddsIsFoundAtOnceAndOnceDeletedLeavesTheResults) {
    // A folder the library has never read, the first of the card's.
    const std::string folder = root + "/cards/sd1/Added";
    ASSERT_TRUE(test::makeDirs(folder));
    const std::string file = folder + "/01 Pagan Poetry.flac";
    ASSERT_TRUE(test::noiseSong(
        file, 4, 33, {"title=Pagan Poetry", "artist=Björk", "album=Vespertine", "track=1"}));
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    tap(myMusicTile(MyMusiceFrameView::FN_FOLDERS));
    ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    tap(Touch{240, test::rowCentreY(0)});  // the first card
    tap(Touch{240, test::rowCentreY(0)});
    ASSERT_TRUE(player->logShows("/mnt/firstsd/Added: 1 rows", 5000)) << player->log();
    // Its song tapped: the folder is scanned, then the song plays.
    tap(Touch{240, test::rowCentreY(0)});
    ASSERT_TRUE(eventually([&] { return player->shownTitle() == "Pagan Poetry"; }, 30000))
        << player->shownTitle() << player->log();
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(player->idle());
    backTo("MyMusiceFrameView");
    tap(kSearchTile);
    ASSERT_TRUE(onTop("SearchView")) << player->topScreen();
    type("pag");
    ASSERT_TRUE(player->logShows("search \"pag\": 0 artists, 0 albums, 1 songs", 5000))
        << player->log();
    // Played from the results and deleted from now playing: the results follow.
    tap(searchResult(1));
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    tap(centre(kPlayingLayout.cover));
    tap(centre(kPlayingLayout.deleteSong));
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    tap(kYes);
    EXPECT_TRUE(eventually([&] { return access(file.c_str(), F_OK) != 0; }, 5000));
    EXPECT_TRUE(player->logShows("search \"pag\": 0 artists, 0 albums, 0 songs", 5000))
        << player->log();
    ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "200"}));
    ASSERT_TRUE(player->idle());
    backTo("SearchView");
    ASSERT_EQ(0, player->ctl({"quit"}));
    EXPECT_EQ(0, player->waitEnd(10000));
}
