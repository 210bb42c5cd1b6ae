/*
 * Drives the player's hardware through small text nodes: codec volume, mutes and output mode,
 * backlight, CPU frequency, battery and USB state, and the mounting or USB export of storage.
 * Setters go through one write helper and getters through one read helper, and user settings are
 * also kept in a key-value store under "system_" keys. start() must run first: it loads the
 * settings, brings the hardware in line with them and registers a periodic task. That task polls
 * the SPDIF node and posts a device-change message when the cable's state flips. mCodecMode
 * remembers the last mode written, so a repeated request costs no switch.
 */
#include "device/DeviceManager.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "runtime/AppServices.h"
#include "runtime/KernelListener.h"
#include "runtime/Log.h"
#include "runtime/Message.h"
#include "runtime/Note.h"
#include "runtime/Shell.h"

namespace tavro {

namespace node {
const char* const kCodecVolume = "/sys/class/codec/cs4398_volume";
const char* const kCodecMute = "/sys/class/codec/codec_mute";
const char* const kLineMute = "/sys/class/codec/line_mute";
const char* const kCodecFilter = "/sys/class/codec/codec_filt";
const char* const kCodecMode = "/sys/class/codec/codec_mode";
const char* const kCodecPower = "/sys/class/codec/codec_power";
const char* const kCodecSpdif = "/sys/class/codec/codec_spif";
const char* const kHeadsetSwitch = "/sys/class/switch/h2w/state";
const char* const kBacklight = "/sys/devices/backlight.15/backlight/rk28_bl/brightness";
const char* const kCpuMinFreq = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq";
const char* const kCpuMaxFreq = "/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq";
const char* const kUsbState = "/sys/class/android_usb/android0/state";
const char* const kBatteryStatus = "/sys/class/power_supply/rk-bat/status";
const char* const kBatteryCapacity = "/sys/class/power_supply/rk-bat/capacity";
const char* const kLun0File = "/sys/class/android_usb/f_mass_storage/lun/file";
const char* const kLun1File = "/sys/class/android_usb/f_mass_storage/lun1/file";
const char* const kUsbAudioDevice = "/dev/snd/pcmC3D0p";
}  // namespace node

namespace {

// Longest text taken from a node, in bytes. Callers size their buffers one larger for the
// terminator.
const int kReadLimit = 20;
// The bounds setCpuFreq() holds its arguments to, in kHz as the cpufreq nodes take them.
const int kMinFreq = 216000;
const int kMaxFreq = 1320000;

const char* const kFirstCard = "/mnt/firstsd";
const char* const kSecondCard = "/mnt/external_sd";
const char* const kUsbStorage = "/mnt/usb_storage";
const char* const kController1 = "/dev/block/platform/10214000.rksdmmc/";
const char* const kController2 = "/dev/block/platform/10218000.rksdmmc/";

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Which controller holds /dev/block/NAME: 1, 2, or 0.
int controllerOf(const char* device) {
    // Only the last path component is looked up, so "/dev/block/mmcblk1p1" is tested as
    // "mmcblk1p1" in each controller's folder. The card's number does not tell its controller; the
    // folder does.
    const char* name = strrchr(device, '/');
    name = name != nullptr ? name + 1 : device;
    char path[128];
    snprintf(path, sizeof path, "%s%s", kController1, name);
    if (sysExists(path)) return 1;
    snprintf(path, sizeof path, "%s%s", kController2, name);
    if (sysExists(path)) return 2;
    return 0;
}

// Maps 0..100 per cent to 30..201, so the lowest brightness still writes 30. With integer division
// 50 gives 30 + 8550 / 100 = 115.
int backlightValue(int brightness) {
    return 30 + (171 * clamp(brightness, 0, 100)) / 100;
}

}  // namespace

// Reports only changes: mSpdifPresent holds the last state seen, so a cable that stays in or out
// posts nothing more. A read of 0 bytes counts as unplugged.
int DeviceStateTimingTask::process(uint32_t) {
    int value = 0;
    int r = mOwner->getDeviceValue(node::kCodecSpdif, &value);
    // A missing node or a failed read counts as a plugged cable.
    bool present = !(r == 0 || (r > 0 && value == 0));
    if (!present && mSpdifPresent) {
        mSpdifPresent = 0;
        gMessageQueue.postMessage(nullptr, VM_DEVICECHANGE, DBT_SPIF_REMOVE, 0);
    } else if (present && !mSpdifPresent) {
        mSpdifPresent = 1;
        gMessageQueue.postMessage(nullptr, VM_DEVICECHANGE, DBT_SPIF_ARRIVAL, 0);
    }
    return 0;
}

DeviceManager::DeviceManager() : mDeviceStateTask(this) {}

DeviceManager::~DeviceManager() {
    stop();
}

// Answers 1 when the value reached the driver, 0 otherwise. The terminating zero byte is written
// too, hence n + 1; the longest int with its sign and terminator takes 12 bytes of the 16.
int DeviceManager::setDeviceValue(const char* path, int value) {
    FILE* f = sysFopen(path, "w");
    if (f == nullptr) {
        LOG_ERROR("%s", path);
        return 0;
    }
    char text[16];
    int n = snprintf(text, sizeof text, "%d", value);
    // A driver refuses a value when the buffer reaches it, at the close: that is a failure
    // too, not a success.
    bool written = fwrite(text, 1, size_t(n) + 1, f) == size_t(n) + 1;
    // fclose() stands first in the condition so the file is closed even when the write fell short.
    if (fclose(f) != 0 || !written) {
        LOG_ERROR("write %d failed: %s", value, path);
        return 0;
    }
    return 1;
}

// Answers the number of bytes read, 0 for an empty node and -1 for a failure. The text is
// terminated in each of these cases, provided the buffer is usable, and keeps the node's line
// feed.
int DeviceManager::getDeviceText(const char* path, char* text, int size) {
    if (text == nullptr || size <= 0) return -1;
    text[0] = '\0';
    FILE* f = sysFopen(path, "r");
    if (f == nullptr) {
        LOG_ERROR("%s", path);
        return -1;
    }
    int limit = size - 1 < kReadLimit ? size - 1 : kReadLimit;
    size_t n = fread(text, 1, size_t(limit), f);
    bool failed = n == 0 && ferror(f);
    fclose(f);
    text[n] = '\0';
    return failed ? -1 : int(n);
}

// The result is the byte count from getDeviceText(), not the number read. Text that is no number
// gives 0 with a positive result, so a caller that must tell failure from zero has to look at the
// sign of the result.
int DeviceManager::getDeviceValue(const char* path, int* value) {
    char text[kReadLimit + 1];
    int r = getDeviceText(path, text, sizeof text);
    int v = 0;
    if (r > 0 && sscanf(text, "%d", &v) != 1) v = 0;
    if (value != nullptr) *value = v;
    return r;
}

// The node takes both channels in one number, one in the thousands and one in the units. Balance
// only lowers one side: level 165 with balance -5 writes 165160, with +5 it writes 160165.
void DeviceManager::writeVolume(int level) {
    int thousands, units;
    if (mBalance < 0) {
        thousands = level;
        units = level + mBalance;
    } else {
        thousands = level - mBalance;
        units = level;
    }
    // Each half is clamped before packing; a negative half or one beyond 255 would otherwise give
    // a wrong pair. Volume 5 less the 12 of the gain setting is -7 and is written as 0.
    setDeviceValue(node::kCodecVolume, clamp(thousands, 0, 255) * 1000 + clamp(units, 0, 255));
}

// The 12 steps come off only in what is written. mVolume keeps the user's value, so switching the
// gain setting back restores the full level.
void DeviceManager::_setVolume() {
    LOG_INFO("mVolume=%d", mVolume);
    writeVolume(mGainFilter == 0 ? mVolume - 12 : mVolume);
}

// Without a store the setting still applies, but only for this run.
void DeviceManager::persist(const char* key, int value) {
    if (mNote != nullptr) mNote->setInt(key, value);
}

int DeviceManager::readSetting(const char* key, int fallback) {
    int value = fallback;
    if (mNote == nullptr || !mNote->getInt(key, &value)) return fallback;
    return value;
}

// A failed read of the switch gives -1, which counts as no line-out.
int DeviceManager::lineOutActive() {
    int state = getHeadsetState();
    return state == 2 || state == 3;
}

// An out-of-range volume is ignored rather than clamped, and the old one stays in force.
void DeviceManager::setVolume(int volume) {
    if (volume < 0 || volume > 255) return;
    mVolume = volume;
    _setVolume();
    persist("system_volume", mVolume);
}

// Writes a level directly: balance applies, the gain offset does not, and neither mVolume nor the
// store changes. The next _setVolume() therefore replaces it with the user's volume.
void DeviceManager::setOutputLevel(int level) {
    if (level < 0 || level > 255) return;
    mOutputLevel = level;
    writeVolume(level);
}

// With line-out active the balance is remembered and stored, but the present output level is left
// alone until the next volume write.
void DeviceManager::setBalance(int balance) {
    if (balance < -10 || balance > 10) return;
    mBalance = balance;
    if (!lineOutActive()) _setVolume();
    persist("system_lr_balance", mBalance);
}

void DeviceManager::setGainFilter(int value) {
    mGainFilter = value;
    persist("system_gaingital_filter", mGainFilter);
    if (!lineOutActive()) _setVolume();
}

void DeviceManager::setDigitalFilter(int value) {
    mDigitalFilter = value;
    persist("system_digital_filter", mDigitalFilter);
    setDeviceValue(node::kCodecFilter, mDigitalFilter);
}

// An argument other than 0 or 1 leaves its node untouched, so setMute(-1, 1) changes the codec's
// mute alone.
void DeviceManager::setMute(int lineOut, int codec) {
    if (lineOut == 0 || lineOut == 1) setDeviceValue(node::kLineMute, lineOut);
    if (codec == 0 || codec == 1) setDeviceValue(node::kCodecMute, codec);
}

void DeviceManager::setCodecPower(int value) {
    setDeviceValue(node::kCodecPower, value);
}

int DeviceManager::getHeadsetState() {
    int value = 0;
    return getDeviceValue(node::kHeadsetSwitch, &value) < 0 ? -1 : value;
}

int DeviceManager::getSpdifState() {
    int value = 0;
    return getDeviceValue(node::kCodecSpdif, &value) < 0 ? -1 : value;
}

// On failure mCodecMode becomes 0, which setOutputMode() never accepts as a request. Callers set
// mCodecMode before calling here; setting it afterwards would wipe out that marker.
int DeviceManager::writeCodecMode(int mode) {
    if (setDeviceValue(node::kCodecMode, mode)) return 1;
    // The codec's mode is unknown now: the next request must write it again rather than
    // take it as already set.
    mCodecMode = 0;
    return 0;
}

// Answers 1 when the mode is in force and 0 when it is refused or fails. It blocks while the codec
// settles, and mode 2 may take long.
int DeviceManager::setOutputMode(int mode) {
    if (mode < 1 || mode > 3) return 0;
    if (mode == mCodecMode) return 1;
    mCodecMode = mode;
    if (mode == 3) {
        // The mute goes on before the switch, and the volume is written again after it. The codec
        // is still muted on return; setMute() can lift that.
        setDeviceValue(node::kCodecMute, 1);
        deviceSleep(100);
        int ok = writeCodecMode(3);
        _setVolume();
        return ok;
    }
    if (mode == 1) {
        deviceSleep(100);
        return writeCodecMode(1);
    }
    deviceSleep(100);
    writeCodecMode(2);
    deviceSleep(1500);
    // Mode 2 counts as reached only when the USB audio device node appears. Each attempt looks six
    // times with a pause of 500, then drops to mode 1 and, except after the last, tries mode 2
    // again. With no device the pauses add up to 1600 + 3 * 3500 + 2 * 1500 = 15100 before the
    // call gives up.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        for (int test = 0; test < 6; ++test) {
            if (sysExists(node::kUsbAudioDevice)) {
                deviceSleep(100);
                return 1;
            }
            deviceSleep(500);
        }
        LOG_WARN("USB audio device not there, attempt %d", attempt);
        setDeviceValue(node::kCodecMode, 1);
        deviceSleep(500);
        if (attempt < 3) {
            setDeviceValue(node::kCodecMode, 2);
            deviceSleep(1500);
        }
    }
    // The codec went back to normal output; a later request must write the mode again.
    mCodecMode = 1;
    return 0;
}

