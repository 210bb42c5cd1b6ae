/*
 * Stores the player's settings and its ten-band equalizer presets in one SQLite file, and mirrors
 * the volume into a small text file. Initialization opens the database, creates both tables and
 * seeds each one that turns out empty; the other methods work on the connection it leaves open.
 * Reads gather a row's columns as integers, or as text for a cursor, while writes bind their
 * values and pass the step result to one logging helper. Two settings rows carry more than a
 * number: the scan row and the play-position row also keep a path in their name column.
 */
#include "device/SettingProvider.h"

#include <stdio.h>
#include <string.h>

#include "library/MediaTypes.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

SettingProvider gSettingProvider;

namespace {

const char* kSettingFile = "/data/tavrosetting.db";
// Must match the scan row in kDefaults, id and name alike, because scanState recognizes an idle
// row by that name.
const int kScanStateRow = 11;
const char* const kScanStateName = "scanSdcardState";
const char* kVolumeFile = "/data/volume";

struct DefaultRow {
    int id;
    const char* name;
    int value;
};

// Seed rows as id, name and value. The ids are the keys callers use, so changing one here does not
// move the row in a database that already exists.
const DefaultRow kDefaults[] = {
    {1, "brightness", 180},     {2, "volume", 170},
    {3, "playmode", 0},         {4, "gapless", 0},
    {5, "eqmode", 0},           {6, "eqopenOrclose", 0},
    {7, "playposition", 0},     {8, "autosleepTime", 30},
    {9, "languageId", 0},       {10, "autopoweroffTime", 1200},
    {11, "scanSdcardState", 0}, {12, "forcePowerOff", 0},
    {13, "playlistorder", -1},  {14, "digitalfilter", 0},
    {15, "softrlvolume", 10},   {16, "nowplayingmusic", -1},
    {17, "delfromstorage", 0},  {100, "reserve", 100},
};

// The row index is the eqdata id, so presets 0 to 5 each get ten band values.
const int32_t kPresets[6][SettingProvider::kBands] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},    {3, 1, 0, -2, -4, -4, -2, 0, 1, 2},
    {-2, 0, 2, 4, -2, -2, 0, 0, 4, 4}, {0, 8, 8, 4, 0, 0, 0, 0, 2, 2},
    {-2, 3, 4, 1, -2, -2, 0, 0, 4, 4}, {1, 1, 4, -2, -2, -4, 0, 0, 3, 6},
};

void execDdl(sqlite3* db, const char* sql) {
    if (db == nullptr) {
        LOG_ERROR("sqlite3_exec error : %s\n", sql);
        return;
    }
    // SQLite allocates this text on failure, so it has to go back through sqlite3_free after
    // logging.
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        LOG_ERROR("sqlite3_exec error : %s\n", message ? message : sql);
        sqlite3_free(message);
    }
}

// Collects every column of every row as an integer (decimal text, 0 otherwise).
void collectInts(SqlStatement& stmt, IntArray* out) {
    while (stmt.step() == SQLITE_ROW) {
        int columns = sqlite3_column_count(stmt.get());
        for (int c = 0; c < columns; ++c) out->add(leadingInt(stmt.columnText(c)));
    }
}

}  // namespace

// Can be called again: an open database is kept, the tables use IF NOT EXISTS, and seeding depends
// on what is stored. If the path cannot be mapped or opened, it returns before touching any table.
void SettingProvider::initialize() {
    if (!mDb.isOpen()) {
        char host[1024];
        if (mapDevicePath(kSettingFile, host, sizeof host) != 0 || mDb.open(host) != SQLITE_OK) {
            LOG_ERROR("sqlite3_exec open error path: %s\n", kSettingFile);
            return;
        }
    }
    execDdl(
        mDb,
        "CREATE TABLE IF NOT EXISTS settings(_id INTEGER PRIMARY KEY,value INTEGER,name TEXT);");
    int value = -1;
    // Row 1 stands for the whole table: when it is present, no defaults are written, so stored
    // user values survive a restart.
    if (query(1, &value) == 0) createDefaults();
    execDdl(mDb,
            "CREATE TABLE IF NOT EXISTS eqdata(_id INTEGER PRIMARY KEY,val_0 INTEGER,val_1 "
            "INTEGER,val_2 INTEGER,val_3 INTEGER,val_4 INTEGER,val_5 INTEGER,val_6 INTEGER,"
            "val_7 INTEGER,val_8 INTEGER,val_9 INTEGER);");
    int32_t bands[kBands];
    // Preset 0 is the same kind of probe for eqdata. Edited presets are kept as long as that row
    // exists.
    if (EqQuery(0, bands) == 0) {
        for (int id = 0; id < 6; ++id) EqInsert(id, kPresets[id]);
    }
}

