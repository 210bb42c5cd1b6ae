/*
 * Builds the equaliser screen and keeps it in step with the settings store and the playing list.
 * resetEqValue() reads the stored state into mEqMode, mEqOpen and mValues, and refresh() pushes
 * those three into the labels, sliders, buttons and overlay. A touch comes back through
 * onCommand() or onNotify(), which change the state, store it, redraw, and then tell gPlayinglist
 * if there is one. The sliders hold a band's value negated, so the sign is turned both on the way
 * in and on the way out.
 */
#include "screens/playing/EqView.h"

#include <stdio.h>

#include "device/SettingProvider.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/playing/PlayingView.h"
#include "screens/playing/Statusbar.h"
#include "screens/shell/Player.h"
#include "widgets/Button.h"
#include "widgets/TextView.h"
#include "widgets/Trackbar.h"

namespace tavro {

namespace {

// The index is the preset number, which is also the button id in onCommand(), the value stored as
// the mode and the row of kFactory; the orders must stay the same.
const int kPresetTexts[EqView::kPresets] = {STR_EQ_PRESET_CUSTOM, STR_EQ_PRESET_CLASSIC,
                                            STR_EQ_PRESET_POP,    STR_EQ_PRESET_DANCE,
                                            STR_EQ_PRESET_ROCK,   STR_EQ_PRESET_BASS};
// Three columns by two rows: preset 4 takes column 4 % 3 = 1 and row 4 / 3 = 1, so it stands at
// (186, 151).
const int kPresetX[3] = {45, 186, 327};
const int kPresetY[2] = {85, 151};
const int kTrackImage = IMG_EQUALISER_SLIDER_TRACK;
const int kThumbImage = IMG_EQUALISER_SLIDER_KNOB;

// The rows the settings store writes on a first start; reset copies them back.
const int32_t kFactory[EqView::kPresets][EqView::kBands] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},    {3, 1, 0, -2, -4, -4, -2, 0, 1, 2},
    {-2, 0, 2, 4, -2, -2, 0, 0, 4, 4}, {0, 8, 8, 4, 0, 0, 0, 0, 2, 2},
    {-2, 3, 4, 1, -2, -2, 0, 0, 4, 4}, {1, 1, 4, -2, -2, -4, 0, 0, 3, 6},
};

Rect bounds(int x, int y, int w, int h) {
    Rect r;
    r.setBounds(x, y, w, h);
    return r;
}

// Band 9 starts at 13 + 46 * 9 = 427 and, 41 wide, ends at 468, inside the 480 wide screen.
int bandX(int band) {
    return 13 + 46 * band;
}

// Dims the screen under it while the equaliser is off, and takes the touches there.
class DimView : public View {
public:
    // Starts with state 0, hidden; refresh() shows it once the stored state turns out to be off.
    DimView(View* parent, const Rect* rect) : View(L"Dim", parent, rect, 0, 0) {}
    int onDraw() override {
        Bitmap* bitmap = beginDraw(theme::kVeil);
        if (bitmap != nullptr) endDraw(bitmap);
        return 0;
    }
};

// Applied to stored rows as well as to slider values, so mValues stays within -12..12 whatever the
// store holds.
int clampBand(int value) {
    if (value < EqView::kBandMinimum) return EqView::kBandMinimum;
    if (value > EqView::kBandMaximum) return EqView::kBandMaximum;
    return value;
}

// The now-playing screen's status bar shows the equaliser preset; it hears of a change at once.
Statusbar* playingStatusbar() {
    // The cast holds because PlayingView::onCreate() puts a Statusbar there; before that the
    // pointer is null and the result is null too.
    PlayingView* playing = gPlayer.mPlayingView;
    if (playing == nullptr) return nullptr;
    return static_cast<Statusbar*>(playing->mStatusbar.get());
}

}  // namespace

int EqView::presetText(int preset) {
    return preset >= 0 && preset < kPresets ? kPresetTexts[preset] : 0;
}

// Points into the constant table, so the ten values must not be freed or written.
const int32_t* EqView::factoryValues(int preset) {
    return preset >= 0 && preset < kPresets ? kFactory[preset] : nullptr;
}

EqView::EqView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

// After onDestroy() the pointers are already empty and this second release does nothing.
EqView::~EqView() {
    releaseChildren();
}

