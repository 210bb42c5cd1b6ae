// "My Playlist" and the folder browser in the now-playing world: a real library, the real
// playing list and engine, touches through the touch reader.
#include <gtest/gtest.h>
#include <wchar.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ViewManager.h"
#include "library/FolderSongs.h"
#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "playback/Playinglist.h"
#include "runtime/KernelListener.h"
#include "screens/folders/FinderView.h"
#include "screens/library/LibraryAdapter.h"
#include "screens/library/MediaView.h"
#include "screens/playlists/PlaylistViewHome.h"
#include "test_playing_fixture.h"
#include "tests/support/ListDriver.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {
namespace {

// Checks how playlists are made, filled and imported, and how the folder browser lists and plays
// what is on a card. PlaylistScreens starts from empty playlist tables and lets song() put a file
// on card 1 together with its library row; the tests then tap tiles and read the result back
// through gUserPlaylists. Finder builds on it with a browser of its own, chooses rows by their
// text and looks at the depth, the path and the playing list. Tests that simulate a full card cap
// the file size for the one step and release it before checking.
std::vector<std::string> playlistNames() {
    PlaylistArray all;
    gUserPlaylists.queryPlaylists(&all);
    std::vector<std::string> out;
    for (int i = 0; i < all.count(); ++i) out.push_back(all.get(i)->name);
    return out;
}

// Tile positions follow the number of playlists, so the tables are emptied before each test: with
// none, tile 0 is the one that makes a playlist.
class PlaylistScreens : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        gMediaProvider.exec("delete from playlist; delete from playlistmem;", nullptr, nullptr);
    }
    std::string flacFile() {
        return audioFixture("finder.flac",
                            {"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:a", "flac"});
    }
    // A song file on card 1 with its library row.
    int song(const std::string& devicePath, const std::string& title) {
        std::string flac = flacFile();
        std::string target = world.root.at(devicePath);
        makeDirs(target.substr(0, target.rfind('/')));
        // EXPECT, not ASSERT: a gtest ASSERT returns without a value, which a function returning
        // int does not allow.
        EXPECT_TRUE(copyFile(flac, target));
        return world.addSong(devicePath, title, 3000);
    }
    // Centre of a 160 x 160 tile of "My Playlist".
    void tapTile(int index) { tap(80 + 160 * (index % 3), 72 + 80 + 160 * (index / 3)); }
};

TEST_F(PlaylistScreens, TheTileMakesPlaylistsAndATapAddsTheSong) {
    int id = song("/mnt/firstsd/PL/one.flac", "one");
    MediaInfo one;
    ASSERT_EQ(1, gMediaProvider.getMusicById(&one, id));
    gPlayer.showPlaylistViewHome(&one);
    idle();
    PlaylistViewHome* home = gPlayer.mPlaylistViewHome;
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(static_cast<View*>(home), gViewManager.mViewZAxis.getTopRoot());
    EXPECT_EQ(1, home->list()->getItemCount());
    // The new-playlist tile sits after the playlists and moves on as they are made: the tap at 0
    // makes Playlist1, the tap at 1 makes Playlist2, and the third, at 1 again, hits Playlist2
    // itself, which takes the song and closes the screen.
    tapTile(0);
    tapTile(1);
    EXPECT_EQ(std::vector<std::string>({"Playlist1", "Playlist2"}), playlistNames());
    EXPECT_EQ(3, home->list()->getItemCount());
    tapTile(1);  // Playlist2
    EXPECT_NE(static_cast<View*>(home), gViewManager.mViewZAxis.getTopRoot());
    MusicArray members;
    gUserPlaylists.queryPlaylistSongs(gUserPlaylists.findPlaylist("Playlist2"), &members);
    ASSERT_EQ(1, members.count());
    EXPECT_STREQ("one", members.get(0)->title);
    members.clear();
    EXPECT_EQ(
        0, gUserPlaylists.queryPlaylistSongs(gUserPlaylists.findPlaylist("Playlist1"), &members));
}

