// Lists as the widget and screen tests make, read and paint them: a list made on its own
// or under a screen, its rows' records read back, and one row of an adapter painted into
// a bitmap of its own.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Canvas.h"
#include "platform/Surface.h"
#include "widgets/BaseAdapter.h"
#include "widgets/ListView.h"

namespace tavro {
namespace test {

// A list in rect under parent (none: on its own), created as its screen would.
std::unique_ptr<ListView> makeList(View* parent, const Rect& rect,
                                   uint32_t style = ListView::STYLE_ROWS);

// Records to insert: a text row, and a row the adapter draws (its param given).
ListItem textItem(int index, const wchar_t* text, uint32_t mask = ListItem::MASK_TEXT);
ListItem adapterItem(int index, int param);

// What the rows hold now: their texts, one row's param (-1 when there is no such row).
std::vector<std::wstring> rowTexts(ListView& list);
int rowParam(ListView& list, int index);

// One row of an adapter painted as the list paints it: into a bitmap of the row's size,
// transparent background.
class RowPainting {
public:
    void paint(BaseAdapter& adapter, const ListItem& row, int width, int height, int selected = 0);
    uint32_t at(int x, int y) const;

private:
    std::vector<uint32_t> mPixels;
    Bitmap mBitmap;
    Canvas mCanvas;
};

}  // namespace test
}  // namespace tavro
