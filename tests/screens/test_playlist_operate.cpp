// The operation screen of a user playlist: play, export and delete, in the now-playing
// world (real library, playing list and engine; touches through the touch reader).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/ViewManager.h"
#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "screens/playlists/PlaylistOperateView.h"
#include "test_playing_fixture.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {
namespace {

// Drives the operation screen of one playlist through play, export and delete, and checks what
// reaches the playing list, the card and the library. SetUp empties the playlist tables, puts two
// songs on card 1, links them to a new playlist and opens the screen. run() then hands an entry's
// code straight to the screen, while the play test goes through a tap. Boxes are answered by
// boxAnswered(), which is given an x to tap and can hand back the text shown.
class PlaylistOperate : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        gMediaProvider.exec("delete from playlist; delete from playlistmem;", nullptr, nullptr);
        gPlayer.mDeviceManager.setPresent(PRESENT_CARD1, 1);
        gPlayer.mDeviceManager.setPresent(PRESENT_CARD2, 0);
        std::string flac = audioFixture(
            "operate.flac", {"-f", "lavfi", "-i", "sine=frequency=330:duration=4", "-c:a", "flac"});
        // The slash, colon and question mark are there for the export test: each becomes an
        // underscore in the file name, AC_DC_ Live_.m3u.
        item.name = "AC/DC: Live?";
        item.id = gUserPlaylists.newPlaylist(item.name.c_str());
        // b before a, so that a list sorted by name would differ from one kept in the order of
        // insertion.
        for (const char* n : {"b.flac", "a.flac"}) {
            std::string path = std::string("/mnt/firstsd/OP/") + n;
            makeDirs(world.root.at("/mnt/firstsd/OP"));
            ASSERT_TRUE(copyFile(flac, world.root.at(path)));
            MediaInfo m;
            ASSERT_EQ(1, gMediaProvider.getMusicById(&m, world.addSong(path, n, 4000)));
            gUserPlaylists.insertToPlaylist(item.id, m.md5);
        }
        gPlayer.showPlaylistOperateView(item);
        idle();
        screen = gPlayer.mPlaylistOperateView;
        ASSERT_NE(nullptr, screen);
    }
    const FrameTile* entry(int code) { return screen->entry(code); }
    void run(int code) { screen->onFunction(entry(code), 0); }
    bool onTop() { return gViewManager.mViewZAxis.getTopRoot() == static_cast<View*>(screen); }
    PlaylistItem item;
    PlaylistOperateView* screen = nullptr;
};

TEST_F(PlaylistOperate, PlayMakesThePlaylistTheQueue) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    EXPECT_TRUE(onTop());
    tap(150, 400);  // the tall play entry
    ASSERT_EQ(2, gPlayinglist->getCount());
    EXPECT_STREQ("b.flac", gPlayinglist->getItem(0)->title);
    EXPECT_EQ(0, gPlayinglist->getCurrent());
    EXPECT_TRUE(playing());
    EXPECT_FALSE(onTop());
}

TEST_F(PlaylistOperate, ExportWritesTheFileOnTheCardPresentAndSaysWhere) {
    gPlayer.setLanguageId(0);
    std::wstring told;
    EXPECT_TRUE(boxAnswered([&] { run(PlaylistOperateView::ENTRY_EXPORT); }, 240, &told));
    EXPECT_EQ(L"Exported to m3u/AC_DC_ Live_.m3u", told);
    EXPECT_EQ("/mnt/firstsd/OP/b.flac\r\n/mnt/firstsd/OP/a.flac\r\n",
              readFile(world.root.at("/mnt/firstsd/m3u/AC_DC_ Live_.m3u")));
    EXPECT_FALSE(onTop());
}

// What the user is told when nothing could happen: a card that takes no file, a playlist
// with nothing to play.
TEST_F(PlaylistOperate, ARefusedExportAndAnEmptyPlaylistSaySo) {
    gPlayer.setLanguageId(0);
    // A file from an earlier export would make the absence check below fail though this export
    // wrote nothing.
    unlink(world.root.at("/mnt/firstsd/m3u/AC_DC_ Live_.m3u").c_str());
    makeDirs(world.root.at("/run/locked"));
    // An empty file is enough as the mark: its presence makes the export refuse.
    ASSERT_TRUE(writeFile(world.root.at(kStorageLockMarks[0]), ""));
    std::wstring told;
    EXPECT_TRUE(boxAnswered([&] { run(PlaylistOperateView::ENTRY_EXPORT); }, 240, &told));
    EXPECT_EQ(L"Not exported: the card is\nfull or write-protected.", told);
    EXPECT_NE(0, access(world.root.at("/mnt/firstsd/m3u/AC_DC_ Live_.m3u").c_str(), F_OK));

    // Takes the member rows and leaves the playlist's own row, so item still names a playlist, now
    // with no songs.
    gMediaProvider.exec("delete from playlistmem", nullptr, nullptr);
    gPlayer.showPlaylistOperateView(item);
    idle();
    EXPECT_TRUE(boxAnswered([&] { run(PlaylistOperateView::ENTRY_PLAY); }, 240, &told));
    EXPECT_EQ(L"Playlist is empty.", told);
    unlink(world.root.at(kStorageLockMarks[0]).c_str());
}

TEST_F(PlaylistOperate, DeleteAsksFirstAndKeepsTheSongs) {
    // No comes first because yes ends the playlist: 340 leaves one, 130 then leaves none. In the
    // other order nothing would be left to keep.
    struct Case {
        int x;  // the box's yes or no
        int playlists;
    } cases[] = {{340, 1}, {130, 0}};
    MusicArray before;
    gMediaProvider.queryMusic(" where path like '/mnt/firstsd/OP/%'", &before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Either answer closes the screen, so it is opened again for the second pass.
        gPlayer.showPlaylistOperateView(item);
        idle();
        EXPECT_TRUE(boxAnswered([&] { run(PlaylistOperateView::ENTRY_DELETE); }, c.x));
        EXPECT_EQ(c.playlists, gUserPlaylists.countPlaylists());
        EXPECT_FALSE(onTop());
    }
    IntArray members;
    // The count comes back as the one entry of the list; zero shows that the member rows went with
    // the playlist.
    gMediaProvider.queryIdsBySql(&members, "select count(*) from playlistmem");
    EXPECT_EQ(0, members.get(0));
    MusicArray songs;
    gMediaProvider.queryMusic(" where path like '/mnt/firstsd/OP/%'", &songs);
    EXPECT_EQ(before.count(), songs.count());
}

}  // namespace
}  // namespace test
}  // namespace tavro