TEST_F(PlaylistScreens, TheTileStopsAtEightPlaylists) {
    // Each call also stores the playlist it names, which is why nine tiles follow: eight playlists
    // and the new-playlist tile at index 8.
    for (int i = 0; i < 8; ++i) gUserPlaylists.genPlaylistName();
    gPlayer.showPlaylistViewHome(nullptr);
    idle();
    PlaylistViewHome* home = gPlayer.mPlaylistViewHome;
    ASSERT_EQ(9, home->list()->getItemCount());
    // Tile 8 is in column 2 of row 2, three tiles to a row: x = 80 + 320 = 400, y = 152 + 320 =
    // 472.
    tapTile(8);
    EXPECT_EQ(8u, playlistNames().size());
    gPlayer.dismissPlaylistViewHome();
    idle();
}

TEST_F(PlaylistScreens, AGroupIsAddedInItsOrder) {
    MusicArray group;
    // Neither sorted nor reversed, so a sort by title or by file name would be caught by the
    // checks of the first and last member.
    for (const char* t : {"g3", "g1", "g2"}) {
        MediaInfo m;
        gMediaProvider.getMusicById(&m, song(std::string("/mnt/firstsd/PLG/") + t + ".flac", t));
        group.add(m);
    }
    int target = gUserPlaylists.newPlaylist("Group");
    gPlayer.showPlaylistViewHome(group);
    idle();
    tapTile(0);
    MusicArray members;
    gUserPlaylists.queryPlaylistSongs(target, &members);
    ASSERT_EQ(3, members.count());
    EXPECT_STREQ("g3", members.get(0)->title);
    EXPECT_STREQ("g2", members.get(2)->title);
}

TEST_F(PlaylistScreens, ACueTrackIsAddedAloneAlsoInAGroup) {
    // One file, three tracks sharing its fingerprint.
    const std::string path = "/mnt/firstsd/PLC/Concert.flac";
    std::string host = world.root.at(path);
    makeDirs(host.substr(0, host.rfind('/')));
    ASSERT_TRUE(copyFile(flacFile(), host));
    MediaInfo tracks[3];
    const char* titles[] = {"Intro", "Song", "Encore"};
    // The tracks start at 0, 1000 and 2000 and are numbered 1 to 3; the path is the same, so it
    // cannot tell them apart.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            1, gMediaProvider.getMusicById(
                   &tracks[i], world.addSong(path, titles[i], 3000, "(null)", 1, i * 1000, i + 1)));
    int single = gUserPlaylists.newPlaylist("Single");
    int group = gUserPlaylists.newPlaylist("Group");
    // The third track is chosen because a lookup by the shared fingerprint alone could give
    // another track of the file, or all three.
    gPlayer.showPlaylistViewHome(&tracks[2]);
    idle();
    tapTile(0);
    MusicArray members;
    gUserPlaylists.queryPlaylistSongs(single, &members);
    ASSERT_EQ(1, members.count());
    EXPECT_STREQ("Encore", members.get(0)->title);

    MusicArray two;
    // Song before Intro, so that the order of choice and the order in the file give different
    // results.
    two.add(tracks[1]);
    two.add(tracks[0]);
    gPlayer.showPlaylistViewHome(two);
    idle();
    tapTile(1);
    members.clear();
    gUserPlaylists.queryPlaylistSongs(group, &members);
    ASSERT_EQ(2, members.count());
    EXPECT_STREQ("Song", members.get(0)->title);
    EXPECT_STREQ("Intro", members.get(1)->title);
}

