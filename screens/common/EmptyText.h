// The short text a list shows where it has no rows: what is missing and what to do.
#pragma once

#include "graphics/Geometry.h"

namespace tavro {

class Canvas;

// Application thread, while the canvas draws. The string textId, centred in area.
void drawEmptyText(Canvas& canvas, int textId, const Rect& area);

}  // namespace tavro
