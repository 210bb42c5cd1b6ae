// Where the virtual board keeps things inside a device root: the card slots with their
// block devices and uevent paths, and the attribute nodes with their board defaults.
// Shared by the root builder, the control channel, the command emulation and the DAC.
#pragma once

#include "device/DeviceManager.h"
#include "platform/KeyCodes.h"

namespace tavro {
namespace board {

// Storage slots of the board. Card 1 sits on the controller at 10214000 (mounted at
// /mnt/firstsd), card 2 on 10218000 (/mnt/external_sd); USB storage is sda.
enum Slot { SLOT_CARD1 = 0, SLOT_CARD2 = 1, SLOT_USB = 2, SLOT_COUNT = 3 };

struct SlotInfo {
    const char* name;          // "sd1", "sd2", "usb": also the folder under /cards
    const char* cardFolder;    // device path of the slot's contents
    const char* mountPoint;    // where the application mounts it
    const char* disk;          // whole-disk block device
    const char* partition;     // first partition
    const char* platformDisk;  // controller marker of the disk (null for USB)
    const char* platformPart;  // controller marker of the partition (null for USB)
    const char* diskUevent;    // uevent path of the whole disk (after "add@"/"remove@")
    const char* partUevent;    // uevent path of the partition (null: one event only)
};

// Slot descriptions, indexed by Slot.
const SlotInfo& slotInfo(int slot);
// The slot whose disk or partition is this block device path ("/dev/block/..."), or -1.
int slotOfBlockDevice(const char* devicePath);
// The slot mounted at this mount point ("/mnt/firstsd"...), or -1.
int slotOfMountPoint(const char* mountPoint);

// Attribute nodes the program reads and writes: the device manager's own paths, and the
// board's other nodes.
using node::kCodecFilter;
using node::kCodecMode;
using node::kCodecMute;  // 1 mutes the DAC
using node::kCodecPower;
using node::kCodecSpdif;                // 0 no SPDIF cable
using node::kCodecVolume;               // thousands × 1000 + units; units = L, thousands = R
using node::kLineMute;                  // 1 mutes the line output
extern const char* const kSpdifSwitch;  // "1" cable plugged
using node::kBacklight;
using node::kBatteryCapacity;
using node::kBatteryStatus;
using node::kCpuMaxFreq;
using node::kCpuMinFreq;
using node::kHeadsetSwitch;  // 0 out, 1 headphones, 2 and 3 line-out
using node::kLun0File;
using node::kLun1File;
using node::kUsbState;  // "DISCONNECTED\n" or "CONFIGURED\n"
extern const char* const kWakeLock;
extern const char* const kWakeUnlock;
extern const char* const kInternalStorage;  // the board's own flash, always present
extern const char* const kTouchDevice;
extern const char* const kKeyDevice;
using node::kUsbAudioDevice;  // a USB audio playback device on the OTG port

// uevent paths of the other hot-plug sources.
extern const char* const kHeadsetUevent;
extern const char* const kUsbCableUevent;
extern const char* const kBatteryUevent;
extern const char* const kUsbAudioUevent;

struct NodeDefault {
    const char* path;
    const char* value;  // written as is
};
// Every attribute file of a fresh board with its default content; ends with {null, null}.
const NodeDefault* nodeDefaults();

// "voldown", "volup", "power", "prev", "play", "next" → code, or -1.
int keyCodeByName(const char* name);

const int kScreenWidth = 480;
const int kScreenHeight = 800;

}  // namespace board
}  // namespace tavro
