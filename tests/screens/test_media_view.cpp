// The library browser with the real program's parts: a library of generated songs, the
// playing list and engine, taps through the touch reader, and the loop's dispatch and
// repaint.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/ViewManager.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "playback/Playinglist.h"
#include "screens/common/TitleView.h"
#include "screens/library/AlbumAdapter.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicAdapter.h"
#include "screens/shell/Player.h"
#include "tests/screens/test_playing_fixture.h"
#include "tests/support/ListRows.h"

namespace tavro {
namespace test {
namespace {

// Runs the library browser on a small generated library, from a tap on a row to the song that
// plays and the queue built around it. Songs are added as a real sound file plus a database row,
// so a tapped song can truly start. A helper opens the browser in a mode and waits until the
// adapter's painter has put in its rows; rows must not be read or tapped before that. Row titles
// are then looked up in the database by row id, and the queue is read from the playing list. The
// database and the player are shared, so each test starts by emptying the music table.
struct Track {
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    int disc;
    int track;
};

// Row centres on screen: the list starts below the 72-pixel title bar.
class MediaViewTest : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        // Songs play in real time, so the one started is still the one playing.
        setenv("TAVRO_AUDIO_PACE", "1", 1);
        gMediaProvider.exec("delete from music", nullptr, nullptr);
        tone = audioFixture("browser_tone.flac",
                            {"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:a", "flac"});
    }
    void TearDown() override {
        if (browser != nullptr) {
            delete browser;
            browser = nullptr;
        }
        PlayingTest::TearDown();
    }

    int add(const Track& t) {
        std::string path = std::string("/mnt/firstsd/Music/") + t.album + "/" + t.title + ".flac";
        std::string host = world.root.at(path);
        makeDirs(host.substr(0, host.rfind('/')));
        writeFile(host, readFile(tone));
        SongRow row;
        row.title = t.title;
        row.artist = t.artist;
        row.album = t.album;
        row.genre = t.genre;
        row.disc = t.disc;
        row.track = t.track;
        row.duration = 4000;
        return addSongRow(gMediaProvider, path, row);
    }

    void library() {
        const Track tracks[] = {
            {"Six", "Ana", "Twin", "Jazz", 2, 2},  {"One", "Ana", "Twin", "Jazz", 1, 1},
            {"Four", "Ana", "Twin", "Jazz", 2, 1}, {"Two", "Ana", "Twin", "Jazz", 1, 2},
            {"Five", "Ana", "Twin", "Jazz", 1, 4}, {"Three", "Ana", "Twin", "Jazz", 1, 3},
            {"Lone", "Ben", "Solo", "Rock", 1, 1}, {"Nameless", "(null)", "Misc", "(null)", 1, 1},
        };
        for (const Track& t : tracks) add(t);
        // The sort keys a scan makes.
        gMediaProvider.renewSortKeys();
    }

    void open(int mode) {
        MediaView::open(browser, nullptr, mode);
        settle();
    }
    // Every painter done and its rows in, the loop idle.
    void settle() {
        runUntil([&] {
            LibraryAdapter* a = browser->adapter();
            return a == nullptr || !a->isPainting();
        });
        idle();
    }
    void tapRow(int row) {
        tap(240, rowCentreY(row));
        settle();
    }
    void back() {
        tap(40, 36);
        settle();
    }
    std::string rowTitle(int row) {
        MediaInfo m;
        LibraryAdapter* a = browser->adapter();
        if (a == nullptr || gMediaProvider.getMusicById(&m, a->rowId(row)) != 1) return "?";
        return m.title;
    }
    std::vector<std::string> queueTitles() {
        std::vector<std::string> out;
        for (int i = 0; i < gPlayinglist->getCount(); ++i)
            out.push_back(gPlayinglist->getItem(i)->title);
        return out;
    }
    View* top() { return gViewManager.mViewZAxis.getTopRoot(); }

