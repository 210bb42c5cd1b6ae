/*
 * Drives lists and adapters directly, without a finger or a panel. Rows are inserted and read back
 * through ListItem records, whose mask says which fields count, and RowPainting draws a single row
 * into memory for pixel checks.
 */
#include "tests/support/ListDriver.h"

namespace tavro {
namespace test {

std::unique_ptr<ListView> makeList(View* parent, const Rect& rect, uint32_t style) {
    std::unique_ptr<ListView> list(new ListView(L"list", parent, &rect, style, 1));
    list->onCreate();
    return list;
}

ListItem textItem(int index, const wchar_t* text, uint32_t mask) {
    ListItem it;
    it.mask = mask;
    it.item = index;
    // The field is not const because the same record also receives text, as in rowTexts(); the
    // cast only lets a constant be passed in.
    it.text = const_cast<wchar_t*>(text);
    return it;
}

ListItem adapterItem(int index, int param) {
    ListItem it;
    it.mask = ListItem::MASK_ADAPTER | ListItem::MASK_PARAM;
    it.item = index;
    it.param = param;
    return it;
}

std::vector<std::wstring> rowTexts(ListView& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.getItemCount(); ++i) {
        // A fresh zeroed buffer for each row, so a row that yields no text reads as empty rather
        // than as its predecessor.
        wchar_t text[300] = {0};
        ListItem it;
        it.mask = ListItem::MASK_TEXT;
        it.item = i;
        it.text = text;
        it.textMax = 300;
        list.getItem(&it);
        out.push_back(text);
    }
    return out;
}

int rowParam(ListView& list, int index) {
    ListItem it;
    it.mask = ListItem::MASK_PARAM;
    it.item = index;
    return list.getItem(&it) == 0 ? it.param : -1;
}

void RowPainting::paint(BaseAdapter& adapter, const ListItem& row, int width, int height,
                        int selected) {
    // Sized before the bitmap takes the pointer, since assign() may move the storage. at() reads
    // this same memory after drawing.
    mPixels.assign(size_t(width * height), 0);
    mBitmap.set(width, height, 32, mPixels.data());
    mCanvas.attach();
    mCanvas.setBitmap(&mBitmap);
    mCanvas.setBkMode(BK_TRANSPARENT);
    adapter.drawItem(&mCanvas, &row, selected, 0);
}

uint32_t RowPainting::at(int x, int y) const {
    return mPixels[size_t(y * mBitmap.getWidth() + x)];
}

}  // namespace test
}  // namespace tavro