// A full card takes none of the chosen songs, nor a playlist file's: the playlists stay as
// they were and a box tells the user.
TEST_F(PlaylistScreens, AFullCardRefusesAnAddAndAnImportAndTheUserIsTold) {
    gPlayer.setLanguageId(0);
    MusicArray group;
    std::string m3u;
    for (const char* t : {"f1", "f2", "f3"}) {
        std::string path = std::string("/mnt/firstsd/PLF/") + t + ".flac";
        MediaInfo m;
        ASSERT_EQ(1, gMediaProvider.getMusicById(&m, song(path, t)));
        group.add(m);
        // Paths with library rows behind them, so the import has songs to add and its refusal
        // comes from the write.
        m3u += path + "\n";
    }
    const std::string file = "/mnt/firstsd/PLF/Full.m3u";
    ASSERT_TRUE(writeFile(world.root.at(file), m3u));
    int kept = gUserPlaylists.newPlaylist("Kept");
    struct Case {
        const char* what;
        std::function<void()> step;
        const wchar_t* told;
    } cases[] = {
        {"add",
         [&] {
             gPlayer.showPlaylistViewHome(group);
             idle();
             tapTile(0);
         },
         L"Nothing added: the card is\nfull."},
        {"import",
         [&] {
             // The import runs on after this call returns, so the step must wait for the box to be
             // tapped. Returning sooner would end the size cap while the import could still write.
             ASSERT_EQ(0, gMediaProvider.startPlaylistFileScan(file.c_str()));
             ASSERT_TRUE(runUntil([&] { return boxTapped.load(); }, 30000));
         },
         L"Nothing imported: the card\nis full or the file cannot be\nread."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves the log into the database and cuts it to zero length. SQLite reuses the space of a
        // log that is merely checkpointed, so without the cut a write could fit in the existing
        // file and the cap would not bite.
        gMediaProvider.exec("PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr);
        std::wstring told;
        {
            // Not one page more of the library's log of writes.
            FileSizeCap cap(1024);
            // The cap lives to the end of this block, so the checks and the next case run with
            // room again.
            EXPECT_TRUE(boxAnswered(c.step, 240, &told));
        }
        EXPECT_EQ(std::wstring(c.told), told);
        // The box can be answered before the import has wound up; the next case and the queries
        // must not overlap with it.
        ASSERT_TRUE(runUntil([] { return !gMediaProvider.playlistImportRunning(); }));
        idle();
    }
    MusicArray members;
    EXPECT_EQ(0, gUserPlaylists.queryPlaylistSongs(kept, &members));
    // -1 means no such playlist: the refused import must not leave an empty one named after the
    // file.
    EXPECT_EQ(-1, gUserPlaylists.findPlaylist("Full"));
}

// On a full card neither "new playlist" tile, My Playlist's nor the browser's, makes one:
// the playlists stay as they were and a box tells the user.
TEST_F(PlaylistScreens, AFullCardMakesNoNewPlaylistFromEitherTileAndTheUserIsTold) {
    gPlayer.setLanguageId(0);
    int kept = gUserPlaylists.newPlaylist("Kept");
    MediaInfo one;
    ASSERT_EQ(1, gMediaProvider.getMusicById(&one, song("/mnt/firstsd/PLN/one.flac", "one")));
    // A member makes damage visible: after each refusal Kept must still hold this song, not merely
    // exist.
    ASSERT_EQ(0, gUserPlaylists.insertToPlaylist(kept, one));
    // Declared outside the table because the browser's open and close steps share it by reference;
    // close resets it so that it does not dangle.
    MediaView* browser = nullptr;
    struct Case {
        const char* what;
        std::function<void()> open, tapNew, close;
    } cases[] = {
        {"my playlist",
         [&] {
             gPlayer.showPlaylistViewHome(&one);
             idle();
         },
         [&] { tapTile(1); },  // "Kept", then the tile
         [&] {
             gPlayer.dismissPlaylistViewHome();
             idle();
         }},
        {"browser",
         [&] {
             MediaView::open(browser, nullptr, MediaView::MODE_PLAYLISTS);
             ASSERT_TRUE(runUntil([&] {
                 LibraryAdapter* a = browser->adapter();
                 return a == nullptr || !a->isPainting();
             }));
             idle();
         },
         [&] { tap(240, 72 + 80); },
         [&] {
             delete browser;
             browser = nullptr;
             idle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        // Cut once the screen is open, so that what opening it may have written is gone from the
        // log and the tap must grow it from nothing.
        gMediaProvider.exec("PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr);
        std::wstring told;
        {
            // Not one page more of the library's log of writes.
            FileSizeCap cap(1024);
            EXPECT_TRUE(boxAnswered(c.tapNew, 240, &told));
        }
        EXPECT_EQ(L"Playlist not created: the card\nis full.", told);
        c.close();
        EXPECT_EQ(std::vector<std::string>({"Kept"}), playlistNames());
        MusicArray members;
        ASSERT_EQ(1, gUserPlaylists.queryPlaylistSongs(kept, &members));
        EXPECT_STREQ("one", members.get(0)->title);
    }
    // With room again, the tile makes one.
    gPlayer.showPlaylistViewHome(&one);
    idle();
    // Tile 1 again: the refusals left Kept alone, so the new-playlist tile has not moved and the
    // name given is still Playlist1.
    tapTile(1);
    EXPECT_EQ(std::vector<std::string>({"Kept", "Playlist1"}), playlistNames());
    gPlayer.dismissPlaylistViewHome();
    idle();
}

// The box after a playlist file's import counts the songs it added, one song in the
// singular, in the language chosen.
TEST_F(PlaylistScreens, AnImportTellsHowManySongsItAdded) {
    std::vector<std::string> paths;
    for (const char* t : {"i1", "i2", "i3"}) {
        paths.push_back(std::string("/mnt/firstsd/PLI/") + t + ".flac");
        song(paths.back(), t);
    }
    const struct {
        const char* name;
        int songs;  // the first ones of the three
        int language;
        const wchar_t* told;
    } cases[] = {
        {"None", 0, 0, L"0 songs added to None"},   {"One", 1, 0, L"1 song added to One"},
        {"Three", 3, 0, L"3 songs added to Three"}, {"Odna", 1, 6, L"1 песня добавлена в\nOdna"},
        {"Tri", 3, 6, L"Добавлено в Tri: 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gPlayer.setLanguageId(c.language);
        const std::string file = std::string("/mnt/firstsd/PLI/") + c.name + ".m3u";
        // One line with neither file nor row leads each list and must not be counted: None has one
        // line and tells 0, Three has four and tells 3.
        std::string m3u = "/mnt/firstsd/PLI/missing.flac\n";
        for (int i = 0; i < c.songs; ++i) m3u += paths[i] + "\n";
        ASSERT_TRUE(writeFile(world.root.at(file), m3u));
        std::wstring told;
        EXPECT_TRUE(boxAnswered(
            [&] {
                ASSERT_EQ(0, gMediaProvider.startPlaylistFileScan(file.c_str()));
                ASSERT_TRUE(runUntil([&] { return boxTapped.load(); }, 30000));
            },
            240, &told));
        EXPECT_EQ(std::wstring(c.told), told);
        ASSERT_TRUE(runUntil([] { return !gMediaProvider.playlistImportRunning(); }));
        idle();
        MusicArray members;
        EXPECT_EQ(c.songs,
                  gUserPlaylists.queryPlaylistSongs(gUserPlaylists.findPlaylist(c.name), &members));
    }
    // The language is a setting of the global player; left at 6 it would carry Russian texts into
    // later tests.
    gPlayer.setLanguageId(0);
}

// A browser the fixture makes and owns itself, with card 1 as the one device present, so the
// device list starts with a single row.
class Finder : public PlaylistScreens {
protected:
    void SetUp() override {
        PlaylistScreens::SetUp();
        gPlayer.mDeviceManager.setPresent(PRESENT_CARD1, 1);
        gPlayer.mDeviceManager.setPresent(PRESENT_CARD2, 0);
        gPlayer.mDeviceManager.setPresent(PRESENT_USB_STORAGE, 0);
        finder = new FinderView(L"Finder View", nullptr, nullptr, View::STYLE_SCREEN, 1);
        finder->onCreate();
        finder->setActive();
        idle();
    }
    void TearDown() override {
        delete finder;
        PlaylistScreens::TearDown();
    }
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const std::wstring& text : rowTexts(*finder->list()))
            out.push_back(narrow(text.c_str()));
        return out;
    }
    int indexOf(const std::string& name) {
        std::vector<std::string> rows = shown();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == name) return int(i);
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    void choose(const std::string& name, int code = ListView::NOTIFY_TAP) {
        // Calls the handler directly, so a row outside the visible part can be chosen without
        // scrolling.
        finder->onNotify(finder->list(), code, indexOf(name));
        idle();
    }
    FinderView* finder = nullptr;
};

TEST_F(Finder, ListsPresentDevicesAndFollowsArrivalAndRemoval) {
    EXPECT_EQ(1u, shown().size());
    // Presence is set first and the event follows. The event's second argument holds the card
    // number above the low byte, 2 << 8 = 512 for card 2, while the row counts devices from zero
    // and so gives 1 for the same card.
    gPlayer.mDeviceManager.setPresent(PRESENT_CARD2, 1);
    finder->onDeviceChange(DBT_SDCARD_ARRIVAL, 2 << 8);
    ASSERT_EQ(2u, shown().size());
    EXPECT_EQ(1, finder->rowAt(1)->device);
    gPlayer.mDeviceManager.setPresent(PRESENT_CARD2, 0);
    finder->onDeviceChange(DBT_SDCARD_REMOVE, 2 << 8);
    EXPECT_EQ(1u, shown().size());
}

// The device rows are texts made when the list was filled: a language switch makes them
// again, as it redraws every other screen.
TEST_F(Finder, DeviceRowsFollowALanguageSwitch) {
    gPlayer.setLanguageId(10);  // German
    EXPECT_EQ(std::vector<std::string>{"SD-Karte 1"}, shown());
    gPlayer.setLanguageId(0);
    EXPECT_EQ(std::vector<std::string>{"SD card 1"}, shown());
}

TEST_F(Finder, AFolderListsFoldersFirstThenFilesAndTheLibrarysCueTracks) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    const std::string dir = "/mnt/firstsd/FinderA";
    song(dir + "/a.flac", "whole");
    // Drops the row of the whole file and keeps the file, so the library knows a.flac by its cue
    // tracks alone. Their titles run against the track numbers: track 1 is Track 3, track 3 is
    // Track 1.
    gMediaProvider.deleteByPath((dir + "/a.flac").c_str());
    for (int t = 1; t <= 3; ++t)
        world.addSong(dir + "/a.flac", "Track " + std::to_string(4 - t), 1000, "(null)", 1,
                      (t - 1) * 1000, t);
    // A track is named by its title, as the cue step stores it: in track order here,
    // "Track 3" .. "Track 1".
    gMediaProvider.exec("update music set name=title where iscue=1", nullptr, nullptr);
    // The cue sheet, the text file, the dot file and System Volume Information are there to be
    // left out of the list.
    writeFile(world.root.at(dir + "/a.cue"), "FILE \"a.flac\" WAVE\n");
    writeFile(world.root.at(dir + "/b.txt"), "notes");
    writeFile(world.root.at(dir + "/.hidden.flac"), "x");
    makeDirs(world.root.at(dir + "/sub"));
    makeDirs(world.root.at(dir + "/System Volume Information"));
    makeDirs(world.root.at(dir + "/Zed"));
    writeFile(world.root.at(dir + "/Mix.m3u"), "a.flac\r\n");
    choose(shown()[0]);  // card 1
    EXPECT_EQ(1, finder->depth());
    choose("FinderA");
    EXPECT_EQ(2, finder->depth());
    EXPECT_EQ(dir, finder->path());
    // sub before Zed shows that case is ignored, as Z comes before s in byte order. The tracks
    // follow the file that holds them.
    EXPECT_EQ(std::vector<std::string>(
                  {"sub", "Zed", "a.flac", "Track 3", "Track 2", "Track 1", "Mix.m3u"}),
              shown());

    // A track plays its folder from that track.
    choose("Track 2");
    // Three entries follow, not four, as a.flac has no row of its own. Track 2 is second among
    // them, hence current 1.
    EXPECT_EQ("Track 2", title());
    EXPECT_EQ(3, gPlayinglist->getCount());
    EXPECT_EQ(1, gPlayinglist->getCurrent());
    finder->back();
    EXPECT_EQ(1, finder->depth());
    EXPECT_EQ("/mnt/firstsd", finder->path());
    finder->back();
    EXPECT_EQ(0, finder->depth());
}

TEST_F(Finder, ATapPlaysTheFoldersOwnSongsInNameOrder) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    // Both the underscore and the percent sign are wildcards in an SQL LIKE. Taken unescaped, the
    // folder's pattern would match Five_%x as well and bring in the neighbour.
    const std::string dir = "/mnt/firstsd/Five_%";
    for (const char* n : {"e", "c", "a", "d", "b"})
        song(dir + "/" + n + ".flac", std::string("five ") + n);
    // One level down: its folder is listed, but the song must not join the five.
    song(dir + "/deeper/f.flac", "below");
    song("/mnt/firstsd/Five_%x/g.flac", "neighbour");
    choose(shown()[0]);
    choose("Five_%");
    EXPECT_EQ(
        std::vector<std::string>({"deeper", "a.flac", "b.flac", "c.flac", "d.flac", "e.flac"}),
        shown());
    choose("c.flac");
    ASSERT_EQ(5, gPlayinglist->getCount());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string("five ") + char('a' + i), gPlayinglist->getItem(i)->title);
    }
    EXPECT_EQ(2, gPlayinglist->getCurrent());
    EXPECT_TRUE(playing());
    EXPECT_EQ(static_cast<View*>(view), gViewManager.mViewZAxis.getTopRoot());
}

