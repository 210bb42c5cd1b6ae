// User playlists as a person keeps them: made from the tile of "My Playlist", filled from
// the now-playing screen and from a song's options in the library browser, then played,
// thinned, exported and deleted from the browser's playlist tiles, in the library file
// the player writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/Touches.h"
#include "tests/support/ListRows.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

// Centres of what a finger touches.
const Touch kAlbumsTile = myMusicTile(MyMusiceFrameView::FN_ALBUMS);
const Touch kPlaylistsTile = myMusicTile(MyMusiceFrameView::FN_PLAYLISTS);
const Touch kOptionAdd = songOption(MusicOptionView::FN_ADD_TO_PLAYLIST);
const Touch kOptionDelete = songOption(MusicOptionView::FN_DELETE);
const int kOperatePlayX = 154, kOperatePlayY = 400;
const int kOperateExportX = 326, kOperateExportY = 314;
const int kOperateDeleteX = 326, kOperateDeleteY = 486;

class Playlists : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        wav = host.path() + "/heard.wav";
    }
    void start() { PlayerTest::start("wav:" + wav); }
    // Centre of a tile of "My Playlist" or of the browser's playlists (three 160 x 160
    // tiles a row below the title).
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
    void openMyMusic() {
        ASSERT_EQ(0, player->ctl({"swipe", "60", "300", "420", "300", "300"}));
        ASSERT_TRUE(player->idle());
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    }
    // My Music, albums, "Noise Suite": its three songs in track order.
    void openNoiseSuite() { openAlbum("noise suite", 3); }
    void openAlbum(const std::string& key, int songs) {
        openMyMusic();
        tap(kAlbumsTile.x, kAlbumsTile.y);
        ASSERT_TRUE(onTop("MediaView"));
        long long row = queryInt(
            db, "select count(distinct album_key) from music where album_key<'" + key + "'");
        ASSERT_GE(row, 0);
        ASSERT_LT(row, 7) << "the album's row is on the first screen";
        tap(240, test::rowCentreY(int(row)));
        ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=" + S(songs), 5000));
    }
    // The browser's playlist tiles, from now playing.
    void openPlaylistTiles() {
        openMyMusic();
        tap(kPlaylistsTile.x, kPlaylistsTile.y);
        ASSERT_TRUE(onTop("MediaView"));
    }
    // From an album's song list back to My Music, then Play on the first playlist's
    // operation screen.
    void playFirstPlaylistFromAnAlbum() {
        tap(36, 36);  // back to the albums
        tap(36, 36);  // and to My Music
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
        tap(kPlaylistsTile.x, kPlaylistsTile.y);
        ASSERT_TRUE(onTop("MediaView"));
        longPress(80, 152, "PlaylistOperateView");
        tap(kOperatePlayX, kOperatePlayY);
    }
    // From a song row's options, through "My Playlist", into the playlist of that tile.
    void addRowTo(int row, int tile) {
        longPress(240, test::rowCentreY(row), "MusicOptionView");
        tap(kOptionAdd.x, kOptionAdd.y);
        ASSERT_TRUE(onTop("PlaylistViewHome")) << player->topScreen();
        tapTile(tile);
        ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    }
    // The titles of a playlist's members in the order they were added.
    std::vector<std::string> memberTitles(const std::string& playlist) {
        std::vector<std::string> out;
        for (int i = 0;; ++i) {
            std::string t =
                queryText(db,
                          "select title from playlistmem join playlist on "
                          "playlist._id=playlistmem.playlist_id join music on "
                          "music.md5=playlistmem.audio_md5 where playlist.name='" +
                              playlist + "' order by playlistmem._id limit 1 offset " + S(i));
            if (t.empty()) return out;
            out.push_back(t);
        }
    }
    std::vector<std::string> savedQueue() { return e2e::savedQueue(root); }
    std::string pathOf(const std::string& title) {
        return queryText(db, "select path from music where title='" + title + "'");
    }
    // Playlists kept before this start: each with the songs of those titles, in order.
    bool keepPlaylist(const std::string& name, const std::vector<std::string>& titles) {
        sqlite3* handle = nullptr;
        bool ok = sqlite3_open(db.c_str(), &handle) == SQLITE_OK;
        ok = ok && bound(handle, "insert into playlist(name, remark) values(?1, '(null)')", name);
        for (const std::string& t : titles)
            ok = ok && bound(handle,
                             "insert into playlistmem(playlist_id, audio_md5) select "
                             "(select max(_id) from playlist), md5 from music where title=?1",
                             t);
        sqlite3_close(handle);
        return ok;
    }
    static bool bound(sqlite3* handle, const char* sql, const std::string& value) {
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) == SQLITE_OK &&
                  sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                  sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(handle) == 1;
        sqlite3_finalize(st);
        return ok;
    }

    std::string wav;
};