// Modes 1 and 3 both need codec mode 1, mode 2 needs codec mode 3. Mode 2 is not stored, so a
// restart comes back in whichever of 1 or 3 was stored last.
void DeviceManager::setUSBComputerConnectionMode(int mode) {
    mUsbMode = mode;
    if (mode == 1) {
        LOG_INFO("------------>set usb mass_storage");
        if (mCodecMode != 1) {
            mCodecMode = 1;
            deviceSleep(100);
            writeCodecMode(1);
        }
        persist("system_usb_mode", 1);
    } else if (mode == 2) {
        LOG_INFO("------------>set usb hifi");
        if (mCodecMode != 3) {
            mCodecMode = 3;
            setDeviceValue(node::kCodecMute, 1);
            deviceSleep(100);
            writeCodecMode(3);
            _setVolume();
        }
    } else if (mode == 3) {
        LOG_INFO("------------>set usb adb");
        const char* argv[] = {"openadb", nullptr};
        if (runArgvCommand(argv) != 0) LOG_ERROR("openadb failed");
        if (mCodecMode != 1) {
            mCodecMode = 1;
            deviceSleep(100);
            writeCodecMode(1);
        }
        persist("system_usb_mode", 3);
    }
}

// The partition is preferred; the whole disk serves a card formatted without a partition table.
// The mount point follows the controller, so a card keeps its place whatever number the kernel
// gave it.
void DeviceManager::mountDisk(const char* partition, const char* disk) {
    const char* device = sysExists(partition) ? partition : (sysExists(disk) ? disk : nullptr);
    if (device == nullptr) return;
    int controller = controllerOf(device);
    if (controller == 1) {
        callMount(device, kFirstCard);
        mPresent[PRESENT_CARD1] = 1;
    } else if (controller == 2) {
        callMount(device, kSecondCard);
        mPresent[PRESENT_CARD2] = 1;
    } else {
        LOG_ERROR("no card controller holds %s", device);
    }
}

