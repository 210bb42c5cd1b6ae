// The folder browser as a person walks it: the devices present, a card's folders, a song
// the library has not met played after its folder's scan, playlist files imported after
// the question, and a pulled card sending the browser back to the devices.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/DemoRootTest.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

class Folders : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        wav = host.path() + "/heard.wav";
    }
    void start() {
        player.reset(new PlayerRun(root, host.path() + "/player.log", "wav:" + wav));
        ASSERT_TRUE(player->ready()) << player->log();
    }
    // A row of the browser's list (110 pixels each below the title bar).
    void tapRow(int index) { tap(240, 72 + 55 + 110 * index); }
    // Now playing, a swipe to My Music, its "Folders" tile.
    void openFolders() {
        ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "300"}));
        ASSERT_TRUE(player->idle());
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
        tap(244 + 108, 254 + 108);
        ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    }

    std::string wav;
};

TEST_F(Folders, ACardArrivesAndItsUnknownSongPlaysAfterTheScanThenItIsPulled) {
    start();
    openFolders();
    EXPECT_TRUE(player->logShows("devices: 1", 5000));
    ASSERT_EQ(0, player->ctl({"card", "insert", "2"}));
    ASSERT_TRUE(onTop("SDInsertView"));
    tap(32 + 208 + 100, 200 + 300 - 40);  // "no": not scanned
    ASSERT_TRUE(onTop("FinderView"));
    EXPECT_TRUE(player->logShows("devices: 2", 5000));
    tapRow(1);
    EXPECT_TRUE(player->logShows("/mnt/external_sd: 1 rows", 5000));
    tapRow(0);
    EXPECT_TRUE(player->logShows("/mnt/external_sd/Second Suite: 2 rows", 5000));
    EXPECT_EQ(0, musicRows(root, "where path like '/mnt/external_sd/%'"));
    tapRow(0);
    // Its folder is scanned (only that folder), then it plays.
    std::string file = root + "/cards/sd2/Second Suite/Second 1.flac";
    ASSERT_TRUE(eventually([&] { return heardAt(wav, file) >= 0; }, 30000)) << player->log();
    EXPECT_EQ(2, musicRows(root, "where path like '/mnt/external_sd/%'"));
    ASSERT_TRUE(onTop("PlayingView"));

    int before = player->logCount("devices: 1");
    ASSERT_EQ(0, player->ctl({"card", "remove", "2"}));
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(eventually([&] { return player->logCount("devices: 1") > before; }, 5000));
}

TEST_F(Folders, APlaylistFileBecomesAPlaylistOnceAfterTheQuestion) {
    const std::string music = "/mnt/firstsd/Music";
    std::string m3u =
        "#EXTM3U\r\n"
        "/mnt/firstsd/Music/Aurora Tones/Dawn Suite/01 First Light.flac\r\n"  // absolute, CR LF
        "../Music/Harbor Lights/Night Ferry/01 Departure.mp3\n"               // relative, LF
        "..\\Music\\Continuum\\Seamless\\02 Seamless II.flac\r\n"             // Windows folders
        "../Music/Nowhere/missing.flac\r\n"                                   // no such file
        "../Music/Harbor Lights/Night Ferry/01 Departure.mp3\n";              // again
    ASSERT_TRUE(test::writeFile(root + "/cards/sd1/Playlists/Mixed.m3u", m3u));
    start();
    openFolders();
    tapRow(0);  // card 1
    EXPECT_TRUE(player->logShows("/mnt/firstsd: 2 rows", 5000)) << player->log();
    tapRow(1);  // Playlists
    EXPECT_TRUE(player->logShows("/mnt/firstsd/Playlists: 2 rows", 5000));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int ended = player->logCount("songs added from");
        tapRow(1);  // Mixed.m3u
        ASSERT_TRUE(onTop("MessageView"));
        tap(32 + 100, 200 + 300 - 40);  // yes
        ASSERT_TRUE(
            eventually([&] { return player->logCount("songs added from") > ended; }, 30000));
        ASSERT_TRUE(player->idle());
        EXPECT_EQ(3, members("Mixed"));
        EXPECT_EQ(1, queryInt(db, "select count(*) from playlist where name='Mixed'"));
    }
    EXPECT_EQ(1, queryInt(db,
                          "select count(*) from music join playlistmem on "
                          "music.md5=playlistmem.audio_md5 where music.path='" +
                              music + "/Harbor Lights/Night Ferry/01 Departure.mp3'"));
}

}  // namespace
