#include "screens/common/Wallpaper.h"

#include "graphics/BitmapFactory.h"
#include "graphics/Canvas.h"
#include "screens/shell/Player.h"

namespace tavro {
namespace wallpaper {

void draw(Canvas* canvas) {
    if (canvas == nullptr) return;
    const int kDefault = Player::kChoosableWallpapers[0];
    const int id = gPlayer.mWallpaperId;
    if (id == 0) {
        const PixelHolder& card = gPlayer.cardWallpaper();
        if (card.width > 0 && card.height > 0)
            canvas->drawPixels(card.pixels, 0, 0, card.width, card.height);
        else
            canvas->drawImage(kDefault, 0, 0, 0);
        return;
    }
    // Only the built-in pictures can be chosen.
    int shown = kDefault;
    for (int choosable : Player::kChoosableWallpapers)
        if (id == choosable) shown = id;
    canvas->drawImage(shown, 0, 0, 1);
}

}  // namespace wallpaper
}  // namespace tavro