TEST_F(Playlists, TwoPlaylistsFromTheTileEachGetTheSongPlayingWhenChosen) {
    start();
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

TEST_F(Playlists, SongsAddedFromTheirOptionsArePlayedAsTheQueueFromTheOperationScreen) {
    start();
    openNoiseSuite();
    // The first song's options make both playlists on the way.
    longPress(240, test::rowCentreY(2), "MusicOptionView");
    tap(kOptionAdd.x, kOptionAdd.y);
    ASSERT_TRUE(onTop("PlaylistViewHome")) << player->topScreen();
    tapTile(0);
    tapTile(1);
    tapTile(0);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    addRowTo(0, 0);
    addRowTo(1, 1);
    EXPECT_EQ((std::vector<std::string>{"Noise Three", "Noise One"}), memberTitles("Playlist1"));
    EXPECT_EQ((std::vector<std::string>{"Noise Two"}), memberTitles("Playlist2"));

    playFirstPlaylistFromAnAlbum();
    EXPECT_TRUE(onTop("MediaView")) << "the operation screen closes";
    EXPECT_TRUE(hearsSong(root, wav, "Noise Three")) << player->log();
    EXPECT_TRUE(eventually([&] { return player->shownTitle() == "Noise Three"; }, 5000));

    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000));
    EXPECT_EQ((std::vector<std::string>{"Noise Three", "Noise One"}), savedQueue());
}

TEST_F(Playlists, AMemberTakenOutKeepsItsSongTheExportListsTheRestAndDeleteAsksFirst) {
    ASSERT_TRUE(keepPlaylist("Playlist1", {"Noise One", "Noise Two", "Noise Three"}));
    ASSERT_TRUE(keepPlaylist("Playlist2", {"Departure"}));
    std::string two = songFile(root, "Noise Two");
    ASSERT_FALSE(two.empty());
    start();
    openPlaylistTiles();

    // Its songs, the second one's options, delete, yes: only the membership goes.
    tapTile(0);
    ASSERT_TRUE(player->logShows("MusicAdapter444::rePaintList count=3", 5000));
    longPress(240, test::rowCentreY(1), "MusicOptionView");
    tap(kOptionDelete.x, kOptionDelete.y);
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    tap(kYes.x, kYes.y);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    EXPECT_EQ((std::vector<std::string>{"Noise One", "Noise Three"}), memberTitles("Playlist1"));
    EXPECT_EQ(0, access(two.c_str(), F_OK)) << "the file stays";
    EXPECT_EQ(1, musicRows(root, "where title='Noise Two'")) << "the library row stays";

    // Exported with card 2 out: card 1's m3u folder, one CR LF line a member.
    tap(36, 36);
    longPress(80, 152, "PlaylistOperateView");
    tap(kOperateExportX, kOperateExportY);
    // A box says where the file went; a tap closes it.
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    EXPECT_EQ(1, player->logCount("told the user: Exported to m3u/Playlist1.m3u"));
    tap(240, 400);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    EXPECT_EQ(pathOf("Noise One") + "\r\n" + pathOf("Noise Three") + "\r\n",
              test::readFile(root + "/cards/sd1/m3u/Playlist1.m3u"));

    // Delete: "no" keeps it, "yes" takes it and its members; the songs stay.
    for (const Touch& answer : {kNo, kYes}) {
        SCOPED_TRACE(answer.x);
        longPress(80, 152, "PlaylistOperateView");
        tap(kOperateDeleteX, kOperateDeleteY);
        ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
        tap(answer.x, answer.y);
        ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
        EXPECT_EQ(answer.x == kNo.x ? 1 : 0, queryInt(db,
                                                      "select count(*) from playlist where "
                                                      "name='Playlist1'"));
    }
    EXPECT_EQ(0, queryInt(db,
                          "select count(*) from playlistmem where playlist_id not in (select "
                          "_id from playlist)"));
    EXPECT_EQ(3, musicRows(root, "where title like 'Noise %'"));

    // The tiles follow at once: the first is the other playlist, exported to card 2 now
    // that it is in.
    ASSERT_EQ(0, player->ctl({"card", "insert", "2"}));
    ASSERT_TRUE(onTop("SDInsertView"));
    tap(kNo.x, kNo.y);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    longPress(80, 152, "PlaylistOperateView");
    tap(kOperateExportX, kOperateExportY);
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    EXPECT_EQ(1, player->logCount("told the user: Exported to m3u/Playlist2.m3u"));
    tap(240, 400);
    EXPECT_EQ(pathOf("Departure") + "\r\n", test::readFile(root + "/cards/sd2/m3u/Playlist2.m3u"));
    EXPECT_NE(0, access((root + "/cards/sd1/m3u/Playlist2.m3u").c_str(), F_OK));
}

