/*
 * Clears the view to the screen colour and draws one picture at its top left corner; when
 * beginDraw gives no bitmap, the pass is skipped.
 */
#include "screens/dialogs/PowerOffView.h"

#include "resources/ResourceIds.h"
#include "screens/common/Theme.h"

namespace tavro {

PowerOffView::PowerOffView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                           int state)
    : View(text, parent, rect, style, state) {}

int PowerOffView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    mCanvas.drawImage(IMG_POWER_OFF_PICTURE, 0, 0, 0);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
