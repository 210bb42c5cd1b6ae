#include "screens/common/TitleView.h"

#include "resources/ResourceIds.h"
#include "screens/common/Theme.h"

namespace tavro {

TitleView::TitleView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style | STYLE_RIGHT, state) {}

int TitleView::onTouchDown(int x, int, int32_t) {
    const int width = mRect.width();
    if (x < 120)
        mZone = ZONE_LEFT;
    else if (x >= width - 119)
        mZone = ZONE_RIGHT;
    else
        mZone = ZONE_NONE;
    invalidate();
    return 0;
}

int TitleView::onTouchUp(int x, int, int32_t) {
    const int width = mRect.width();
    const int zone = mZone;
    // Cleared first: the parent may close its screen from onNotify.
    mZone = ZONE_NONE;
    invalidate();
    if ((mStyle & STYLE_BACK) != 0 && x < 150 && zone == ZONE_LEFT) {
        if (mParent != nullptr) mParent->onNotify(this, NOTIFY_BACK, 0);
    } else if ((mStyle & STYLE_RIGHT) != 0) {
        if (x < 150 && zone == ZONE_LEFT) {
            if (mParent != nullptr) mParent->onNotify(this, NOTIFY_BACK, 0);
        } else if (x >= width - 149 && zone == ZONE_RIGHT) {
            if (mParent != nullptr) mParent->onNotify(this, NOTIFY_RIGHT, 0);
        }
    }
    return 0;
}

int TitleView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setBkMode(BK_TRANSPARENT);
    c.setTextColor(theme::kText);
    c.setFontSize(theme::kSizeTitle);
    if (mTitleId != 0)
        c.drawTextString(mTitleId, clientRect(), DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    c.drawImage(mZone == ZONE_LEFT ? IMG_TITLE_BAR_BACK_PRESSED : IMG_TITLE_BAR_BACK, 0, 0, 1);
    if ((mStyle & STYLE_RIGHT) != 0) {
        int image = mZone == ZONE_RIGHT && mRightPressed != 0 ? mRightPressed : mRightNormal;
        if (image != 0) c.drawImage(image, mRect.width() - 58, 0, 1);
    }
    endDraw(bitmap);
    return 0;
}

void TitleView::setTitle(int stringId) {
    mTitleId = stringId;
    invalidate();
}

void TitleView::setRightImages(int pressed, int normal) {
    mRightPressed = pressed;
    mRightNormal = normal;
    invalidate();
}

}  // namespace tavro
