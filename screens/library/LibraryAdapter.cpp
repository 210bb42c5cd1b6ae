/*
 * Feeds a list view from a second thread, so the application thread can draw the first rows while
 * later ones still arrive. A refresh runs loadGroup, which ends the previous painter, empties the
 * list and reads the groups, and then fill, which sets the rail letters and starts the painter.
 * Posted records carry only an index and a kind; the names stay in mGroups. The threads meet at
 * gPlayer.mstopPaint, which the painter checks before each row.
 */
#include "screens/library/LibraryAdapter.h"

#include <stdio.h>
#include <string.h>

#include "graphics/Canvas.h"
#include "library/LetterIndex.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/RailLetters.h"
#include "screens/common/Theme.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

namespace tavro {

LibraryAdapter::LibraryAdapter(ListView* list) : BaseAdapter(list), mKind(ROW_SONG) {}

LibraryAdapter::~LibraryAdapter() {
    stopPainter();
}

ListItem LibraryAdapter::rowRecord(int index, int kind) {
    ListItem r;
    r.mask = ListItem::MASK_ADAPTER | ListItem::MASK_PARAM;
    r.item = index;
    r.param = kind;
    return r;
}

void LibraryAdapter::stopPainter() {
    if (!mPainter.isStarted()) return;
    // The flag must be set before the join, or the join would wait until every remaining row was
    // posted.
    gPlayer.mstopPaint = 1;
    mPainter.join();
}

void LibraryAdapter::resetList() {
    stopPainter();
    if (mList == nullptr) return;
    mList->setAdapter(this);
    mList->deleteAllItems();
}

int LibraryAdapter::startPainter(int count) {
    stopPainter();
    mPaintCount = count;
    // Cleared here rather than by the new thread: a stop asked before that thread got
    // going must not be undone by it.
    gPlayer.mstopPaint = 0;
    mPainterDone = false;
    if (mPainter.start(&LibraryAdapter::painterEntry, this) == 0) return 0;
    LOG_ERROR("can't start the painter thread");
    // No thread will run painterEntry to set this, so it is set here. The rows are then posted on
    // the calling thread, which waits for the whole loop.
    mPainterDone = true;
    paintRows();
    return -1;
}

int LibraryAdapter::loadGroup(int group, const MusicFilter& filter) {
    // Rows are drawn from mGroups by index, so the list is emptied and the painter ended before
    // the groups are cleared.
    resetList();
    mGroups.clear();
    if (mList != nullptr) mList->setItemLayout(kRowWidth, kRowHeight);
    gMediaProvider.queryGroups(&mGroups, group, filter);
    return int(mGroups.size());
}

int LibraryAdapter::emptyText() const {
    return STR_NO_SONGS;
}

int LibraryAdapter::fill(int count) {
    mFilledCount = count;
    if (mList != nullptr && hasRail())
        mList->setLetters(railletters::build(
            count, [this](int row) { return rowLetter(row); }, rowsInLetterOrder()));
    else if (mList != nullptr)
        mList->setLetters({});
    startPainter(count);
    if (mList != nullptr) mList->invalidate();
    return count;
}

int LibraryAdapter::rowLetter(int row) const {
    const MusicGroupRow* g = groupRow(row);
    if (g == nullptr || !hasText(g->value.c_str())) return -1;
    return gLetterIndex.letterOf(g->value.c_str());
}

void* LibraryAdapter::painterEntry(void* self) {
    LibraryAdapter* a = static_cast<LibraryAdapter*>(self);
    a->paintRows();
    a->mPainterDone = true;
    return nullptr;
}

void LibraryAdapter::paintRows() {
    uint32_t start = Time::getMillisecond();
    ListView* list = mList;
    if (list == nullptr) return;
    for (int i = 0; i < mPaintCount; ++i) {
        if (gPlayer.mstopPaint) {
            LOG_INFO("gPlayer.mstopPaint");
            return;
        }
        ListItem r = rowRecord(i, mKind);
        list->postItem(&r);
    }
    paintedAll(mPaintCount, Time::getMillisecond() - start);
    // Scrolling waits for the last row, since the target may not exist earlier. For example, -220
    // moves two rows of 110 above the top.
    if (mScrollAfterFill != kNoScroll && !gPlayer.mstopPaint) list->postScrollY(mScrollAfterFill);
}

void LibraryAdapter::paintedAll(int, uint32_t) {}

void LibraryAdapter::drawRowBackground(Canvas* canvas, int width, int height, bool dark) {
    Rect outer(0, 0, width, height);
    canvas->frameRect(outer, Brush(theme::kVeil));
    // For a 480 x 110 row the frames start at 0 and 1, and the fill covers 2, 2 to 478, 108.
    Rect inner(1, 1, width - 1, height - 1);
    canvas->frameRect(inner, Brush(theme::kVeil));
    Rect inside(2, 2, width - 2, height - 2);
    canvas->fillRect(inside, Brush(dark ? theme::kVeilDark : theme::kVeil));
}

void LibraryAdapter::drawValue(Canvas* canvas, const char* value, int unknownText, const Rect& rect,
                               uint32_t flags) {
    if (!hasText(value))
        canvas->drawTextString(unknownText, rect, flags);
    else if (strcmp(value, kVariousArtists) == 0)
        canvas->drawTextString(STR_VARIOUS_ARTISTS, rect, flags);
    else
        canvas->drawText(value, -1, rect, flags);
}

void LibraryAdapter::formatRowNumber(int number, char* out, size_t size) {
    // Pads to four characters, so 7 gives " 007" and 42 gives " 042"; out needs five bytes up to
    // 9999, and snprintf cuts off anything longer than size.
    if (number < 10)
        snprintf(out, size, " 00%d", number);
    else if (number < 100)
        snprintf(out, size, " 0%d", number);
    else if (number < 1000)
        snprintf(out, size, " %d", number);
    else
        snprintf(out, size, "%d", number);
}

}  // namespace tavro
