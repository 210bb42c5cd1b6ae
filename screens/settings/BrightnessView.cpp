/*
 * Puts a brightness slider and a strip of wallpapers on one screen. Both act at once through
 * onNotify: the slider writes to the device manager and a tapped row sets the player's wallpaper,
 * so there is nothing to confirm or undo on leaving. The children are built on the first onCreate,
 * while the strip is refilled on each one.
 */
#include "screens/settings/BrightnessView.h"

#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/settings/WallPaperListAdapter.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"
#include "widgets/Trackbar.h"

namespace tavro {

namespace {

// onDraw places its captions and separators by fixed numbers around these two: the slider ends at
// 380, the caption stands at 400, the line at 440 and the strip begins at 480. Move them together.
const Rect kSliderRect(26, 330, 449, 380);
const Rect kStripRect(0, 480, 480, 780);

}  // namespace

BrightnessView::BrightnessView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                               int state)
    : View(text, parent, rect, style, state) {}

BrightnessView::~BrightnessView() {
    // Left to the compiler, members would go in reverse order of declaration, the adapter before
    // the list that draws through it. The explicit release turns that order round.
    releaseChildren();
}

void BrightnessView::releaseChildren() {
    // The list draws through the adapter: the list goes first.
    mList.reset();
    mAdapter.reset();
    mSlider.reset();
    mTitle.reset();
}

int BrightnessView::onCreate() {
    if (!mTitle) {
        Rect r = layout::titleBar(mRect.width());
        mTitle.reset(new TitleView(L"Title", this, &r, TitleView::STYLE_BACK, 1));
        mTitle->setTitle(STR_BRIGHTNESS);
        mSlider.reset(new Trackbar(kSliderId, L"Brightness", this, &kSliderRect, 0, 1));
        TrackbarImages images;
        images.ids[0] = IMG_BRIGHTNESS_SLIDER_TRACK;
        images.ids[1] = IMG_BRIGHTNESS_SLIDER_THUMB;
        images.ids[2] = IMG_BRIGHTNESS_SLIDER_FILLED_PART;
        images.thumb = Size(20, -13);
        mSlider->setImages(images);
        // The range is set before the value, so the current brightness is placed on the 0 to 100
        // scale.
        mSlider->setRange(0, 100);
        mSlider->setValue(gPlayer.mDeviceManager.getBrightness());
        mList.reset(new ListView(L"Wallpaper List", this, &kStripRect, ListView::STYLE_STRIP, 1));
        mList->onCreate();
        mList->setTextColors(theme::kText, theme::kTextLit);
    }
    // Outside the build-once block, so a later onCreate empties the strip and reads the wallpapers
    // again.
    mList->deleteAllItems();
    if (!mAdapter) mAdapter.reset(new WallPaperListAdapter(mList.get()));
    mAdapter->refresh();
    invalidate();
    return 0;
}

// Title and list get their own onDestroy while they still exist; the objects themselves are freed
// later, in the destructor.
int BrightnessView::onDestroy() {
    if (mTitle) mTitle->onDestroy();
    if (mList) mList->onDestroy();
    return View::onDestroy();
}

int BrightnessView::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr) return 0;
    if (source == mTitle.get()) {
        if (code != TitleView::NOTIFY_BACK) return 0;
        onInactivate();
        pushToBottom();
        // Posted, not done here: this runs inside a call from mTitle, which the destructor frees.
        // Until the message arrives the view waits, inactive, at the bottom.
        postMessage(this, VM_DESTROY, 0, 0);
    } else if (source == mSlider.get()) {
        // The slider is asked for its value, so a drag and its release take the same path and the
        // backlight follows the finger.
        if (code == Trackbar::NOTIFY_VALUE || code == Trackbar::NOTIFY_RELEASED)
            gPlayer.mDeviceManager.setBrightness(mSlider->getValue());
    } else if (source == mList.get() && code == ListView::NOTIFY_TAP) {
        LOG_INFO("index=%d", value);
        // An index outside the adapter's rows is dropped before it is turned into a wallpaper id.
        // The row number itself is not the id; rowWallpaper maps it.
        if (value < 0 || mAdapter == nullptr || value >= mAdapter->getCount()) return 0;
        // Every screen that draws the wallpaper is redrawn by the setter.
        gPlayer.setWallpaperId(WallPaperListAdapter::rowWallpaper(value));
    }
    return 0;
}

int BrightnessView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kBrightnessScreen);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setBkMode(BK_TRANSPARENT);
    c.setTextColor(theme::kText);
    c.setFontSize(theme::kSizeTitle);
    // Drawn before the texts and pictures, which would otherwise be covered by it.
    wallpaper::draw(&c);
    c.textOutString(STR_BRIGHTNESS, 26, 80);
    c.drawImage(IMG_HORIZONTAL_SEPARATOR, 0, 130, 1);
    c.drawImage(IMG_BRIGHTNESS_PICTURE, 26, 162, 1);
    c.textOut(26, 400, "wallpaper");
    c.drawImage(IMG_HORIZONTAL_SEPARATOR, 0, 440, 1);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
