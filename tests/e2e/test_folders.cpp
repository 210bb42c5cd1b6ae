// The folder browser as a person walks it: the devices present, a card's folders, a song
// the library has not met played after its folder's scan, playlist files imported after
// the question, and a pulled card sending the browser back to the devices. Card 2 holds a
// cue album beside its sheet, five songs in a folder and a song copied in after the scan.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/Touches.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

const int kCueMs = 10000;  // each track of the cue album (under a minute)
const char* const kCueTitles[] = {"Cue One", "Cue Two", "Cue Three"};
const char* const kFive[] = {"e", "c", "a", "d", "b"};  // written out of order

bool noise(const std::string& file, int seconds, int seed, const std::string& title) {
    return test::noiseSong(file, seconds, seed, {"title=" + title, "artist=Card Two"});
}

// Card 2's extra folders, made once in the build folder: "Cue Folder" with a.flac, its
// sheet a.cue (three tracks), b.txt and sub/inner.flac; "Five" with a.flac .. e.flac and
// deeper/f.flac. "spare/bb.flac" is no part of the card: a test copies it in later.
std::string cardTwoMusic() {
    return test::madeOnce(binaryDir() + "/tests/e2e-card2-folders-v2", [](const std::string& work) {
        const std::string cue = work + "/card/Cue Folder", five = work + "/card/Five";
        bool ok = test::makeDirs(cue + "/sub") && test::makeDirs(five + "/deeper") &&
                  test::makeDirs(work + "/spare");
        ok = ok && noise(cue + "/a.flac", 3 * kCueMs / 1000, 31, "Whole");
        std::string sheet =
            "PERFORMER \"Card Two\"\r\nTITLE \"Cue Album\"\r\nFILE \"a.flac\" WAVE\r\n";
        for (int t = 0; t < 3; ++t)
            sheet += "  TRACK 0" + S(t + 1) + " AUDIO\r\n    TITLE \"" + kCueTitles[t] +
                     "\"\r\n    PERFORMER \"Card Two\"\r\n    INDEX 01 00:" +
                     (t * kCueMs < 10000 ? "0" : "") + S(t * kCueMs / 1000) + ":00\r\n";
        ok = ok && test::writeFile(cue + "/a.cue", sheet) &&
             test::writeFile(cue + "/b.txt", "notes\n");
        ok = ok && noise(cue + "/sub/inner.flac", 3, 32, "Inner");
        for (int i = 0; ok && i < 5; ++i)
            ok =
                noise(five + "/" + kFive[i] + ".flac", 20, 40 + i, std::string("Five ") + kFive[i]);
        ok = ok && noise(five + "/deeper/f.flac", 3, 46, "Five deeper");
        return ok && noise(work + "/spare/bb.flac", 20, 47, "Five bb");
    });
}

