/*
 * Keeps named text settings in one SQLite table, with integers stored as decimal text. open()
 * makes the directory, maps the device path to a host path, opens the database and creates the
 * table when it is absent; until it succeeds, the other calls answer 0. set() replaces a row by
 * delete and insert inside a savepoint, under a write lock, and get() reads it back. getInt() and
 * setInt() are built on those two.
 */
#include "runtime/Note.h"

#include <errno.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

namespace {

const char* kNoteDir = "/data/tavro";
const char* kNoteFile = "/data/tavro/system.db";

}  // namespace

int Note::open() {
    // An open database already has its table, because a failed create closes it again.
    if (mDb.isOpen()) return 1;
    if (!sysExists(kNoteDir)) {
        // A fresh device root may lack "/data" itself.
        if (!sysExists("/data")) sysMkdir("/data", 0775);
        // EEXIST means the directory appeared after the check, which is just as good. Other
        // failures are only logged, and opening the database decides the outcome.
        if (sysMkdir(kNoteDir, 0775) != 0 && errno != EEXIST)
            LOG_ERROR("mkdir %s failed: %s", kNoteDir, strerror(errno));
    }
    char host[1024];
    if (mapDevicePath(kNoteFile, host, sizeof host) != 0) {
        LOG_ERROR("cannot map %s", kNoteFile);
        return 0;
    }
    // The playing list's threads read and write beside the application thread (serialized
    // mode); a damaged file is set aside rather than losing every later setting.
    int opened = mDb.open(host);
    if (opened != SQLITE_OK) {
        LOG_ERROR("open %s failed: %s", kNoteFile, sqlite3_errstr(opened));
        return 0;
    }
    if (hasTable("tavro") == 1) return 1;
    char* message = nullptr;
    // SQLite does not enforce the char lengths, and nothing in the table makes name unique; set()
    // keeps one row per name by deleting first.
    int rc = sqlite3_exec(mDb,
                          "create table tavro(ID integer primary key autoincrement, "
                          "name char(32), content char(96))",
                          nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        printf("create talbe failed: code:%d message:%s\n", rc, message ? message : "");
        LOG_ERROR("create talbe failed: code:%d message:%s", rc, message ? message : "");
        // The text was allocated by SQLite, so its own free must release it; null is accepted.
        sqlite3_free(message);
        // A store without its table could never be written; behave as not open.
        mDb.close();
        return 0;
    }
    return 1;
}

int Note::get(const char* name, char* buffer, int size) {
    if (!mDb.isOpen() || name == nullptr || name[0] == '\0' || buffer == nullptr || size <= 0)
        return 0;
    SqlStatement stmt(mDb, "select content from tavro where name==?1");
    if (!stmt.ok()) return 0;
    stmt.bindText(1, name);
    if (stmt.step() != SQLITE_ROW) return 0;
    const char* text = stmt.columnText(0);
    if (text != nullptr) {
        size_t n = strlen(text);
        // Leaves room for the terminator: with size 16, a 20-byte value is cut to 15 bytes.
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    // A row whose content is NULL also answers 1, with the buffer untouched.
    return 1;
}

int Note::getInt(const char* name, int* out) {
    // Zeroed so that a NULL content reads as 0. Sixteen bytes hold the longest 32-bit value,
    // -2147483648, at 11 characters and a terminator. Text that is not a number also gives 0 with
    // answer 1.
    char buffer[16] = {0};
    if (get(name, buffer, sizeof buffer) != 1) return 0;
    if (out != nullptr) *out = atoi(buffer);
    return 1;
}

int Note::set(const char* name, const char* text) {
    if (!mDb.isOpen() || name == nullptr || name[0] == '\0') return 0;
    // Savepoints belong to the connection, which threads share. Interleaved calls would nest
    // theirs, and one could roll back the other's work.
    MutexGuard guard(mWriteLock);
    // Without one transaction a power cut or a full disk between the delete and the
    // insert would lose the setting altogether.
    if (sqlite3_exec(mDb, "SAVEPOINT note_set", nullptr, nullptr, nullptr) != SQLITE_OK) {
        LOG_ERROR("set %s failed: %s", name, sqlite3_errmsg(mDb));
        return 0;
    }
    bool ok = false;
    {
        SqlStatement del(mDb, "delete from tavro where name=?1");
        SqlStatement ins(mDb, "insert into tavro values(NULL, ?1, ?2)");
        if (del.ok() && ins.ok()) {
            del.bindText(1, name);
            ins.bindText(1, name);
            ins.bindText(2, text ? text : "");
            // Deleting no row still ends in SQLITE_DONE, so a new name takes the same path. The
            // insert does not run if the delete failed.
            ok = del.step() == SQLITE_DONE && ins.step() == SQLITE_DONE;
        }
        // Logged before the rollback, whose own result would replace the error text.
        if (!ok) LOG_ERROR("set %s failed: %s", name, sqlite3_errmsg(mDb));
    }
    if (!ok) sqlite3_exec(mDb, "ROLLBACK TO note_set", nullptr, nullptr, nullptr);
    // Runs on both paths, because ROLLBACK TO undoes the changes but leaves the savepoint open.
    // Releasing the outermost savepoint is the commit, so a failure here means the setting was not
    // stored.
    if (sqlite3_exec(mDb, "RELEASE note_set", nullptr, nullptr, nullptr) != SQLITE_OK) {
        LOG_ERROR("set %s failed: %s", name, sqlite3_errmsg(mDb));
        ok = false;
    }
    return ok ? 1 : 0;
}

int Note::setInt(const char* name, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return set(name, text);
}

// Answers 0 for a failed query as well as for an absent table.
int Note::hasTable(const char* name) {
    if (!mDb.isOpen() || name == nullptr) return 0;
    SqlStatement stmt(mDb, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' and name = ?1");
    if (!stmt.ok()) return 0;
    stmt.bindText(1, name);
    if (stmt.step() != SQLITE_ROW) return 0;
    return stmt.columnInt(0) > 0 ? 1 : 0;
}

}  // namespace tavro
