/*
 * Reads the user playlists into an array, adds one entry for the new-playlist tile and mirrors the
 * array into the list as records. Each record carries its array index, which drawItem uses to find
 * the playlist again, so array and list have to be refilled together, as refresh does.
 */
#include "screens/playlists/PlayListAdapter.h"

#include "graphics/Canvas.h"
#include "resources/ResourceIds.h"
#include "screens/common/Theme.h"
#include "widgets/ListView.h"

namespace tavro {

PlayListAdapter::PlayListAdapter(ListView* list, UserPlaylists* lists)
    : BaseAdapter(list), mLists(lists) {
    mTag = kPlaylistRowKind;
}

int PlayListAdapter::drawItem(Canvas* canvas, const ListItem* item, int selected, int) {
    const PlaylistItem* p = item != nullptr ? itemAt(item->item) : nullptr;
    if (canvas == nullptr || p == nullptr) return 0;
    // The new-playlist tile is known by its id, not its position, and has no caption.
    if (p->id == UserPlaylists::kNewPlaylistId) {
        canvas->drawImage(IMG_NEW_PLAYLIST_TILE, 21, 16, 1);
        canvas->drawImage(IMG_NEW_PLAYLIST_PLUS_MARK, 21, 16, 1);
        return 0;
    }
    Rect square(21, 16, 21 + 130, 16 + 130);
    canvas->fillRect(square, Brush(theme::kCellFrameLit));
    canvas->fillRect(Rect(22, 17, 21 + 129, 16 + 129), Brush(theme::kCellFrameLit));
    canvas->drawImage(IMG_PLAYLIST_TILE_PICTURE, 22, 17, 1);
    canvas->setBkMode(BK_TRANSPARENT);
    canvas->setTextColor(selected ? theme::kTextLit : theme::kText);
    canvas->setFontSize(theme::kSizeDetail);
    // The name as a caption over the picture's lower edge.
    canvas->drawText(p->name.c_str(), -1, Rect(24, 112, 148, 145),
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    return 0;
}

int PlayListAdapter::refresh() {
    mItems.clear();
    // Looked up on each refresh; a null source means the shared gUserPlaylists.
    UserPlaylists& lists = mLists != nullptr ? *mLists : gUserPlaylists;
    lists.queryPlaylists(&mItems);
    PlaylistItem tile;
    tile.id = UserPlaylists::kNewPlaylistId;
    // Added last, so with three playlists it is tile 3 and the answer is 4.
    mItems.add(tile);
    // Without a list only the array is filled, which is enough for getCount and itemAt.
    if (mList == nullptr) return mItems.count();
    mList->setAdapter(this);
    // The old records index the array that was just replaced, so they go before new ones are
    // inserted.
    mList->deleteAllItems();
    mList->setItemLayout(kTileSize, kTileSize);
    for (int i = 0; i < mItems.count(); ++i) {
        ListItem record;
        record.mask = ListItem::MASK_ADAPTER | ListItem::MASK_PARAM;
        record.item = i;
        record.param = mItems.get(i)->id;
        mList->insertItem(&record);
    }
    mList->invalidate();
    return mItems.count();
}

int PlayListAdapter::getCount() {
    return mItems.count();
}

void* PlayListAdapter::getItem(int index) {
    return const_cast<PlaylistItem*>(itemAt(index));
}

const PlaylistItem* PlayListAdapter::itemAt(int index) const {
    return mItems.get(index);
}

}  // namespace tavro