    std::string tone;
    MediaView* browser = nullptr;
};

TEST_F(MediaViewTest, TheFifthSongOfAnAlbumPlaysAtOnceWithTheAlbumAsTheQueue) {
    library();
    open(MediaView::MODE_ALBUMS);
    ASSERT_EQ(MediaView::MODE_ALBUMS, browser->mode());
    ASSERT_EQ(3, browser->list()->getItemCount());
    // Albums in key order: Misc, Solo, Twin.
    tapRow(2);
    ASSERT_EQ(MediaView::MODE_ALBUM_SONGS, browser->mode());
    EXPECT_EQ("Four", rowTitle(4));
    tapRow(4);
    EXPECT_TRUE(playing());
    EXPECT_EQ(gPlayer.mPlayingView, top());
    browser->finishUpdate();
    EXPECT_EQ((std::vector<std::string>{"One", "Two", "Three", "Five", "Four", "Six"}),
              queueTitles());
    EXPECT_EQ(4, gPlayinglist->getCurrent());
    EXPECT_STREQ("Four", gPlayinglist->getPlayingItem()->title);
    EXPECT_EQ(0, gPlayinglist->bootSongStandsIn());
}

TEST_F(MediaViewTest, BackClimbsEveryLevelItCameDown) {
    library();
    const struct {
        const char* what;
        int top;
        std::vector<int> taps;   // rows tapped on the way down
        std::vector<int> modes;  // mode after each tap
    } paths[] = {
        {"artist, album, songs",
         MediaView::MODE_ARTISTS,
         {1, 0},
         {MediaView::MODE_ARTIST_ALBUMS, MediaView::MODE_ARTIST_ALBUM_SONGS}},
        {"genre, artist, album, songs",
         MediaView::MODE_GENRES,
         {1, 0, 0},
         {MediaView::MODE_GENRE_ARTISTS, MediaView::MODE_GENRE_ARTIST_ALBUMS,
          MediaView::MODE_GENRE_ARTIST_ALBUM_SONGS}},
        {"album, songs", MediaView::MODE_ALBUMS, {1}, {MediaView::MODE_ALBUM_SONGS}},
    };
    // Row 1 is Ana or Jazz in the first two paths, because "(null)" takes row 0. In the album path
    // it is Solo.
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        open(p.top);
        // Holds the top mode and the mode after each tap, so each step back is compared with the
        // entry before. The genre path collects four modes: three steps back reach the genre list,
        // and a fourth leaves the browser.
        std::vector<int> seen = {browser->mode()};
        for (size_t i = 0; i < p.taps.size(); ++i) {
            tapRow(p.taps[i]);
            EXPECT_EQ(p.modes[i], browser->mode());
            EXPECT_GT(browser->list()->getItemCount(), 0);
            seen.push_back(browser->mode());
        }
        for (size_t i = seen.size() - 1; i > 0; --i) {
            back();
            EXPECT_EQ(seen[i - 1], browser->mode());
        }
        // From the top list back leaves the browser.
        back();
        EXPECT_NE(static_cast<View*>(browser), top());
    }
}

TEST_F(MediaViewTest, AGroupWithoutItsTagOpensItsSongs) {
    library();
    open(MediaView::MODE_ARTISTS);
    // Artists as people read them, the unknown one last: Ana, Ben, unknown.
    tapRow(2);
    ASSERT_EQ(MediaView::MODE_ARTIST_ALBUMS, browser->mode());
    ASSERT_EQ(1, browser->list()->getItemCount());
    tapRow(0);
    ASSERT_EQ(1, browser->list()->getItemCount());
    EXPECT_EQ("Nameless", rowTitle(0));
    open(MediaView::MODE_GENRES);
    int rows = browser->list()->getItemCount();
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        open(MediaView::MODE_GENRES);
        tapRow(row);
        EXPECT_EQ(1, browser->list()->getItemCount()) << "one artist in every genre";
    }
}

