// The music library as a person browses it: from now playing to My Music, all songs in
// each order, albums, artists and genres down to their songs and back, the cover grid, the
// queue list, and songs that play at once when tapped. The card holds generated albums:
// several artists, an album over two discs with a cover, a song without tags and an album
// cut sample-exactly from one signal.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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
    const char* file;
    const char* title;  // null: no tags at all
    const char* artist;
    const char* album;
    const char* genre;
    int disc;
    int track;
};

const Song kSongs[] = {
    {"Ana/Twin Discs", "d2t2.flac", "Zenith", "Ana", "Twin Discs", "Jazz", 2, 2},
    {"Ana/Twin Discs", "d1t1.flac", "Morning", "Ana", "Twin Discs", "Jazz", 1, 1},
    {"Ana/Twin Discs", "d2t1.flac", "Lantern", "Ana", "Twin Discs", "Jazz", 2, 1},
    {"Ana/Twin Discs", "d1t2.flac", "Harbour", "Ana", "Twin Discs", "Jazz", 1, 2},
    {"Ana/Twin Discs", "d1t4.flac", "Quarry", "Ana", "Twin Discs", "Jazz", 1, 4},
    {"Ana/Twin Discs", "d1t3.flac", "Orchard", "Ana", "Twin Discs", "Jazz", 1, 3},
    {"Ben/Solo", "one.flac", "Beacon", "Ben", "Solo", "Rock", 1, 1},
    {"Ben/Solo", "two.flac", "Anchor", "Ben", "Solo", "Rock", 1, 2},
    {"Loose", "Untagged Tune.flac", nullptr, nullptr, nullptr, nullptr, 0, 0},
};

const char* const kJoinedTitles[] = {"Join One", "Join Two", "Join Three"};
const int kJoinRate = 44100;
const int kJoinParts[] = {0, 80000, 171234, 264600};  // sample boundaries

const char* const kCueTitles[] = {"Vesper", "Willow", "Xylem"};
// Long enough that a loaded machine still hears each track inside its own stretch.
const int kCueTrackSeconds = 10;

// The card's music, generated once into a template root and scanned with --queue. The
// name carries the card's version: a build folder keeps the template of an older card.
std::string libraryTemplate() {
    return test::madeOnce(binaryDir() + "/e2e-library-root-v4", [](const std::string& work) {
        bool ok = test::runProgram({binaryDir() + "/tavro-mkroot", "--out", work, "--card1",
                                    "--link-system"}) == 0;
        const std::string music = work + "/cards/sd1/Music/";
        for (const Song& s : kSongs) {
            if (!ok) break;
            std::string dir = music + s.folder;
            ok = test::makeDirs(dir);
            std::vector<std::string> args = {
                "-f",
                "lavfi",
                "-i",
                "sine=frequency=" + S(300 + s.track * 40) + ":duration=3:sample_rate=44100",
                "-ac",
                "2",
                "-sample_fmt",
                "s16"};
            if (s.title != nullptr) {
                for (std::string tag :
                     {"title=" + std::string(s.title), "artist=" + std::string(s.artist),
                      "album=" + std::string(s.album), "genre=" + std::string(s.genre),
                      "disc=" + S(s.disc), "track=" + S(s.track)}) {
                    args.push_back("-metadata");
                    args.push_back(tag);
                }
            }
            ok = ok && test::ffmpeg(args, dir + "/" + s.file);
        }
        // A folder picture for the two-disc album; the others have none.
        ok = ok &&
             test::ffmpeg({"-f", "lavfi", "-i", "color=c=0xE02020:s=300x300", "-frames:v", "1"},
                          music + "Ana/Twin Discs/cover.jpg");
        // One signal, cut at sample boundaries into three tracks of one album.
        std::string signal = work + "/signal.flac";
        ok = ok && test::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=d=6:c=pink:r=44100:a=0.2:seed=77",
                                 "-ac", "2", "-sample_fmt", "s16"},
                                signal);
        ok = ok && test::makeDirs(music + "Cara/Joined");
        for (int i = 0; ok && i < 3; ++i) {
            ok = test::ffmpeg(
                {"-i", signal, "-af",
                 "atrim=start_sample=" + S(kJoinParts[i]) + ":end_sample=" + S(kJoinParts[i + 1]),
                 "-sample_fmt", "s16", "-metadata", std::string("title=") + kJoinedTitles[i],
                 "-metadata", "artist=Cara", "-metadata", "album=Joined", "-metadata",
                 "genre=Ambient", "-metadata", "track=" + S(i + 1)},
                music + "Cara/Joined/" + S(i + 1) + ".flac");
        }
        // An album kept as one file with a CR LF cue sheet beside it: its tracks are the rows.
        // Noise, so that every stretch of the file can be told from the others.
        const std::string hall = music + "Eve/Wide Hall/";
        ok = ok && test::makeDirs(hall);
        ok = ok && test::ffmpeg(
                       {"-f", "lavfi", "-i",
                        "anoisesrc=d=" + S(3 * kCueTrackSeconds) + ":c=pink:r=44100:a=0.2:seed=5",
                        "-ac", "2", "-sample_fmt", "s16", "-metadata", "title=Wide Hall",
                        "-metadata", "artist=Eve", "-metadata", "album=Wide Hall"},
                       hall + "Wide Hall.flac");
        std::string sheet =
            "PERFORMER \"Eve\"\r\nTITLE \"Wide Hall\"\r\nFILE \"Wide Hall.flac\" WAVE\r\n";
        for (int i = 0; i < 3; ++i) {
            char index[32];
            snprintf(index, sizeof index, "00:%02d:00", i * kCueTrackSeconds);
            sheet += "  TRACK 0" + S(i + 1) + " AUDIO\r\n    TITLE \"" + kCueTitles[i] +
                     "\"\r\n    PERFORMER \"Eve\"\r\n    INDEX 01 " + index + "\r\n";
        }
        ok = ok && test::writeFile(hall + "Wide Hall.cue", sheet);
        return ok && test::runProgram({binaryDir() + "/tavro-mkroot", "--out", work, "--card1",
                                       "--queue", "--link-system"}) == 0;
    });
}

