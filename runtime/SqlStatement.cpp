#include "runtime/SqlStatement.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

SqlStatement::SqlStatement(sqlite3* db, const char* sql) : mDb(db) {
    if (db == nullptr || sql == nullptr) return;
    if (sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) != SQLITE_OK) {
        LOG_ERROR("sqlite3_exec error : %s", sql);
        LOG_ERROR("sqlite3_exec pErrMsg : %s", sqlite3_errmsg(db));
        sqlite3_finalize(mStmt);
        mStmt = nullptr;
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(mStmt);
}

void SqlStatement::bindText(int position, const char* text) {
    if (mStmt == nullptr) return;
    if (text == nullptr)
        sqlite3_bind_null(mStmt, position);
    else
        sqlite3_bind_text(mStmt, position, text, -1, SQLITE_TRANSIENT);
}

void SqlStatement::bindInt(int position, int64_t value) {
    if (mStmt != nullptr) sqlite3_bind_int64(mStmt, position, value);
}

void SqlStatement::bindNull(int position) {
    if (mStmt != nullptr) sqlite3_bind_null(mStmt, position);
}

int SqlStatement::step() {
    if (mStmt == nullptr) return SQLITE_MISUSE;
    int rc = sqlite3_step(mStmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        LOG_ERROR("sqlite3_exec error : %s", sqlite3_sql(mStmt));
        LOG_ERROR("sqlite3_exec pErrMsg : %s", sqlite3_errmsg(mDb));
    }
    return rc;
}

void SqlStatement::reset() {
    if (mStmt == nullptr) return;
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
}

const char* SqlStatement::columnText(int column) {
    if (mStmt == nullptr) return nullptr;
    return reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
}

int SqlStatement::columnInt(int column) {
    return mStmt ? sqlite3_column_int(mStmt, column) : 0;
}

namespace {

int openOnce(const char* hostPath, sqlite3** db) {
    *db = nullptr;
    int rc = sqlite3_open_v2(
        hostPath, db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    return rc;
}

// The path as the device sees it, for log lines.
const char* devicePathOf(const char* hostPath) {
    const char* root = deviceRoot();
    size_t n = strlen(root);
    if (n > 0 && strncmp(hostPath, root, n) == 0 && hostPath[n] == '/') return hostPath + n;
    return hostPath;
}

// Opens a host path in serialized mode (creating the file). A file that is no database or
// is damaged is renamed to PATH.damaged (logged) and a new one made. Answers SQLite's
// code; *db is null on failure.
int openSerialized(const char* hostPath, sqlite3** db) {
    int rc = openOnce(hostPath, db);
    if (rc != SQLITE_OK) return rc;
    // A damaged file would fail every statement at every start: keep it aside for whoever
    // can rescue it and begin a new one, which the next scan or the defaults fill.
    int probe = sqlite3_exec(*db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (probe == SQLITE_NOTADB || probe == SQLITE_CORRUPT) {
        sqlite3_close(*db);
        *db = nullptr;
        std::string kept = std::string(hostPath) + ".damaged";
        const char* const sides[] = {"-wal", "-shm"};
        bool moved = rename(hostPath, kept.c_str()) == 0;
        int moveError = errno;
        for (const char* side : sides) {
            std::string from = std::string(hostPath) + side;
            if (rename(from.c_str(), (kept + side).c_str()) != 0 && errno != ENOENT)
                unlink(from.c_str());
        }
        if (!moved) {
            LOG_ERROR("%s is damaged and can't be moved aside: %s", devicePathOf(hostPath),
                      strerror(moveError));
            return probe;
        }
        LOG_ERROR("%s is damaged: kept as %s.damaged, a new one is made", devicePathOf(hostPath),
                  devicePathOf(hostPath));
        rc = openOnce(hostPath, db);
        if (rc != SQLITE_OK) return rc;
    }
    // Scanner threads and the application share one connection; wait out brief locks
    // from other connections rather than failing a statement.
    sqlite3_busy_timeout(*db, 2000);
    return SQLITE_OK;
}

}  // namespace

int SqlDatabase::open(const char* hostPath) {
    close();
    return openSerialized(hostPath, &mDb);
}

void SqlDatabase::close() {
    if (mDb != nullptr) sqlite3_close(mDb);
    mDb = nullptr;
}

}  // namespace tavro
