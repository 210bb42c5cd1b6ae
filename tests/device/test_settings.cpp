/*
 * Checks the settings store against a real database file in a temporary root. Results are read
 * back partly through the store and partly through a separate SQLite connection, which shows what
 * reached the file. A restart is played by making another SettingProvider on the same root. The
 * folder for the file has to exist before initialize, which the fixture sees to.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "device/SettingProvider.h"
#include "library/MediaTypes.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Rows of a table as "id:value:name" texts, read with a connection of our own.
std::vector<std::string> rows(const std::string& hostDb, const char* sql) {
    // A failed open or a bad statement gives an empty list, the same as a table without rows, so
    // callers compare with the rows they expect.
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open(hostDb.c_str(), &db) != SQLITE_OK) return out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* t = sqlite3_column_text(stmt, c);
                // The separator goes before each column but the first, which gives texts such as
                // "1:180:brightness".
                if (c) row += ":";
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
    }
    // The statement has to go before the connection: SQLite refuses to close one that still has
    // statements. Finalizing null does nothing, so a failed prepare can come through here too.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

class Settings : public ::testing::Test {
protected:
    test::TempRoot root;
    // SQLite creates a missing database file but not a missing folder.
    void SetUp() override { test::makeDirs(root.at("/data")); }
    std::string db() const { return root.at("/data/tavrosetting.db"); }
};

TEST_F(Settings, FirstStartWritesDefaultsPresetsAndVolumeFileSecondStartNothing) {
    {
        SettingProvider store;
        store.initialize();
        ASSERT_TRUE(store.isOpen());
    }
    std::vector<std::string> settings =
        rows(db(), "select _id,value,name from settings order by rowid");
    std::vector<std::string> expected = {"1:180:brightness",     "2:170:volume",
                                         "3:0:playmode",         "4:0:gapless",
                                         "5:0:eqmode",           "6:0:eqopenOrclose",
                                         "7:0:playposition",     "8:30:autosleepTime",
                                         "9:0:languageId",       "10:1200:autopoweroffTime",
                                         "11:0:scanSdcardState", "12:0:forcePowerOff",
                                         "13:-1:playlistorder",  "14:0:digitalfilter",
                                         "15:10:softrlvolume",   "16:-1:nowplayingmusic",
                                         "17:0:delfromstorage",  "100:100:reserve"};
    EXPECT_EQ(expected, settings);
    std::vector<std::string> eq = rows(db(), "select * from eqdata order by _id");
    // Ids start at 0, so the index equals the id: eq[1] is the row with id 1, followed by its ten
    // band values.
    ASSERT_EQ(6u, eq.size());
    EXPECT_EQ("1:3:1:0:-2:-4:-4:-2:0:1:2", eq[1]);
    EXPECT_EQ("5:1:1:4:-2:-2:-4:0:0:3:6", eq[5]);
    // The file holds the default of settings row 2, with a dot after it.
    EXPECT_EQ("170.", test::readFile(root.at("/data/volume")));

    // A second start changes nothing, even a value changed meanwhile.
    test::writeFile(root.at("/data/volume"), "99.");
    SettingProvider again;
    again.initialize();
    again.update(1, 55);
    // This store starts while the one before it is still alive, and must find 55 instead of
    // writing the default 180 again.
    SettingProvider third;
    third.initialize();
    EXPECT_EQ(55, third.query(1));
    EXPECT_EQ(18u, rows(db(), "select * from settings").size());
    EXPECT_EQ(6u, rows(db(), "select * from eqdata").size());
    EXPECT_EQ("99.", test::readFile(root.at("/data/volume")));
}

TEST_F(Settings, QueriesUpdatesAndPresets) {
    SettingProvider store;
    store.initialize();
    int out = 5;
    // With an out parameter the answer is the number of rows found, and a missing id sets the
    // value to -1. The short form returns the value itself, so there -1 can also be a stored
    // value, as the default of id 13 is.
    EXPECT_EQ(0, store.query(42, &out));
    EXPECT_EQ(-1, out);
    EXPECT_EQ(-1, store.query(42));
    EXPECT_EQ(1, store.query(10, &out));
    EXPECT_EQ(1200, out);

    // The reserve row refuses the update and still reads 100, while the same call on id 13 takes
    // effect.
    store.update(100, 7);
    store.update(13, 2);
    EXPECT_EQ(2, store.query(13));
    EXPECT_EQ(100, store.query(100));

    // The playing position keeps an id and a fingerprint; a quote is data.
    store.updateSDcard(12, "0123456789ABCDEF0123456789ABCDEF", 7);
    Cursor cursor;
    EXPECT_EQ(SQLITE_OK, store.queryCursor(7, &cursor));
    // The update rewrites row 7 in place: value takes the song id, and name, which held
    // "playposition", takes the fingerprint.
    ASSERT_EQ(1, cursor.count());
    EXPECT_STREQ("12", cursor.get(0)->get("value"));
    EXPECT_STREQ("0123456789ABCDEF0123456789ABCDEF", cursor.get(0)->get("name"));
    store.updateSDcard(3, "it's", 7);
    Cursor again;
    store.queryCursor(7, &again);
    EXPECT_STREQ("it's", again.get(0)->get("name"));

    int32_t bands[10];
    // The filler shows that an unknown preset clears all ten bands instead of leaving the array as
    // it was.
    for (int32_t& b : bands) b = 77;
    EXPECT_EQ(0, store.EqQuery(9, bands));
    for (int32_t b : bands) EXPECT_EQ(0, b);
    EXPECT_EQ(10, store.EqQuery(3, bands));
    EXPECT_EQ(8, bands[1]);
    int32_t mine[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -10};
    store.EqUpdate(0, mine);
    store.EqQuery(0, bands);
    EXPECT_EQ(-10, bands[9]);
    // The first start creates presets 0 to 5, so 6 is a new row.
    store.EqInsert(6, mine);
    EXPECT_EQ(10, store.EqQuery(6, bands));
}

TEST_F(Settings, AScanUnderWayIsKeptAcrossARestartUntilItIsFinished) {
    char path[32];
    int upTo = 9;
    {
        SettingProvider store;
        store.initialize();
        EXPECT_EQ(0, store.scanState(path, sizeof path, &upTo)) << "none on a first start";
        store.saveScanState("/mnt/external_sd", 0);
        // The second save replaces the first: after the restart only 41 is read back.
        store.saveScanState("/mnt/external_sd", 41);
    }
    SettingProvider store;
    store.initialize();
    ASSERT_EQ(1, store.scanState(path, sizeof path, &upTo));
    EXPECT_STREQ("/mnt/external_sd", path);
    EXPECT_EQ(41, upTo);
    // Cut to the caller's buffer.
    char small[8];
    ASSERT_EQ(1, store.scanState(small, sizeof small, &upTo));
    // Eight bytes hold seven characters and the closing null, and the answer is still 1 although
    // the path was cut.
    EXPECT_STREQ("/mnt/ex", small);
    store.clearScanState();
    EXPECT_EQ(0, store.scanState(path, sizeof path, &upTo));
    // Clearing puts row 11 back to exactly what a first start writes, name included.
    EXPECT_EQ(std::vector<std::string>{"11:0:scanSdcardState"},
              rows(db(), "select _id,value,name from settings where _id=11"));
    // A value left by an older build with no path is no scan.
    store.update(11, 5);
    EXPECT_EQ(0, store.scanState(path, sizeof path, &upTo));
}

TEST_F(Settings, UnopenableFileLeavesAnInertStore) {
    // A folder where the file should be makes the open fail.
    test::makeDirs(root.at("/data/tavrosetting.db"));
    SettingProvider store;
    store.initialize();
    EXPECT_FALSE(store.isOpen());
    // Calls on a store that didn't open have to return quietly: reads answer -1 or 0 and the
    // update does nothing.
    EXPECT_EQ(-1, store.query(1));
    store.update(1, 3);
    int32_t bands[10];
    EXPECT_EQ(0, store.EqQuery(0, bands));
}

}  // namespace
}  // namespace tavro