TEST_F(MediaViewTest, AllSongsSortByEachKeyFromTheTitleBarButtons) {
    library();
    open(MediaView::MODE_SONGS);
    EXPECT_EQ("Five", rowTitle(0));  // by title
    const struct {
        int button;  // x of the sort button
        const char* first;
        const char* last;
    } sorts[] = {
        {60, "Five", "Two"},         // title
        {180, "Nameless", "Three"},  // album: Misc, Solo, Twin (table order inside)
        {300, "Six", "Nameless"},    // artist: Ana, Ben, the unknown one last
        {420, "Six", "Nameless"},    // addition: one scan, table order
    };
    for (const auto& s : sorts) {
        SCOPED_TRACE(s.button);
        tap(470, 36);  // the title bar's second button shows the sort buttons
        ASSERT_TRUE(browser->sortButtonsShown());
        tap(s.button, 100);
        settle();
        EXPECT_FALSE(browser->sortButtonsShown());
        EXPECT_EQ(8, browser->list()->getItemCount());
        EXPECT_EQ(s.first, rowTitle(0));
        EXPECT_EQ(s.last, rowTitle(7));
    }
    EXPECT_EQ(3, gPlayer.mSortKey);
}

TEST_F(MediaViewTest, TheQueueOpensAtItsCurrentSongAndATapThereStartsIt) {
    std::vector<int> ids;
    for (int i = 0; i < 20; ++i) {
        std::string title = "Song" + std::to_string(100 + i);
        Track t = {title.c_str(), "Ana", "Long", "Jazz", 1, i + 1};
        ids.push_back(add(t));
    }
    queue(ids, 17);
    open(MediaView::MODE_PLAYING);
    EXPECT_EQ(20, browser->list()->getItemCount());
    // As far down as the rows reach: 2,200 pixels of rows in a 728-pixel list.
    EXPECT_EQ(-(110 * 20 - 728), browser->list()->getScrollY());
    // Item 18 (index 17) stands whole in the fifth row on screen.
    tap(240, rowCentreY(4));
    settle();
    EXPECT_EQ(17, gPlayinglist->getCurrent());
    EXPECT_TRUE(playing());
    EXPECT_EQ(gPlayer.mPlayingView, top());
}

// The queue sorts in place from the same buttons, and the song playing stays current.
TEST_F(MediaViewTest, TheQueueSortsByEachKeyAndKeepsItsCurrentSong) {
    library();
    std::vector<int> ids;
    for (int id = 1; id <= 8; ++id) ids.push_back(id);
    queue(ids, 5);  // "Three"
    const std::string current = gPlayinglist->getItem(5)->title;
    open(MediaView::MODE_PLAYING);
    const struct {
        int button;
        std::vector<std::string> order;
    } sorts[] = {
        {60, {"Five", "Four", "Lone", "Nameless", "One", "Six", "Three", "Two"}},
        // Album, then disc, then track.
        {180, {"Nameless", "Lone", "One", "Two", "Three", "Five", "Four", "Six"}},
        // Artist, then album, then track: Ana's Twin keeps disc 2's tracks among disc 1's;
        // the unknown artist last.
        {300, {"One", "Four", "Two", "Six", "Three", "Five", "Lone", "Nameless"}},
    };
    for (const auto& s : sorts) {
        SCOPED_TRACE(s.button);
        tap(470, 36);
        ASSERT_TRUE(browser->sortButtonsShown());
        tap(s.button, 100);
        settle();
        EXPECT_EQ(s.order, queueTitles());
        EXPECT_EQ(current, gPlayinglist->getItem(gPlayinglist->getCurrent())->title);
        EXPECT_EQ(8, browser->list()->getItemCount());
        EXPECT_EQ(s.order.front(), rowTitle(0));
        EXPECT_EQ(s.order.back(), rowTitle(7));
    }
}

