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

// Fills a small song library and holds the answers of its list queries against lists worked out by
// hand. Each test starts from the same eight rows, stored through add() and given sort keys, and
// some tests add rows or change columns on top of them. The titles() and groups() helpers turn
// query results into plain strings, so an expectation checks content and order at once. Columns
// that a row does not carry are written by set() after the row is stored, and title order follows
// the new values once the sort keys are renewed.
struct Row {
    const char* title;
    const char* artist;  // null: SQL NULL (as cue tracks and older rows hold)
    const char* album;
    const char* genre;
    int disc;
    int track;
    // Decides SONGS_BY_ADDITION: lower values list first and equal ones keep table order.
    int times;
};

class BrowserQueries : public test::LibraryTest {
protected:
    BrowserQueries() : LibraryTest(false) {}
    void SetUp() override {
        LibraryTest::SetUp();
        // Sky has songs by both Ana and Ben in one folder, which makes it a compilation. Free and
        // Gray are the two forms of a missing tag, and tests refer to these rows by title and
        // count on there being eight.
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
        // Renewed once, after the whole set is stored. Tests that change sort_title or expect
        // their own rows in title order must renew again.
        db.renewSortKeys();
    }

    // The path is the folder, the title and ".flac", so the folder needs its closing slash and a
    // title must not repeat within a folder. The folder also matters to grouping: songs with one
    // album title and different artists are a compilation when they share a folder.
    void add(const Row& r, const char* folder = "/mnt/firstsd/") {
        test::SongRow row;
        row.title = r.title;
        row.artist = r.artist != nullptr ? r.artist : "";
        row.album = r.album;
        row.genre = r.genre != nullptr ? r.genre : "";
        row.imgPath = row.coverImgPath = "";
        row.disc = r.disc;
        row.track = r.track;
        row.times = r.times;
        test::addSongRow(db, std::string(folder) + r.title + ".flac", row);
    }

    // Copies the titles out in query order, since the array that holds the songs ends with this
    // call.
    std::vector<std::string> titles(const MusicFilter& f, int order) {
        MusicArray songs;
        db.querySongs(&songs, f, order);
        std::vector<std::string> out;
        for (int i = 0; i < songs.count(); ++i) out.push_back(songs.get(i)->title);
        return out;
    }

    // Albums as "owner / title".
    std::vector<std::string> groups(int group, const MusicFilter& f) {
        std::vector<MusicGroupRow> rows;
        db.queryGroups(&rows, group, f);
        std::vector<std::string> out;
        for (const MusicGroupRow& r : rows) {
            MediaInfo m;
            // The id a group row carries must open a stored song, whatever the kind of group.
            EXPECT_EQ(1, db.getMusicById(&m, r.id));
            out.push_back(group == GROUP_ALBUM ? r.owner + " / " + r.value : r.value);
        }
        return out;
    }

    // The value is pasted between single quotes, so it must not contain one itself. The update
    // reaches each row with this title and leaves the sort keys as they were.
    void set(const char* title, const char* column, const char* value) {
        std::string sql = std::string("update music set ") + column + "='" + value +
                          "' where title='" + title + "'";
        ASSERT_EQ(SQLITE_OK, db.exec(sql.c_str(), nullptr, nullptr));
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
    // Sky by disc and track gives Cold (1/1), Dawn (1/2), Echo (1/3), then Bell (2/1). By addition
    // the six songs with times 1 come first in table order, then Cold with 2 and Echo with 3.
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
        // The id query must find as many songs for the same filter and order; only the count is
        // compared here.
        EXPECT_EQ(int(c.expected.size()), db.querySongIds(&ids, c.filter, c.order));
    }
}

TEST_F(BrowserQueries, GroupsShowOneRowPerValueInKeyOrder) {
    MusicFilter rock;
    rock.genre = "Rock";
    MusicFilter ben;
    ben.artist = "Ben";
    // Sky's songs in one folder have two artists: a compilation.
    EXPECT_EQ((Strings{"O`Brien / It`s", "(null) / Loose", "Ben / Sea", "Various artists / Sky"}),
              groups(GROUP_ALBUM, MusicFilter()));
    // Sky lists under Ben because Echo is his, but its owner stays "Various artists" since the
    // filter does not change whose album it is.
    EXPECT_EQ((Strings{"Ben / Sea", "Various artists / Sky"}), groups(GROUP_ALBUM, ben));
    // Both Rock songs are Ben's, yet "Various artists" is listed too, because Echo belongs to the
    // compilation Sky.
    EXPECT_EQ((Strings{"Ben", "Various artists"}), groups(GROUP_ARTIST, rock));
    // A missing artist is one group, whether the rows say "(null)" or hold NULL, and last.
    EXPECT_EQ((Strings{"Ana", "Ben", "O`Brien", "Various artists", "(null)"}),
              groups(GROUP_ARTIST, MusicFilter()));
    EXPECT_EQ((Strings{"Folk", "Jazz", "Rock", "(null)"}), groups(GROUP_GENRE, MusicFilter()));
}

