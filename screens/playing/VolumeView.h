// The volume display: a dimmed full screen with the level dial, shown by the shell when a
// volume key reaches a screen that does not use it. It takes the volume keys itself while
// it is up and leaves two seconds after the last of them. Application thread throughout.
#pragma once

#include <stdint.h>

#include "platform/KeyCodes.h"
#include "widgets/View.h"

namespace tavro {

// The level shown for a device volume of 0 to 255 (0 to 150).
int volumeLevel(int volume);
// The resource image of a level (0..150): the images follow the levels' decimal names in
// string order ("0", "1", "10", "100", ...).
int volumeLevelImage(int level);

class VolumeView : public View {
public:
    enum { kTimerId = 1612, kTimerPeriodMs = 2000 };
    // Device volumes: silence, the quietest audible step, the maximum.
    enum { kSilent = 0, kQuietest = 62, kMaximum = 255 };
    // A key parameter this large is a repeat of a held key.
    static constexpr int kHeldMs = 300;

    // Application thread, as View's constructor.
    VolumeView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~VolumeView() override;

    // Application thread. Starts the 2-second display. Answers 0.
    int onActivate() override;
    // Application thread. Stops the display's timer. Answers 0.
    int onInactivate() override;
    // Application thread. Steps the device volume for keys 114 and 115 (answers 0); any
    // other key answers 1. Blocks briefly on the DAC node and the settings file.
    int onKey(int32_t key, int32_t param2) override;
    // Application thread. Timer 1612 dismisses the display. Answers 0.
    int onTimer(int32_t timerId) override;
    int onDraw() override;

    int repeatCount(int key) const {
        return key == KEY_CODE_VOLUME_DOWN ? mDownRepeats : mUpRepeats;
    }

private:
    static bool lineOut();
    void restartTimer();

    int32_t mDownRepeats = 0;
    int32_t mUpRepeats = 0;
};

}  // namespace tavro
