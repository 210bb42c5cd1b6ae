/*
 * Covers the player while it serves over USB, as a card reader or as a USB DAC. The mode is asked
 * from the device manager when drawing, on a release and on a timer tick and is not kept here, so
 * a change takes effect at the next of these. The screen is left by a tap in the DAC's button band
 * or when the cable is pulled, and both ways go through gPlayer.dismissUSBView.
 */
#include "screens/dialogs/USBView.h"

#include "app/ViewManager.h"
#include "device/DeviceManager.h"
#include "runtime/KernelListener.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "screens/common/Theme.h"
#include "screens/settings/SettingsFrameView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {
DeviceManager& device() {
    return gPlayer.mDeviceManager;
}
}  // namespace

USBView::USBView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

USBView::~USBView() {
    // The timer from onCreate must not fire for a view that is gone.
    gViewManager.killTimers(this);
}

int USBView::onCreate() {
    setTimer(kDacTimer, kDacPeriodMs);
    invalidate();
    return 0;
}

int USBView::onActivate() {
    device().setCpuFreq(600000, 1320000);
    return 0;
}

int USBView::onInactivate() {
    device().setCpuFreq(216000, 408000);
    return 0;
}

int USBView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setBkMode(BK_TRANSPARENT);
    c.setTextColor(theme::kText);
    c.setFontSize(theme::kSizeFigure);
    const uint32_t centred = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
    if (device().getUsbMode() == 1) {
        c.drawText("Card Reader", -1, clientRect(), centred);
    } else {
        c.drawText("USB DAC", -1, clientRect(), centred);
        Rect box(17, 600, 463, 700);
        c.fillRect(box, Brush(theme::kTileInside));
        c.setFontSize(theme::kSizeLarge);
        c.drawText("Back to DAP Mode", -1, box, centred);
    }
    endDraw(bitmap);
    return 0;
}

int USBView::onTouchDown(int x, int y, int32_t) {
    mDown.set(x, y);
    return 0;
}

int USBView::onTouchUp(int, int, int32_t) {
    const Point down = mDown;
    // The press is used up here, so a release without one sees y = -1 and falls outside the band.
    mDown.set(-1, -1);
    if (device().getUsbMode() == 1) return 0;
    // The press decides, by its height alone; where the finger lifts does not matter.
    if (down.y > 600 && down.y < 700) leaveUsbAudio();
    return 0;
}

void USBView::leaveUsbAudio() {
    LOG_INFO("back to DAP mode");
    // The sound stays muted across the mode switch, and the pause gives it 100 ms before the
    // unmute.
    device().setMute(1, 1);
    gPlayer.dismissUSBView();
    device().setUSBComputerConnectionMode(1);
    // An open USB page of the settings shows the mode it is back in.
    if (gPlayer.mSettingsFrameView != nullptr) gPlayer.mSettingsFrameView->usbModeChanged();
    tavro::sleep(100);
    device().setMute(0, 0);
}

int USBView::onDeviceChange(int32_t event, int32_t) {
    if (event != DBT_ANDROID_USB_CHANGE) return 0;
    LOG_INFO("DBT_ANDROID_USB_CHANGE  USBView::onDeviceChange");
    if (!device().isUsbConnected()) gPlayer.dismissUSBView();
    return 0;
}

int USBView::onTimer(int32_t timerId) {
    // The timer also runs in card reader mode, where a tick has nothing to do.
    if (timerId != kDacTimer || device().getUsbMode() != 2) return 0;
    LOG_INFO("USBView::onTimer");
    int headset = device().getHeadsetState();
    if (headset == 2 || headset == 3)
        device().setOutputLevel(255);
    else
        device()._setVolume();
    device().setMute(0, 0);
    // Serving a computer is use of the player: no idle power-off meanwhile.
    gPlayer.mPowerManager.mAutoPowerOffTask.reset();
    return 0;
}

}  // namespace tavro
