// The program's only path to the audio hardware and the board: the DAC driver's
// attributes (volume, mutes, filter, output mode, power), the headphone switch,
// backlight, CPU frequency limits, battery, USB gadget and mass-storage export, and the
// mounting of the storage present at start. Audio settings persist in the key-value store.
#pragma once

#include <stdint.h>

#include "runtime/Object.h"
#include "runtime/TimingTask.h"

namespace tavro {

class DeviceManager;
class Note;

// Board nodes (device paths).
namespace node {
extern const char* const kCodecVolume;
extern const char* const kCodecMute;
extern const char* const kLineMute;
extern const char* const kCodecFilter;
extern const char* const kCodecMode;
extern const char* const kCodecPower;
extern const char* const kCodecSpdif;
extern const char* const kHeadsetSwitch;
extern const char* const kBacklight;
extern const char* const kCpuMinFreq;
extern const char* const kCpuMaxFreq;
extern const char* const kUsbState;
extern const char* const kBatteryStatus;
extern const char* const kBatteryCapacity;
extern const char* const kLun0File;
extern const char* const kLun1File;
extern const char* const kUsbAudioDevice;
}  // namespace node

// Indexes of the present flags.
enum PresentIndex {
    PRESENT_CARD1 = 0,  // /mnt/firstsd
    PRESENT_CARD2 = 1,  // /mnt/external_sd
    PRESENT_USB_STORAGE = 2,
    PRESENT_USB_AUDIO = 3,
    PRESENT_SPDIF = 4,
    PRESENT_COUNT = 5,
};

// Polls the SPDIF cable once per second on the timer thread and posts device change 12
// when it appears, 13 when it goes.
class DeviceStateTimingTask : public TimingTask {
public:
    explicit DeviceStateTimingTask(DeviceManager* owner) : mOwner(owner) {}
    // Timer thread, manager lock held. Reads codec_spif, posts on a change. Answers 0.
    int process(uint32_t now) override;

    int32_t mSpdifPresent = 0;

private:
    DeviceManager* mOwner;
};

class DeviceManager : public Object {
public:
    DeviceManager();
    ~DeviceManager() override;
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Application thread, once after the application's init; blocks on the board (mounts,
    // settling waits). Restores the settings from note (null: the application's store),
    // drives the board into them, mounts the storage present and registers the SPDIF poll
    // with tasks (null: no poll, logged).
    void start(Note* note = nullptr, TimingTaskManger* tasks = nullptr);
    // Application thread. Takes the poll task out of its manager (tests, shutdown).
    void stop();

    // Any thread. Writes the decimal value and its terminating NUL. Answers 1, or 0 when
    // the node cannot be opened or refuses the value (logged).
    int setDeviceValue(const char* node, int value);
    // Any thread. Reads at most 20 bytes into text (size > 20 recommended, always
    // terminated). Answers the bytes read, 0 for an empty read, -1 on failure (logged).
    int getDeviceText(const char* node, char* text, int size);
    // Any thread. The node's decimal value into value (0 when the text holds no number).
    // Answers as getDeviceText.
    int getDeviceValue(const char* node, int* value);

    // Application and playing-list threads. The DAC volume from volume, gain filter and
    // balance.
    void _setVolume();
    // Application thread. 0-255 (others ignored): stores, writes the DAC, persists.
    void setVolume(int volume);
    // Playing-list threads. 0-255: the DAC from level and balance, no gain-filter step
    // (255 for line-out).
    void setOutputLevel(int level);
    // Application thread. -10..10 (others ignored): stores and persists; writes the DAC
    // unless the line output is in use.
    void setBalance(int balance);
    // Application thread. Stores and persists the gain switch (0: 12 steps lower); writes
    // the DAC unless the line output is in use.
    void setGainFilter(int value);
    // Application thread. Stores, persists and writes the DAC's digital filter.
    void setDigitalFilter(int value);
    // Any thread. 0 or 1 is written to the line-out and DAC mutes; -1 leaves one alone.
    void setMute(int lineOut, int codec);
    // Application thread (power-off). Writes the DAC's power attribute.
    void setCodecPower(int value);
    // Any thread. The switch value (2 and 3: line-out), -1 on failure.
    int getHeadsetState();
    // Any thread. The codec_spif value, -1 on failure.
    int getSpdifState();
    // Application and playing-list threads; may block about 15 s for mode 2 while a USB
    // audio device does not appear. 1 normal, 2 USB audio output, 3 USB audio to a
    // computer. Answers 1 on success, 0 on failure (a failed write is not taken as the
    // mode in use).
    int setOutputMode(int mode);
    // Application thread. 1 mass storage, 2 USB audio to a computer, 3 debugging bridge.
    void setUSBComputerConnectionMode(int mode);
    // Application thread; blocks for the mounts. Mounts the cards and USB storage present
    // and sets their present flags (never clears them).
    void initHotplugDeviceStatus();
    // Application thread. Unmounts the cards and exports them to the computer through
    // the LUN files (written directly, no shell).
    void initUsbComputerLun();
    // Application thread. Withdraws the export and mounts the cards again.
    void exitUsbComputerLun();
    // Application thread. Re-reads the stored brightness and lights the backlight with it.
    void turnOnBacklight();
    // Application thread. Clamps to 0..100, writes the backlight, persists a change.
    void setBrightness(int value);
    // Any thread. 0 unknown or empty, 1 charging, 3 discharging or other, 4 full; 0 on
    // failure.
    int getBatteryStatus();
    // Any thread. Percent, -1 on failure.
    int getBatteryCapacity();
    // Any thread. 1 when the gadget state is set and not "DISCONNECTED".
    int isUsbConnected();
    // Application thread. Limits in kHz (max at most 1320000, min at least 216000);
    // written so that they never cross.
    void setCpuFreq(int minKHz, int maxKHz);

    int getVolume() const { return mVolume; }
    int getBalance() const { return mBalance; }
    int getUsbMode() const { return mUsbMode; }
    int getBrightness() const { return mBrightness; }
    int getDigitalFilter() const { return mDigitalFilter; }
    int getGainFilter() const { return mGainFilter; }
    int getOutputLevel() const { return mOutputLevel; }
    int getCodecMode() const { return mCodecMode; }
    // Any thread. 1 when the device at index (PresentIndex) is there.
    int isPresent(int index) const;
    // Application thread (device changes). Sets or clears one present flag.
    void setPresent(int index, int present);

    int32_t mPresent[PRESENT_COUNT] = {0, 0, 0, 0, 0};
    DeviceStateTimingTask mDeviceStateTask;
    int32_t mVolume = 128;
    int32_t mOutputLevel = 0;
    int32_t mBalance = 0;
    int32_t mDigitalFilter = 1;
    int32_t mGainFilter = 1;
    int32_t mUsbMode = 1;
    int32_t mCodecMode = 0;
    int32_t mBrightness = 70;
    int32_t mBacklightOn = 1;

private:
    void writeVolume(int level);
    int writeCodecMode(int mode);
    int lineOutActive();
    void persist(const char* key, int value);
    int readSetting(const char* key, int fallback);
    void mountDisk(const char* partition, const char* disk);
    void exportDisk(const char* device);
    int writeLun(const char* lunFile, const char* text);

    Note* mNote = nullptr;
    TimingTaskManger* mTasks = nullptr;
};

}  // namespace tavro