void SettingProvider::createDefaults() {
    // One transaction: 18 single inserts would each sync the file.
    execDdl(mDb, "BEGIN");
    // A row whose id is already taken fails alone and is logged; the other inserts still commit.
    // Row 2 also writes the volume file, which lies outside the transaction.
    for (const DefaultRow& row : kDefaults) insert(row.id, row.value, row.name);
    execDdl(mDb, "COMMIT");
}

// Replaces the file's content with the decimal value and a dot, so 170 becomes "170.".
void SettingProvider::saveVolume(int value) {
    char text[16];
    snprintf(text, sizeof text, "%d.", value);
    FILE* f = sysFopen(kVolumeFile, "w");
    if (f == nullptr) {
        LOG_ERROR("open %s failed", kVolumeFile);
        return;
    }
    bool written = fputs(text, f) >= 0;
    // fclose comes first in the condition so that the file is closed even after a failed fputs.
    // Its result counts because buffered text may only reach the file here.
    if (fclose(f) != 0 || !written) {
        LOG_ERROR("write %s failed", kVolumeFile);
        return;
    }
    LOG_INFO("saveVolume mstr=%s,vol=%d", text, value);
}

// Has two ways of answering. With out, it returns 1 or 0 for found and stores the value, or -1
// when there is no row. Without out, it returns the value itself, so a stored -1, as in row 13 by
// default, looks the same as a missing row.
int SettingProvider::query(int id, int* out) {
    IntArray values;
    SqlStatement stmt(mDb, "select value from settings where _id=?1");
    if (stmt.ok()) {
        stmt.bindInt(1, id);
        collectInts(stmt, &values);
    }
    int found = values.count() > 0 ? 1 : 0;
    int value = found ? values.get(0) : -1;
    if (out != nullptr) {
        *out = value;
        return found;
    }
    return value;
}

int SettingProvider::queryCursor(int id, Cursor* cursor) {
    if (!mDb.isOpen()) return SQLITE_MISUSE;
    SqlStatement stmt(mDb, "select * from settings where _id=?1");
    if (!stmt.ok()) return sqlite3_errcode(mDb);
    stmt.bindInt(1, id);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        CursorItem* item = cursor ? cursor->append() : nullptr;
        // Without an item to fill, the row is skipped but stepping goes on, so the final result
        // code still tells whether the query succeeded.
        if (item == nullptr) continue;
        int columns = sqlite3_column_count(stmt.get());
        for (int c = 0; c < columns; ++c)
            item->add(sqlite3_column_name(stmt.get(), c), stmt.columnText(c));
    }
    // A completed query ends in SQLITE_DONE, which is turned into SQLITE_OK for the caller; other
    // codes pass through.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Expects the result of a statement that yields no rows, hence SQLITE_DONE as the only success.
// Call it before using the connection again, since sqlite3_errmsg describes the latest call. The
// shown text is only for the log; the values that run are the bound ones.
int SettingProvider::execLogged(const char* shown, int rc) {
    if (rc == SQLITE_DONE) {
        LOG_INFO("sqlite3_exec sucess:%s", shown);
        return 0;
    }
    LOG_ERROR("sqlite3_exec error : %s", mDb ? sqlite3_errmsg(mDb) : "no database");
    LOG_ERROR("sql=%s", shown);
    return -1;
}

void SettingProvider::insert(int id, int value, const char* name) {
    if (id == 2) saveVolume(value);
    SqlStatement stmt(mDb, "insert into settings(_id,value,name) values(?1,?2,?3)");
    stmt.bindInt(1, id);
    stmt.bindInt(2, value);
    stmt.bindText(3, name);
    char shown[160];
    snprintf(shown, sizeof shown, "insert into settings values(%d,%d,'%s')", id, value,
             name ? name : "");
    execLogged(shown, stmt.step());
}

// Changes an existing row and never creates one. Each call also sets row 100 to 100 in a second
// statement, after the block has ended the first.
void SettingProvider::update(int id, int value) {
    char shown[96];
    {
        SqlStatement stmt(mDb, "update settings set value=?1 where _id=?2");
        stmt.bindInt(1, value);
        stmt.bindInt(2, id);
        snprintf(shown, sizeof shown, "update settings set value=%d where _id=%d", value, id);
        execLogged(shown, stmt.step());
    }
    SqlStatement reserve(mDb, "update settings set value=100 where _id=100");
    snprintf(shown, sizeof shown, "update settings set value=100 where _id=100");
    execLogged(shown, reserve.step());
}

void SettingProvider::updateSDcard(int value, const char* name, int id) {
    SqlStatement stmt(mDb, "update settings set value=?1,name=?2 where _id=?3");
    stmt.bindInt(1, value);
    stmt.bindText(2, name ? name : "");
    stmt.bindInt(3, id);
    char shown[160];
    // The name is cut to 64 bytes for the log only; the full name is bound above.
    snprintf(shown, sizeof shown, "update settings set value=%d,name='%.64s' where _id=%d", value,
             name ? name : "", id);
    execLogged(shown, stmt.step());
}

