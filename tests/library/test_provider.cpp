/*
 * Exercises the music library database through the provider class: its table layout, how rows read
 * back, how paths are matched, and what opening a missing, damaged or older file does. Rows go in
 * through songItem or plain SQL and are read back through the provider's query calls. Tests on the
 * fixture share its db and root members, while the others make their own root and provider. A
 * library file has to be closed before a test replaces it or opens it through a second provider.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "runtime/SqlStatement.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Builds the row of one song from its path alone. The md5 is the fingerprint of the path, not of
// any content, so the same path gives the same md5. Name, title and their keys are the part after
// the last slash: "/mnt/firstsd/a.mp3" gives "a.mp3". The generation goes into the times column,
// and the text "(null)" marks a field without a value.
CursorItem songItem(const std::string& path, int generation) {
    CursorItem item;
    char md5[33];
    fingerprint(path.c_str(), md5);
    std::string name = path.substr(path.rfind('/') + 1);
    item.addInt("times", generation);
    item.add("path", path.c_str());
    item.add("md5", md5);
    item.add("name", name.c_str());
    item.add("name_key", name.c_str());
    item.addInt("inPlay", 0);
    item.addInt("track", 2);
    item.addInt("disc_num", 1);
    item.add("title", name.c_str());
    item.add("title_key", name.c_str());
    item.add("album", "Al");
    item.add("album_key", "al");
    item.add("artist", "Ar");
    item.add("artist_key", "ar");
    item.add("genre", "(null)");
    item.add("genre_key", "(null)");
    item.addInt("duration", 1500);
    item.add("img_path", "(null)");
    item.add("coverimg_path", "(null)");
    return item;
}

// Fixture that adds songs as rows without needing a file. A song exists on the host only once
// touch is called, and this difference is what the checkfile test relies on.
class Provider : public test::LibraryTest {
protected:
    Provider() : LibraryTest(false) {}
    void addSong(const std::string& path, int generation = 1) {
        db.insertCursorItem(songItem(path, generation));
    }
    // Creates the file on the host so checkfile sees it.
    void touch(const std::string& path) {
        test::makeDirs(root.at(path.substr(0, path.rfind('/'))));
        test::writeFile(root.at(path), "x");
    }
    int count(const char* where) { return countWhere(where); }
};

// sqlite_master lists tables and indexes alike, so one query covers both: each of the five names
// must be there exactly once.
TEST_F(Provider, SchemaIndexesAndPlaylistTables) {
    Cursor tables;
    IntArray n;
    db.queryIdsBySql(&n,
                     "select count(*) from sqlite_master where name in ('music','playlist',"
                     "'playlistmem','music_md5','music_path')");
    EXPECT_EQ(5, n.get(0));
    // The music table keeps its first 23 columns in their order; the added ones follow.
    MusicArray none;
    EXPECT_EQ(0, db.queryMusic(nullptr, &none));
    sqlite3_stmt* stmt = nullptr;
    // Preparing the statement is enough to learn the column names, so it is never stepped and the
    // empty table does not matter.
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db.connection(), "select * from music", -1, &stmt, nullptr));
    // The first 23 as an older build reads them by position, then the added ones.
    ASSERT_EQ(37, sqlite3_column_count(stmt));
    // Positions count from 0: 21 and 22 are the last of the first 23 columns, 23 is the first
    // added one and 36 the last of the 37. A column put in between would shift the ones behind it
    // and fail here.
    EXPECT_STREQ("md5", sqlite3_column_name(stmt, 21));
    EXPECT_STREQ("disc_num", sqlite3_column_name(stmt, 22));
    EXPECT_STREQ("album_artist", sqlite3_column_name(stmt, 23));
    EXPECT_STREQ("filesize", sqlite3_column_name(stmt, 33));
    EXPECT_STREQ("filetime", sqlite3_column_name(stmt, 34));
    EXPECT_STREQ("cardpath", sqlite3_column_name(stmt, 35));
    EXPECT_STREQ("folder_picture", sqlite3_column_name(stmt, 36));
    sqlite3_finalize(stmt);
}

// One full row and one holding only a path are read back side by side. Missing text arrives as
// "(null)" and missing numbers as 0, so readers need no null check for these fields.
TEST_F(Provider, RowsReadBackWithTheReadingRules) {
    addSong("/mnt/firstsd/a.mp3", 7);
    db.exec("insert into music (path) values ('/mnt/firstsd/null.mp3')", nullptr, nullptr);
    MusicArray rows;
    ASSERT_EQ(2, db.queryMusic("order by _id", &rows));
    const MediaInfo* a = rows.get(0);
    EXPECT_STREQ("/mnt/firstsd/a.mp3", a->path);
    EXPECT_EQ(2, a->track);
    EXPECT_EQ(1500, a->duration);
    EXPECT_EQ(7, a->times);
    EXPECT_EQ(0, a->disc_num);  // never read back
    EXPECT_EQ(0, a->add_time);  // NULL
    const MediaInfo* b = rows.get(1);
    EXPECT_STREQ("(null)", b->title);
    EXPECT_STREQ("(null)", b->md5);
    EXPECT_EQ(0, b->track);
    EXPECT_EQ(nullptr, rows.get(2));

    MediaInfo* array = nullptr;
    // This variant takes the bare condition without "where" and hands over an array that the
    // caller frees with delete[]. With no match the pointer stays null, so there is nothing to
    // free.
    ASSERT_EQ(1, db.querymusic("times = 7", &array));
    EXPECT_STREQ("a.mp3", array[0].name);
    delete[] array;
    array = nullptr;
    EXPECT_EQ(0, db.querymusic("times = 99", &array));
    EXPECT_EQ(nullptr, array);

    MediaInfo one;
    EXPECT_EQ(1, db.getMusicById(&one, a->_id));
    EXPECT_STREQ("Ar", one.artist);
    // An id without a row answers 0, so the return value tells whether the record was filled.
    EXPECT_EQ(0, db.getMusicById(&one, 999));
    EXPECT_EQ(2, db.countMusic());

    // inplay on every row for ids below 1, on one row otherwise.
    db.setInPlay(5, 0);
    EXPECT_EQ(2, count("where inplay=5"));
    db.setInPlay(1, a->_id);
    EXPECT_EQ(1, count("where inplay=1"));
    db.setInPlay(9, -3);
    EXPECT_EQ(2, count("where inplay=9"));
    Cursor cursor;
    db.queryCursor("where inplay>0 order by inplay", &cursor);
    ASSERT_EQ(2, cursor.count());
    EXPECT_STREQ("9", cursor.get(0)->get("inplay"));

    // Here an id of 0 changes no row, unlike setInPlay, where an id below 1 means all rows.
    db.updateAddTime(4200, a->_id);
    db.updateAddTime(1, 0);
    db.getMusicById(&one, a->_id);
    EXPECT_EQ(4200, one.add_time);
    EXPECT_EQ(0, count("where add_time=1"));

    // A statement far beyond any fixed buffer.
    std::string longWhere = "where _id in (0";
    // Each of the 3000 ids adds seven characters, a comma and six digits, so the clause passes
    // 21000 characters. Only the id appended last has a row, which shows that the end of the
    // statement arrives uncut.
    for (int i = 0; i < 3000; ++i) longWhere += "," + std::to_string(100000 + i);
    longWhere += "," + std::to_string(a->_id) + ")";
    EXPECT_EQ(1, count(longWhere.c_str()));
}

// Paths may hold the quote that ends an SQL string and the characters LIKE treats as wildcards.
// Inserting, looking up and deleting must all take them literally.
TEST_F(Provider, PathsWithQuotesAndPatternCharactersAreData) {
    const std::string quoted = "/mnt/firstsd/Rock'n Roll/it's.mp3";
    addSong(quoted);
    EXPECT_EQ(1, db.isInLibrary(quoted.c_str()));
    addSong(quoted);  // a duplicate is skipped
    EXPECT_EQ(1, db.countMusic());
    db.endFolderScan();  // ... but not during a folder scan
    // Between endFolderScan and forgetFolderScanEnd the duplicate check does not apply, so this
    // insert makes a second row for the same path. The single deleteByPath below removes both.
    addSong(quoted);
    db.forgetFolderScanEnd();
    EXPECT_EQ(2, db.countMusic());
    db.deleteByPath(quoted.c_str());
    EXPECT_EQ(0, db.isInLibrary(quoted.c_str()));
    EXPECT_EQ(0, db.countMusic());

    // Only the first two lie under the folder. The third would match if % and _ worked as
    // wildcards, the fourth shares the prefix without a slash after it, the fifth differs only in
    // case, which SQLite's LIKE ignores for ASCII letters, and the last is a file beside the
    // folder. Six songs less two leaves four.
    const char* songs[] = {"/mnt/firstsd/100%_Hits/a.mp3",  "/mnt/firstsd/100%_Hits/sub/b.mp3",
                           "/mnt/firstsd/100ab_Hits/c.mp3", "/mnt/firstsd/100%_HitsX/d.mp3",
                           "/mnt/firstsd/100%_hits/e.mp3",  "/mnt/firstsd/100%_Hits.mp3"};
    for (const char* s : songs) addSong(s);
    db.deleteUnderPath("/mnt/firstsd/100%_Hits");
    EXPECT_EQ(4, db.countMusic());
    EXPECT_EQ(0, db.isInLibrary(songs[0]));
    EXPECT_EQ(0, db.isInLibrary(songs[1]));
    for (int i = 2; i < 6; ++i) EXPECT_EQ(1, db.isInLibrary(songs[i])) << songs[i];
    EXPECT_EQ("100\\%\\_Hits\\\\", escapeLike("100%_Hits\\"));
}

// Four rows, only one of them with a file. The sibling's folder begins with the checked folder's
// name, so it survives only if the match ends at a slash.
TEST_F(Provider, CheckfileDropsOnlyVanishedFilesOfItsFolder) {
    const char* kept = "/mnt/firstsd/A/kept.mp3";
    const char* gone = "/mnt/firstsd/A/deep/gone.mp3";
    const char* other = "/mnt/external_sd/A/other.mp3";  // missing too, but not checked
    const char* sibling = "/mnt/firstsdX/gone.mp3";
    touch(kept);
    for (const char* s : {kept, gone, other, sibling}) addSong(s);
    db.checkfile("/mnt/firstsd");
    EXPECT_EQ(1, db.isInLibrary(kept));
    EXPECT_EQ(0, db.isInLibrary(gone));
    EXPECT_EQ(1, db.isInLibrary(other));
    EXPECT_EQ(1, db.isInLibrary(sibling));
    struct stat st;
    EXPECT_EQ(0, stat(root.at("/data/.album_img").c_str(), &st));
}

// An id held from before a clearing must not come to mean another song, so the numbering goes on
// although the table is empty. The highest generation, in contrast, falls back to 0.
TEST_F(Provider, IdsAreNotReusedAfterClearingAndGenerationsCount) {
    for (int i = 0; i < 3; ++i) addSong("/mnt/firstsd/s" + std::to_string(i) + ".mp3", i + 1);
    {
        // getMaxTimes is called with the library's lock held. The block releases it before the
        // queries that follow.
        MutexGuard guard(db.lock());
        EXPECT_EQ(3, db.getMaxTimes());
    }
    IntArray before;
    db.queryMusicIds(&before);
    ASSERT_EQ(3, before.count());
    // Reading past the end of an IntArray gives -1 instead of failing.
    EXPECT_EQ(-1, before.get(3));
    EXPECT_EQ(0, db.clearCacheFile());
    EXPECT_EQ(0, db.countMusic());
    {
        MutexGuard guard(db.lock());
        EXPECT_EQ(0, db.getMaxTimes());
    }
    addSong("/mnt/firstsd/new.mp3");
    IntArray after;
    db.queryMusicIds(&after);
    ASSERT_EQ(1, after.count());
    EXPECT_GT(after.get(0), before.get(2));
    db.deleteById(after.get(0));
    EXPECT_EQ(0, db.countMusic());
}

// A library file spoiled on the card (a power cut, a host that wrote over it) is kept
// aside for rescue; the player goes on with a new library the next scan fills.
TEST(ProviderDamaged, TheFileIsKeptAsideAndANewLibraryServes) {
    test::TempRoot root;
    test::makeDirs(root.at("/data"));
    // 8192 bytes of one letter lack the header every SQLite file starts with, so the file exists
    // and has a size but cannot be opened as a library.
    const std::string junk(8192, '\x5a');
    test::writeFile(root.at("/data/tavro.db"), junk);
    mediaprovider db;
    ASSERT_EQ(SQLITE_OK, db.initialize());
    db.insertCursorItem(songItem("/mnt/firstsd/a.flac", 1));
    EXPECT_EQ(1, db.countMusic());
    EXPECT_EQ(junk, test::readFile(root.at("/data/tavro.db.damaged")));
    db.close();
    // A sound library is left as it is.
    mediaprovider again;
    ASSERT_EQ(SQLITE_OK, again.initialize());
    EXPECT_EQ(1, again.countMusic());
    again.close();
}

// A provider that was never initialized answers each call with a plain value: exec reports 1, and
// counts, lookups, queries and inserts give 0. Callers can therefore run before the library is
// open.
TEST(ProviderClosed, EverythingIsSkipped) {
    mediaprovider db;
    EXPECT_EQ(1, db.exec("select 1", nullptr, nullptr));
    EXPECT_EQ(0, db.countMusic());
    EXPECT_EQ(0, db.isInLibrary("/x"));
    MusicArray rows;
    EXPECT_EQ(0, db.queryMusic(nullptr, &rows));
    IntArray ids;
    EXPECT_EQ(0, db.queryMusicIds(&ids));
    EXPECT_EQ(0, db.insertCursorItem(songItem("/mnt/firstsd/a.mp3", 1)));
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

TEST(LibraryFile, AnEmptyOrDamagedFileIsMadeAnewAndSaysSo) {
    struct Case {
        const char* name;
        int content;  // -1 no file, 0 empty, 1 damaged, 2 a library
        bool anew;
    } cases[] = {{"first start", -1, true},
                 {"empty file", 0, true},
                 {"damaged file", 1, true},
                 {"a library", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempRoot root;
        test::makeDirs(root.at("/data"));
        std::string file = root.at("/data/tavro.db");
        if (c.content == 0) test::writeFile(file, "");
        if (c.content == 1) test::writeFile(file, std::string(8192, 'z'));
        if (c.content == 2) {
            // The sound library is made by the provider itself and closed, so the open below finds
            // a finished file, and only this case expects madeAnew to be false.
            ASSERT_EQ(SQLITE_OK, gMediaProvider.initialize());
            gMediaProvider.close();
        }
        ASSERT_EQ(SQLITE_OK, gMediaProvider.initialize());
        EXPECT_EQ(c.anew, gMediaProvider.madeAnew());
        gMediaProvider.close();
    }
}

// A library an older build made: the first layout and one of its rows. Opened now, the
// table gains the added columns, the row keeps every stored value, gets its sort keys,
// and an older build still reads its 23 columns by position. Its file's size and time are
// not known yet, so the next scan reads it once more.
TEST_F(Provider, AnOlderLibraryGainsTheAddedColumnsAndKeepsItsRows) {
    // The fixture has already opened a library here. It is closed first because an open connection
    // would go on using the unlinked file instead of the one made below.
    db.close();
    std::string file = root.at("/data/tavro.db");
    ASSERT_EQ(0, unlink(file.c_str()));
    {
        SqlDatabase old;
        ASSERT_EQ(SQLITE_OK, old.open(file.c_str()));
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(old, kMusicTableCreate, nullptr, nullptr, nullptr));
        ASSERT_EQ(SQLITE_OK,
                  sqlite3_exec(old,
                               "insert into music (path,title,title_key,artist,album,inplay,"
                               "add_time,md5) values ('/mnt/firstsd/a.flac','The End','the "
                               "end',' Jones','Live',3,1500,'M')",
                               nullptr, nullptr, nullptr));
    }
    ASSERT_EQ(SQLITE_OK, db.initialize());
    db.setSortLanguage(0);
    MediaInfo row;
    // The inserted row is the first of a new table, hence id 1.
    ASSERT_EQ(1, db.getMusicById(&row, 1));
    EXPECT_STREQ("The End", row.title);
    EXPECT_STREQ(" Jones", row.artist);
    EXPECT_EQ(3, row.inplay);
    EXPECT_EQ(1500, row.add_time);
    EXPECT_EQ(0, countWhere("where album_artist is not null or compilation is not null"));
    EXPECT_EQ(1, countWhere("where filesize is null and filetime is null and cardpath is null"));
    EXPECT_EQ(1, countWhere("where title_order is not null and artist_order is not null"));
    {
        // The block ends the statement's life before db.close() further down.
        SqlStatement first(db.connection(), "select * from music");
        ASSERT_TRUE(first.step() == SQLITE_ROW);
        EXPECT_STREQ("_id", sqlite3_column_name(first.get(), 0));
        EXPECT_STREQ("disc_num", sqlite3_column_name(first.get(), 22));
    }
    // The keys follow the UI language: made anew once it changes, not at every open.
    EXPECT_EQ(0, db.renewSortKeys());
    db.setSortLanguage(6);
    // The answer is 0 under the unchanged and the changed language alike, so it does not show
    // whether keys were written.
    EXPECT_EQ(0, db.renewSortKeys());
    db.setSortLanguage(0);
    // Opening again adds nothing twice, and the table of away cards has every column.
    db.close();
    ASSERT_EQ(SQLITE_OK, db.initialize());
    IntArray columns;
    // "union all" matters: both counts are 37, and a plain union would merge them into a single
    // row.
    db.queryIdsBySql(&columns,
                     "select count(*) from pragma_table_info('music_away') union all select "
                     "count(*) from pragma_table_info('music')");
    ASSERT_EQ(2, columns.count());
    EXPECT_EQ(37, columns.get(0));
    EXPECT_EQ(37, columns.get(1));
}

}  // namespace
}  // namespace tavro