void DeviceManager::initHotplugDeviceStatus() {
    LOG_INFO("initHotplugDeviceStatus");
    mountDisk("/dev/block/mmcblk1p1", "/dev/block/mmcblk1");
    mountDisk("/dev/block/mmcblk2p1", "/dev/block/mmcblk2");
    const char* usb = sysExists("/dev/block/sda1")  ? "/dev/block/sda1"
                      : sysExists("/dev/block/sda") ? "/dev/block/sda"
                                                    : nullptr;
    if (usb != nullptr) {
        callMount(usb, kUsbStorage);
        mPresent[PRESENT_USB_STORAGE] = 1;
    }
}

int DeviceManager::writeLun(const char* lunFile, const char* text) {
    FILE* f = sysFopen(lunFile, "w");
    if (f == nullptr) {
        LOG_ERROR("%s", lunFile);
        return 0;
    }
    bool ok = fputs(text, f) >= 0;
    // The close comes first in the expression so that a failed fputs() cannot skip it.
    ok = fclose(f) == 0 && ok;
    if (!ok) LOG_ERROR("write failed: %s", lunFile);
    return ok ? 1 : 0;
}

// A disk on neither controller is not exported.
void DeviceManager::exportDisk(const char* device) {
    char line[64];
    snprintf(line, sizeof line, "%s\n", device);
    int controller = controllerOf(device);
    if (controller == 1) writeLun(node::kLun0File, line);
    if (controller == 2) writeLun(node::kLun1File, line);
}