// The My Music frame is the way in.
class Library : public BrowsingTest {
protected:
    void boot(bool gapless = false) {
        copyRoot(libraryTemplate());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(storeNote(root, "system_gapless", gapless ? 5000 : 0));
        wav = host.path() + "/heard.wav";
        start("wav:" + wav);
    }
    // Taps a row of the list on screen and waits for the song to show on now playing.
    void play(int row, const std::string& title) {
        tap(240, test::rowCentreY(row));
        ASSERT_TRUE(waitTop("PlayingView")) << player->log();
        EXPECT_TRUE(eventually([&] { return player->shownTitle() == title; }, 5000))
            << player->shownTitle();
        EXPECT_TRUE(eventually([&] { return heardAt(wav, songFile(root, title)) >= 0; }, 8000))
            << title << " is heard";
    }
    std::vector<std::string> savedQueue() { return e2e::savedQueue(root); }

    std::string wav;
};

}  // namespace

TEST(LibraryCard, TheGeneratedCardScansIntoTheGroupsTheBrowserShows) {
    std::string t = libraryTemplate();
    ASSERT_FALSE(t.empty());
    const std::string db = t + "/data/tavro.db";
    EXPECT_EQ(6 + 2 + 1 + 3 + 3, musicRows(t));
    EXPECT_EQ(2, queryInt(db, "select count(*) from music where disc_num=2"));
    EXPECT_EQ("(null)", queryText(db, "select artist from music where title='Untagged Tune'"));
    EXPECT_EQ("Loose", queryText(db, "select album from music where title='Untagged Tune'"));
    EXPECT_NE("(null)", queryText(db, "select img_path from music where album='Twin Discs'"));
    EXPECT_EQ("(null)", queryText(db, "select img_path from music where album='Solo'"));
    // The cue album: one row per track of its sheet, none for the file itself.
    EXPECT_EQ(0, musicRows(t, "where title='Wide Hall'"));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kCueTitles[i]);
        const std::string where = std::string("where title='") + kCueTitles[i] + "'";
        EXPECT_EQ(1, musicRows(t, where + " and iscue=1 and album='Wide Hall' and artist='Eve'"));
        EXPECT_EQ(i * kCueTrackSeconds * 1000, queryInt(db, "select cuestart from music " + where));
        EXPECT_EQ(i + 1, queryInt(db, "select track from music " + where));
    }
}

TEST_F(Library, AllSongsInEachOrderPlayTheirFirstRow) {
    boot();
    songs();
    play(0, "Anchor");
    // The order chosen is the order the list shows: sort by album, artist and addition.
    const struct {
        int x;
        const char* albumKeyFirst;
    } sorts[] = {{180, "album"}, {300, "artist"}, {420, "times"}};
    for (const auto& s : sorts) {
        SCOPED_TRACE(s.albumKeyFirst);
        songs();
        tap(470, 36);  // the sort buttons
        tap(s.x, 100);
        std::string expected = queryText(root + "/data/tavro.db",
                                         std::string("select title from music order by ") +
                                             (std::string(s.albumKeyFirst) == "times"
                                                  ? "times,_id"
                                                  : std::string(s.albumKeyFirst) + "_order,_id") +
                                             " limit 1");
        ASSERT_FALSE(expected.empty());
        play(0, expected);
    }
}

