#include "screens/playing/Statusbar.h"

#include <stdio.h>
#include <stdlib.h>

#include "app/ViewManager.h"
#include "device/DeviceManager.h"
#include "device/SettingProvider.h"
#include "resources/ResourceIds.h"
#include "runtime/KernelListener.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"
#include "screens/common/Theme.h"
#include "screens/playing/EqView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

// Level pictures for 0-9 %, 10-19 %, ... 90-99 %, then 100 %.
const int kBatteryX = 432;  // the battery icon's left edge
const int kBatteryGap = 4;  // between the percentage and the icon
const int kBatteryLevels[11] = {IMG_BATTERY_0_9,   IMG_BATTERY_10_19, IMG_BATTERY_20_29,
                                IMG_BATTERY_30_39, IMG_BATTERY_40_49, IMG_BATTERY_50_59,
                                IMG_BATTERY_60_69, IMG_BATTERY_70_79, IMG_BATTERY_80_89,
                                IMG_BATTERY_90_99, IMG_BATTERY_FULL};
const int kSettingEqMode = 5;
const int kSettingEqOpen = 6;

int clampPercent(int v) {
    return v < 0 ? 0 : (v > 100 ? 100 : v);
}

}  // namespace

Statusbar::Statusbar(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

Statusbar::~Statusbar() {
    gViewManager.killTimers(this);
}

int Statusbar::volumeNumber(int reg) {
    const int v = channelLevel(reg);
    if (v < 62) return 0;
    if (v <= 104) return (v - 62) / 4 + 1;
    if (v <= 113) return (v - 104) / 3 + 11;
    if (v <= 125) return (v - 113) / 2 + 14;
    if (v <= 254) return v - 105;
    return 150;
}

int Statusbar::channelLevel(int reg) {
    if (reg < 0) return 0;
    // The register holds both channels (right × 1000 + left); balance lowers one of them,
    // so the louder one is the level.
    int right = reg / 1000, left = reg % 1000;
    int level = right > left ? right : left;
    return level > 255 ? 255 : level;
}

int Statusbar::eqLabelFor(int preset, int enabled) {
    if (enabled <= 0) return 0;
    return EqView::presetText(preset);
}

int Statusbar::batteryImage(int status, int capacity) {
    if (status == BATTERY_FULL) return IMG_BATTERY_FULL;
    return kBatteryLevels[clampPercent(capacity) / 10];
}

int Statusbar::onCreate() {
    readEqLabel();
    readVolume();
    initBatteryTimer();
    return 0;
}

int Statusbar::onDestroy() {
    killTimer(kBatteryTimer);
    return View::onDestroy();
}

int Statusbar::readCapacity() {
    // An unreadable or garbled value keeps the last one: read as 0 % it would power off.
    char text[16];
    if (gPlayer.mDeviceManager.getDeviceText(node::kBatteryCapacity, text, sizeof text) <= 0)
        return mRealCapacity;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text) {
        LOG_ERROR("battery capacity unreadable: %s", text);
        return mRealCapacity;
    }
    return clampPercent(int(value));
}

void Statusbar::initBatteryTimer() {
    mBatteryStatus = gPlayer.mDeviceManager.getBatteryStatus();
    LOG_INFO("mBatteryStatus = %d mCapactity=%d", mBatteryStatus, mCapacity);
    mRealCapacity = readCapacity();
    mCapacity = mRealCapacity;
    LOG_INFO("mBatteryStatus = %d mRealCapctity=%d mCapactity=%d", mBatteryStatus, mRealCapacity,
             mCapacity);
    killTimer(kBatteryTimer);
    setTimer(kBatteryTimer, kBatteryPeriodMs);
    invalidate();
}

bool Statusbar::readEqLabel() {
    int label =
        eqLabelFor(gSettingProvider.query(kSettingEqMode), gSettingProvider.query(kSettingEqOpen));
    if (label == mEqLabel) return false;
    mEqLabel = label;
    return true;
}