void DeviceManager::initUsbComputerLun() {
    // Both cards are unmounted before export, since the player and the computer writing to one
    // file system at once would corrupt it.
    callUmount(kFirstCard);
    callUmount(kSecondCard);
    LOG_INFO("mmcblk1p1");
    const char* const disks[2][2] = {{"/dev/block/mmcblk1p1", "/dev/block/mmcblk1"},
                                     {"/dev/block/mmcblk2p1", "/dev/block/mmcblk2"}};
    for (const auto& disk : disks) {
        if (sysExists(disk[0])) {
            exportDisk(disk[0]);
        } else if (sysExists(disk[1])) {
            exportDisk(disk[1]);
        }
    }
}

void DeviceManager::exitUsbComputerLun() {
    LOG_INFO("exitUsbComputerLun");
    // A bare line feed takes the disk away from the computer. That has to come before the cards
    // are mounted here again.
    writeLun(node::kLun0File, "\n");
    writeLun(node::kLun1File, "\n");
    deviceSleep(100);
    initHotplugDeviceStatus();
}

void DeviceManager::turnOnBacklight() {
    // The stored value wins over the one in memory, which is only the fallback. It is written back
    // only when it had to be clamped.
    mBrightness = readSetting("system_bright", mBrightness);
    LOG_INFO("turnOnBacklight mBacklightBrightness=%d", mBrightness);
    int clamped = clamp(mBrightness, 0, 100);
    setDeviceValue(node::kBacklight, backlightValue(clamped));
    if (clamped != mBrightness) {
        mBrightness = clamped;
        persist("system_bright", clamped);
    }
    mBacklightOn = 1;
}

