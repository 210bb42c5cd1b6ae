// User playlists as a person keeps them: made from the tile of "My Playlist", filled from
// the now-playing screen, in the library file the player writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/DemoRootTest.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

class Playlists : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        player.reset(new PlayerRun(root, host.path() + "/player.log"));
        ASSERT_TRUE(player->ready()) << player->log();
    }
    // Centre of a tile of "My Playlist" (three 160 x 160 tiles a row below the title).
    void tapTile(int index) { tap(80 + 160 * (index % 3), 72 + 80 + 160 * (index / 3)); }
    // The now-playing screen's "add to a playlist" button, shown by a tap on the cover.
    void openMyPlaylist() {
        for (int i = 0; i < 3 && !buttonShown(); ++i) tap(240, 300);
        ASSERT_TRUE(buttonShown());
        tap(240, 92);
        ASSERT_TRUE(onTop("PlaylistViewHome")) << player->topScreen();
    }
    bool buttonShown() {
        for (const ViewLine& v : player->views())
            if (v.name == "mPlaylistAddButton") return v.shown;
        return false;
    }
};

TEST_F(Playlists, TwoPlaylistsFromTheTileEachGetTheSongPlayingWhenChosen) {
    openMyPlaylist();
    tapTile(0);
    tapTile(1);
    EXPECT_EQ(2, queryInt(db, "select count(*) from playlist"));
    EXPECT_EQ("Playlist1", queryText(db, "select name from playlist order by _id"));
    EXPECT_EQ("Playlist2", queryText(db, "select name from playlist order by _id desc"));
    std::string first = player->shownTitle();
    tapTile(1);
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_EQ(1, members("Playlist2"));
    EXPECT_EQ(0, members("Playlist1"));
    EXPECT_EQ(first, queryText(db,
                               "select title from music join playlistmem on "
                               "music.md5=playlistmem.audio_md5"));

    // The next song into the first playlist; the tiles stay where they were.
    ASSERT_EQ(0, player->ctl({"key", "next", "tap"}));
    ASSERT_TRUE(player->idle());
    ASSERT_TRUE(eventually([&] { return player->shownTitle() != first; }, 5000));
    openMyPlaylist();
    tapTile(0);
    ASSERT_TRUE(onTop("PlayingView")) << player->topScreen();
    EXPECT_EQ(1, members("Playlist1"));
    EXPECT_EQ(2, queryInt(db, "select count(*) from playlist"));
}

}  // namespace
