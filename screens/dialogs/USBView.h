// The screen shown while a USB cable is connected: "Card Reader" in mass-storage mode, or
// "USB DAC" with a button back to the player. While it serves as a USB DAC it keeps the
// codec level and the player awake.
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

class USBView : public View {
public:
    enum { kDacTimer = 12, kDacPeriodMs = 3000 };

    // Application thread, as View's constructor.
    USBView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~USBView() override;

    // Application thread. Starts the 3-second DAC timer. Answers 0.
    int onCreate() override;
    // Application thread. Raise / lower the processor's frequency limits.
    int onActivate() override;
    int onInactivate() override;
    // Application thread, in the render pass; reads the USB mode. Answers 0.
    int onDraw() override;
    // Application thread; the back-to-player tap blocks about 100 ms. Answer 0.
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    // Application thread. A USB change (9) without a cable hides the screen.
    int onDeviceChange(int32_t event, int32_t param2) override;
    // Application thread. In USB DAC mode: codec level, unmute, idle power-off reset.
    int onTimer(int32_t timerId) override;

private:
    // Mutes, hides the screen, switches to mass storage, unmutes.
    void leaveUsbAudio();
    Point mDown{-1, -1};
};

}  // namespace tavro
