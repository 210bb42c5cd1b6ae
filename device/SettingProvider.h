// The settings database: numbered settings and the equaliser's ten-band presets in
// /data/tavrosetting.db, plus the volume file /data/volume.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "library/ScanStateStore.h"
#include "runtime/SqlStatement.h"

namespace tavro {

class Cursor;

class SettingProvider : public ScanStateStore {
public:
    static const int kBands = 10;

    SettingProvider() = default;
    ~SettingProvider() override = default;
    SettingProvider(const SettingProvider&) = delete;
    SettingProvider& operator=(const SettingProvider&) = delete;

    // Application thread, once at start-up; blocks on file I/O. Opens the file, creates
    // both tables and, on a first start, the default rows and presets. A failed open
    // leaves the store unusable: every later call is logged and does nothing.
    void initialize();
    // Application or playing-list thread; blocks on SQLite. With out: stores the value of
    // row id (-1 when missing) and answers the number of values found (0 or 1). Without
    // out: answers the value or -1.
    int query(int id, int* out = nullptr);
    // Reads _id, value and name of row id into cursor (one row of name/value texts).
    // Answers SQLite's result code.
    int queryCursor(int id, Cursor* cursor);
    // Inserts a settings row; id 2 first writes the volume file.
    void insert(int id, int value, const char* name);
    // Sets the value of row id, then always resets row 100 to 100.
    void update(int id, int value);
    // Sets value and name of row id (the playing position: a song id and its fingerprint).
    void updateSDcard(int value, const char* name, int id);
    // Reads the ten bands of preset id; answers the number of values read. Fewer than
    // ten (no such row) leaves all ten zero.
    int EqQuery(int id, int32_t* values);
    void EqInsert(int id, const int32_t* values);
    void EqUpdate(int id, const int32_t* values);

    // Row 11 holds the volume scan under way: value 1 + the highest row id it replaces
    // (0: none), name its path. Answers 1 when one is under way, with its path (cut to
    // size bytes) and that id.
    int scanState(char* path, size_t size, int* replaceUpTo);
    void saveScanState(const char* path, int replaceUpTo) override;
    void clearScanState() override;
    // The current song's mark (row kPlayPositionRow: its id and fingerprint) follows a
    // song that took a new fingerprint.
    void songsMoved(const std::vector<std::pair<std::string, std::string>>& moves) override;
    // The row that marks the queue's current song: value its id, name its fingerprint.
    static const int kPlayPositionRow = 7;

    bool isOpen() const { return mDb.isOpen(); }

private:
    void createDefaults();
    void saveVolume(int value);
    int execLogged(const char* shown, int rc);

    SqlDatabase mDb;
};

extern SettingProvider gSettingProvider;

}  // namespace tavro
