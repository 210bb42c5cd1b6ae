// The History screen's lists as a person meets them on the demo card: an album copied onto
// the card and scanned with its folder leads Recently added; Most played follows the
// counts, one of them raised by a play heard through; Never played leaves the played songs
// out, sorts by title and its rail finds a letter. A tap in each plays the list as the
// queue, as the Songs list does: the next key walks down the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/RailArtists.h"
#include "tests/e2e/Touches.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

const char* const kNewAlbum[] = {"Gale One", "Gale Two", "Gale Three"};
const int kLongAgo = 3 * 24 * 3600;

class History : public DemoRootTest {
protected:
    // audio: the paced null sink, so that songs last as long as they play, or the WAV
    // sink, which plays them out as fast as they decode.
    void start(const std::string& audio = "null") {
        PlayerTest::start(audio);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    }
    void swipeToMyMusic() {
        ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "300"}));
        ASSERT_TRUE(player->idle());
    }
    // Now playing, My Music, its History tile, one of the lists.
    void openList(int function) {
        swipeToMyMusic();
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
        const Touch history = myMusicTile(MyMusiceFrameView::FN_HISTORY);
        tap(history.x, history.y);
        ASSERT_TRUE(onTop("MusicHistoryView")) << player->topScreen();
        const Touch list = historyTile(function);
        tap(list.x, list.y);
        ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    }
    // A tap on a row: now playing shows that song.
    void playRow(int row, const std::string& title) {
        tap(240, test::rowCentreY(row));
        ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
        EXPECT_TRUE(eventually([&] { return player->shownTitle() == title; }, 5000))
            << player->shownTitle();
    }
    // The next key: now playing shows that song.
    void next(const std::string& title) {
        ASSERT_EQ(0, player->ctl({"key", "next", "tap"}));
        EXPECT_TRUE(eventually([&] { return player->shownTitle() == title; }, 5000))
            << title << ": " << player->shownTitle();
    }
    // The list shows that many rows once painted.
    bool listed(int rows) { return player->logShows("rePaintList count=" + S(rows) + " ", 10000); }
    // A short queue as the player saved it at its end (a queue of more than half the
    // library is stored unordered).
    std::vector<std::string> queueAfterQuit() {
        EXPECT_EQ(0, player->ctl({"quit"}));
        EXPECT_EQ(0, player->waitEnd(20000));
        return savedQueue(root);
    }
    long long plays(const std::string& title) {
        return queryInt(db,
                        "select s.plays from songstats s join music m on s.cardpath=m.cardpath "
                        "and s.track=-1 where m.title='" +
                            title + "'");
    }
};

}  // namespace

