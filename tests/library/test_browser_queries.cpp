// The library lists the browser asks for: groups, songs of a group in their order, values
// that SQL must never read as code, and missing tags that still open their songs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "tests/support/LibraryRows.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

struct Row {
    const char* title;
    const char* artist;  // null: SQL NULL (as cue tracks and older rows hold)
    const char* album;
    const char* genre;
    int disc;
    int track;
    int times;
};

class BrowserQueries : public test::LibraryTest {
protected:
    BrowserQueries() : LibraryTest(false) {}
    void SetUp() override {
        LibraryTest::SetUp();
        const Row rows[] = {
            {"Dawn", "Ana", "Sky", "Jazz", 1, 2, 1},
            {"Cold", "Ana", "Sky", "Jazz", 1, 1, 2},
            {"Bell", "Ana", "Sky", "Jazz", 2, 1, 1},
            {"Echo", "Ben", "Sky", "Rock", 1, 3, 3},
            {"Apex", "Ben", "Sea", "Rock", 1000, 1000, 1},
            {"Free", nullptr, "Loose", nullptr, 1, 1, 1},
            {"Gray", "(null)", "Loose", "(null)", 1, 2, 1},
            {"Hush", "O`Brien", "It`s", "Folk", 1, 1, 1},
        };
        for (const Row& r : rows) add(r);
    }

    void add(const Row& r) {
        test::SongRow row;
        row.title = r.title;
        row.artist = r.artist != nullptr ? r.artist : "";
        row.album = r.album;
        row.genre = r.genre != nullptr ? r.genre : "";
        row.imgPath = row.coverImgPath = "";
        row.disc = r.disc;
        row.track = r.track;
        row.times = r.times;
        test::addSongRow(db, std::string("/mnt/firstsd/") + r.title + ".flac", row);
    }

    std::vector<std::string> titles(const MusicFilter& f, int order) {
        MusicArray songs;
        db.querySongs(&songs, f, order);
        std::vector<std::string> out;
        for (int i = 0; i < songs.count(); ++i) out.push_back(songs.get(i)->title);
        return out;
    }

    std::vector<std::string> groups(int group, const MusicFilter& f) {
        IntArray ids;
        db.queryGroupIds(&ids, group, f);
        std::vector<std::string> out;
        for (int i = 0; i < ids.count(); ++i) {
            MediaInfo m;
            EXPECT_EQ(1, db.getMusicById(&m, ids.get(i)));
            out.push_back(group == GROUP_ALBUM    ? m.album
                          : group == GROUP_ARTIST ? m.artist
                                                  : m.genre);
        }
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(BrowserQueries, SongsOfAGroupComeInTheOrderOfTheirList) {
    MusicFilter sky;
    sky.album = "Sky";
    MusicFilter anaSky;
    anaSky.artist = "Ana";
    anaSky.album = "Sky";
    MusicFilter jazzAnaSky = anaSky;
    jazzAnaSky.genre = "Jazz";
    const struct {
        const char* what;
        MusicFilter filter;
        int order;
        Strings expected;
    } cases[] = {
        {"all by title",
         MusicFilter(),
         SONGS_BY_TITLE,
         {"Apex", "Bell", "Cold", "Dawn", "Echo", "Free", "Gray", "Hush"}},
        {"all by addition, ties in table order",
         MusicFilter(),
         SONGS_BY_ADDITION,
         {"Dawn", "Bell", "Apex", "Free", "Gray", "Hush", "Cold", "Echo"}},
        {"an album by disc and track",
         sky,
         SONGS_BY_DISC_TRACK_NAME,
         {"Cold", "Dawn", "Echo", "Bell"}},
        {"an artist's album", anaSky, SONGS_BY_DISC_TRACK_TITLE, {"Cold", "Dawn", "Bell"}},
        {"a genre's artist's album",
         jazzAnaSky,
         SONGS_BY_DISC_TRACK_TITLE,
         {"Cold", "Dawn", "Bell"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, titles(c.filter, c.order));
        IntArray ids;
        EXPECT_EQ(int(c.expected.size()), db.querySongIds(&ids, c.filter, c.order));
    }
}

TEST_F(BrowserQueries, GroupsShowOneRowPerValueInKeyOrder) {
    MusicFilter rock;
    rock.genre = "Rock";
    MusicFilter ben;
    ben.artist = "Ben";
    EXPECT_EQ((Strings{"It`s", "Loose", "Sea", "Sky"}), groups(GROUP_ALBUM, MusicFilter()));
    EXPECT_EQ((Strings{"Sea", "Sky"}), groups(GROUP_ALBUM, ben));
    EXPECT_EQ((Strings{"Ben"}), groups(GROUP_ARTIST, rock));
    // A missing artist is one group, whether the rows say "(null)" or hold NULL.
    Strings artists = groups(GROUP_ARTIST, MusicFilter());
    EXPECT_EQ(4u, artists.size());
    EXPECT_EQ(1, std::count(artists.begin(), artists.end(), "(null)"));
    MusicArray grid;
    EXPECT_EQ(4, db.queryGroupRows(&grid, GROUP_ALBUM, MusicFilter()));
}

TEST_F(BrowserQueries, AGroupWithoutItsTagOpensItsSongs) {
    MusicFilter noArtist;
    noArtist.artist = "(null)";
    MusicFilter noGenre;
    noGenre.genre = "(null)";
    EXPECT_EQ((Strings{"Free", "Gray"}), titles(noArtist, SONGS_BY_TITLE));
    EXPECT_EQ((Strings{"Free", "Gray"}), titles(noGenre, SONGS_BY_TITLE));
    EXPECT_EQ((Strings{"Loose"}), groups(GROUP_ALBUM, noArtist));
}

TEST_F(BrowserQueries, ValuesAreDataNeverStatementText) {
    const char* hostile[] = {"x' or '1'='1", "Sky' --", "%", "a\"b", "); drop table music; --"};
    for (const char* value : hostile) {
        SCOPED_TRACE(value);
        MusicFilter f;
        f.album = value;
        EXPECT_TRUE(titles(f, SONGS_BY_TITLE).empty());
        f.album = nullptr;
        f.artist = value;
        EXPECT_TRUE(groups(GROUP_ALBUM, f).empty());
    }
    EXPECT_EQ(8, db.countMusic());
    MusicFilter accented;
    accented.artist = "O`Brien";
    accented.album = "It`s";
    EXPECT_EQ((Strings{"Hush"}), titles(accented, SONGS_BY_DISC_TRACK_TITLE));
}

TEST_F(BrowserQueries, RowsByIdKeepTheOrderOfTheIds) {
    IntArray ids;
    db.querySongIds(&ids, MusicFilter(), SONGS_BY_TITLE);
    IntArray reversed;
    for (int i = ids.count() - 1; i >= 0; --i) reversed.add(ids.get(i));
    reversed.add(99999);  // gone: left out
    MusicArray rows;
    EXPECT_EQ(ids.count(), db.queryMusicByIds(reversed, &rows));
    for (int i = 0; i < rows.count(); ++i) EXPECT_EQ(reversed.get(i), rows.get(i)->_id);
}

}  // namespace
}  // namespace tavro