TEST_F(Finder, BackRestoresEachDepthsScrollAndRemovalReturnsToTheDevices) {
    const std::string dir = "/mnt/firstsd/Deep";
    // f10 to f29, two digits throughout so that name order is number order; twenty rows give the
    // list something to scroll.
    for (int i = 0; i < 20; ++i) makeDirs(world.root.at(dir + "/f" + std::to_string(10 + i)));
    makeDirs(world.root.at(dir + "/f29/inner"));
    choose(shown()[0]);
    choose("Deep");
    finder->list()->setScrollY(-500);
    choose("f29");
    // A deeper folder starts at the top; the offset of -500 is kept for its parent and comes back
    // with it.
    EXPECT_EQ(0, finder->list()->getScrollY());
    finder->back();
    EXPECT_EQ(-500, finder->list()->getScrollY());
    EXPECT_EQ(dir, finder->path());

    // Card 2 going does not concern card 1's folders; card 1 going does.
    finder->onDeviceChange(DBT_SDCARD_REMOVE, 2 << 8);
    EXPECT_EQ(2, finder->depth());
    finder->onDeviceChange(DBT_SDCARD_REMOVE, 1 << 8);
    EXPECT_EQ(0, finder->depth());
    EXPECT_EQ("/mnt", finder->path());
}

