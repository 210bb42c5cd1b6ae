/*
 * Supplies the wallpaper strip's rows and paints them. refresh asks the player for the card's
 * picture, scales it to a thumbnail and inserts one list item per row; drawItem later picks the
 * picture by the item's index. The fourth row exists only if both loading and scaling succeeded,
 * and mCount carries that result to drawing.
 */
#include "screens/settings/WallPaperListAdapter.h"

#include "graphics/Canvas.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

// The strip's pictures of the built-in wallpapers.
const int kBuiltInThumbnails[WallPaperListAdapter::kBuiltInCount] = {
    IMG_WALLPAPER_1_THUMBNAIL, IMG_WALLPAPER_2_THUMBNAIL, IMG_WALLPAPER_3_THUMBNAIL};

Rect inset(const Rect& r, int by) {
    return Rect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

}  // namespace

// The card's row 3 gives 0, but so does an index out of range, so the caller must know the row is
// valid.
int WallPaperListAdapter::rowWallpaper(int row) {
    if (row >= 0 && row < kBuiltInCount) return Player::kChoosableWallpapers[row];
    return 0;
}

int WallPaperListAdapter::refresh() {
    ListView* list = getList();
    if (list == nullptr) return 0;
    list->setAdapter(this);
    // Old items go first, or a second refresh would add the rows again.
    list->deleteAllItems();
    list->setItemLayout(kItemWidth, kItemHeight);
    // One decode of the card's file; the thumbnail is scaled from the full picture.
    mCount = kBuiltInCount;
    if (gPlayer.loadWallpaper()) {
        const PixelHolder& full = gPlayer.cardWallpaper();
        if (BitmapFactory::scalePixels(&mThumbnail, full.pixels, full.width, full.height,
                                       full.width, kItemWidth, kItemHeight) == 1)
            mCount = kBuiltInCount + 1;
    } else {
        // Without a card picture the old thumbnail is dropped, so it cannot outlive its file.
        mThumbnail.empty();
    }
    LOG_INFO("count=%d%%################", mCount);
    for (int i = 0; i < mCount; ++i) {
        ListItem item;
        item.mask = ListItem::MASK_ADAPTER;
        item.item = i;
        LOG_INFO("PlayingListAdapter insertItem i=%d", i);
        list->insertItem(&item);
    }
    list->invalidate();
    return mCount;
}

int WallPaperListAdapter::drawItem(Canvas* canvas, const ListItem* item, int selected, int) {
    if (canvas == nullptr || item == nullptr || item->item < 0 || item->item >= mCount) return 0;
    // Starts one pixel left of the item, so the fill, inset by 2, covers x from 1 to 217.
    const Rect r(-1, 0, kItemWidth - 1, kItemHeight);
    canvas->frameRect(r, Brush(theme::kVeil));
    canvas->frameRect(inset(r, 1), Brush(theme::kVeil));
    canvas->fillRect(inset(r, 2), Brush(selected ? theme::kVeil : theme::kVeilDark));
    const int row = item->item;
    // The picture comes after the frames and fill, which would otherwise paint over it.
    if (row < kBuiltInCount) {
        canvas->drawImage(kBuiltInThumbnails[row], 0, 0, 1);
    } else if (!mThumbnail.isEmpty()) {
        canvas->drawPixels(mThumbnail.pixels, 0, 0, mThumbnail.width, mThumbnail.height);
    }
    return 1;
}

}  // namespace tavro
