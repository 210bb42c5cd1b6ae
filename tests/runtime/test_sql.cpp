/*
 * Checks the life of an SQLite connection held by SqlDatabase: opening, reopening on another path,
 * closing, and recovery from a damaged file. Each test works in its own temporary folder, and
 * countRows queries through SqlStatement to show which file is really open.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "runtime/SqlStatement.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Gives -1 when the query yields no row, for example because table t does not exist, so a missing
// table differs from an empty one.
int countRows(sqlite3* db) {
    SqlStatement stmt(db, "select count(*) from t");
    return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : -1;
}

TEST(SqlDatabase, OpensCreatesAndClosesItsConnection) {
    test::TempDir dir;
    std::string path = dir.path() + "/a.db";
    SqlDatabase db;
    EXPECT_FALSE(db.isOpen());
    ASSERT_EQ(SQLITE_OK, db.open(path.c_str()));
    ASSERT_TRUE(db.isOpen());
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "create table t(x); insert into t values(1)", nullptr,
                                      nullptr, nullptr));
    EXPECT_EQ(1, countRows(db));
    db.close();
    EXPECT_FALSE(db.isOpen());
    db.close();  // a second close does nothing
    EXPECT_EQ(0, access(path.c_str(), F_OK));
}

TEST(SqlDatabase, ASecondOpenLeavesTheFirstFileForTheNewOne) {
    test::TempDir dir;
    std::string first = dir.path() + "/first.db";
    std::string second = dir.path() + "/second.db";
    SqlDatabase db;
    ASSERT_EQ(SQLITE_OK, db.open(first.c_str()));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "create table t(x)", nullptr, nullptr, nullptr));
    ASSERT_EQ(SQLITE_OK, db.open(second.c_str()));
    EXPECT_EQ(-1, countRows(db));  // no table t in the new file
    EXPECT_STREQ(second.c_str(), sqlite3_db_filename(db, "main"));
}

TEST(SqlDatabase, AFileThatCannotBeOpenedLeavesItClosed) {
    test::TempDir dir;
    // The parent folders do not exist, and SQLite creates files but not folders.
    std::string folder = dir.path() + "/no/such/folder/x.db";
    SqlDatabase db;
    EXPECT_NE(SQLITE_OK, db.open(folder.c_str()));
    EXPECT_FALSE(db.isOpen());
    SqlStatement stmt(db, "select 1");
    EXPECT_FALSE(stmt.ok());
    // A statement made on a closed database stays usable as an object: it reports not ok and steps
    // to a misuse error.
    EXPECT_EQ(SQLITE_MISUSE, stmt.step());
}

TEST(SqlDatabase, ADamagedFileIsKeptAsideAndANewOneMade) {
    test::TempDir dir;
    std::string path = dir.path() + "/damaged.db";
    // 4096 letters x lack the SQLite file header. Opening has to move them, byte for byte, to the
    // .damaged name and start an empty database at the old path.
    ASSERT_TRUE(test::writeFile(path, std::string(4096, 'x')));
    SqlDatabase db;
    ASSERT_EQ(SQLITE_OK, db.open(path.c_str()));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "create table t(x)", nullptr, nullptr, nullptr));
    EXPECT_EQ(std::string(4096, 'x'), test::readFile(path + ".damaged"));
}

}  // namespace
}  // namespace tavro
