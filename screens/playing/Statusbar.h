// The status strip at the top of the now-playing and lock screens: the equaliser preset,
// the volume number and the battery. The shown values are read on the bar's 1-second
// timer and on the device changes that concern them, never while drawing, so an idle
// screen stops repainting.
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

class Statusbar : public View {
public:
    enum { kBatteryTimer = 16, kBatteryPeriodMs = 1000 };
    // Battery status codes of the device manager.
    enum { BATTERY_UNKNOWN = 0, BATTERY_CHARGING = 1, BATTERY_DISCHARGING = 3, BATTERY_FULL = 4 };

    // Application thread, as View's constructor.
    Statusbar(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~Statusbar() override;

    // Application thread. Read every shown value, start the timer. Answer 0.
    int onCreate() override;
    int onDestroy() override;
    // Application thread. The charging animation, low-battery power-off and a fresh look at
    // the equaliser and volume; repaints only when a shown value changed. Answers 0.
    int onTimer(int32_t timerId) override;
    // Application thread. Battery (8) and headset (5) changes re-read their values.
    int onDeviceChange(int32_t event, int32_t param2) override;
    // Application thread, inside the render pass. Draws the stored values only.
    int onDraw() override;

    // Application thread. Re-read the equaliser label / the volume register; repaint when
    // the shown value changed. Used by the lock, equaliser and volume screens.
    void refreshEqLabel();
    void refreshVolume();

    // The number shown for a codec volume register value (both channels, or one 0-255).
    static int volumeNumber(int registerValue);
    // The level (0-255) of a codec volume register value holding both channels.
    static int channelLevel(int registerValue);
    // The equaliser preset's name id, 0 for none.
    static int eqLabelFor(int preset, int enabled);
    // The battery picture for a status and a displayed capacity.
    static int batteryImage(int status, int capacity);

    int batteryStatus() const { return mBatteryStatus; }
    int capacity() const { return mCapacity; }
    int realCapacity() const { return mRealCapacity; }
    int volume() const { return mVolume; }
    int eqLabel() const { return mEqLabel; }

private:
    void initBatteryTimer();
    // Whether the bar is painted now (its place is at or above the base screen).
    bool onScreen();
    // Repaints a changed value now when it is seen, else at the bar's next showing.
    void showChange();
    int readCapacity();
    // Each answers whether the stored value changed.
    bool readEqLabel();
    bool readVolume();

    int mBatteryStatus = BATTERY_UNKNOWN;
    int mCapacity = 0;      // displayed (climbs while charging)
    int mRealCapacity = 0;  // as reported
    int mVolume = 0;
    int mEqLabel = 0;
    int mPowerOffArmed = 1;
};

}  // namespace tavro
