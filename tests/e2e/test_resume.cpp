// An audiobook as a listener hears it: chapter A played to 1:33, then chapter B, then A
// again picks up 5 s before where it was left, however the player was left between (a
// quit, a power cut, a rescan, the card moved to the other slot); a power cut while A
// plays loses at most the last 30 s; "From start" on A's options plays it from its
// beginning. What is heard is read from the WAV sink and found in the chapters themselves.
#include <gtest/gtest.h>
#include <stdio.h>

#include <csignal>
#include <memory>
#include <string>

#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

const int kChapterSeconds = 150;
const int kLeftAt = 93000;      // 1:33
const int kResumeBack = 5000;   // a start goes back this far
const int kPlaceEvery = 30000;  // what a power cut may lose
const char* const kBook = "Audiobooks/The Long Road";

// A chapter of pink noise (no stretch repeats, so a few heard frames tell where), made once.
std::string chapterSource(const std::string& name, int seed) {
    return test::madeOnce(
        binaryDir() + "/e2e-chapter-" + name + "-v1.flac", [&](const std::string& work) {
            return test::noiseSong(
                work, kChapterSeconds, seed,
                {"title=Chapter " + name, "artist=The Reader", "album=The Long Road"});
        });
}

// The sink's file as it stands at places through a chapter (a plain WAV header, then the
// chapter from its start): what is heard is found at its place, also past 1:37, where
// frames times 1000 no longer fit 32 bits.
TEST(HeardInAChapter, TheSinksTailIsFoundAtItsPlaceThroughTheChapter) {
    const std::string a = chapterSource("A", 41);
    ASSERT_FALSE(a.empty());
    const std::string& pcm = decodedSong(a);
    test::TempDir host;
    const std::string wav = host.path() + "/heard.wav";
    for (int ms : {5000, kLeftAt, 98000, 133000, 149000}) {
        const size_t bytes = size_t(int64_t(ms) * 44100 / 1000) * 4;
        ASSERT_LE(bytes, pcm.size());
        std::string file = "RIFF";
        file += std::string("\0\0\0\0WAVEdata\0\0\0\0", 16);  // sizes fixed up at close
        file.append(pcm, 0, bytes);
        ASSERT_TRUE(test::writeFile(wav, file));
        EXPECT_NEAR(ms, heardAt(wav, a), 25) << "cut at " << ms << " ms";
    }
}

class Audiobook : public DemoRootTest {
protected:
    // The demo root with the two chapters in an Audiobooks folder of card 1, scanned, the
    // queue the two chapters with A current.
    void SetUp() override {
        DemoRootTest::SetUp();
        if (HasFatalFailure()) return;
        a = chapterSource("A", 41);
        b = chapterSource("B", 42);
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        const std::string folder = root + "/cards/sd1/" + kBook;
        ASSERT_TRUE(test::copyFile(a, folder + "/01 Chapter A.flac"));
        ASSERT_TRUE(test::copyFile(b, folder + "/02 Chapter B.flac"));
        scanOwnCardOne();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(queueSongs(root, {"Chapter A", "Chapter B"}));
        wav = host.path() + "/heard.wav";
        start();
    }
    void start() {
        player.reset();
        // A run rewrites the file only when it first plays.
        std::remove(wav.c_str());
        startRun("wav:" + wav);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually([&] { return player->activeView() == "Playing"; }, 10000));
    }
    // Where in the chapter the sink is once it plays it (-1 when it does not within ms).
    int heardIn(const std::string& chapter, int ms = 8000) {
        int at = -1;
        eventually([&] { return (at = heardAt(wav, chapter)) >= 0; }, ms);
        return at;
    }
    bool shows(const std::string& title) {
        return eventually([&] { return player->shownTitle() == title; }, 8000);
    }
    void key(const char* name) { ASSERT_EQ(0, player->ctl({"key", name, "tap"})); }
    // A from its start, a tap on the progress bar a little before 1:33, heard to 1:33,
    // then next: B plays.
    void playAToItsPlaceThenB() {
        ASSERT_TRUE(shows("Chapter A"));
        key("play");
        ASSERT_GE(heardIn(a), 0);
        // The bar's 420 pixels from x 30 span the chapter: about 1:20.
        ASSERT_EQ(0, player->ctl({"tap", S(30 + 420 * 80 / kChapterSeconds), "655"}));
        int at = -1;
        ASSERT_TRUE(eventually([&] { return (at = heardIn(a, 100)) >= 60000; }, 8000)) << at;
        ASSERT_LT(at, kLeftAt) << "the tap went past 1:33";
        ASSERT_TRUE(eventually([&] { return (at = heardIn(a, 100)) >= kLeftAt; }, 40000)) << at;
        key("next");
        ASSERT_TRUE(shows("Chapter B"));
        ASSERT_GE(heardIn(b), 0);
    }
    // A made current again: previous while B has just begun, or, with nothing playing,
    // previous then play (a queue with A current already only needs play).
    void backToA() {
        if (player->shownTitle() == "Chapter B") key("prev");
        ASSERT_TRUE(shows("Chapter A"));
        if (heardIn(a, 1500) < 0) key("play");
    }
    // Where A picks up: between 1:28 and 1:33.
    void expectAResumesBeforeItsPlace() {
        int at = heardIn(a);
        EXPECT_GE(at, kLeftAt - kResumeBack) << player->log();
        EXPECT_LE(at, kLeftAt);
    }

    std::string wav, a, b;
};

}  // namespace

