// The one wrapper over SQLite: a connection owner that closes its database when it goes,
// and a prepared statement finalized on scope exit.
#pragma once

#include <sqlite3.h>
#include <stdint.h>

namespace tavro {

class SqlStatement {
public:
    // Prepares sql on db (statements of any length). ok() tells whether it worked; the
    // failure is logged with the statement text.
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool ok() const { return mStmt != nullptr; }
    sqlite3_stmt* get() const { return mStmt; }
    // Positions start at 1. Texts are bound as copies; a null text binds NULL.
    void bindText(int position, const char* text);
    void bindInt(int position, int64_t value);
    void bindNull(int position);
    // SQLITE_ROW, SQLITE_DONE or an error code (logged).
    int step();
    // Makes the statement ready to run again with new bindings.
    void reset();
    // Text of a column of the current row; null for NULL.
    const char* columnText(int column);
    int columnInt(int column);

private:
    sqlite3* mDb;
    sqlite3_stmt* mStmt = nullptr;
};

// Owns one connection (serialized mode). Converts to the handle, so statements and the
// sqlite3_* calls take it as it is. Statements must end before their connection.
class SqlDatabase {
public:
    SqlDatabase() = default;
    ~SqlDatabase() { close(); }
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens a host path, creating the file. A file that is no database or is damaged is
    // renamed to PATH.damaged (logged) and a new one made. An open connection is closed
    // first. Answers SQLite's code; not open on failure.
    int open(const char* hostPath);
    // Closes the connection; nothing when none is open.
    void close();
    bool isOpen() const { return mDb != nullptr; }
    sqlite3* get() const { return mDb; }
    operator sqlite3*() const { return mDb; }

private:
    sqlite3* mDb = nullptr;
};

}  // namespace tavro
