/*
 * Checks Note, a store of named settings kept in a SQLite file under /data/tavro. Each test that
 * opens a store first makes a TempRoot, so the file lands in a folder of its own. Settings are
 * written and read through Note, while countRows and execOn reach the same file over separate
 * connections, to see what is really stored and to make writes fail. Calls answer 1 for done and 0
 * for refused or not found.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "runtime/Note.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Answers -1 if the file cannot be opened or the query cannot run, so a missing table is not
// mistaken for a table without the name, which gives 0.
int countRows(const std::string& hostDb, const char* name) {
    sqlite3* db = nullptr;
    if (sqlite3_open(hostDb.c_str(), &db) != SQLITE_OK) return -1;
    sqlite3_stmt* stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "select count(*) from tavro where name=?1", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) n = sqlite3_column_int(stmt, 0);
    }
    // The statement must go before the connection, because sqlite3_close refuses to close while
    // one is open. After a failed prepare it is null, and finalize then does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

TEST(Note, FirstStartCreatesFolderAndFileAndKeepsOneRowPerName) {
    test::TempRoot root;
    Note note;
    ASSERT_EQ(1, note.open());
    int v = 7;
    // A name that was never set gives 0 and leaves the caller's value alone, so a default can be
    // put in v beforehand.
    EXPECT_EQ(0, note.getInt("system_volume", &v));
    EXPECT_EQ(7, v);
    EXPECT_EQ(1, note.setInt("system_volume", 100));
    EXPECT_EQ(1, note.setInt("system_volume", 120));
    EXPECT_EQ(1, note.getInt("system_volume", &v));
    EXPECT_EQ(120, v);
    // Two writes to one name leave one row: the second replaces the first.
    EXPECT_EQ(1, countRows(root.at("/data/tavro/system.db"), "system_volume"));

    // A second start finds the table and the value.
    Note again;
    ASSERT_EQ(1, again.open());
    // Reset so that the 120 below can only have come from the file.
    v = 0;
    EXPECT_EQ(1, again.getInt("system_volume", &v));
    EXPECT_EQ(120, v);
}

TEST(Note, TextRulesAndRefusals) {
    test::TempRoot root;
    Note note;
    ASSERT_EQ(1, note.open());
    // Only the first 15 characters reach atoi.
    EXPECT_EQ(1, note.set("long", "000000000000012345"));
    int v = 0;
    EXPECT_EQ(1, note.getInt("long", &v));
    EXPECT_EQ(12, v);
    char buf[32] = {0};
    // The size counts the terminator, so 6 leaves room for five characters.
    EXPECT_EQ(1, note.get("long", buf, 6));
    EXPECT_STREQ("00000", buf);

    // A setting needs a name: an empty one and a null one are both refused.
    EXPECT_EQ(0, note.set("", "1"));
    EXPECT_EQ(0, note.set(nullptr, "1"));
    // A quote in a name or text is data, not SQL.
    EXPECT_EQ(1, note.set("it's", "o'k"));
    char q[16] = {0};
    EXPECT_EQ(1, note.get("it's", q, sizeof q));
    EXPECT_STREQ("o'k", q);
}

// Runs SQL behind the back of an open Note. The statement is skipped if the open fails, but the
// handle is closed either way.
bool execOn(const std::string& hostDb, const char* sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(hostDb.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TEST(Note, AWriteThatCannotLandKeepsTheOldValue) {
    test::TempRoot root;
    Note note;
    ASSERT_EQ(1, note.open());
    ASSERT_EQ(1, note.setInt("system_volume", 120));
    // Stands in for a full disk: every insert fails after the delete went through.
    std::string file = root.at("/data/tavro/system.db");
    ASSERT_TRUE(execOn(file,
                       "create trigger full before insert on tavro begin select "
                       "raise(abort, 'disk full'); end"));
    // The write reports its failure, and the delete that came before the insert is undone with it.
    // Otherwise the old 120 would be lost.
    EXPECT_EQ(0, note.setInt("system_volume", 60));
    int v = 0;
    EXPECT_EQ(1, note.getInt("system_volume", &v));
    EXPECT_EQ(120, v);
    EXPECT_EQ(1, countRows(file, "system_volume"));
    ASSERT_TRUE(execOn(file, "drop trigger full"));
    // The same Note writes again once the trigger is gone, so the failed attempt left no
    // transaction open.
    EXPECT_EQ(1, note.setInt("system_volume", 60));
    EXPECT_EQ(1, note.getInt("system_volume", &v));
    EXPECT_EQ(60, v);
}

// Without open, reads find nothing and leave v alone, writes are refused, and no table is
// reported.
TEST(Note, UnopenedStoreIsEmptyAndReadOnly) {
    Note note;
    int v = 3;
    EXPECT_EQ(0, note.getInt("system_volume", &v));
    EXPECT_EQ(3, v);
    EXPECT_EQ(0, note.setInt("system_volume", 1));
    EXPECT_EQ(0, note.hasTable("tavro"));
}

TEST(Note, ADamagedStoreIsSetAsideAndSettingsGoOn) {
    test::TempRoot root;
    test::makeDirs(root.at("/data/tavro"));
    // 4096 equal bytes lack the header of a SQLite file, so this cannot be opened as a database.
    // The folder is made by hand because no Note has run yet to create it.
    test::writeFile(root.at("/data/tavro/system.db"), std::string(4096, '\x33'));
    Note note;
    ASSERT_EQ(1, note.open());
    EXPECT_EQ(1, note.setInt("system_language_id", 3));
    int v = -1;
    EXPECT_EQ(1, note.getInt("system_language_id", &v));
    EXPECT_EQ(3, v);
    // The damaged file is kept under a new name at its full size, while the settings go into a
    // fresh store.
    EXPECT_EQ(4096u, test::readFile(root.at("/data/tavro/system.db.damaged")).size());
}

}  // namespace
}  // namespace tavro
