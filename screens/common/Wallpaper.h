// The background every full screen draws first: the wallpaper the person chose.
#pragma once

namespace tavro {

class Canvas;

namespace wallpaper {

// Application thread, while the canvas draws. The chosen built-in picture, or with the
// choice 0 the card's picture decoded at start-up (the default picture when there is
// none); a damaged choice shows the default.
void draw(Canvas* canvas);

}  // namespace wallpaper
}  // namespace tavro
