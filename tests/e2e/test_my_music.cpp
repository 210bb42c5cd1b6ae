// My Music and the option screens as a person meets them on the demo card: a swipe from
// now playing opens the music home; a long press on a song shows its options, whose
// information screen shows the stream figures of the song that plays and blanks for any
// other; deleting the playing song stops it and takes its file and rows; an artist's
// options play all of that artist's songs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/Touches.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

// Centres of the tiles and rows on the panel.
const Touch kSongsTile = myMusicTile(MyMusiceFrameView::FN_SONGS);
const Touch kArtistsTile = myMusicTile(MyMusiceFrameView::FN_ARTISTS);
const Touch kOptionPlay = songOption(MusicOptionView::FN_PLAY);
const Touch kOptionInfo = songOption(MusicOptionView::FN_INFORMATION);
const Touch kOptionDelete = songOption(MusicOptionView::FN_DELETE);
const Touch kGroupPlay = groupOption(MusicGroupOption::FN_PLAY);

class MyMusic : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        wav = host.path() + "/heard.wav";
    }
    void start(const std::vector<std::string>& queued) {
        if (!queued.empty()) {
            ASSERT_TRUE(queueSongs(root, queued));
        }
        std::remove(wav.c_str());
        PlayerTest::start("wav:" + wav);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually([&] { return player->activeView() == "Playing"; }, 10000));
    }
    void openMyMusic() {
        ASSERT_EQ(player->ctl({"swipe", "60", "300", "400", "300", "200"}), 0);
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
        player->idle();
    }
    // My Music, artists, the artist of the noise songs, its album: the noise songs in
    // track order.
    void openNoiseSuite() {
        openMyMusic();
        tap(kArtistsTile.x, kArtistsTile.y);
        ASSERT_TRUE(onTop("MediaView"));
        long long before =
            queryInt(db,
                     "select count(distinct artist_key) from music where artist_key < "
                     "'test signals'");
        ASSERT_GE(before, 0);
        ASSERT_LT(before, 7) << "the artist's row is on the first screen";
        tap(240, test::rowCentreY(int(before)));
        tap(240, test::rowCentreY(0));  // its one album
    }
    bool playing(const std::string& title) {
        std::string file = songFile(root, title);
        return !file.empty() && eventually([&] { return heardAt(wav, file) >= 0; }, 8000);
    }
    bool silentFor(int ms) {
        size_t before = wavData(wav).size();
        for (int i = 0; i < ms / 20; ++i) pause20();
        return wavData(wav).size() == before;
    }
    // Lit pixels of the figure rows' values (right of their labels).
    int litFigurePixels() {
        PixelHolder shot;
        if (!player->screenshot(&shot) || shot.width < 480) return -1;
        int lit = 0;
        for (int y = 100; y < 260; ++y)
            for (int x = 180; x < 480; ++x) {
                uint32_t p = shot.pixels[y * shot.width + x];
                int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                if (std::max(r, std::max(g, b)) > 0x50) ++lit;
            }
        return lit;
    }

    std::string wav;
};

}  // namespace

TEST_F(MyMusic, ASwipeOpensItsTilesAndAnotherReturnsToNowPlaying) {
    start({});
    openMyMusic();
    bool named = false;
    for (const ViewLine& v : player->views()) named = named || v.name == "My Music";
    EXPECT_TRUE(named);
    tap(kSongsTile.x, kSongsTile.y);
    EXPECT_TRUE(onTop("MediaView")) << player->topScreen();
    // Back from the top list: the frame again, then a swipe to the left: now playing.
    tap(36, 36);
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    ASSERT_EQ(player->ctl({"swipe", "400", "400", "60", "400", "200"}), 0);
    EXPECT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_EQ("Playing", player->activeView());
}

TEST_F(MyMusic, InformationShowsThePlayingSongsFiguresAndBlanksForAnother) {
    start({"Noise One", "Noise Two"});
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(playing("Noise One"));
    openNoiseSuite();

    longPress(240, test::rowCentreY(0), "MusicOptionView");
    tap(kOptionInfo.x, kOptionInfo.y);
    ASSERT_TRUE(onTop("MusicInfoView")) << player->topScreen();
    EXPECT_TRUE(player->logShows("show playing music info.", 5000));
    int shown = litFigurePixels();
    tap(36, 36);  // the title bar closes it
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();

    longPress(240, test::rowCentreY(1), "MusicOptionView");
    tap(kOptionInfo.x, kOptionInfo.y);
    ASSERT_TRUE(onTop("MusicInfoView")) << player->topScreen();
    int blank = litFigurePixels();
    EXPECT_EQ(1, player->logCount("show playing music info."));
    // Four values of a few characters each against four single spaces.
    EXPECT_GT(shown, blank + 200) << shown << " against " << blank;
    EXPECT_TRUE(playing("Noise One")) << "looking never stops the music";
}

