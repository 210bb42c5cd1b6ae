// Where the virtual board keeps things inside a device root: the card slots with their
// block devices and uevent paths, and the attribute nodes with their board defaults.
// Shared by the root builder, the control channel, the command emulation and the DAC.
#pragma once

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

// Attribute nodes the program reads and writes.
extern const char* const kCodecVolume;  // thousands × 1000 + units; units = L, thousands = R
extern const char* const kCodecMute;    // 1 mutes the DAC
extern const char* const kLineMute;     // 1 mutes the line output
extern const char* const kCodecFilter;
extern const char* const kCodecMode;
extern const char* const kCodecPower;
extern const char* const kCodecSpdif;     // 0 no SPDIF cable
extern const char* const kSpdifSwitch;    // "1" cable plugged
extern const char* const kHeadsetSwitch;  // 0 out, 1 headphones, 2 and 3 line-out
extern const char* const kBacklight;
extern const char* const kCpuMinFreq;
extern const char* const kCpuMaxFreq;
extern const char* const kUsbState;  // "DISCONNECTED\n" or "CONFIGURED\n"
extern const char* const kBatteryStatus;
extern const char* const kBatteryCapacity;
extern const char* const kLun0File;
extern const char* const kLun1File;
extern const char* const kWakeLock;
extern const char* const kWakeUnlock;
extern const char* const kInternalStorage;  // the board's own flash, always present
extern const char* const kTouchDevice;
extern const char* const kKeyDevice;
extern const char* const kUsbAudioDevice;  // a USB audio playback device on the OTG port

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

// Key codes of the six buttons.
enum KeyCode {
    KEY_CODE_VOLDOWN = 114,
    KEY_CODE_VOLUP = 115,
    KEY_CODE_POWER = 116,
    KEY_CODE_PREV = 160,
    KEY_CODE_PLAY = 161,
    KEY_CODE_NEXT = 162,
};
// "voldown", "volup", "power", "prev", "play", "next" → code, or -1.
int keyCodeByName(const char* name);

const int kScreenWidth = 480;
const int kScreenHeight = 800;

}  // namespace board
}  // namespace tavro
