// Plays, skips, first-seen dates and places kept per song by its card identity.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "library/MediaProvider.h"
#include "library/SongStats.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Checks how the per-song figures live beside the music rows. SetUp lays down a fake card device
// and three songs in Old, but makes no rows; a test gets them by running a scan or by adding them
// itself. Plays, skips and places go in through `stats`, which works on the fixture's own `db`,
// and come back as figures or id lists. The helpers turn a path into its row and ids into short
// paths, so expectations need no database ids.
class SongStatsTest : public test::LibraryTest {
protected:
    SongStats stats{&db};
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(test::makeDirs(root.at("/dev/block")));
        ASSERT_TRUE(test::writeFile(root.at("/dev/block/mmcblk1p1"), "vfat 1A2B-3C4D\n"));
        for (const char* name : {"a", "b", "c"})
            place("pcm.wav", std::string("/mnt/firstsd/Old/") + name + ".wav");
    }
    MediaInfo song(const std::string& path) {
        MusicArray rows;
        db.queryMusic(("where path='" + path + "'").c_str(), &rows);
        MediaInfo info;
        // The row is copied out because `rows` ends with this call. With no match the caller gets
        // a default MediaInfo.
        if (rows.count() > 0) info = *rows.get(0);
        return info;
    }
    std::vector<std::string> paths(const IntArray& ids) {
        std::vector<std::string> out;
        MusicArray rows;
        // The lists are compared in order, so the expectations rely on the rows coming back in the
        // order of `ids`.
        db.queryMusicByIds(ids, &rows);
        for (int i = 0; i < rows.count(); ++i) {
            std::string p = rows.get(i)->path;
            // Keeps what follows the card's mount point: "/mnt/firstsd/Old/a.wav" has "sd/" at 10,
            // so the text from 13 on is "Old/a.wav".
            out.push_back(p.substr(p.find("sd/") + 3));
        }
        return out;
    }
};

TEST_F(SongStatsTest, FiguresAndFirstSeenOutliveARescanThatMakesEveryRowAnew) {
    db.VolumeScannerRunnig("/mnt/firstsd");
    MediaInfo a = song("/mnt/firstsd/Old/a.wav");
    ASSERT_GT(a._id, 0);
    SongFigures before;
    ASSERT_EQ(1, stats.figuresOf(a, &before));
    // Nothing has been played yet, so the scan itself must have set the date.
    EXPECT_GT(before.firstSeen, 0);
    EXPECT_EQ(0, stats.notePlay(a, 1000));
    EXPECT_EQ(0, stats.notePlay(a, 2000));
    EXPECT_EQ(0, stats.noteSkip(a));
    EXPECT_EQ(0, stats.setPlace(a, 93000));

    db.clearCacheFile();
    db.VolumeScannerRunnig("/mnt/firstsd");
    // The row is fetched again after the rescan, so the figures must be found through the new row,
    // not the old one.
    MediaInfo again = song("/mnt/firstsd/Old/a.wav");
    SongFigures after;
    ASSERT_EQ(1, stats.figuresOf(again, &after));
    EXPECT_EQ(2, after.plays);
    EXPECT_EQ(1, after.skips);
    EXPECT_EQ(2000, after.lastPlayed);
    EXPECT_EQ(before.firstSeen, after.firstSeen);
    EXPECT_EQ(93000, after.place);
}

TEST_F(SongStatsTest, TheThreeListsFollowTheFigures) {
    db.VolumeScannerRunnig("/mnt/firstsd");
    // Dated as if long ago, so the album copied now is the newest.
    db.exec("update songstats set firstseen=1", nullptr, nullptr);
    place("pcm.wav", "/mnt/firstsd/New/x.wav");
    place("pcm.wav", "/mnt/firstsd/New/y.wav");
    db.sendFileScannerMsgEnd("/mnt/firstsd/New");
    stats.notePlay(song("/mnt/firstsd/Old/b.wav"), 10);
    stats.notePlay(song("/mnt/firstsd/Old/c.wav"), 20);
    stats.notePlay(song("/mnt/firstsd/Old/c.wav"), 30);

    IntArray recent, most, never;
    stats.recentlyAddedIds(&recent);
    stats.mostPlayedIds(&most);
    stats.neverPlayedIds(&never);
    // The three Old songs share the date 1, so this also fixes the order among equals.
    EXPECT_EQ(
        (std::vector<std::string>{"New/x.wav", "New/y.wav", "Old/a.wav", "Old/b.wav", "Old/c.wav"}),
        paths(recent));
    EXPECT_EQ((std::vector<std::string>{"Old/c.wav", "Old/b.wav"}), paths(most));
    std::unordered_map<int, int> counts;
    EXPECT_EQ(2, stats.playCounts(&counts));
    EXPECT_EQ(2, counts[song("/mnt/firstsd/Old/c.wav")._id]);
    // Five songs less the played b and c leave x, y and a.
    EXPECT_EQ(3, never.count());
}

// The never played list has the songs list's letter rail: its rows must come in that
// list's order, a leading article set aside ("The Apple" under A), not by title key.
TEST_F(SongStatsTest, NeverPlayedListsTheUnplayedInTheSongsListsOrder) {
    const char* const titles[] = {"Zed", "The Apple", "Banana", "apple pie", "Cherry"};
    for (const char* t : titles) {
        test::SongRow row;
        row.title = t;
        test::addSongRow(db, std::string("/mnt/firstsd/Rows/") + t + ".flac", row);
    }
    // These rows did not come from a scan, so their card path is filled in here. SQL counts from
    // 1, so "/mnt/firstsd/Rows/Zed.flac" gives "firstsd/Rows/Zed.flac".
    db.exec("update music set cardpath=substr(path,6)", nullptr, nullptr);
    db.renewSortKeys();
    stats.markSeen(100);
    MusicArray rows;
    db.queryMusic("where title='Banana'", &rows);
    ASSERT_EQ(1, rows.count());
    ASSERT_EQ(0, stats.notePlay(*rows.get(0), 200));

    IntArray all, never;
    db.querySongIds(&all, MusicFilter(), SONGS_BY_TITLE);
    stats.neverPlayedIds(&never);
    std::vector<int> expected;
    for (int i = 0; i < all.count(); ++i)
        if (all.get(i) != rows.get(0)->_id) expected.push_back(all.get(i));
    std::vector<int> got;
    for (int i = 0; i < never.count(); ++i) got.push_back(never.get(i));
    EXPECT_EQ(expected, got);
    // Spelled out as well, since the comparison above would pass if both lists were wrong alike.
    // Plain title order would put "The Apple" after "Cherry".
    EXPECT_EQ((std::vector<std::string>{"Rows/The Apple.flac", "Rows/apple pie.flac",
                                        "Rows/Cherry.flac", "Rows/Zed.flac"}),
              paths(never));
}

TEST_F(SongStatsTest, ASongWithoutACardIdentityIsNotCounted) {
    MediaInfo none;
    none._id = 12345;
    // A counted play also returns 0, so only the figuresOf call below shows that nothing was kept.
    EXPECT_EQ(0, stats.notePlay(none, 1));
    SongFigures f;
    EXPECT_EQ(0, stats.figuresOf(none, &f));
}

}  // namespace
}  // namespace tavro
