// The operation screen of a user playlist: play, export and delete, in the now-playing
// world (real library, playing list and engine; touches through the touch reader).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/ViewManager.h"
#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "playback/Playinglist.h"
#include "screens/playlists/PlaylistOperateView.h"
#include "test_playing_fixture.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {
namespace {

class PlaylistOperate : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        gMediaProvider.exec("delete from playlist; delete from playlistmem;", nullptr, nullptr);
        gPlayer.mDeviceManager.setPresent(PRESENT_CARD1, 1);
        gPlayer.mDeviceManager.setPresent(PRESENT_CARD2, 0);
        std::string flac = audioFixture(
            "operate.flac", {"-f", "lavfi", "-i", "sine=frequency=330:duration=4", "-c:a", "flac"});
        item.name = "AC/DC: Live?";
        item.id = gUserPlaylists.newPlaylist(item.name.c_str());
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

TEST_F(PlaylistOperate, ExportWritesTheFileOnTheCardPresent) {
    screen->onFunction(entry(PlaylistOperateView::ENTRY_EXPORT), 0);
    idle();
    EXPECT_EQ("/mnt/firstsd/OP/b.flac\r\n/mnt/firstsd/OP/a.flac\r\n",
              readFile(world.root.at("/mnt/firstsd/m3u/AC_DC_ Live_.m3u")));
    EXPECT_FALSE(onTop());
}

TEST_F(PlaylistOperate, DeleteAsksFirstAndKeepsTheSongs) {
    struct Case {
        int x;  // the box's yes or no
        int playlists;
    } cases[] = {{340, 1}, {130, 0}};
    MusicArray before;
    gMediaProvider.queryMusic(" where path like '/mnt/firstsd/OP/%'", &before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        gPlayer.showPlaylistOperateView(item);
        idle();
        std::atomic<bool> done{false};
        std::thread finger([&] {
            for (int i = 0; i < 5000 && !gPlayer.mMessageViewShow; ++i) tavro::sleep(2);
            tavro::sleep(50);
            press(c.x, 460);
            release(c.x, 460);
            for (int i = 0; i < 1000 && !done; ++i) tavro::sleep(10);
            if (!done) gMessageQueue.postMessage(nullptr, VM_QUIT, -99, 0);
        });
        screen->onFunction(entry(PlaylistOperateView::ENTRY_DELETE), 0);
        done = true;
        finger.join();
        idle();
        EXPECT_EQ(c.playlists, gUserPlaylists.countPlaylists());
        EXPECT_FALSE(onTop());
    }
    IntArray members;
    gMediaProvider.queryIdsBySql(&members, "select count(*) from playlistmem");
    EXPECT_EQ(0, members.get(0));
    MusicArray songs;
    gMediaProvider.queryMusic(" where path like '/mnt/firstsd/OP/%'", &songs);
    EXPECT_EQ(before.count(), songs.count());
}

}  // namespace
}  // namespace test
}  // namespace tavro