TEST_F(Library, TheFifthSongOfATwoDiscAlbumPlaysWithTheAlbumAsTheQueue) {
    boot();
    albums();
    // Albums by key: Joined, Loose, Solo, Twin Discs.
    tap(240, test::rowCentreY(3));
    ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=6", 5000));
    play(4, "Lantern");
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(10000));
    EXPECT_EQ(
        (std::vector<std::string>{"Morning", "Harbour", "Orchard", "Quarry", "Lantern", "Zenith"}),
        savedQueue());
}

TEST_F(Library, AnAlbumCutFromOneSignalJoinsExactlyWithGapless) {
    boot(true);
    albums();
    tap(240, test::rowCentreY(0));  // Joined
    ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=3", 5000));
    play(0, kJoinedTitles[0]);
    const std::string& signal = decodedSong(libraryTemplate() + "/signal.flac");
    ASSERT_FALSE(signal.empty());
    EXPECT_TRUE(eventually([&] { return wavData(wav).find(signal) != std::string::npos; }, 15000))
        << "the sink holds the whole signal, every join exact";
}

TEST_F(Library, BackClimbsFromSongsToTheTopOfArtistsAndGenres) {
    boot();
    artists();
    // Artists as people read them, the unknown one last: Ana, Ben, Cara, Eve, unknown.
    tap(240, test::rowCentreY(0));
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=6", 5000));
    back();
    EXPECT_TRUE(player->logShows("NM_TITLE_BACK mMode===17", 5000));
    back();
    EXPECT_TRUE(player->logShows("NM_TITLE_BACK mMode===16", 5000));
    EXPECT_EQ("MediaView", top());
    genres();
    // Genres: Ambient, Jazz, Rock, unknown.
    tap(240, test::rowCentreY(1));
    tap(240, test::rowCentreY(0));
    tap(240, test::rowCentreY(0));
    ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=6", 5000));
    for (int mode : {11, 13, 12, 8}) {
        back();
        EXPECT_TRUE(player->logShows("NM_TITLE_BACK mMode===" + S(mode), 5000)) << mode;
    }
    EXPECT_TRUE(waitTop("MyMusiceFrameView"));
    // A song without tags: its artist group, last, opens it.
    artists();
    tap(240, test::rowCentreY(4));
    tap(240, test::rowCentreY(0));
    play(0, "Untagged Tune");
}

TEST_F(Library, TheCoverGridShowsCoversAndTheNoCoverCell) {
    boot();
    albums();
    tap(470, 36);
    ASSERT_TRUE(player->idle());
    PixelHolder shot;
    ASSERT_TRUE(player->screenshot(&shot));
    // Cells of 240 x 240 below the title bar, two a line: Joined, Loose / Solo, Twin
    // Discs / Wide Hall. Only Twin Discs has a cover (a red picture).
    auto cellX = [](int cell) { return (cell % 2) * 240; };
    auto cellY = [](int cell) { return 72 + (cell / 2) * 240; };
    // Pixels are red, green, blue, alpha in memory.
    auto at = [&](int x, int y) { return shot.pixels[y * shot.width + x]; };
    auto red = [](uint32_t p) {
        return int(p & 0xFF) > 0xA0 && int(p >> 8 & 0xFF) < 0x60 && int(p >> 16 & 0xFF) < 0x60;
    };
    const int twin = 3;
    for (int y = 11; y < 230; y += 20)
        for (int x = 14; x < 233; x += 20) {
            SCOPED_TRACE(S(x) + "," + S(y));
            EXPECT_TRUE(red(at(cellX(twin) + x, cellY(twin) + y)))
                << std::hex << at(cellX(twin) + x, cellY(twin) + y);
        }
    // The cells without a cover: the same picture above the album's name, and each name
    // its own writing.
    const int bare[] = {0, 1, 2, 4};
    auto picturePart = [&](int cell) {
        std::vector<uint32_t> out;
        for (int y = 11; y < 120; ++y)
            for (int x = 14; x < 233; ++x) out.push_back(at(cellX(cell) + x, cellY(cell) + y));
        return out;
    };
    auto namePart = [&](int cell) {
        std::vector<uint32_t> out;
        for (int y = 120; y < 229; ++y)
            for (int x = 14; x < 232; ++x) out.push_back(at(cellX(cell) + x, cellY(cell) + y));
        return out;
    };
    for (int cell : bare) {
        SCOPED_TRACE(cell);
        EXPECT_FALSE(red(at(cellX(cell) + 120, cellY(cell) + 60)));
        EXPECT_TRUE(picturePart(cell) == picturePart(bare[0]));
        if (cell != bare[0]) {
            EXPECT_FALSE(namePart(cell) == namePart(bare[0]));
        }
    }
}