TEST_F(MyMusic, DeletingThePlayingSongStopsItAndTakesItsFileAndRows) {
    start({"Noise One", "Noise Two"});
    std::string file = songFile(root, "Noise One");
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(playing("Noise One"));
    openNoiseSuite();

    longPress(240, test::rowCentreY(0), "MusicOptionView");
    tap(kOptionDelete.x, kOptionDelete.y);
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    tap(kYes.x, kYes.y);
    EXPECT_TRUE(eventually([&] { return access(file.c_str(), F_OK) != 0; }, 5000));
    EXPECT_EQ(0, musicRows(root, "where title='Noise One'"));
    EXPECT_EQ(1, musicRows(root, "where title='Noise Two'"));
    EXPECT_TRUE(silentFor(1000)) << "playback stopped";
    std::string text = player->log();
    size_t stopped = text.find("stop the song before deleting");
    size_t deleted = text.find("deleted /mnt/firstsd/Music/Test Signals/Noise Suite/01 Noise One");
    ASSERT_NE(std::string::npos, stopped);
    ASSERT_NE(std::string::npos, deleted);
    EXPECT_LT(stopped, deleted);
    EXPECT_TRUE(onTop("MediaView")) << player->topScreen();

    // The next start finds the queue without it.
    ASSERT_EQ(player->ctl({"quit"}), 0);
    ASSERT_GE(player->waitEnd(20000), 0);
    EXPECT_EQ(1, musicRows(root, "where inplay>0"));
}

TEST_F(MyMusic, AnArtistsOptionsPlayEveryOneOfItsSongs) {
    start({"Noise One"});
    openMyMusic();
    tap(kArtistsTile.x, kArtistsTile.y);
    ASSERT_TRUE(onTop("MediaView"));
    std::string artist =
        queryText(db, "select artist from music group by artist order by artist_key limit 1");
    ASSERT_FALSE(artist.empty());
    longPress(240, test::rowCentreY(0), "MusicGroupOption");
    tap(kGroupPlay.x, kGroupPlay.y);
    std::string first =
        queryText(db, "select title from music where artist='" + artist + "' order by _id limit 1");
    EXPECT_TRUE(playing(first)) << first;

    // What was queued is what a restart finds: the artist's songs and nothing else.
    ASSERT_EQ(player->ctl({"quit"}), 0);
    ASSERT_GE(player->waitEnd(20000), 0);
    long long songs = musicRows(root, "where artist='" + artist + "'");
    EXPECT_GT(songs, 1);
    EXPECT_EQ(songs, musicRows(root, "where inplay>0"));
    EXPECT_EQ(songs, musicRows(root, "where inplay>0 and artist='" + artist + "'"));
}

// Songs open, card 1 pulled (the list empties) and put back, "yes" in the card dialog:
// when its scan ends the open list shows the card's songs again.
TEST_F(MyMusic, AnOpenListShowsTheSongsOfACardScannedAgain) {
    start({});
    const long long songs = musicRows(root);
    ASSERT_GT(songs, 0);
    openMyMusic();
    tap(kSongsTile.x, kSongsTile.y);
    ASSERT_TRUE(onTop("MediaView"));
    const std::string full = "rePaintList count=" + S(songs) + " ";
    ASSERT_TRUE(player->logShows(full, 10000)) << player->log();
    ASSERT_EQ(player->ctl({"card", "remove", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return musicRows(root) == 0; }, 10000));
    ASSERT_TRUE(player->idle());
    const int before = player->logCount(full);
    ASSERT_EQ(player->ctl({"card", "insert", "1"}), 0);
    ASSERT_TRUE(onTop("SDInsertView")) << player->topScreen();
    ASSERT_TRUE(player->idle());
    tap(kYes.x, kYes.y);
    ASSERT_TRUE(eventually([&] { return musicRows(root) == songs; }, 30000)) << player->log();
    EXPECT_TRUE(eventually([&] { return player->logCount(full) > before; }, 10000))
        << player->log();
}

// With card 1 gone each library list is empty: it says what to do instead of showing
// nothing but the wallpaper, also the list that was open when the card went.
TEST_F(MyMusic, AnEmptyListSaysWhatToDo) {
    start({});
    openMyMusic();
    tap(kSongsTile.x, kSongsTile.y);
    ASSERT_TRUE(onTop("MediaView"));
    ASSERT_EQ(player->ctl({"card", "remove", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return musicRows(root) == 0; }, 10000));
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(player->emptyListTextShows());
    for (int tile : {MyMusiceFrameView::FN_ALBUMS, MyMusiceFrameView::FN_ARTISTS,
                     MyMusiceFrameView::FN_GENRES}) {
        SCOPED_TRACE(tile);
        tap(36, 36);  // back to My Music
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
        const Touch t = myMusicTile(tile);
        tap(t.x, t.y);
        ASSERT_TRUE(onTop("MediaView"));
        EXPECT_TRUE(player->emptyListTextShows());
    }
}