void DeviceManager::setBrightness(int value) {
    int clamped = clamp(value, 0, 100);
    // The node is written even for an unchanged brightness; the store is touched only on a change.
    setDeviceValue(node::kBacklight, backlightValue(clamped));
    if (clamped != mBrightness) {
        mBrightness = clamped;
        persist("system_bright", clamped);
    }
}

// Answers 0 for unknown, empty or unreadable, 1 for charging, 4 for full and 3 for anything else,
// such as "Discharging". Only prefixes are compared because the text may end in a line feed.
int DeviceManager::getBatteryStatus() {
    char text[kReadLimit + 1];
    int r = getDeviceText(node::kBatteryStatus, text, sizeof text);
    int status = 0;
    if (r > 0 && strncasecmp(text, "Unknown", 7) != 0) {
        if (strncasecmp(text, "Charging", 8) == 0) {
            status = 1;
        } else if (strncasecmp(text, "Full", 4) == 0) {
            status = 4;
        } else {
            status = 3;
        }
    }
    LOG_INFO("status = %d", status);
    return status;
}

int DeviceManager::getBatteryCapacity() {
    int value = 0;
    return getDeviceValue(node::kBatteryCapacity, &value) < 0 ? -1 : value;
}

// Any state but DISCONNECTED counts as connected, so a cable whose setup is still under way does
// too. An empty or failed read does not.
int DeviceManager::isUsbConnected() {
    char text[kReadLimit + 1];
    if (getDeviceText(node::kUsbState, text, sizeof text) <= 0) return 0;
    // The driver ends the state with a line feed; a bare state means the same.
    return strcmp(text, "DISCONNECTED\n") != 0 && strcmp(text, "DISCONNECTED") != 0 ? 1 : 0;
}

// Arguments are pulled into the allowed range first: (100000, 2000000) becomes 216000 to 1320000.
// If the maximum then lies below the minimum, nothing is written.
void DeviceManager::setCpuFreq(int minKHz, int maxKHz) {
    if (maxKHz > kMaxFreq) maxKHz = kMaxFreq;
    if (minKHz < kMinFreq) minKHz = kMinFreq;
    if (maxKHz < minKHz) return;
    // The minimum drops to the floor first, so the new maximum can never fall below the minimum in
    // force, which cpufreq would not accept. Going from a minimum of 816000 to a maximum of 408000
    // needs this.
    setDeviceValue(node::kCpuMinFreq, kMinFreq);
    setDeviceValue(node::kCpuMaxFreq, maxKHz);
    setDeviceValue(node::kCpuMinFreq, minKHz);
}

int DeviceManager::isPresent(int index) const {
    return index >= 0 && index < PRESENT_COUNT ? mPresent[index] : 0;
}

