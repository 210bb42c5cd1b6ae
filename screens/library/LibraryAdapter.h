// What every list of the library browser shares: rows that stand for one entry each and
// carry its kind, a painter thread that feeds a long list to the list view while the user
// already looks at its first rows, the stop-painting flag, and the row background.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "library/MediaProvider.h"
#include "runtime/Thread.h"
#include "widgets/BaseAdapter.h"

namespace tavro {

class Canvas;
class MediaInfo;
class ListView;
struct ListItem;

// What a tap on a row means, kept in the row's param.
enum RowKind {
    ROW_SONG = 0,
    ROW_ALBUM = 1,
    ROW_ARTIST = 2,
    ROW_GENRE = 3,
    ROW_PLAYING = 4,
    ROW_PLAYLIST = 5,
};

// Row and cell sizes.
const int kRowWidth = 480;
const int kRowHeight = 110;
const int kCellSide = 240;

class LibraryAdapter : public BaseAdapter {
public:
    // No scroll after the fill (offsets of a list are never positive).
    static constexpr int kNoScroll = 1;

    explicit LibraryAdapter(ListView* list);
    virtual ~LibraryAdapter();

    // Application thread; blocks until the painter has ended. Sets the stop flag first,
    // so a painter still adding rows stops at its next row.
    void stopPainter();
    // Application thread: ends the painter (stopPainter) and empties the list, which then
    // draws through this adapter.
    void resetList();
    // Application thread, before refresh: where the painter scrolls once every row is in.
    void setScrollAfterFill(int offset) { mScrollAfterFill = offset; }
    // Application thread, before refresh: the browser's mode, for the painter's log.
    void setBrowserMode(int mode) { mBrowserMode = mode; }
    bool isPainting() const { return mPainter.isStarted() && !mPainterDone.load(); }
    // Application thread: the kind of the adapter's rows.
    int rowKind() const { return mKind; }
    // Application thread: the id of the song a row stands for, or -1.
    virtual int rowId(int row) const = 0;
    // Application thread: the group a row of a group list stands for, or null.
    const MusicGroupRow* groupRow(int row) const {
        return row >= 0 && row < int(mGroups.size()) ? &mGroups[size_t(row)] : nullptr;
    }
    // Application thread: the rows of the last fill (-1 before the first).
    int filledCount() const { return mFilledCount; }
    // The string shown when the list has no rows.
    virtual int emptyText() const;

    // The list's item record for entry index of the given kind.
    static ListItem rowRecord(int index, int kind);
    // Background of a row: two frames of black at alpha 200 and a dark or black inside.
    static void drawRowBackground(Canvas* canvas, int width, int height, bool dark);
    // The row number as the song lists show it: " 001" .. " 999", then "1000".
    static void formatRowNumber(int number, char* out, size_t size);
    // A library value as shown: a missing one as the unknownText string of the UI
    // language, the artist of compilations as "Various artists" in it.
    static void drawValue(Canvas* canvas, const char* value, int unknownText, const Rect& rect,
                          uint32_t flags);

protected:
    // Application thread: ends the painter, empties the list and the groups, and reads
    // the group list into them (blocks on SQLite). Answers the count.
    int loadGroup(int group, const MusicFilter& filter);
    // Application thread: starts the painter over count rows and invalidates the list.
    // Answers count.
    int fill(int count);
    // Application thread: clears the stop flag and starts the painter over count rows,
    // which then posts rows 0 .. count - 1 with the adapter's kind. Answers 0, or -1
    // when the thread could not start (the rows are then added here).
    int startPainter(int count);
    // Painter thread, after the rows (and only when they all went in): the adapter's
    // log line.
    virtual void paintedAll(int count, uint32_t elapsedMs);
    // Application thread: the rail letter of a row (-1: a missing value), and whether
    // the rows come in the order of their letters. Groups: by their value.
    virtual int rowLetter(int row) const;
    virtual bool rowsInLetterOrder() const { return true; }
    // Application thread: whether the list gets a rail at all.
    virtual bool hasRail() const { return true; }

    int mKind;
    std::vector<MusicGroupRow> mGroups;
    int mScrollAfterFill = kNoScroll;
    int mBrowserMode = -1;
    int mFilledCount = -1;

private:
    static void* painterEntry(void* self);
    void paintRows();

    Thread mPainter;
    int mPaintCount = 0;
    std::atomic<bool> mPainterDone{true};
};

}  // namespace tavro