TEST_F(Audiobook, ChapterAPlayedTo133ThenBThenAResumesBetween128And133) {
    playAToItsPlaceThenB();
    // B has played less than 5 s: previous goes back to A.
    backToA();
    expectAResumesBeforeItsPlace();
}

TEST_F(Audiobook, AfterAQuitAndAStartAResumesBetween128And133) {
    playAToItsPlaceThenB();
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000)) << player->log();
    start();
    EXPECT_TRUE(shows("Chapter B"));
    backToA();
    expectAResumesBeforeItsPlace();
}

TEST_F(Audiobook, APowerCutLosesAtMostTheLastThirtySeconds) {
    playAToItsPlaceThenB();
    // Cut while B plays: A's place was written when B began.
    ASSERT_TRUE(player->sendSignal(SIGKILL));
    player->waitEnd(20000);
    start();
    backToA();
    const int resumed = heardIn(a);
    EXPECT_GE(resumed, kLeftAt - kResumeBack) << player->log();
    EXPECT_LE(resumed, kLeftAt);

    // Cut 40 s into A: of what was heard since, only the last 30 s may be lost.
    int cutAt = -1;
    ASSERT_TRUE(eventually([&] { return (cutAt = heardIn(a, 100)) >= resumed + 40000; }, 60000))
        << cutAt;
    ASSERT_TRUE(player->sendSignal(SIGKILL));
    player->waitEnd(20000);
    start();
    backToA();
    const int again = heardIn(a);
    EXPECT_GE(again, cutAt - kPlaceEvery - kResumeBack - 1000) << player->log();
    EXPECT_LE(again, cutAt - kResumeBack + 1000);
    EXPECT_GT(again, kLeftAt) << "the place moved on while A played";
}

TEST_F(Audiobook, AfterARescanAResumesBetween128And133) {
    playAToItsPlaceThenB();
    key("play");  // B paused
    ASSERT_TRUE(player->idle());
    // The chapters changed on the card: the rescan reads them again.
    ASSERT_EQ(0, test::runProgram({"find", root + "/cards/sd1/" + kBook, "-type", "f", "-exec",
                                   "touch", "-d", "2030-01-01", "{}", "+"}));
    ASSERT_TRUE(player->rescanFromSettings(0)) << player->log();  // card 1
    ASSERT_TRUE(player->logShows("MEDIA_SCANNER_END", 60000)) << player->log();
    EXPECT_TRUE(player->logShows("files new or changed", 1)) << player->log();
    ASSERT_TRUE(onTop("PlayingView")) << player->log();
    ASSERT_TRUE(player->idle());
    backToA();
    expectAResumesBeforeItsPlace();
}

TEST_F(Audiobook, AfterTheCardMovesToTheOtherSlotAResumesBetween128And133) {
    playAToItsPlaceThenB();
    moveCardOneToSlotTwo();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return player->logShows("songs back", 1); }, 5000))
        << player->log();
    ASSERT_TRUE(onTop("PlayingView")) << player->log();
    ASSERT_TRUE(player->idle());
    EXPECT_EQ(2, musicRows(root, "where path like '/mnt/external_sd/Audiobooks/%'"));
    EXPECT_TRUE(shows("Chapter B")) << "now playing shows the song that came back";
    backToA();
    expectAResumesBeforeItsPlace();
}

TEST_F(Audiobook, FromStartOnTheChaptersOptionsPlaysItFromItsBeginning) {
    playAToItsPlaceThenB();
    // Now playing, then My Music, then its songs.
    ASSERT_EQ(0, player->ctl({"swipe", "60", "400", "420", "400", "200"}));
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    ASSERT_TRUE(player->idle());
    const FrameTile* songs = nullptr;
    for (const FrameTile& t : MyMusiceFrameView::kTiles)
        if (t.code == MyMusiceFrameView::FN_SONGS) songs = &t;
    ASSERT_NE(nullptr, songs);
    ASSERT_EQ(
        0, player->ctl({"tap", S(songs->x + songs->width / 2), S(songs->y + songs->height / 2)}));
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    ASSERT_TRUE(player->idle());
    // The songs list is in title order.
    const int row = int(queryInt(root + "/data/tavro.db",
                                 "select count(*) from music where title_key<'chapter a'"));
    ASSERT_GE(row, 0);
    ASSERT_EQ(0, player->ctl({"touch", "down", "240", S(test::rowCentreY(row))}));
    ASSERT_TRUE(onTop("MusicOptionView", 6000)) << player->topScreen();
    ASSERT_EQ(0, player->ctl({"touch", "up", "240", S(test::rowCentreY(row))}));
    ASSERT_TRUE(player->idle());
    const FrameTile* fromStart = nullptr;
    for (const FrameTile& t : MusicOptionView::kPlaceTiles)
        if (t.code == MusicOptionView::FN_PLAY_FROM_START) fromStart = &t;
    ASSERT_NE(nullptr, fromStart);
    ASSERT_EQ(0, player->ctl({"tap", S(fromStart->x + fromStart->width / 2),
                              S(fromStart->y + fromStart->height / 2)}));
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_TRUE(shows("Chapter A"));
    int at = heardIn(a);
    EXPECT_GE(at, 0);
    EXPECT_LT(at, 3000) << "from its beginning";
    // And from then on it keeps its new place: a pause, a quit, a start resume near it.
    ASSERT_TRUE(eventually([&] { return (at = heardIn(a, 100)) >= 8000; }, 15000)) << at;
    key("play");
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000)) << player->log();
    start();
    backToA();
    int resumed = heardIn(a);
    EXPECT_GE(resumed, at - kResumeBack);
    EXPECT_LT(resumed, at);
}
