#include "screens/dialogs/LockView.h"

#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/playing/Statusbar.h"
#include "screens/shell/Player.h"
#include "widgets/Trackbar.h"

namespace tavro {

// The knob, with the point where the finger came down (slider-local).
class UnlockSlider : public Trackbar {
public:
    using Trackbar::Trackbar;
    Point downPoint() const { return mDownPoint; }
};

namespace {
const int kUnlockValue = 90;  // above it a release unlocks
const int kGrabLimitX = 185;  // a release unlocks only from a grab left of it
const int kMoveLimitX = 165;  // a move from a grab right of it snaps back at once
// Where the slider sits, under the status bar's full width.
const layout::Box kSlider = {48, 571, 388, 93};
}  // namespace

LockView::LockView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

LockView::~LockView() = default;

int LockView::onCreate() {
    if (!mStatusbar) {
        Rect r = layout::kStatusbar.rect();
        mStatusbar.reset(new Statusbar(L"statusbar", this, &r, 0, 1));
        mStatusbar->onCreate();
        r = kSlider.rect();
        mSlider.reset(new UnlockSlider(1, L"unlock", this, &r, Trackbar::STYLE_FILL_FROM_REST, 1));
        TrackbarImages images;
        images.ids[1] = IMG_UNLOCK_SLIDER_KNOB;
        images.ids[2] = IMG_UNLOCK_SLIDER_FILLED_PART;
        images.thumb.set(93, 93);
        mSlider->setImages(images);
        mSlider->setRange(0, 100);
        mSlider->setValue(0);
        mSlider->setJumpToTouch(0);
    }
    invalidate();
    return 0;
}

int LockView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.drawImage(IMG_LOCK_SYMBOL, 182, 251, 1);
    c.drawImage(IMG_UNLOCK_SLIDER_GROOVE, 40, 565, 1);
    c.drawImage(IMG_SLIDE_TO_UNLOCK_CHEVRONS, 145, 600, 1);
    c.drawImage(IMG_UNLOCK_HINT, 166, 726, 1);
    endDraw(bitmap);
    return 0;
}

int LockView::onActivate() {
    if (mSlider) mSlider->setValue(0);
    if (mStatusbar) {
        mStatusbar->refreshEqLabel();
        mStatusbar->refreshVolume();
    }
    return 0;
}

int LockView::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr || source != mSlider.get()) return 0;
    const Point down = mSlider->downPoint();
    if (code == Trackbar::NOTIFY_RELEASED) {
        LOG_INFO("pos_x=====%d", down.x);
        if (mSlider->getValue() > kUnlockValue && down.x < kGrabLimitX)
            gPlayer.dismissLockView();
        else
            mSlider->setValue(0);
    } else if (code == Trackbar::NOTIFY_VALUE && down.x > kMoveLimitX) {
        mSlider->setValue(0);
    }
    (void)value;
    return 0;
}

int LockView::sliderValue() const {
    return mSlider ? mSlider->getValue() : 0;
}

}  // namespace tavro
