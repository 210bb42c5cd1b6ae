/*
 * Shows the volume as a level on a dial and steps the device volume while the display is up.
 * onActivate clears the held-key counts and starts the timer; onKey turns a key event into a step,
 * tells the now-playing status bar and starts the two seconds again; onTimer has the shell dismiss
 * the view. No volume is stored here: onKey and onDraw read it from the device manager, so the
 * dial follows whatever was last set there.
 */
#include "screens/playing/VolumeView.h"

#include <stdio.h>
#include <string.h>

#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/playing/PlayingView.h"
#include "screens/playing/Statusbar.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

const int kMaxLevel = 150;
const Rect kDial(52, 190, 52 + 376, 190 + 376);

// The now-playing screen's status bar shows the volume; it hears of a change at once.
Statusbar* playingStatusbar() {
    // Null when there is no now-playing screen; its bar pointer may also be empty, so the caller
    // tests the result before use.
    PlayingView* playing = gPlayer.mPlayingView;
    if (playing == nullptr) return nullptr;
    return static_cast<Statusbar*>(playing->mStatusbar.get());
}

}  // namespace

// The bands meet without a jump, coarse when quiet and one to one from 126 up: 62 gives 1, 104
// gives 42 / 4 + 1 = 11, 113 gives 14, 125 gives 20, 126 gives 21, 254 gives 149 and 255 gives
// 150.
int volumeLevel(int v) {
    if (v < 62) return 0;
    if (v <= 104) return (v - 62) / 4 + 1;
    if (v <= 113) return (v - 104) / 3 + 11;
    if (v <= 125) return (v - 113) / 2 + 14;
    if (v <= 254) return v - 105;
    return kMaxLevel;
}

// The image's offset is the count of level names that sort before this one. Level 10 has "0" and
// "1" before it, so offset 2; level 2 has "0", "1", "10" to "19" and "100" to "150", so offset 63.
// This needs the image ids to be consecutive in that order.
int volumeLevelImage(int level) {
    if (level < 0) level = 0;
    if (level > kMaxLevel) level = kMaxLevel;
    char name[8];
    snprintf(name, sizeof name, "%d", level);
    int before = 0;
    for (int other = 0; other <= kMaxLevel; ++other) {
        char o[8];
        snprintf(o, sizeof o, "%d", other);
        if (strcmp(o, name) < 0) ++before;
    }
    return IMG_VOLUME_LEVEL_0 + before;
}

VolumeView::VolumeView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                       int state)
    : View(text, parent, rect, style, state) {}

VolumeView::~VolumeView() = default;

bool VolumeView::lineOut() {
    int state = gPlayer.mDeviceManager.getHeadsetState();
    return state == 2 || state == 3;
}

void VolumeView::restartTimer() {
    // Killed before it is set again, so the full two seconds run from the latest key.
    killTimer(kTimerId);
    setTimer(kTimerId, kTimerPeriodMs);
}

int VolumeView::onActivate() {
    // The press that brought the display up went to the screen below, so a held key's
    // count starts here.
    mDownRepeats = 0;
    mUpRepeats = 0;
    restartTimer();
    invalidate();
    return 0;
}

int VolumeView::onInactivate() {
    killTimer(kTimerId);
    return 0;
}

int VolumeView::onTimer(int32_t timerId) {
    if (timerId != kTimerId) return 0;
    killTimer(kTimerId);
    gPlayer.dismissVolumeView();
    return 0;
}

int VolumeView::onKey(int32_t key, int32_t param2) {
    if (key != KEY_CODE_VOLUME_DOWN && key != KEY_CODE_VOLUME_UP) return 1;
    int32_t& repeats = key == KEY_CODE_VOLUME_DOWN ? mDownRepeats : mUpRepeats;
    // A parameter of 1 only starts a new count; the volume moves on the later events.
    if (param2 == 1) {
        repeats = 0;
        return 0;
    }
    // On line-out the keys leave the volume alone; they just repaint and keep the display up.
    if (lineOut()) {
        invalidate();
        restartTimer();
        return 0;
    }
    int step = 1;
    if (param2 < kHeldMs) {
        repeats = 0;
    } else {
        // Held down, the steps are 1, 2, 2; held up they are 1, none, 2. From 100 that gives 99,
        // 97, 95 or 101, 101, 103.
        ++repeats;
        if (key == KEY_CODE_VOLUME_DOWN) {
            step = repeats <= 1 ? 1 : 2;
        } else if (repeats == 2) {
            // Holding up eases in: the second repeat is left out.
            return 0;
        } else {
            step = repeats <= 1 ? 1 : 2;
        }
    }
    DeviceManager& device = gPlayer.mDeviceManager;
    const int volume = device.getVolume();
    // The range between silence and 62 is jumped: down from 62 goes to 0, and up from 0 goes
    // straight to 62.
    int next;
    if (key == KEY_CODE_VOLUME_DOWN)
        next = volume <= kQuietest ? kSilent : volume - step;
    else
        next = volume == kSilent ? kQuietest : volume + step;
    if (next < kSilent) next = kSilent;
    if (next > kMaximum) next = kMaximum;
    // At either end nothing is written or repainted, yet the timer still restarts.
    if (next != volume) {
        device.setVolume(next);
        if (Statusbar* bar = playingStatusbar()) bar->refreshVolume();
        invalidate();
    }
    restartTimer();
    return 0;
}

int VolumeView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setTextColor(theme::kText);
    if (lineOut()) {
        c.setFontSize(theme::kSizeFigure);
        c.drawText("LINEOUT", -1, clientRect(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        const int level = volumeLevel(gPlayer.mDeviceManager.getVolume());
        c.drawImage(IMG_VOLUME_DISPLAY_BACKGROUND, kDial.left, kDial.top, 1);
        c.drawImage(volumeLevelImage(level), kDial.left, kDial.top, 1);
        Rect caption = kDial;
        // The text is not centred vertically, so the rectangle's top places the line: the caption
        // starts at 190 + 120 = 310, the number above it at 222.
        caption.top += 120;
        c.setFontSize(theme::kSizeTitle);
        c.drawTextString(STR_VOLUME, caption, DT_CENTER | DT_SINGLELINE);
        Rect number = kDial;
        number.top += 32;
        char text[16];
        snprintf(text, sizeof text, "%d", level);
        c.setFontSize(theme::kSizeFigure);
        c.drawText(text, -1, number, DT_CENTER | DT_SINGLELINE);
    }
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