class Folders : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        wav = host.path() + "/heard.wav";
    }
    void start() { PlayerTest::start("wav:" + wav); }
    // A row of the browser's list (110 pixels each below the title bar).
    void tapRow(int index) { tap(240, test::rowCentreY(index)); }
    // Now playing, a swipe to My Music, its "Folders" tile. Once opened, the swipe
    // returns to the browser where it was.
    void openFolders() {
        ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "300"}));
        ASSERT_TRUE(player->idle());
        ASSERT_TRUE(eventually(
            [&] {
                std::string top = player->topScreen();
                return top == "MyMusiceFrameView" || top == "FinderView";
            },
            10000))
            << player->topScreen();
        if (player->topScreen() == "MyMusiceFrameView") tap(244 + 108, 254 + 108);
        ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    }

    // Card 2 holds the extra folders too.
    void fillCardTwo() {
        std::string music = cardTwoMusic();
        ASSERT_FALSE(music.empty());
        ASSERT_EQ(0, test::runProgram({"/bin/cp", "-a", music + "/card/.", root + "/cards/sd2"}));
    }
    // Card 2 inserted and scanned whole ("yes" to the question), its 12 songs in the library.
    void insertScannedCardTwo() {
        ASSERT_EQ(0, player->ctl({"card", "insert", "2"}));
        ASSERT_TRUE(onTop("SDInsertView")) << player->topScreen();
        tap(kYes.x, kYes.y);
        ASSERT_TRUE(eventually([&] { return musicRows(root, cardTwoSongs) == 12; }, 30000))
            << player->log();
        ASSERT_TRUE(eventually([&] { return player->topScreen() != "MediaScannerView"; }, 10000));
        ASSERT_TRUE(player->idle());
    }
    // From the device list: card 2, then one of its folders (Cue Folder, Five, Second Suite).
    void openCardTwoFolder(int row, const std::string& name, int rows) {
        tapRow(1);
        ASSERT_TRUE(player->logShows("/mnt/external_sd: 3 rows", 5000)) << player->log();
        int before = player->logCount("/mnt/external_sd/" + name + ": " + S(rows) + " rows");
        tapRow(row);
        ASSERT_EQ(before + 1,
                  player->logCount("/mnt/external_sd/" + name + ": " + S(rows) + " rows"));
    }
    // Now playing shows the song and the sink plays it.
    void plays(const std::string& title, const std::string& hostFile, int fromMs = 0,
               int toMs = 1 << 30) {
        ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
        EXPECT_TRUE(eventually([&] { return player->shownTitle() == title; }, 5000))
            << player->shownTitle();
        int at = -1;
        EXPECT_TRUE(eventually(
            [&] {
                at = heardAt(wav, hostFile);
                return at >= fromMs && at < toMs;
            },
            10000))
            << title << " heard at " << at;
    }
    std::vector<std::string> savedQueue() { return e2e::savedQueue(root); }
    void quit() {
        ASSERT_EQ(0, player->ctl({"quit"}));
        ASSERT_EQ(0, player->waitEnd(20000));
    }

    const std::string cardTwoSongs = "where path like '/mnt/external_sd/%'";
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
        // A box says what the import did; a tap closes it.
        ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
        EXPECT_EQ(1, player->logCount(std::string("told the user: ") + (round == 0 ? "3" : "0") +
                                      " songs added to Mixed"));
        tap(240, 400);
        ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
        EXPECT_EQ(3, members("Mixed"));
        EXPECT_EQ(1, queryInt(db, "select count(*) from playlist where name='Mixed'"));
    }
    EXPECT_EQ(1, queryInt(db,
                          "select count(*) from music join playlistmem on "
                          "music.md5=playlistmem.audio_md5 where music.path='" +
                              music + "/Harbor Lights/Night Ferry/01 Departure.mp3'"));
}

// Where the browser has nothing to list, and after a playlist file that cannot be read, it
// says so: an empty folder, no storage at all, a list that is not text.
TEST_F(Folders, AnEmptyFolderNoStorageAndAnUnreadableListSaySo) {
    ASSERT_TRUE(test::makeDirs(root + "/cards/sd1/Playlists/Empty"));
    ASSERT_TRUE(test::writeFile(root + "/cards/sd1/Playlists/Wide.m3u",
                                std::string("\xFF\xFE/\0m\0n\0t\0", 10)));
    start();
    openFolders();
    tapRow(0);  // card 1
    EXPECT_TRUE(player->logShows("/mnt/firstsd: 2 rows", 5000)) << player->log();
    tapRow(1);  // Playlists: Empty, Demo Mix.m3u, Wide.m3u
    EXPECT_TRUE(player->logShows("/mnt/firstsd/Playlists: 3 rows", 5000));
    tapRow(2);
    ASSERT_TRUE(onTop("MessageView"));
    tap(kYes.x, kYes.y);
    ASSERT_TRUE(eventually(
        [&] { return player->logCount("told the user: Nothing imported: the card is full") == 1; },
        30000))
        << player->log();
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    tap(240, 400);
    ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    EXPECT_EQ(0, queryInt(db, "select count(*) from playlist where name='Wide'"));

    tapRow(0);
    EXPECT_TRUE(player->logShows("/mnt/firstsd/Playlists/Empty: 0 rows", 5000));
    EXPECT_TRUE(player->emptyListTextShows());

    int before = player->logCount("devices: 0");
    ASSERT_EQ(0, player->ctl({"card", "remove", "1"}));
    ASSERT_TRUE(player->idle());
    ASSERT_TRUE(eventually([&] { return player->logCount("devices: 0") > before; }, 5000));
    EXPECT_TRUE(player->emptyListTextShows());
}

