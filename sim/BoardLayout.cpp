/*
 * Holds the virtual board's fixed tables and the lookups into them. Slots can be found by index,
 * by block device or by mount point, and keys by name; a failed search gives -1, while slotInfo
 * answers with a valid entry for any index. The tables are constant and live as long as the
 * program, so the pointers and references handed out need no release.
 */
#include "sim/BoardLayout.h"

#include <string.h>

namespace tavro {
namespace board {

namespace {

// The rows must stand in the order of Slot, because slotInfo indexes them directly and the
// searches return the row number as the slot.
const SlotInfo kSlots[SLOT_COUNT] = {
    {"sd1", "/cards/sd1", "/mnt/firstsd", "/dev/block/mmcblk1", "/dev/block/mmcblk1p1",
     "/dev/block/platform/10214000.rksdmmc/mmcblk1",
     "/dev/block/platform/10214000.rksdmmc/mmcblk1p1",
     "/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1",
     "/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1/mmcblk1p1"},
    {"sd2", "/cards/sd2", "/mnt/external_sd", "/dev/block/mmcblk2", "/dev/block/mmcblk2p1",
     "/dev/block/platform/10218000.rksdmmc/mmcblk2",
     "/dev/block/platform/10218000.rksdmmc/mmcblk2p1",
     "/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:0001/block/mmcblk2",
     "/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:0001/block/mmcblk2/mmcblk2p1"},
    {"usb", "/cards/usb", "/mnt/usb_storage", "/dev/block/sda", "/dev/block/sda1", nullptr, nullptr,
     "/devices/10180000.usb/usb3/3-1/3-1:1.0/host0/target0:0:0/0:0:0:0/bsg/0:0:0:0", nullptr},
};

// The volume default packs both channels into one number: 165 × 1000 + 165 = 165165. Some values
// end in a newline and others don't, and as they are written as is, a reader sees exactly that.
const NodeDefault kDefaults[] = {
    {"/sys/class/codec/cs4398_volume", "165165"},
    {"/sys/class/codec/codec_mute", "0"},
    {"/sys/class/codec/line_mute", "1"},
    {"/sys/class/codec/codec_filt", "1"},
    {"/sys/class/codec/codec_mode", "1"},
    {"/sys/class/codec/codec_power", "1"},
    {"/sys/class/codec/codec_spif", "0"},
    {"/sys/class/switch/spdif_cable/state", "0"},
    {"/sys/class/switch/h2w/state", "0"},
    {"/sys/devices/backlight.15/backlight/rk28_bl/brightness", "149"},
    {"/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq", "216000"},
    {"/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq", "408000"},
    {"/sys/class/android_usb/android0/state", "DISCONNECTED\n"},
    {"/sys/class/power_supply/rk-bat/status", "Discharging\n"},
    {"/sys/class/power_supply/rk-bat/capacity", "80\n"},
    {"/sys/class/android_usb/f_mass_storage/lun/file", ""},
    {"/sys/class/android_usb/f_mass_storage/lun1/file", ""},
    {"/sys/power/wake_lock", ""},
    {"/sys/power/wake_unlock", ""},
    {"/dev/block/mmcblk0p1", ""},
    {nullptr, nullptr},
};

struct KeyName {
    const char* name;
    int code;
};
// Names match whole and with case, so "Power" is not found.
const KeyName kKeys[] = {
    {"voldown", KEY_CODE_VOLUME_DOWN}, {"volup", KEY_CODE_VOLUME_UP}, {"power", KEY_CODE_POWER},
    {"prev", KEY_CODE_PREVIOUS},       {"play", KEY_CODE_PLAY_PAUSE}, {"next", KEY_CODE_NEXT},
};

}  // namespace

const char* const kSpdifSwitch = "/sys/class/switch/spdif_cable/state";
const char* const kWakeLock = "/sys/power/wake_lock";
const char* const kWakeUnlock = "/sys/power/wake_unlock";
const char* const kInternalStorage = "/dev/block/mmcblk0p1";
const char* const kTouchDevice = "/dev/input/event0";
const char* const kKeyDevice = "/dev/input/event1";

// These paths start at /devices, without the /sys in front that the attribute nodes carry.
const char* const kHeadsetUevent = "/devices/virtual/switch/h2w";
const char* const kUsbCableUevent = "/devices/virtual/android_usb/android0";
// The battery driver's i2c bus and address are decimal, as on the board.
const char* const kUsbAudioUevent = "/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p";
const char* const kBatteryUevent = "/devices/20072000.i2c/i2c-0/0-0062/power_supply/rk-bat";

const SlotInfo& slotInfo(int slot) {
    // An index out of range, including the -1 of a failed search, answers card 1. A caller that
    // must tell an unknown device apart has to test for -1 before it comes here.
    if (slot < 0 || slot >= SLOT_COUNT) slot = SLOT_CARD1;
    return kSlots[slot];
}

int slotOfBlockDevice(const char* devicePath) {
    if (devicePath == nullptr) return -1;
    // Only the whole disk and its first partition are known: "/dev/block/mmcblk1p1" gives card 1,
    // "/dev/block/mmcblk1p2" gives -1, and so do the platform paths.
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (strcmp(devicePath, kSlots[i].disk) == 0 || strcmp(devicePath, kSlots[i].partition) == 0)
            return i;
    return -1;
}

int slotOfMountPoint(const char* mountPoint) {
    if (mountPoint == nullptr) return -1;
    size_t n = strlen(mountPoint);
    while (n > 1 && mountPoint[n - 1] == '/') --n;  // "/mnt/firstsd/" is the same point
    // Comparing the length as well keeps a longer name with the same start from matching.
    // "/mnt/firstsd/" shrinks from 13 to 12 characters and fits, "/mnt/firstsd2" stays at 13 and
    // doesn't.
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (strlen(kSlots[i].mountPoint) == n && strncmp(mountPoint, kSlots[i].mountPoint, n) == 0)
            return i;
    return -1;
}

// Walk it until path is null; an empty value is still an entry, not the end.
const NodeDefault* nodeDefaults() {
    return kDefaults;
}

int keyCodeByName(const char* name) {
    if (name == nullptr) return -1;
    for (const KeyName& k : kKeys)
        if (strcmp(k.name, name) == 0) return k.code;
    // A null name, handled above, and an unknown one give the same answer.
    return -1;
}

}  // namespace board
}  // namespace tavro
