// The rows of the wallpaper strip: the three built-in pictures, and a fourth, the card's
// own wallpaper.png, when a card carries one that decodes. Owned by the brightness
// screen; application thread.
#pragma once

#include <stdint.h>

#include "graphics/BitmapFactory.h"
#include "screens/shell/Player.h"
#include "widgets/BaseAdapter.h"

namespace tavro {

class WallPaperListAdapter : public BaseAdapter {
public:
    static constexpr int kItemWidth = 220;
    static constexpr int kItemHeight = 350;
    static constexpr int kBuiltInCount = Player::kChoosableWallpaperCount;
    // The wallpaper setting a row chooses: a built-in picture, or 0 for the card's.
    static int rowWallpaper(int row);

    explicit WallPaperListAdapter(ListView* list = nullptr) : BaseAdapter(list) {}
    ~WallPaperListAdapter() = default;

    // Application thread, inside the list's render. Answers 1, or 0 for an unknown row.
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    // Application thread; reads and decodes the card's wallpaper.png (external card
    // first) into the player's picture and the thumbnail, then fills the list. Answers
    // the row count.
    int refresh() override;
    int getCount() override { return mCount; }

    const PixelHolder& thumbnail() const { return mThumbnail; }

private:
    PixelHolder mThumbnail;
    int mCount = 0;
};

}  // namespace tavro