TEST_F(Folders, ACueFolderListsItsSubfolderItsFileAndItsTracksAndPullingTheCardEndsIt) {
    fillCardTwo();
    start();
    openFolders();
    insertScannedCardTwo();
    ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    EXPECT_TRUE(player->logShows("devices: 2", 5000));
    openCardTwoFolder(0, "Cue Folder", 5);  // b.txt and the sheet get no row
    const std::string dir = "/mnt/external_sd/Cue Folder";
    tapRow(0);
    EXPECT_TRUE(player->logShows(dir + "/sub: 1 rows", 5000));
    tap(36, 36);
    EXPECT_EQ(2, player->logCount(dir + ": 5 rows"));

    // The file, then its tracks in track order: each plays its stretch of a.flac.
    const std::string file = root + "/cards/sd2/Cue Folder/a.flac";
    const struct {
        int row;
        int track;
    } rows[] = {{4, 2}, {2, 0}, {3, 1}, {1, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        if (r.row != 4) openFolders();  // the browser kept its place
        tapRow(r.row);
        plays(kCueTitles[r.track], file, r.track * kCueMs, (r.track + 1) * kCueMs);
    }

    // Pulled while it is browsed: back to the device list, card 1 its first row.
    openFolders();
    int before = player->logCount("devices: 1");
    ASSERT_EQ(0, player->ctl({"card", "remove", "2"}));
    ASSERT_TRUE(player->idle());
    ASSERT_TRUE(eventually([&] { return player->logCount("devices: 1") > before; }, 5000));
    ASSERT_TRUE(onTop("FinderView")) << player->topScreen();
    tapRow(0);
    EXPECT_TRUE(player->logShows("/mnt/firstsd: 2 rows", 5000));
}

TEST_F(Folders, TheThirdOfFiveSongsPlaysWithTheFiveAsTheQueueInNameOrder) {
    fillCardTwo();
    start();
    insertScannedCardTwo();
    openFolders();
    openCardTwoFolder(1, "Five", 6);
    tapRow(3);  // after "deeper", a.flac and b.flac
    plays("Five c", root + "/cards/sd2/Five/c.flac");
    quit();
    EXPECT_EQ((std::vector<std::string>{"Five a", "Five b", "Five c", "Five d", "Five e"}),
              savedQueue());
}

// With the queue from elsewhere, a long press on the third of five songs and "Play": the
// five are the queue with it current, as a tap makes them.
TEST_F(Folders, PlayFromASongsOptionsQueuesItsFolderAsATapDoes) {
    fillCardTwo();
    start();
    insertScannedCardTwo();
    openFolders();
    openCardTwoFolder(1, "Five", 6);
    ASSERT_EQ(0, player->ctl({"touch", "down", "240", S(72 + 55 + 110 * 3)}));
    ASSERT_TRUE(onTop("MusicOptionView", 6000)) << player->topScreen();
    ASSERT_EQ(0, player->ctl({"touch", "up", "240", S(72 + 55 + 110 * 3)}));
    ASSERT_TRUE(player->idle());
    const Touch play = songOption(MusicOptionView::FN_PLAY);
    tap(play.x, play.y);
    plays("Five c", root + "/cards/sd2/Five/c.flac");
    ASSERT_EQ(0, player->ctl({"key", "next", "tap"}));
    plays("Five d", root + "/cards/sd2/Five/d.flac");
    quit();
    EXPECT_EQ((std::vector<std::string>{"Five a", "Five b", "Five c", "Five d", "Five e"}),
              savedQueue());
}

TEST_F(Folders, ASongCopiedOntoTheCardAfterItsScanIsScannedWithItsFolderOnlyThenPlayed) {
    fillCardTwo();
    start();
    insertScannedCardTwo();
    const std::string spare = cardTwoMusic() + "/spare/bb.flac";
    for (const char* to : {"/cards/sd2/Five/bb.flac", "/cards/sd2/Second Suite/late.flac"})
        ASSERT_EQ(0, test::runProgram({"/bin/cp", spare, root + to}));
    openFolders();
    openCardTwoFolder(1, "Five", 7);
    tapRow(3);  // bb.flac, after b.flac
    EXPECT_TRUE(player->logShows("externFileScanner external", 5000));
    ASSERT_TRUE(eventually([&] { return heardAt(wav, spare) >= 0; }, 30000)) << player->log();
    plays("Five bb", spare);
    EXPECT_EQ(1, musicRows(root, "where path='/mnt/external_sd/Five/bb.flac'"));
    EXPECT_EQ(0, musicRows(root, "where path='/mnt/external_sd/Second Suite/late.flac'"))
        << "only the song's own folder is scanned";
    quit();
    EXPECT_EQ(
        (std::vector<std::string>{"Five a", "Five b", "Five bb", "Five c", "Five d", "Five e"}),
        savedQueue());
}

}  // namespace
