// Albums and artists as a person knows them: a compilation is one album under "Various
// artists" and under each of its artists, a song of two artists is under both, and the
// artists list reads in human order (articles aside, accents with their letters).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/PlayerRun.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

struct Song {
    const char* folder;
    const char* title;
    const char* artist;
    const char* album;
};

// Artists in the order the list shows them (byte order would put "The" under T and Ü
// last): The Avalanches, Dee, Fox, Jones & Co., Smith, Ülf, Various artists. Albums:
// Duet, Hits, Since I Left, Umlaut.
const Song kSongs[] = {
    {"Hits", "Hit One", "Dee", "Hits"},
    {"Hits", "Hit Two", "Fox", "Hits"},
    {"Pair", "Duet", "Smith; Jones & Co.", "Duet"},
    {"Avalanches", "Avalanche Song", "The Avalanches", "Since I Left"},
    {"Ulf", "Umlaut Song", "\xc3\x9clf", "Umlaut"},
};

std::string albumsTemplate() {
    return test::madeOnce(binaryDir() + "/e2e-albums-root-v2", [](const std::string& work) {
        bool ok = test::runProgram({binaryDir() + "/tavro-mkroot", "--out", work, "--card1",
                                    "--link-system"}) == 0;
        const std::string music = work + "/cards/sd1/Music/";
        int n = 0;
        for (const Song& s : kSongs) {
            std::string dir = music + s.folder;
            ok = ok && test::makeDirs(dir);
            ok = ok && test::ffmpeg(
                           {"-f", "lavfi", "-i",
                            "sine=frequency=" + S(300 + 40 * n++) + ":duration=3:sample_rate=44100",
                            "-ac", "2", "-sample_fmt", "s16", "-metadata",
                            std::string("title=") + s.title, "-metadata",
                            std::string("artist=") + s.artist, "-metadata",
                            std::string("album=") + s.album, "-metadata", "genre=Pop"},
                           dir + "/" + s.title + ".flac");
        }
        return ok && test::runProgram({binaryDir() + "/tavro-mkroot", "--out", work, "--card1",
                                       "--queue", "--link-system"}) == 0;
    });
}

class Albums : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = albumsTemplate();
        ASSERT_FALSE(t.empty());
        root = host.path() + "/root";
        ASSERT_EQ(0, test::runProgram({"/bin/cp", "-a", t, root}));
        ASSERT_TRUE(storeNote(root, "system_language_id", 0));
        ASSERT_TRUE(storeNote(root, "system_backlight_off_time", -1));
        player.reset(new PlayerRun(root, host.path() + "/player.log", "null"));
        ASSERT_TRUE(player->ready()) << player->log();
    }
    void tap(int x, int y) {
        ASSERT_EQ(0, player->ctl({"tap", S(x), S(y)}));
        ASSERT_TRUE(player->idle());
    }
    // The class of the topmost shown screen of the library's part.
    std::string top() {
        static const char* const screens[] = {"PlayingView", "MyMusiceFrameView", "MediaView"};
        std::vector<ViewLine> list = player->views();
        for (size_t i = list.size(); i-- > 0;) {
            if (!list[i].shown) continue;
            for (const char* s : screens)
                if (list[i].className == s) return s;
        }
        return "";
    }
    bool waitTop(const std::string& cls) {
        return eventually([&] { return top() == cls; }, 10000);
    }
    // To one of My Music's lists: from now playing the swipe returns to the list left
    // open, out of which back climbs to the frame.
    void openTile(int x, int y) {
        if (top() == "PlayingView") {
            ASSERT_EQ(0, player->ctl({"swipe", "60", "400", "420", "400", "200"}));
            ASSERT_TRUE(eventually([&] { return top() != "PlayingView"; }, 10000)) << player->log();
        }
        for (int level = 0; level < 6 && top() == "MediaView"; ++level) tap(40, 36);
        ASSERT_TRUE(waitTop("MyMusiceFrameView")) << player->log();
        tap(x, y);
        ASSERT_TRUE(waitTop("MediaView")) << player->log();
    }
    void albums() { openTile(242, 619); }
    void artists() { openTile(92, 547); }
    // Taps a song row and waits for now playing to show it.
    void play(int row, const std::string& title) {
        tap(240, test::rowCentreY(row));
        EXPECT_TRUE(eventually([&] { return player->shownTitle() == title; }, 5000))
            << title << " / " << player->shownTitle();
    }
    // Opens a row of a group list and waits for the songs list of count rows.
    void open(int row) { tap(240, test::rowCentreY(row)); }
    void expectSongs(int count) {
        EXPECT_TRUE(player->logShows("MusicAdapter444::rePaintList count=" + S(count), 5000))
            << count;
    }

    test::TempDir host;
    std::string root;
    std::unique_ptr<PlayerRun> player;
};

TEST_F(Albums, ACompilationIsOneAlbumUnderVariousArtistsAndUnderEachArtist) {
    // Albums: Duet, Hits (its two artists' songs together), Since I Left, Umlaut.
    albums();
    open(1);
    expectSongs(2);
    play(1, "Hit Two");
    // Under Fox, the album holds Fox's song.
    artists();
    open(2);  // Fox
    open(0);  // Hits
    expectSongs(1);
    play(0, "Hit Two");
    // Under "Various artists", the whole album.
    artists();
    open(6);
    open(0);
    expectSongs(2);
    play(0, "Hit One");
}

TEST_F(Albums, ASongOfTwoArtistsIsUnderEach) {
    for (int row : {3, 4}) {  // Jones & Co., Smith
        SCOPED_TRACE(row);
        artists();
        open(row);
        open(0);  // Duet
        expectSongs(1);
        play(0, "Duet");
    }
}

TEST_F(Albums, TheArtistsListReadsAsPeopleRead) {
    const struct {
        int row;
        const char* song;
    } rows[] = {{0, "Avalanche Song"}, {5, "Umlaut Song"}, {1, "Hit One"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.song);
        artists();
        open(r.row);
        open(0);
        play(0, r.song);
    }
}

}  // namespace