TEST_F(BrowserQueries, AGroupWithoutItsTagOpensItsSongs) {
    MusicFilter noArtist;
    // The text shown for a missing tag is also the filter value that opens the group, and it must
    // match both Free and Gray.
    noArtist.artist = "(null)";
    MusicFilter noGenre;
    noGenre.genre = "(null)";
    EXPECT_EQ((Strings{"Free", "Gray"}), titles(noArtist, SONGS_BY_TITLE));
    EXPECT_EQ((Strings{"Free", "Gray"}), titles(noGenre, SONGS_BY_TITLE));
    // Two songs without an artist count as having the same one, so Loose is a single album and no
    // compilation.
    EXPECT_EQ((Strings{"(null) / Loose"}), groups(GROUP_ALBUM, noArtist));
}

TEST_F(BrowserQueries, AlbumsAreTheirArtistAndTitle) {
    // "Live" by three artists, each in a folder of its own; a flagged compilation; an
    // album artist that names the album whatever its songs' artists.
    const Row more[] = {
        {"Live A", "Ana", "Live", "Pop", 1, 1, 1},
        {"Live B", "Ben", "Live", "Pop", 1, 1, 1},
        {"Live C", "Cid", "Live", "Pop", 1, 1, 1},
    };
    const char* folders[] = {"/mnt/firstsd/Ana/", "/mnt/firstsd/Ben/", "/mnt/firstsd/Cid/"};
    // A folder for each artist is what keeps the three "Live" albums apart; in one folder they
    // would look like the compilation Sky.
    for (int i = 0; i < 3; ++i) add(more[i], folders[i]);
    add({"Hits 1", "Dee", "Hits", "Pop", 1, 1, 1}, "/mnt/firstsd/Hits/");
    set("Hits 1", "compilation", "1");
    // Two artists in one folder, as with Sky, but the album artist set on both rows takes
    // precedence over "Various artists".
    add({"Duo 1", "Eve", "Duo", "Pop", 1, 1, 1}, "/mnt/firstsd/Duo/");
    add({"Duo 2", "Fay", "Duo", "Pop", 1, 2, 1}, "/mnt/firstsd/Duo/");
    set("Duo 1", "album_artist", "Eve and Fay");
    set("Duo 2", "album_artist", "Eve and Fay");
    db.renewSortKeys();
    MusicFilter live;
    live.album = "Live";
    Strings albums = groups(GROUP_ALBUM, live);
    EXPECT_EQ((Strings{"Ana / Live", "Ben / Live", "Cid / Live"}), albums);
    Strings all = groups(GROUP_ALBUM, MusicFilter());
    // Counted rather than compared as a whole list, so this checks that the album shows up once
    // without depending on its neighbours.
    EXPECT_EQ(1, std::count(all.begin(), all.end(), "Various artists / Hits"));
    EXPECT_EQ(1, std::count(all.begin(), all.end(), "Eve and Fay / Duo"));
    // A compilation lists under "Various artists" and under its song's artist.
    MusicFilter dee;
    dee.artist = "Dee";
    EXPECT_EQ((Strings{"Various artists / Hits"}), groups(GROUP_ALBUM, dee));
    MusicFilter various;
    various.artist = kVariousArtists;
    // The Live albums are absent here, as each has one artist of its own.
    EXPECT_EQ((Strings{"Various artists / Hits", "Various artists / Sky"}),
              groups(GROUP_ALBUM, various));
    // One album's songs, not those of its namesakes.
    MusicFilter benLive;
    // The title alone would match three albums; adding the owner leaves the one in Ben's folder.
    benLive.album = "Live";
    benLive.albumArtist = "Ben";
    EXPECT_EQ((Strings{"Live B"}), titles(benLive, SONGS_BY_DISC_TRACK_NAME));
}

TEST_F(BrowserQueries, AnArtistsAlbumsComeByYearThenTitle) {
    const Row mine[] = {
        {"Z1", "Gus", "Zenith", "Pop", 1, 1, 1},
        {"A1", "Gus", "Apogee", "Pop", 1, 1, 1},
        {"M1", "Gus", "Middle", "Pop", 1, 1, 1},
        {"U1", "Gus", "Undated", "Pop", 1, 1, 1},
    };
    // The string built for the folder lives until the end of the full expression, so its pointer
    // stays valid during the call.
    for (const Row& r : mine) add(r, (std::string("/mnt/firstsd/") + r.album + "/").c_str());
    set("Z1", "year", "1971");
    set("A1", "year", "1999");
    set("M1", "year", "1971");
    MusicFilter gus;
    gus.artist = "Gus";
    // Middle and Zenith share 1971 and fall back to their titles, Apogee follows with 1999, and
    // Undated, whose year is never set, comes last.
    EXPECT_EQ((Strings{"Gus / Middle", "Gus / Zenith", "Gus / Apogee", "Gus / Undated"}),
              groups(GROUP_ALBUM, gus));
}