int EqView::onCreate() {
    const Rect title = layout::titleBar(mRect.width());
    TitleView* bar = new TitleView(L"Title", this, &title, TitleView::STYLE_BACK, 1);
    bar->setTitle(STR_EQUALIZER);
    mTitle.reset(bar);

    // The loop index becomes the button id, which onCommand() takes back as the preset number.
    for (int i = 0; i < kPresets; ++i) {
        const Rect r = bounds(kPresetX[i % 3], kPresetY[i / 3], 110, 56);
        mPresetButtons[i].reset(new Button(i, L"Preset", this, &r, 0, 1));
        mPresetButtons[i]->setTextId(kPresetTexts[i]);
    }
    const Rect onOff = bounds(45, 722, 110, 56);
    mOnOffButton.reset(new Button(CMD_ON_OFF, L"OnOff", this, &onOff, 0, 1));
    const Rect reset = bounds(325, 722, 110, 56);
    mResetButton.reset(new Button(CMD_RESET, L"Reset", this, &reset, 0, 1));
    mResetButton->setTextId(STR_EQ_RESET);

    TrackbarImages images;
    images.ids[0] = kTrackImage;
    images.ids[1] = kThumbImage;
    images.thumb = Size(41, 32);
    for (int i = 0; i < kBands; ++i) {
        const Rect band = bounds(bandX(i), 215, 41, 31);
        mBandLabels[i].reset(new TextView(0, L"Band", this, &band, 0, 1));
        // Needs the ten band string ids to be consecutive, lowest band first.
        mBandLabels[i]->setTextId(STR_EQ_BAND_31HZ + i);
        const Rect value = bounds(bandX(i), 674, 41, 31);
        mValueLabels[i].reset(new TextView(0, L"Value", this, &value, 0, 1));
        for (TextView* label : {mBandLabels[i].get(), mValueLabels[i].get()}) {
            label->setTextColor(theme::kTextTitle);
            label->setFontSize(theme::kSizeEqBand);
            label->setAlignment(TextView::ALIGN_CENTER);
            label->setBackgroundAlpha(0);
        }
        const Rect slider = bounds(bandX(i), 226, 41, 468);
        mSliders[i].reset(new Trackbar(i, L"Band", this, &slider, Trackbar::STYLE_VERTICAL, 1));
        mSliders[i]->setImages(images);
        mSliders[i]->setRange(kBandMinimum, kBandMaximum);
    }
    // Covers y 72 to 712 and so ends above the on/off button at 722, which must stay reachable to
    // switch the equaliser on again.
    const Rect dim = bounds(0, 72, 480, 640);
    mOverlay.reset(new DimView(this, &dim));

    // The state has to be read before refresh(), which shows whatever the members hold.
    resetEqValue();
    refresh();
    invalidate();
    return 0;
}

int EqView::onDestroy() {
    releaseChildren();
    return View::onDestroy();
}

// Children go first, through reset, so that nothing reaches them half destroyed.
void EqView::releaseChildren() {
    // The reverse of the order in onCreate().
    mOverlay.reset();
    for (auto& s : mSliders) s.reset();
    for (auto& l : mValueLabels) l.reset();
    for (auto& l : mBandLabels) l.reset();
    mResetButton.reset();
    mOnOffButton.reset();
    for (auto& b : mPresetButtons) b.reset();
    mTitle.reset();
}

// The overlay is the last child made and the first released, so a null one means the screen is not
// built or is already taken down.
int EqView::onActivate() {
    if (mOverlay == nullptr) return 0;
    resetEqValue();
    refresh();
    invalidate();
    return 0;
}

void EqView::resetEqValue() {
    int mode = gSettingProvider.query(kSettingEqMode);
    if (mode < 0 || mode >= kPresets) {
        // A damaged row must not reach the preset table; the first preset stands in.
        if (mode != -1) LOG_ERROR("eqmode %d out of range, using 0", mode);
        mode = 0;
    }
    mEqMode = mode;
    // A missing or negative answer counts as off, as 0 does.
    mEqOpen = gSettingProvider.query(kSettingEqOpen) > 0 ? 1 : 0;
    // Starting from zeros leaves a band flat if the query does not fill it.
    int32_t values[kBands] = {0};
    gSettingProvider.EqQuery(mEqMode, values);
    for (int i = 0; i < kBands; ++i) mValues[i] = clampBand(values[i]);
    LOG_INFO("mEqOpen=%d", mEqOpen);
}