// Answers 1 with the path and limit of a scan that was recorded and not cleared, otherwise 0 with
// an empty path and replaceUpTo untouched. A path longer than the buffer is truncated.
int SettingProvider::scanState(char* path, size_t size, int* replaceUpTo) {
    if (path == nullptr || size == 0) return 0;
    path[0] = '\0';
    SqlStatement stmt(mDb, "select value,name from settings where _id=?1");
    if (!stmt.ok()) return 0;
    stmt.bindInt(1, kScanStateRow);
    if (stmt.step() != SQLITE_ROW) return 0;
    const int value = stmt.columnInt(0);
    const char* name = stmt.columnText(1);
    // The row's own name is what an idle row carries.
    if (value <= 0 || name == nullptr || name[0] == '\0' || strcmp(name, kScanStateName) == 0)
        return 0;
    snprintf(path, size, "%s", name);
    // The stored value is one higher than the limit, leaving 0 free to mean idle: a limit of 0 is
    // stored as 1 and read back as 0.
    if (replaceUpTo != nullptr) *replaceUpTo = value - 1;
    return 1;
}

void SettingProvider::saveScanState(const char* path, int replaceUpTo) {
    // INT32_MAX is refused because adding one would overflow; negative limits would collide with
    // the idle value.
    if (path == nullptr || replaceUpTo < 0 || replaceUpTo == INT32_MAX) return;
    updateSDcard(replaceUpTo + 1, path, kScanStateRow);
}

void SettingProvider::clearScanState() {
    updateSDcard(0, kScanStateName, kScanStateRow);
}

// The play-position row holds an id in value and a path in name. When that path was moved, only
// the name changes and the id is written back as it was. The first matching move wins and is not
// followed further: with a to b and b to c, a mark on a ends at b.
void SettingProvider::songsMoved(const std::vector<std::pair<std::string, std::string>>& moves) {
    std::string marked;
    int id = 0;
    {
        SqlStatement stmt(mDb, "select value,name from settings where _id=?1");
        if (!stmt.ok()) return;
        stmt.bindInt(1, kPlayPositionRow);
        if (stmt.step() != SQLITE_ROW || stmt.columnText(1) == nullptr) return;
        id = stmt.columnInt(0);
        // Copied into a string because the column text is valid only while the statement lives,
        // and the block ends it before the update.
        marked = stmt.columnText(1);
    }
    for (const auto& move : moves) {
        if (move.first != marked) continue;
        updateSDcard(id, move.second.c_str(), kPlayPositionRow);
        LOG_INFO("current song's mark follows it to %s", move.second.c_str());
        return;
    }
}

int SettingProvider::EqQuery(int id, int32_t* values) {
    IntArray found;
    SqlStatement stmt(mDb,
                      "select val_0,val_1,val_2,val_3,val_4,val_5,val_6,val_7,val_8,val_9 "
                      "from eqdata where _id=?1");
    if (stmt.ok()) {
        stmt.bindInt(1, id);
        collectInts(stmt, &found);
        LOG_INFO("sqlite3_exec sucess : select * from eqdata where _id=%d\n", id);
    }
    int n = found.count() < kBands ? found.count() : kBands;
    if (values != nullptr) {
        // All or nothing: unless all ten bands were read, the caller's array is filled with zeros,
        // a flat curve, rather than left partly set.
        for (int i = 0; i < kBands; ++i) values[i] = n == kBands ? found.get(i) : 0;
    }
    return n;
}

void SettingProvider::EqInsert(int id, const int32_t* values) {
    if (values == nullptr) return;
    SqlStatement stmt(mDb, "insert into eqdata values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    stmt.bindInt(1, id);
    // Parameter 1 is the id, so band 0 goes to parameter 2 and band 9 to parameter 11.
    for (int i = 0; i < kBands; ++i) stmt.bindInt(i + 2, values[i]);
    char shown[64];
    snprintf(shown, sizeof shown, "insert into eqdata _id=%d", id);
    execLogged(shown, stmt.step());
}

void SettingProvider::EqUpdate(int id, const int32_t* values) {
    if (values == nullptr) return;
    SqlStatement stmt(mDb,
                      "update eqdata set val_0=?2,val_1=?3,val_2=?4,val_3=?5,val_4=?6,"
                      "val_5=?7,val_6=?8,val_7=?9,val_8=?10,val_9=?11 where _id=?1");
    stmt.bindInt(1, id);
    // The numbered parameters keep the binding order of EqInsert, although the id comes last in
    // this statement's text.
    for (int i = 0; i < kBands; ++i) stmt.bindInt(i + 2, values[i]);
    char shown[64];
    snprintf(shown, sizeof shown, "update eqdata _id=%d", id);
    execLogged(shown, stmt.step());
}

}  // namespace tavro
