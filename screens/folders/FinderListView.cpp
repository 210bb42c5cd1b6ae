/*
 * Sorts the folder browser's rows by looking each list item up in a row table owned by the
 * browser. A missing table or a param beyond its end falls back to the list's own comparison.
 */
#include "screens/folders/FinderListView.h"

#include "graphics/WideString.h"

namespace tavro {

FinderListView::FinderListView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                               int state)
    : ListView(text, parent, rect, style, state) {}

const FinderRow* FinderListView::rowFor(const ListItem* item) const {
    if (mRows == nullptr || item == nullptr) return nullptr;
    // For example, param 0x5080 is a file (0x80) in row 5.
    size_t row = size_t(rowOf(item->param));
    return row < mRows->size() ? &(*mRows)[row] : nullptr;
}

int FinderListView::compareItems(const ListItem* a, const ListItem* b) {
    const FinderRow* ra = rowFor(a);
    const FinderRow* rb = rowFor(b);
    if (ra == nullptr || rb == nullptr) return ListView::compareItems(a, b);
    bool folderA = ra->kind == FinderRow::KIND_FOLDER;
    bool folderB = rb->kind == FinderRow::KIND_FOLDER;
    if (folderA != folderB) return folderA ? -1 : 1;
    // The human order of every list; names that collate alike keep their case order.
    int c = ra->order.compare(rb->order);
    if (c == 0) c = wideCompareNoCase(ra->sortKey.c_str(), rb->sortKey.c_str());
    if (c != 0) return c;
    // Reached by rows with one sort key: an audio file has track -1 and so comes before its cue
    // tracks 1, 2 and so on.
    return ra->track < rb->track ? -1 : ra->track > rb->track ? 1 : 0;
}

}  // namespace tavro
