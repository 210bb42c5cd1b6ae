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

// Finalizes a prepared statement on every exit path.
class NoteStatement {
public:
    NoteStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) != SQLITE_OK) {
            LOG_ERROR("prepare failed: %s", sqlite3_errmsg(db));
            mStmt = nullptr;
        }
    }
    ~NoteStatement() { sqlite3_finalize(mStmt); }
    NoteStatement(const NoteStatement&) = delete;
    NoteStatement& operator=(const NoteStatement&) = delete;
    sqlite3_stmt* get() const { return mStmt; }

private:
    sqlite3_stmt* mStmt = nullptr;
};

}  // namespace

Note::~Note() {
    if (mDb != nullptr) sqlite3_close(mDb);
}

int Note::open() {
    if (mDb != nullptr) return 1;
    if (!sysExists(kNoteDir)) {
        // A fresh device root may lack "/data" itself.
        if (!sysExists("/data")) sysMkdir("/data", 0775);
        if (sysMkdir(kNoteDir, 0775) != 0 && errno != EEXIST)
            LOG_ERROR("mkdir %s failed: %s", kNoteDir, strerror(errno));
    }
    char host[1024];
    if (mapDevicePath(kNoteFile, host, sizeof host) != 0) {
        LOG_ERROR("cannot map %s", kNoteFile);
        return 0;
    }
    sqlite3* db = nullptr;
    // The playing list's threads read and write beside the application thread (serialized
    // mode); a damaged file is set aside rather than losing every later setting.
    int opened = openSerialized(host, &db);
    if (opened != SQLITE_OK) {
        LOG_ERROR("open %s failed: %s", kNoteFile, sqlite3_errstr(opened));
        return 0;
    }
    mDb = db;
    if (hasTable("tavro") == 1) return 1;
    char* message = nullptr;
    int rc = sqlite3_exec(mDb,
                          "create table tavro(ID integer primary key autoincrement, "
                          "name char(32), content char(96))",
                          nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        printf("create talbe failed: code:%d message:%s\n", rc, message ? message : "");
        LOG_ERROR("create talbe failed: code:%d message:%s", rc, message ? message : "");
        sqlite3_free(message);
        // A store without its table could never be written; behave as not open.
        sqlite3_close(mDb);
        mDb = nullptr;
        return 0;
    }
    return 1;
}

int Note::get(const char* name, char* buffer, int size) {
    if (mDb == nullptr || name == nullptr || name[0] == '\0' || buffer == nullptr || size <= 0)
        return 0;
    NoteStatement stmt(mDb, "select content from tavro where name==?1");
    if (stmt.get() == nullptr) return 0;
    sqlite3_bind_text(stmt.get(), 1, name, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
    const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
    if (text != nullptr) {
        size_t n = strlen(reinterpret_cast<const char*>(text));
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return 1;
}

int Note::getInt(const char* name, int* out) {
    char buffer[16] = {0};
    if (get(name, buffer, sizeof buffer) != 1) return 0;
    if (out != nullptr) *out = atoi(buffer);
    return 1;
}

int Note::set(const char* name, const char* text) {
    if (mDb == nullptr || name == nullptr || name[0] == '\0') return 0;
    MutexGuard guard(mWriteLock);
    // Without one transaction a power cut or a full disk between the delete and the
    // insert would lose the setting altogether.
    if (sqlite3_exec(mDb, "SAVEPOINT note_set", nullptr, nullptr, nullptr) != SQLITE_OK) {
        LOG_ERROR("set %s failed: %s", name, sqlite3_errmsg(mDb));
        return 0;
    }
    bool ok = false;
    {
        NoteStatement del(mDb, "delete from tavro where name=?1");
        NoteStatement ins(mDb, "insert into tavro values(NULL, ?1, ?2)");
        if (del.get() != nullptr && ins.get() != nullptr) {
            sqlite3_bind_text(del.get(), 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins.get(), 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins.get(), 2, text ? text : "", -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(del.get()) == SQLITE_DONE && sqlite3_step(ins.get()) == SQLITE_DONE;
        }
        if (!ok) LOG_ERROR("set %s failed: %s", name, sqlite3_errmsg(mDb));
    }
    if (!ok) sqlite3_exec(mDb, "ROLLBACK TO note_set", nullptr, nullptr, nullptr);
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

int Note::hasTable(const char* name) {
    if (mDb == nullptr || name == nullptr) return 0;
    NoteStatement stmt(mDb,
                       "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' and name = ?1");
    if (stmt.get() == nullptr) return 0;
    sqlite3_bind_text(stmt.get(), 1, name, -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int(stmt.get(), 0) > 0 ? 1 : 0;
}

}  // namespace tavro
