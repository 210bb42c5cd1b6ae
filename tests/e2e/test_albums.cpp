// Albums and artists as a person knows them: a compilation is one album under "Various
// artists" and under each of its artists, a song of two artists is under both, and the
// artists list reads in human order (articles aside, accents with their letters).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/PlayerTest.h"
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

class Albums : public BrowsingTest {
protected:
    void SetUp() override {
        copyRoot(albumsTemplate());
        if (HasFatalFailure()) return;
        start();
    }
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
