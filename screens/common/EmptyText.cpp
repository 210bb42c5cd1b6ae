#include "screens/common/EmptyText.h"

#include "graphics/Canvas.h"
#include "screens/common/Theme.h"

namespace tavro {

namespace {

// In from the list's sides, in its upper half.
const int kInset = 20;

}  // namespace

void drawEmptyText(Canvas& canvas, int textId, const Rect& area) {
    if (textId == 0) return;
    canvas.setBkMode(BK_TRANSPARENT);
    canvas.setFontSize(theme::kSizeTitle);
    canvas.setTextColor(theme::kText);
    Rect box(area.left + kInset, area.top + kInset, area.right - kInset,
             area.top + area.height() / 2);
    canvas.drawTextString(textId, box, DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
}

}  // namespace tavro