TEST_F(Library, TheQueueListOpensAtTheCurrentSongAndATapPlaysIt) {
    boot();
    const std::string db = root + "/data/tavro.db";
    auto byTitle = [&](int i) {
        return queryText(db,
                         "select title from music order by title_key,_id limit 1 offset " + S(i));
    };
    // The sixth of all songs plays: the queue is every song, the sixth current. Paused, so
    // that however long the way to the queue list takes, the song stays current.
    songs();
    play(5, byTitle(5));
    ASSERT_EQ(0, player->ctl({"key", "play", "tap"}));
    ASSERT_TRUE(player->idle());
    queueList();
    // Past seven entries the list opens scrolled so that the current one is the top row,
    // its title lit (red) and the next one's not.
    auto litPixels = [&](int row) {
        PixelHolder shot;
        if (!player->screenshot(&shot)) return -1;
        int lit = 0;
        for (int y = test::rowTop(row) + 20; y < test::rowTop(row) + 60; ++y)
            for (int x = 110; x < 480; ++x) {
                uint32_t p = shot.pixels[y * shot.width + x];
                if ((p & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0x50 && (p >> 16 & 0xFF) < 0x50) ++lit;
            }
        return lit;
    };
    EXPECT_TRUE(eventually([&] { return litPixels(0) > 40 && litPixels(1) == 0; }, 5000))
        << litPixels(0) << " " << litPixels(1);
    play(1, byTitle(6));
}

TEST_F(Library, ACueAlbumsTracksPlayTheirOwnStretchesOfItsFile) {
    boot();
    albums();
    tap(240, test::rowCentreY(4));  // Wide Hall
    ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=3", 5000));
    const std::string file = songFile(root, kCueTitles[0]);
    ASSERT_FALSE(file.empty());
    auto inTrack = [&](int track) {
        int at = heardAt(wav, file);
        return at >= track * kCueTrackSeconds * 1000 && at < (track + 1) * kCueTrackSeconds * 1000;
    };
    play(1, kCueTitles[1]);
    EXPECT_TRUE(eventually([&] { return inTrack(1); }, 8000)) << heardAt(wav, file);
    // Back where the library was left; the last track's options play it.
    ASSERT_EQ(0, player->ctl({"swipe", "60", "400", "420", "400", "200"}));
    ASSERT_TRUE(waitTop("MediaView")) << top();
    longPress(240, test::rowCentreY(2), "MusicOptionView");
    tap(154, 314);  // play
    ASSERT_TRUE(waitTop("PlayingView")) << top();
    EXPECT_TRUE(eventually([&] { return player->shownTitle() == kCueTitles[2]; }, 5000))
        << player->shownTitle();
    EXPECT_TRUE(eventually([&] { return inTrack(2); }, 8000)) << heardAt(wav, file);
}

TEST_F(Library, AnAlbumsOptionsDeleteItsSongsAndTheirFiles) {
    boot();
    const std::string one = songFile(root, "Beacon"), two = songFile(root, "Anchor");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    const long long before = musicRows(root);
    albums();
    longPress(240, test::rowCentreY(2), "MusicGroupOption");  // Solo
    tap(326, 486);                                            // delete the group
    ASSERT_TRUE(eventually([&] { return player->topScreen() == "MessageView"; }, 5000))
        << player->topScreen();
    tap(130, 460);  // yes
    EXPECT_TRUE(eventually(
        [&] { return access(one.c_str(), F_OK) != 0 && access(two.c_str(), F_OK) != 0; }, 5000));
    EXPECT_EQ(0, musicRows(root, "where album='Solo'"));
    EXPECT_EQ(before - 2, musicRows(root));
    // The list on screen lost the album: its third row is now Twin Discs.
    ASSERT_TRUE(waitTop("MediaView")) << top();
    tap(240, test::rowCentreY(2));
    EXPECT_TRUE(player->logShows("MusicAdapter444::rePaintList count=6", 5000));
}
