// The balance screen: a title bar and one slider from L (-10) to R (10) over the
// wallpaper, with the attenuation shown large above it. Every move is applied to the DAC
// and stored at once. Application thread throughout.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/Trackbar.h"
#include "widgets/View.h"

namespace tavro {

// The balance slider: its background picture shows the position, one image per value.
class BalanceTrackbar : public Trackbar {
public:
    enum { kMinimum = -10, kMaximum = 10 };

    // Application thread, as Trackbar's constructor.
    BalanceTrackbar(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                    int state);

    // Application thread, inside the render pass. Swaps the background image for the
    // value, then draws as a trackbar.
    int onDraw() override;

    // The background image of a value (clamped to -10..10).
    static int backgroundImage(int value);
};

class BalanceView : public View {
public:
    enum { kSliderId = 1 };

    // Application thread, as View's constructor.
    BalanceView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~BalanceView() override;

    // Application thread. Builds the title bar and the slider at the device's balance.
    // Answers 0.
    int onCreate() override;
    int onDestroy() override;
    // Application thread. Puts the slider back at the device's balance. Answers 0.
    int onActivate() override;
    // Application thread. From the slider: applies and stores the new balance (blocks
    // briefly on the DAC node and the settings file). From the title bar: closes the
    // screen. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onDraw() override;

    std::unique_ptr<View> mTitle;
    std::unique_ptr<BalanceTrackbar> mSlider;

private:
    void apply(int balance);
};

}  // namespace tavro