TEST_F(Playlists, OneTrackOfACueAlbumIsAddedAndPlayedAlone) {
    start();
    // "Concert" is one file with a sheet of four tracks; the last is "Encore".
    openAlbum("concert", 4);
    longPress(240, test::rowCentreY(3), "MusicOptionView");
    tap(kOptionAdd.x, kOptionAdd.y);
    ASSERT_TRUE(onTop("PlaylistViewHome")) << player->topScreen();
    tapTile(0);
    tapTile(0);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    EXPECT_EQ(1, members("Playlist1"));
    EXPECT_EQ("Encore", queryText(db,
                                  "select title from music join playlistmem p on "
                                  "music.md5=p.audio_md5 and music.cuestart=p.cuestart"));

    playFirstPlaylistFromAnAlbum();
    EXPECT_TRUE(eventually([&] { return player->shownTitle() == "Encore"; }, 5000));
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000));
    EXPECT_EQ((std::vector<std::string>{"Encore"}), savedQueue());
}

// A playlist without songs: its list says so, and Play says so and leaves the queue. An
// export with card 1 write-protected and card 2 out writes nothing and says so.
TEST_F(Playlists, AnEmptyPlaylistAndAnExportNoCardTakesSaySo) {
    ASSERT_TRUE(keepPlaylist("Nothing", {}));
    ASSERT_TRUE(keepPlaylist("Kept", {"Noise One"}));
    start();
    std::string playing = player->shownTitle();
    openPlaylistTiles();
    tapTile(0);
    EXPECT_TRUE(player->emptyListTextShows());
    tap(36, 36);
    longPress(80, 152, "PlaylistOperateView");
    tap(kOperatePlayX, kOperatePlayY);
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    EXPECT_EQ(1, player->logCount("told the user: Playlist is empty."));
    tap(240, 400);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    EXPECT_EQ(playing, player->shownTitle());

    ASSERT_TRUE(test::makeDirs(root + "/run/locked"));
    ASSERT_TRUE(test::writeFile(root + "/run/locked/firstsd", ""));
    longPress(240, 152, "PlaylistOperateView");
    tap(kOperateExportX, kOperateExportY);
    ASSERT_TRUE(onTop("MessageView")) << player->topScreen();
    EXPECT_EQ(1, player->logCount("told the user: Not exported: the card is full or "
                                  "write-protected."));
    tap(240, 400);
    ASSERT_TRUE(onTop("MediaView")) << player->topScreen();
    EXPECT_NE(0, access((root + "/cards/sd1/m3u/Kept.m3u").c_str(), F_OK));
}

}  // namespace