// Each top list reopens where the finger left it; a drill-down level does not move them.
TEST_F(MediaViewTest, TheTopListsReopenWhereTheyWereLeft) {
    for (int i = 0; i < 30; ++i) {
        std::string title = "Song" + std::to_string(100 + i);
        std::string album = "Album" + std::to_string(10 + i);
        std::string artist = "Artist" + std::to_string(10 + i);
        Track t = {title.c_str(), artist.c_str(), album.c_str(), "Jazz", 1, 1};
        add(t);
    }
    const int modes[] = {MediaView::MODE_SONGS, MediaView::MODE_ARTISTS, MediaView::MODE_ALBUMS};
    int left[3] = {0, 0, 0};
    // Each list in turn, so the one list view holds another list between the visits.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        open(modes[i]);
        ASSERT_EQ(30, browser->list()->getItemCount());
        EXPECT_EQ(0, browser->list()->getScrollY());
        drag(240, 700, 240, 300 + 50 * i, 8);  // up, slowly: no fling
        settle();
        left[i] = browser->list()->getScrollY();
        EXPECT_LT(left[i], -200);
        back();
        ASSERT_NE(static_cast<View*>(browser), top());
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(modes[i]);
        open(modes[i]);
        EXPECT_EQ(left[i], browser->list()->getScrollY());
        back();
    }
}

TEST_F(MediaViewTest, TheCoverGridAndBackFromTheTitleBar) {
    library();
    open(MediaView::MODE_ALBUMS);
    // In the album list this button switches to the grid and back; in the song list the same place
    // brings up the sort buttons.
    tap(470, 36);
    settle();
    EXPECT_EQ(MediaView::MODE_ALBUM_GRID, browser->mode());
    EXPECT_EQ(3, browser->list()->getItemCount());
    tap(470, 36);
    settle();
    EXPECT_EQ(MediaView::MODE_ALBUMS, browser->mode());
}

TEST_F(MediaViewTest, LeavingWhileThePainterFillsStopsItAtOnce) {
    // Inside one transaction the 20000 inserts are committed together. Without it SQLite would
    // commit each one on its own, which is far slower.
    gMediaProvider.exec("begin", nullptr, nullptr);
    for (int i = 0; i < 20000; ++i) {
        std::string sql = "insert into music(path,title,title_key,artist,album,genre) values('/x/" +
                          std::to_string(i) + "','t" + std::to_string(i) + "','t" +
                          std::to_string(i) + "','a','b','c')";
        gMediaProvider.exec(sql.c_str(), nullptr, nullptr);
    }
    gMediaProvider.exec("commit", nullptr, nullptr);
    // The fixture's open() would wait for the painter to finish, and then there would be nothing
    // left to stop.
    MediaView::open(browser, nullptr, MediaView::MODE_SONGS);
    idle();
    back();
    EXPECT_FALSE(browser->adapter()->isPainting());
    int rows = browser->list()->getItemCount();
    // Gives a row that was still on its way time to arrive before the count is compared again.
    runFor(50);
    EXPECT_EQ(rows, browser->list()->getItemCount()) << "no row arrives after leaving";
    // Back in, the list fills completely.
    open(MediaView::MODE_SONGS);
    // The exact number also shows that rows from the first, interrupted filling are not counted
    // twice.
    EXPECT_EQ(20000, browser->list()->getItemCount());
}