TEST_F(Finder, ASongTheLibraryDoesNotKnowIsScannedThenPlayed) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    const std::string dir = "/mnt/firstsd/Fresh";
    std::string flac = flacFile();
    // Files without library rows, so the tap cannot fill the playing list at once: the path waits
    // in the now-playing view until the scan has found the songs.
    for (const char* n : {"x.flac", "y.flac"}) {
        makeDirs(world.root.at(dir));
        ASSERT_TRUE(copyFile(flac, world.root.at(dir + "/" + n)));
    }
    choose(shown()[0]);
    choose("Fresh");
    choose("y.flac");
    EXPECT_EQ(dir + "/y.flac", std::string(view->getNeedPlayPath()));
    ASSERT_TRUE(runUntil([] { return gPlayinglist->getCount() == 2; }, 60000));
    // y.flac, the file tapped, comes after x.flac, so the scan's result is entered at the second
    // song and not at the first.
    EXPECT_EQ(1, gPlayinglist->getCurrent());
    EXPECT_TRUE(playing());
    EXPECT_EQ(2, countSongsUnder(gMediaProvider, dir.c_str()));
    if (gPlayer.mMediaScannerView != nullptr) gPlayer.dismissMediaScannerView();
}

}  // namespace
}  // namespace test
}  // namespace tavro