// Shows the state without storing or sending it; the null tests let it run with children absent.
void EqView::refresh() {
    for (int i = 0; i < kBands; ++i) {
        char text[16];
        snprintf(text, sizeof text, "%d", mValues[i]);
        if (mValueLabels[i] != nullptr) mValueLabels[i]->setTextBytes(text);
        // A band of +5 puts the slider at -5. The range is symmetric, so the negated value still
        // fits it.
        if (mSliders[i] != nullptr) {
            // The slider's minimum is at the top: raising the thumb raises the band.
            mSliders[i]->setValue(-mValues[i]);
            mSliders[i]->setEnabled(mEqOpen);
            mSliders[i]->invalidate();
        }
    }
    for (int i = 0; i < kPresets; ++i) {
        Button* b = mPresetButtons[i].get();
        if (b == nullptr) continue;
        // With the equaliser off no preset is checked, though mEqMode still remembers which one is
        // chosen.
        const int checked = mEqOpen && i == mEqMode ? 1 : 0;
        if (b->isChecked() != checked) {
            b->setChecked(checked);
            b->invalidate();
        }
    }
    if (mOnOffButton != nullptr) {
        mOnOffButton->setTextId(mEqOpen ? STR_EQ_ON : STR_EQ_OFF);
        mOnOffButton->invalidate();
    }
    // The overlay should be visible exactly when the equaliser is off; setVisible() is called on a
    // mismatch alone.
    if (mOverlay != nullptr && (mOverlay->mState == 1) != (mEqOpen == 0))
        mOverlay->setVisible(mEqOpen ? 0 : 1);
}

void EqView::showLabel() {
    if (Statusbar* bar = playingStatusbar()) bar->refreshEqLabel();
}

// Writes to the row of the current preset, so mEqMode must already name the preset the values
// belong to.
void EqView::storeValues() {
    gSettingProvider.EqUpdate(mEqMode, mValues);
}

void EqView::sendBands() {
    if (gPlayinglist != nullptr) gPlayinglist->setEqualizerBands(mValues);
}

int EqView::onCommand(int id, int, View*) {
    if (id >= 0 && id < kPresets) {
        // While off, preset taps change nothing, neither the state nor the store.
        if (!mEqOpen) return 0;
        if (id != mEqMode) {
            // Nothing of the old preset needs saving here: onNotify() stored each slider change as
            // it was made.
            mEqMode = id;
            gSettingProvider.update(kSettingEqMode, id);
            int32_t values[kBands] = {0};
            gSettingProvider.EqQuery(id, values);
            for (int i = 0; i < kBands; ++i) mValues[i] = clampBand(values[i]);
            showLabel();
        }
        refresh();
        sendBands();
    } else if (id == CMD_ON_OFF) {
        // The mode and the bands stay as they are, so switching on again returns to the same
        // preset.
        mEqOpen = mEqOpen ? 0 : 1;
        gSettingProvider.update(kSettingEqOpen, mEqOpen);
        refresh();
        showLabel();
        if (gPlayinglist != nullptr) gPlayinglist->AudioEqualizerEnable(mEqOpen);
    } else if (id == CMD_RESET) {
        if (!mEqOpen) return 0;
        // Restores the current preset alone; the other rows keep the user's changes. Preset 0
        // becomes flat.
        for (int i = 0; i < kBands; ++i) mValues[i] = kFactory[mEqMode][i];
        storeValues();
        refresh();
        sendBands();
    }
    return 0;
}

int EqView::onNotify(View* source, int32_t code, int32_t) {
    if (source == nullptr) return 0;
    if (source == mTitle.get()) {
        // Both codes close the screen, and no member is touched after closeScreen().
        if (code == TitleView::NOTIFY_BACK || code == TitleView::NOTIFY_RIGHT)
            gPlayer.closeScreen(this);
        return 0;
    }
    for (int i = 0; i < kBands; ++i) {
        if (source != mSliders[i].get()) continue;
        // Moves and the release both settle on the slider's own value.
        if ((code != Trackbar::NOTIFY_VALUE && code != Trackbar::NOTIFY_RELEASED) || !mEqOpen)
            return 0;
        // Turns the slider's sign back: a slider at -7 gives a band of +7.
        const int band = clampBand(-mSliders[i]->getValue());
        // A release at the value the last move already set stops here, which saves a second write
        // and a second send.
        if (band == mValues[i]) return 0;
        mValues[i] = band;
        storeValues();
        LOG_INFO("mEqOpen=%d", mEqOpen);
        refresh();
        if (gPlayinglist != nullptr) gPlayinglist->setEqualizerBand(i, band);
        return 0;
    }
    return 0;
}

int EqView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
