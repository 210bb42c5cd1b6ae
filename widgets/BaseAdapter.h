// The row supplier of a list: draws rich rows and (re)fills the list from its data.
#pragma once

#include <stdint.h>

#include "graphics/Geometry.h"

namespace tavro {

class Canvas;
class ListView;
struct ListItem;

// Not an Object: the first two slots are operations. Owned by the screen that owns the
// list; keeps a pointer to its list. All operations on the application thread.
class BaseAdapter {
public:
    explicit BaseAdapter(ListView* list = nullptr) : mList(list) {}
    BaseAdapter(const BaseAdapter&) = delete;
    BaseAdapter& operator=(const BaseAdapter&) = delete;

    // Draws one item into the canvas, whose bitmap has the item's size.
    virtual int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) = 0;
    // Hook for adapters with buttons inside a row; nothing here.
    virtual int onItemAction(const Rect* rect);
    // (Re)fills the list: becomes its adapter, deletes its items, sets the layout, inserts
    // one adapter item (mask 0x10000) per entry and invalidates. Nothing here.
    virtual int refresh();
    virtual int getCount() = 0;
    // The adapter's data of an entry, or null.
    virtual void* getItem(int index);
    virtual int32_t getTag();
    // The list passes its vertical offset after each adapter-drawn item.
    virtual void setScrollHint(int value);
    virtual int getScrollHint();

    ListView* getList() const { return mList; }
    void setList(ListView* list) { mList = list; }

protected:
    int32_t mTag = 0;
    int mScrollHint = 0;
    ListView* mList;

    // Adapters are members of their screens, never deleted through the base.
    ~BaseAdapter() = default;
};

}  // namespace tavro
