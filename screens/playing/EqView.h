// The equaliser screen: six preset buttons, ten band sliders with their labels and
// values, the on/off and reset buttons, and a dimming overlay while the equaliser is off.
// The state lives in the settings store (settings 5 and 6, the eqdata rows); every change
// is stored at once and handed to the playing list. Application thread throughout.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class Button;
class TextView;
class Trackbar;

class EqView : public View {
public:
    enum { kBands = 10, kPresets = 6 };
    enum Command { CMD_ON_OFF = 7, CMD_RESET = 8 };
    enum { kBandMinimum = -12, kBandMaximum = 12 };

    // Application thread, as View's constructor.
    EqView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~EqView() override;

    // Application thread; blocks briefly on SQLite. Builds the children and shows the
    // stored state. Answers 0.
    int onCreate() override;
    int onDestroy() override;
    // Application thread. Shows the stored state again. Answers 0.
    int onActivate() override;
    // Application thread. Preset buttons 0-5, on/off 7, reset 8; each stores its change
    // and tells the playing list. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread. A band slider's move stores and sends that band; the title bar
    // closes the screen. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onDraw() override;

    // The factory values of a preset (null outside 0..5).
    static const int32_t* factoryValues(int preset);
    // Any thread; pure. The string id of a preset's name, 0 outside 0..5.
    static int presetText(int preset);

    int eqMode() const { return mEqMode; }
    int eqOpen() const { return mEqOpen; }
    int bandValue(int band) const { return band >= 0 && band < kBands ? mValues[band] : 0; }

    std::unique_ptr<View> mTitle;
    std::unique_ptr<Button> mPresetButtons[kPresets];
    std::unique_ptr<Button> mOnOffButton;
    std::unique_ptr<Button> mResetButton;
    std::unique_ptr<TextView> mBandLabels[kBands];
    std::unique_ptr<TextView> mValueLabels[kBands];
    std::unique_ptr<Trackbar> mSliders[kBands];
    std::unique_ptr<View> mOverlay;

private:
    // Reads settings 5 and 6 and the preset's row.
    void resetEqValue();
    // Labels, sliders, buttons and the overlay from the state.
    void refresh();
    void storeValues();
    void sendBands();
    void releaseChildren();
    void showLabel();

    int32_t mEqMode = 0;
    int32_t mEqOpen = 0;
    int32_t mValues[kBands] = {0};
};

}  // namespace tavro
