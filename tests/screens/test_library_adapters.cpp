// Rows of the library lists as their adapters paint them: the background of a plain and of
// a highlighted row, covers from the cover cache in the album list and the grid, and the
// grid's cover read for each painting only.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/Canvas.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "playback/Playinglist.h"
#include "screens/library/AlbumAdapter.h"
#include "screens/library/MusicAdapter.h"
#include "tests/screens/test_playing_fixture.h"
#include "tests/support/ListDriver.h"
#include "widgets/ListView.h"

namespace tavro {
namespace test {
namespace {

const uint32_t kCoverColour = 0xFF3060A0u;

class AdapterPainting : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        gMediaProvider.exec("delete from music", nullptr, nullptr);
        makeDirs(world.root.at("/data/.album_img"));
        std::vector<uint32_t> cover(219 * 219, kCoverColour);
        ASSERT_EQ(1, BitmapFactory::writeRawImage("/data/.album_img/sky", cover.data(), 219, 219));
        covered = world.addSong("/mnt/firstsd/Music/a.flac", "A", 1000, "/data/.album_img/sky");
        bare = world.addSong("/mnt/firstsd/Music/b.flac", "B", 1000);
        std::string sql = "update music set album='Sea' where _id=" + std::to_string(bare);
        gMediaProvider.exec(sql.c_str(), nullptr, nullptr);
        list = makeList(nullptr, Rect(0, 72, 480, 800));
    }
    void TearDown() override {
        list.reset();
        PlayingTest::TearDown();
    }
    // Paints row index of the adapter into a bitmap of w x h.
    void paint(BaseAdapter& adapter, int index, int w, int h, int selected = 0) {
        row.paint(adapter, LibraryAdapter::rowRecord(index, 0), w, h, selected);
    }
    uint32_t at(int x, int y) const { return row.at(x, y); }

    int covered = 0, bare = 0;
    std::unique_ptr<ListView> list;
    RowPainting row;
};

TEST_F(AdapterPainting, SongRowsLightThePlayingSong) {
    MusicAdapter songs(list.get());
    songs.setQuery(MusicFilter(), SONGS_BY_TITLE);
    songs.refresh();
    songs.stopPainter();
    queue({covered, bare}, 1);
    const struct {
        int row, selected;
        uint32_t inside;
    } cases[] = {
        {0, 0, 0xC80F0F0F},  // plain
        {1, 0, 0xC8000000},  // playing
        {0, 1, 0xC8000000},  // pressed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row * 10 + c.selected);
        paint(songs, c.row, 480, 110, c.selected);
        EXPECT_EQ(0xC8000000u, at(0, 0));
        EXPECT_EQ(0xC8000000u, at(1, 1));
        EXPECT_EQ(c.inside, at(300, 100));
    }
    EXPECT_EQ(1, songs.highlightedRow());
    EXPECT_EQ(1, songs.findPlayingRow());
}

TEST_F(AdapterPainting, AlbumRowsShowTheCachedCoverOrTheDefaultOne) {
    AlbumAdapter albums(list.get());
    albums.refresh();
    albums.stopPainter();
    ASSERT_EQ(2, albums.getCount());  // "Sea" and "album"
    int withCover = albums.rowId(0) == covered ? 0 : 1;
    paint(albums, withCover, 480, 110);
    EXPECT_EQ(kCoverColour, at(45, 50));
    EXPECT_EQ(1, albums.coversHeld());
    // The slot keeps it: painting again reads nothing.
    paint(albums, withCover, 480, 110);
    EXPECT_EQ(1, albums.coverReads());
    paint(albums, 1 - withCover, 480, 110);
    EXPECT_NE(kCoverColour, at(45, 50));
    EXPECT_EQ(1, albums.coverReads()) << "no cache file, nothing read";
}

TEST_F(AdapterPainting, GridCellsReadTheirCoverForEachPaintingAndKeepNone) {
    AlbumBigIonAdapter grid(list.get());
    grid.refresh();
    ASSERT_EQ(2, list->getItemCount());
    int withCover = grid.rowId(0) == covered ? 0 : 1;
    paint(grid, withCover, 240, 240);
    EXPECT_EQ(kCoverColour, at(120, 120));
    paint(grid, withCover, 240, 240);
    EXPECT_EQ(2, grid.coverReads());
    // Without a cover: the default picture and the album name over it.
    paint(grid, 1 - withCover, 240, 240);
    EXPECT_NE(kCoverColour, at(120, 120));
    bool white = false;
    for (int y = 120; y < 229 && !white; ++y)
        for (int x = 14; x < 232 && !white; ++x) white = (at(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white) << "the album name is written";
}

}  // namespace
}  // namespace test
}  // namespace tavro
