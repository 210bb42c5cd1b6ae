// The folder browser's list: rows of storage devices, folders, files and cue tracks,
// sorted with folders first, then by name; a cue album's tracks follow their audio file
// in track order.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "widgets/ListView.h"

namespace tavro {

// One row of the folder browser. Its list item's param is the kind bits with the row's
// index in the table above bit 12.
struct FinderRow {
    enum : uint32_t { KIND_FOLDER = 0x10, KIND_FILE = 0x80, KIND_CUE = 0x100 };
    uint32_t kind = 0;
    std::string name;      // the entry's name as the file system gives it (bytes)
    std::wstring sortKey;  // the name shown; for a track its audio file's name
    std::string order;     // sortKey's collation key (gCollation), made before a sort
    int track = -1;        // a track's number; -1 for the rest
    int device = -1;       // device rows: 0 card 1, 1 card 2, 2 USB storage
    int cueIndex = -1;     // tracks: index in the browser's track array
};

class FinderListView : public ListView {
public:
    static const int kRowShift = 12;

    // Application thread, as ListView's constructor.
    FinderListView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    static int32_t paramOf(uint32_t kind, int row) {
        return int32_t(kind | (uint32_t(row) << kRowShift));
    }
    static int rowOf(int32_t param) { return int(uint32_t(param) >> kRowShift); }

    // The table the items' params point into (kept, not copied; null: by text).
    void setRows(const std::vector<FinderRow>* rows) { mRows = rows; }
    // Folders before the rest; then by name ignoring A-Z case; a file before its tracks,
    // tracks by number.
    int compareItems(const ListItem* a, const ListItem* b) override;

private:
    const FinderRow* rowFor(const ListItem* item) const;

    const std::vector<FinderRow>* mRows = nullptr;
};

}  // namespace tavro