TEST_F(BrowserQueries, ASongOfSeveralArtistsListsUnderEach) {
    // The semicolon separates names and the ampersand does not, so this row gives two artists,
    // "Smith" and "Jones & Co.", and two genres.
    add({"Pair", "Smith; Jones & Co.", "Both", "Jazz; Blues", 1, 1, 1}, "/mnt/firstsd/Both/");
    db.renewSortKeys();
    Strings artists = groups(GROUP_ARTIST, MusicFilter());
    EXPECT_EQ(1, std::count(artists.begin(), artists.end(), "Smith"));
    EXPECT_EQ(1, std::count(artists.begin(), artists.end(), "Jones & Co."));
    Strings genres = groups(GROUP_GENRE, MusicFilter());
    EXPECT_EQ(1, std::count(genres.begin(), genres.end(), "Blues"));
    // Jazz already has Ana's songs, so the new song must join that group and not add a second one.
    EXPECT_EQ(1, std::count(genres.begin(), genres.end(), "Jazz"));
    for (const char* who : {"Smith", "Jones & Co."}) {
        SCOPED_TRACE(who);
        MusicFilter f;
        f.artist = who;
        EXPECT_EQ((Strings{"Pair"}), titles(f, SONGS_BY_TITLE));
    }
    MusicFilter blues;
    blues.genre = "Blues";
    EXPECT_EQ((Strings{"Pair"}), titles(blues, SONGS_BY_TITLE));
    // A part of a name is no artist.
    MusicFilter part;
    part.artist = "Jones";
    EXPECT_TRUE(titles(part, SONGS_BY_TITLE).empty());
}

TEST_F(BrowserQueries, SongsSortByTheirSortTagsAndAsPeopleRead) {
    add({"The Zoo", "Hal", "Z", "Pop", 1, 1, 1}, "/mnt/firstsd/Z/");
    add({"Chapter 10", "Hal", "Z", "Pop", 1, 1, 1}, "/mnt/firstsd/Z/");
    add({"Chapter 9", "Hal", "Z", "Pop", 1, 1, 1}, "/mnt/firstsd/Z/");
    add({"Zulu", "Hal", "Z", "Pop", 1, 1, 1}, "/mnt/firstsd/Z/");
    set("Zulu", "sort_title", "Alpha");
    db.renewSortKeys();
    MusicFilter hal;
    hal.artist = "Hal";
    // Zulu sorts as "Alpha" and so leads, and 9 comes before 10 because digits are compared as
    // numbers.
    EXPECT_EQ((Strings{"Zulu", "Chapter 9", "Chapter 10", "The Zoo"}), titles(hal, SONGS_BY_TITLE));
    Strings all = titles(MusicFilter(), SONGS_BY_TITLE);
    // "Alpha" also precedes "Apex", the first title of the basic set.
    EXPECT_EQ("Zulu", all.front());
    EXPECT_EQ("The Zoo", all.back());
}

TEST_F(BrowserQueries, ValuesAreDataNeverStatementText) {
    // Pasted into a statement, the first value would make its condition true for each row and the
    // last would drop the table; "%" would match everything if the comparison were a LIKE.
    const char* hostile[] = {"x' or '1'='1", "Sky' --", "%", "a\"b", "); drop table music; --"};
    for (const char* value : hostile) {
        SCOPED_TRACE(value);
        MusicFilter f;
        f.album = value;
        EXPECT_TRUE(titles(f, SONGS_BY_TITLE).empty());
        // A null field sets no condition, so from here the value is tried as an artist alone.
        f.album = nullptr;
        f.artist = value;
        EXPECT_TRUE(groups(GROUP_ALBUM, f).empty());
    }
    // The eight rows are still there, so no value ran as a statement that removed songs.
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
    // Placed last on purpose: with the unknown id at the end, the rows found still line up index
    // by index with the ids asked for.
    reversed.add(99999);  // gone: left out
    MusicArray rows;
    EXPECT_EQ(ids.count(), db.queryMusicByIds(reversed, &rows));
    for (int i = 0; i < rows.count(); ++i) EXPECT_EQ(reversed.get(i), rows.get(i)->_id);
}

}  // namespace
}  // namespace tavro
