/*
 * Shows the balance slider with its figure and carries each move to the device. The device manager
 * holds the balance: onCreate and onActivate read it into the slider, and the slider's
 * notifications write it back through apply(). The large figure is taken from the slider at each
 * draw, so it follows the finger. The trackbar chooses its background picture by value just before
 * its base class draws.
 */
#include "screens/playing/BalanceView.h"

#include <stdio.h>

#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

// In the view's coordinates, 29 to 451 across and 312 to 399 down. onDraw places the letters and
// small figures relative to it, while the large figure has its own fixed place.
const Rect kSliderRect(29, 312, 29 + 422, 312 + 87);

// Backgrounds for the values -10 to 10.
const int kBackgrounds[21] = {IMG_BALANCE_BAR_MINUS_10,
                              IMG_BALANCE_BAR_MINUS_9,
                              IMG_BALANCE_BAR_MINUS_8,
                              IMG_BALANCE_BAR_MINUS_7,
                              IMG_BALANCE_BAR_MINUS_6,
                              IMG_BALANCE_BAR_MINUS_5,
                              IMG_BALANCE_BAR_MINUS_4,
                              IMG_BALANCE_BAR_MINUS_3,
                              IMG_BALANCE_BAR_MINUS_2_AND_MINUS_1,
                              IMG_BALANCE_BAR_MINUS_2_AND_MINUS_1,
                              IMG_BALANCE_BAR_CENTRED,
                              IMG_BALANCE_BAR_PLUS_1,
                              IMG_BALANCE_BAR_PLUS_2,
                              IMG_BALANCE_BAR_PLUS_3,
                              IMG_BALANCE_BAR_PLUS_4,
                              IMG_BALANCE_BAR_PLUS_5,
                              IMG_BALANCE_BAR_PLUS_6,
                              IMG_BALANCE_BAR_PLUS_7,
                              IMG_BALANCE_BAR_PLUS_8,
                              IMG_BALANCE_BAR_PLUS_9,
                              IMG_BALANCE_BAR_PLUS_10};

}  // namespace

BalanceTrackbar::BalanceTrackbar(int id, const wchar_t* text, View* parent, const Rect* rect,
                                 uint32_t style, int state)
    : Trackbar(id, text, parent, rect, style, state) {}

// The clamp keeps the index inside the table: -10 gives 0, 0 gives 10, and 14 is cut to 10 and
// gives 20. The values -2 and -1 share one picture.
int BalanceTrackbar::backgroundImage(int value) {
    if (value < kMinimum) value = kMinimum;
    if (value > kMaximum) value = kMaximum;
    return kBackgrounds[value - kMinimum];
}

int BalanceTrackbar::onDraw() {
    const int image = backgroundImage(mValue);
    // Must come before the base class draws. The images are marked pending only when the picture
    // differs, so a redraw at the same value, or a move from -2 to -1, leaves them alone.
    if (mImages.ids[0] != image) {
        mImages.ids[0] = image;
        mImagesPending = 1;
    }
    return Trackbar::onDraw();
}

BalanceView::BalanceView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                         int state)
    : View(text, parent, rect, style, state) {}

BalanceView::~BalanceView() {
    // Children go first, through reset, so that nothing reaches them half destroyed.
    mSlider.reset();
    mTitle.reset();
}

int BalanceView::onCreate() {
    const Rect title = layout::titleBar(mRect.width());
    TitleView* bar = new TitleView(L"Title", this, &title, TitleView::STYLE_BACK, 1);
    bar->setTitle(STR_BALANCE);
    mTitle.reset(bar);

    mSlider.reset(new BalanceTrackbar(kSliderId, L"Balance", this, &kSliderRect, 0, 1));
    TrackbarImages images;
    // Only a starting picture; the trackbar's onDraw replaces it with the one for its value.
    images.ids[0] = IMG_BALANCE_BAR_CENTRED;
    images.ids[1] = IMG_BALANCE_SLIDER_THUMB;
    // As tall as the slider's box, 87.
    images.thumb = Size(20, 87);
    mSlider->setImages(images);
    mSlider->setRange(BalanceTrackbar::kMinimum, BalanceTrackbar::kMaximum);
    mSlider->setValue(gPlayer.mDeviceManager.getBalance());
    invalidate();
    return 0;
}

// Frees the children while the view is still whole; the destructor's resets then find null and do
// nothing.
int BalanceView::onDestroy() {
    mSlider.reset();
    mTitle.reset();
    return View::onDestroy();
}

// Reads the device again, so a balance changed while another screen was in front shows here.
int BalanceView::onActivate() {
    if (mSlider != nullptr) mSlider->setValue(gPlayer.mDeviceManager.getBalance());
    invalidate();
    return 0;
}

// The slider can report the same position twice, as a value and again on release; the comparison
// spares the second write to the device. The redraw happens either way.
void BalanceView::apply(int balance) {
    DeviceManager& device = gPlayer.mDeviceManager;
    if (balance != device.getBalance()) device.setBalance(balance);
    invalidate();
}

// The null tests matter: after onDestroy both pointers are null, and a null source would otherwise
// match them.
int BalanceView::onNotify(View* source, int32_t code, int32_t) {
    if (source != nullptr && source == mTitle.get()) {
        if (code == TitleView::NOTIFY_BACK || code == TitleView::NOTIFY_RIGHT)
            gPlayer.closeScreen(this);
        return 0;
    }
    if (source != nullptr && source == mSlider.get()) {
        // The slider's own value: a notification's value is not the position at touch-down.
        if (code == Trackbar::NOTIFY_VALUE || code == Trackbar::NOTIFY_RELEASED)
            apply(mSlider->getValue());
    }
    return 0;
}

int BalanceView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    Canvas& c = mCanvas;
    const Rect& s = kSliderRect;
    const int flags = DT_SINGLELINE;

    // The ends' letters above the slider, their figures and the centre's under it.
    c.setFontSize(theme::kSizeTitle);
    c.setTextColor(theme::kBalanceLeft);
    c.drawText("L", -1, Rect(s.left, s.top - 40, s.left + 60, s.top), flags | DT_LEFT);
    c.drawText("-10", -1, Rect(s.left, s.bottom, s.left + 80, s.bottom + 40), flags | DT_LEFT);
    c.setTextColor(theme::kBalanceRight);
    c.drawText("R", -1, Rect(s.right - 60, s.top - 40, s.right, s.top), flags | DT_RIGHT);
    // Both ends read -10 because the figures are attenuations; the slider's value at this end is
    // 10.
    c.drawText("-10", -1, Rect(s.right - 80, s.bottom, s.right, s.bottom + 40), flags | DT_RIGHT);
    c.setTextColor(theme::kBalanceCentre);
    c.drawText("0", -1, Rect(s.left, s.bottom, s.right, s.bottom + 40), flags | DT_CENTER);

    // The attenuation of the quieter side, never positive, in that side's colour.
    const int balance = mSlider != nullptr ? mSlider->getValue() : 0;
    // A slider at -7 and one at 7 both print "-7", told apart by the left or right colour; 0
    // prints "0" in the plain text colour.
    char text[16];
    snprintf(text, sizeof text, "%d", balance > 0 ? -balance : balance);
    c.setTextColor(balance < 0   ? theme::kBalanceLeft
                   : balance > 0 ? theme::kBalanceRight
                                 : theme::kText);
    c.setFontSize(theme::kSizeFigure);
    c.drawText(text, -1, Rect(0, 178, mRect.width(), 178 + 100), flags | DT_CENTER);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