// The new album sorts last by path ("Aurora Zephyr" after the demo's "Aurora Tones" and
// before the rest), yet comes first: it was met last.
TEST_F(History, AnAlbumCopiedOntoTheCardLeadsRecentlyAddedOnceItsFolderIsScanned) {
    ASSERT_TRUE(ageFirstSeen(root, kLongAgo));
    const std::string album = root + "/cards/sd1/Music/Aurora Zephyr/Gusts";
    ASSERT_TRUE(test::makeDirs(album));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(test::noiseSong(album + "/0" + S(i + 1) + ".flac", 20, 60 + i,
                                    {std::string("title=") + kNewAlbum[i], "artist=Aurora Zephyr",
                                     "album=Gusts", "track=" + S(i + 1)}));
    const long long before = musicRows(root);
    start();

    // The folder browser: card 1, Music, the new artist, its album, its first song, which
    // the library does not know yet: its folder is scanned, then it plays.
    swipeToMyMusic();
    const Touch folders = myMusicTile(MyMusiceFrameView::FN_FOLDERS);
    tap(folders.x, folders.y);
    ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(player->logShows("/mnt/firstsd: ", 5000)) << player->log();
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(player->logShows("/mnt/firstsd/Music: 8 rows", 5000)) << player->log();
    tap(240, test::rowCentreY(1));
    ASSERT_TRUE(player->logShows("/mnt/firstsd/Music/Aurora Zephyr: 1 rows", 5000))
        << player->log();
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(player->logShows("/mnt/firstsd/Music/Aurora Zephyr/Gusts: 3 rows", 5000))
        << player->log();
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(player->logShows("externFileScanner external", 5000)) << player->log();
    ASSERT_TRUE(eventually([&] { return musicRows(root) == before + 3; }, 30000)) << player->log();
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();

    // Back from the folders to My Music, then Recently added.
    swipeToMyMusic();
    for (int i = 0; i < 8 && player->topScreen() == "FinderView"; ++i) tap(36, 36);
    ASSERT_EQ("MyMusiceFrameView", player->topScreen());
    ASSERT_EQ(0, player->ctl({"swipe", "400", "400", "60", "400", "200"}));
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    openList(MusicHistoryView::FN_RECENTLY_ADDED);
    EXPECT_TRUE(listed(int(before) + 3)) << "every song is listed";
    playRow(0, kNewAlbum[0]);
    next(kNewAlbum[1]);
    next(kNewAlbum[2]);
    ASSERT_EQ(0, player->ctl({"key", "next", "tap"}));
    EXPECT_TRUE(eventually(
        [&] {
            const std::string t = player->shownTitle();
            return !t.empty() && t.find("Gale") == std::string::npos;
        },
        5000))
        << "then the songs met before: " << player->shownTitle();
}

// Open Water 5 plays, Departure and Grass 2 each (Departure the later), then Grass heard
// through once: 5, 3, 2. The songs never played are not listed.
TEST_F(History, MostPlayedListsTheSongsByTheirCountsAndFollowsAPlayHeardThrough) {
    ASSERT_TRUE(storePlays(root, "Open Water", 5, 1000));
    ASSERT_TRUE(storePlays(root, "Departure", 2, 3000));
    ASSERT_TRUE(storePlays(root, "Grass", 2, 2000));
    ASSERT_TRUE(queueSongs(root, {"Grass"}));
    start("wav:" + host.path() + "/heard.wav");
    ASSERT_EQ(0, player->ctl({"key", "play", "tap"}));
    ASSERT_TRUE(eventually([&] { return plays("Grass") == 3; }, 20000)) << player->log();

    openList(MusicHistoryView::FN_MOST_PLAYED);
    EXPECT_TRUE(listed(3));
    playRow(0, "Open Water");
    const std::vector<std::string> queue = queueAfterQuit();
    EXPECT_EQ((std::vector<std::string>{"Open Water", "Grass", "Departure"}), queue);
    std::vector<long long> counts;
    for (const std::string& t : queue) counts.push_back(plays(t));
    EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend())) << "most first";
}

// With Noise One and Open Water played, a drag on the rail to N leaves Noise Three at the
// top; the songs follow in the Songs list's title order, Open Water left out.
TEST_F(History, NeverPlayedLeavesThePlayedOutSortsByTitleAndItsRailFindsALetter) {
    ASSERT_TRUE(storePlays(root, "Noise One", 1, 1000));
    ASSERT_TRUE(storePlays(root, "Open Water", 2, 2000));
    start();
    openList(MusicHistoryView::FN_NEVER_PLAYED);
    EXPECT_TRUE(listed(int(musicRows(root)) - 2));
    const Touch a = railPoint(0, L"A"), n = railPoint(0, L"N");
    ASSERT_GE(n.y, 0);
    ASSERT_EQ(0, player->ctl({"touch", "down", S(a.x), S(a.y)}));
    ASSERT_EQ(0, player->ctl({"touch", "move", S(n.x), S(n.y)}));
    ASSERT_EQ(0, player->ctl({"touch", "up", S(n.x), S(n.y)}));
    ASSERT_TRUE(player->idle());
    playRow(0, "Noise Three");
    next("Noise Two");
    next("Open Sky");
    next("Overture");
}