TEST_F(MediaViewTest, PlaylistsOpenTheirSongsAndTheNewTileMakesOne) {
    library();
    gMediaProvider.exec("delete from playlist; delete from playlistmem;", nullptr, nullptr);
    int id = gUserPlaylists.newPlaylist("Road");
    MediaInfo lone, two;
    IntArray all;
    // The ids come in title order, which lets the two songs be picked by place: index 2 is "Lone"
    // and index 7 is "Two".
    gMediaProvider.querySongIds(&all, MusicFilter(), SONGS_BY_TITLE);
    // By title: Five Four Lone Nameless One Six Three Two.
    ASSERT_EQ(1, gMediaProvider.getMusicById(&lone, all.get(2)));
    ASSERT_EQ(1, gMediaProvider.getMusicById(&two, all.get(7)));
    // "Two" goes in before "Lone", against title order, so the rows checked below show that a
    // playlist keeps the order of insertion.
    gUserPlaylists.insertToPlaylist(id, two.md5);
    gUserPlaylists.insertToPlaylist(id, lone.md5);
    open(MediaView::MODE_PLAYLISTS);
    ASSERT_EQ(2, browser->list()->getItemCount());  // "Road" and the new-playlist tile
    // Tiles are 160 wide, three to a row: the new tile is the second.
    tap(240, 72 + 80);
    settle();
    EXPECT_EQ(2, gUserPlaylists.countPlaylists());
    EXPECT_EQ(3, browser->list()->getItemCount());
    // "Road" is still the first tile after a playlist was added, so its centre stays at x = 80.
    tap(80, 72 + 80);
    settle();
    ASSERT_EQ(MediaView::MODE_PLAYLIST_SONGS, browser->mode());
    ASSERT_EQ(2, browser->list()->getItemCount());
    EXPECT_EQ("Two", rowTitle(0));
    EXPECT_EQ("Lone", rowTitle(1));
    tapRow(1);
    browser->finishUpdate();
    EXPECT_STREQ("Lone", gPlayinglist->getPlayingItem()->title);
    EXPECT_EQ(2, gPlayinglist->getCount());
    MediaView::open(browser, nullptr, MediaView::MODE_PLAYLISTS);
    tap(80, 72 + 80);
    settle();
    back();
    EXPECT_EQ(MediaView::MODE_PLAYLISTS, browser->mode());
}

TEST_F(MediaViewTest, ARefreshAfterACardWentShowsOnlyWhatIsLeft) {
    const struct {
        int mode;
        int before, after;
    } cases[] = {
        {MediaView::MODE_SONGS, 8, 2},
        {MediaView::MODE_ALBUMS, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        gMediaProvider.exec("delete from music", nullptr, nullptr);
        // The round before deleted Twin, so the library is built anew for each mode.
        library();
        open(c.mode);
        EXPECT_EQ(c.before, browser->list()->getItemCount());
        // Takes the six songs of Twin out of the database: 8 songs become 2 and 3 albums become 2.
        // The browser is told by the notification that follows, and must stay in its mode.
        gMediaProvider.deleteUnderPath("/mnt/firstsd/Music/Twin");
        browser->onNotify(nullptr, MediaView::NOTIFY_REFRESH, 0);
        settle();
        EXPECT_EQ(c.after, browser->list()->getItemCount());
        EXPECT_EQ(c.mode, browser->mode());
    }
}

TEST(RowNumbers, ThreeDigitsAfterABlankThenFour) {
    const struct {
        int n;
        const char* text;
    } cases[] = {{1, " 001"},   {9, " 009"},   {10, " 010"},   {99, " 099"},
                 {100, " 100"}, {999, " 999"}, {1000, "1000"}, {12345, "12345"}};
    // The text is at least four characters wide. From 1000 on a digit takes the place of the
    // blank, and 12345 grows to five characters instead of being cut.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        char out[16];
        LibraryAdapter::formatRowNumber(c.n, out, sizeof out);
        EXPECT_STREQ(c.text, out);
    }
}

// The list is 728 pixels high: 6.6 rows of 110. The current row shows whole, the last one
// at the list's bottom edge.
TEST(QueueOpening, TheCurrentItemIsShownWhole) {
    const struct {
        int count, current, scroll;
    } cases[] = {{20, 17, -1472}, {20, 0, 0}, {20, 19, -1472}, {20, 5, -550},
                 {7, 6, -42},     {7, 0, 0},  {6, 5, 0},       {8, 5, -152}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count * 100 + c.current);
        int scroll = PlayingListAdapter::openingScroll(c.count, c.current, 728);
        EXPECT_EQ(c.scroll, scroll);
        int top = 110 * c.current + scroll;
        EXPECT_GE(top, 0);
        EXPECT_LE(top + 110, 728) << "the current row is cut off";
    }
}

}  // namespace
}  // namespace test
}  // namespace tavro