void DeviceManager::setPresent(int index, int present) {
    if (index >= 0 && index < PRESENT_COUNT) mPresent[index] = present ? 1 : 0;
}

void DeviceManager::start(Note* note, TimingTaskManger* tasks) {
    mNote = note;
    if (mNote == nullptr && gAppServices != nullptr) mNote = gAppServices->note();
    if (mNote == nullptr) LOG_ERROR("no key-value store: settings are not kept");

    // A damaged store must not drive the DAC to full level: out of range is the default.
    mVolume = readSetting("system_volume", 165);
    if (mVolume < 0 || mVolume > 255) {
        LOG_ERROR("stored volume %d out of range, using 165", mVolume);
        mVolume = 165;
    }
    mBalance = readSetting("system_lr_balance", 0);
    if (mBalance < -10 || mBalance > 10) {
        LOG_ERROR("stored balance %d out of range, using 0", mBalance);
        mBalance = 0;
    }
    mGainFilter = readSetting("system_gaingital_filter", 1);
    _setVolume();
    mDigitalFilter = readSetting("system_digital_filter", 1);
    persist("system_gaingital_filter", mGainFilter);
    if (!lineOutActive()) _setVolume();
    setDeviceValue(node::kCodecFilter, mDigitalFilter);

    // The codec keeps its mode while the program restarts: a switch to the mode it is in
    // already is no switch, and needs no settling pause before the first screen.
    int running = 0;
    if (getDeviceValue(node::kCodecMode, &running) > 0 && running >= 1 && running <= 3)
        mCodecMode = running;
    // Needs mVolume, mBalance and mGainFilter loaded already, as mode 2 writes the volume. It also
    // comes before the unmuting below, since that mode mutes the codec.
    setUSBComputerConnectionMode(readSetting("system_usb_mode", 1));
    initHotplugDeviceStatus();
    setDeviceValue(node::kCodecMute, 0);
    setDeviceValue(node::kLineMute, 1);

    int stored = 0;
    if (mNote == nullptr || !mNote->getInt("system_bright", &stored)) {
        // With nothing stored, 70 is used (node value 30 + 119 = 149) but not saved.
        mBrightness = 70;
        setDeviceValue(node::kBacklight, backlightValue(70));
    } else {
        int clamped = clamp(stored, 0, 100);
        mBrightness = clamped;
        setDeviceValue(node::kBacklight, backlightValue(clamped));
        if (clamped != stored) persist("system_bright", clamped);
    }

    setDeviceValue(node::kCpuMinFreq, kMinFreq);
    setDeviceValue(node::kCpuMaxFreq, 408000);
    setDeviceValue(node::kCpuMinFreq, kMinFreq);

    // A cable plugged in before the start is announced as a change, so it is handled like one
    // plugged in later.
    if (isUsbConnected())
        gMessageQueue.postMessage(nullptr, VM_DEVICECHANGE, DBT_ANDROID_USB_CHANGE, 0);

    int spdif = 0;
    int r = getDeviceValue(node::kCodecSpdif, &spdif);
    // The same rule as in the polling task, where a failed read counts as plugged. Seeding the
    // task's flag with it keeps the first poll from posting a change that did not happen.
    int present = (r < 0 || (r > 0 && spdif != 0)) ? 1 : 0;
    mPresent[PRESENT_SPDIF] = present;
    mDeviceStateTask.mSpdifPresent = present;

    mDeviceStateTask.setPeriod(1000);
    // A second start must not list the task twice (the manager's list would loop).
    stop();
    if (tasks != nullptr) {
        mTasks = tasks;
        mTasks->add(&mDeviceStateTask);
    } else {
        LOG_ERROR("no timing-task manager: the SPDIF cable is not polled");
    }
    mDeviceStateTask.setState(1);
}

// Can be called repeatedly, as mTasks is null after the first call. The destructor relies on it:
// the task is a member here, and the task manager must not keep a pointer to it.
void DeviceManager::stop() {
    if (mTasks != nullptr) mTasks->remove(&mDeviceStateTask);
    mTasks = nullptr;
}

}  // namespace tavro