bool Statusbar::readVolume() {
    int reg = 0;
    if (gPlayer.mDeviceManager.getDeviceValue(node::kCodecVolume, &reg) <= 0) reg = 0;
    int number = volumeNumber(reg);
    if (number == mVolume) return false;
    mVolume = number;
    return true;
}

bool Statusbar::onScreen() {
    ViewZAxis& stack = gViewManager.mViewZAxis;
    View* base = stack.getBaseView();
    MutexGuard guard(stack.mutex());
    for (View* v = base; v != nullptr; v = v->mStackNext)
        if (v == this) return true;
    return false;
}

void Statusbar::showChange() {
    // Below the painted screens the new value waits for the next time the bar is shown;
    // a repaint now would compose the same frame again.
    if (onScreen())
        invalidate();
    else
        mDirty = true;
}

void Statusbar::refreshEqLabel() {
    if (readEqLabel()) showChange();
}

void Statusbar::refreshVolume() {
    if (readVolume()) showChange();
}

int Statusbar::onTimer(int32_t timerId) {
    if (timerId != kBatteryTimer) return 0;
    const int shownCapacity = mCapacity;
    const int shownReal = mRealCapacity;
    const int shownStatus = mBatteryStatus;
    // The status itself can change without a battery event (cable pulled between polls).
    mBatteryStatus = gPlayer.mDeviceManager.getBatteryStatus();
    if (mBatteryStatus == BATTERY_CHARGING) {
        mRealCapacity = readCapacity();
        if (mCapacity > 99)
            mCapacity = mRealCapacity;
        else
            mCapacity = mCapacity + 10 > 100 ? 100 : mCapacity + 10;
    } else if (mBatteryStatus == BATTERY_DISCHARGING) {
        mRealCapacity = readCapacity();
        mCapacity = mRealCapacity;
        if (mRealCapacity == 0 && mPowerOffArmed) {
            mPowerOffArmed = 0;
            // The shell runs the sequence and marks it started; marking it here would make
            // the shell take the request for a second one and ignore it. The lock screen's
            // bar may ask too: the shell runs one sequence for the whole program.
            if (!gPlayer.mPowerOffStarted) {
                LOG_INFO("battery empty: power off");
                postMessage(nullptr, VM_POWEROFF, 0, 0);
            }
        }
    }
    bool changed =
        mCapacity != shownCapacity || mRealCapacity != shownReal || mBatteryStatus != shownStatus;
    changed |= readEqLabel();
    changed |= readVolume();
    if (changed) showChange();
    return 0;
}

int Statusbar::onDeviceChange(int32_t event, int32_t) {
    if (event == DBT_BATTERY_CHANGE) {
        LOG_INFO("DBT_BATTERY_CHANGE  Statusbar::onDeviceChange");
        initBatteryTimer();
    } else if (event == DBT_CHANGE_HEADSET) {
        // Line-out forces the register to full level; a headphone restores the user's.
        refreshVolume();
    }
    return 0;
}

int Statusbar::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    c.setBkMode(BK_TRANSPARENT);
    c.setTextColor(theme::kText);
    c.setFontSize(theme::kSizeSmall);
    if (mEqLabel != 0) c.textOutString(mEqLabel, 15, 9);
    c.drawImage(IMG_STATUS_BAR_SPEAKER, 280, 8, 1);
    char text[16];
    snprintf(text, sizeof text, "%d", mVolume);
    c.textOut(318, 9, text);
    snprintf(text, sizeof text, "%d%%", mRealCapacity);
    // Right-aligned before the battery icon: "100%" is wider than the room a fixed left
    // edge leaves.
    wchar_t wide[16];
    int n = 0;
    for (; text[n] != '\0' && n < 15; ++n) wide[n] = wchar_t(text[n]);
    wide[n] = 0;
    int x = kBatteryX - kBatteryGap - c.measureText(wide, n).width;
    c.textOut(x < 385 ? x : 385, 9, text);
    c.drawImage(batteryImage(mBatteryStatus, mCapacity), kBatteryX, 11, 1);
    if (mBatteryStatus == BATTERY_CHARGING || mBatteryStatus == BATTERY_FULL)
        c.drawImage(IMG_CHARGING_MARK, 447, 15, 1);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
