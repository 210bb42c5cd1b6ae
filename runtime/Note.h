// The key-value system store: names to short texts in /data/tavro/system.db.
#pragma once

#include <stddef.h>

#include "runtime/Mutex.h"
#include "runtime/Object.h"
#include "runtime/SqlStatement.h"

namespace tavro {

class Note : public Object {
public:
    Note() = default;
    ~Note() override = default;
    Note(const Note&) = delete;
    Note& operator=(const Note&) = delete;

    // Application thread, once at start-up; blocks on file I/O. Creates "/data/tavro" and
    // the table when missing. Answers 1, or 0 when the file or table cannot be made (the
    // store then behaves as empty and read-only).
    int open();
    // Any thread; blocks on SQLite. Copies at most size - 1 bytes of the stored text into
    // the caller's zero-filled buffer. Answers 1 when the name exists, else 0.
    int get(const char* name, char* buffer, int size);
    // Any thread. out receives atoi of the first 15 characters; answers 1 when the name
    // exists, else 0 with out unchanged.
    int getInt(const char* name, int* out);
    // Any thread. Replaces every row of the name with one row holding text, in one
    // transaction: a failed write keeps the old value. Answers 1, or 0 when the store is
    // not open, the name is null or empty, or the write failed.
    int set(const char* name, const char* text);
    int setInt(const char* name, int value);
    // Answers 1 when the database has a table of that name, else 0.
    int hasTable(const char* name);

    bool isOpen() const { return mDb.isOpen(); }

private:
    SqlDatabase mDb;
    // Delete and insert of one set are one step for the writers on other threads.
    Mutex mWriteLock;
};

}  // namespace tavro
