// The virtual board's hardware state inside the device root: attribute nodes, block
// device markers and the uevents a real board's kernel would send when something is
// plugged. Used by the control channel (inside the player) and by the root builder.
#pragma once

#include <stddef.h>

#include <string>

#include "runtime/Mutex.h"

namespace tavro {

// Receives one uevent message (NUL-separated fields, the first is ACTION@DEVPATH).
typedef void (*UeventSink)(const char* message, int length, void* context);

class VirtualBoard {
public:
    static const int kUeventSize = 4096;  // the kernel listener's receive buffer

    VirtualBoard() = default;

    // Any thread. Where uevents go (tests, the player's kernel listener); null drops them.
    void setUeventSink(UeventSink sink, void* context);
    // As setUeventSink, but only when no sink is set.
    void setDefaultUeventSink(UeventSink sink, void* context);
    // Any thread. Hands one message to the sink. Messages longer than kUeventSize are cut.
    void sendUevent(const char* message, int length);
    // Builds "ACTION@DEVPATH\0ACTION=..\0DEVPATH=..\0SUBSYSTEM=..\0SEQNUM=..\0" and sends it.
    void sendEvent(const char* action, const char* devpath, const char* subsystem);

    // Any thread; each blocks only for file writes. Answers 0, or -1 with a logged error.
    // A card (or USB storage) arrives: its block markers appear, then the kernel reports
    // the whole disk and then the partition. Removal is the reverse.
    int insertCard(int slot);
    int removeCard(int slot);
    bool isCardPresent(int slot) const;
    // A USB audio playback device on the OTG port: its PCM node, then its event.
    int setUsbAudio(bool attached);
    bool hasUsbAudio() const;
    // The USB cable to a computer: android0's state, then its change event.
    int setUsbCable(bool connected);
    // 0 out, 1 headphones, 2 line-out: the switch state, then its change event.
    int setHeadset(int state);
    // The SPDIF cable: the codec's detect node and the switch (polled, no event).
    int setSpdif(bool plugged);
    // Battery percent 0..100 and "Charging", "Discharging" or "Full", then its event.
    int setBattery(int percent, const char* status);

    // Node files: device paths, whole-file writes. writeNode creates missing folders.
    static int writeNode(const char* devicePath, const char* text);
    // Reads at most size - 1 bytes, terminated; answers the count or -1.
    static int readNode(const char* devicePath, char* out, size_t size);
    // Creates every missing folder above the device path.
    static int makeParents(const char* devicePath);
    static bool exists(const char* devicePath);
    // Writes the defaults of the attribute nodes that are missing (existing ones keep
    // what the program last wrote).
    static int writeMissingDefaults();
    // What a present card's block markers hold: its file system word and its volume
    // serial, "vfat 1A2B-3C4D". The serial comes from the card folder's own identity on
    // the host, so it goes with the folder when the folder is moved to another slot, and
    // a copy of the folder is another card.
    static std::string cardMarker(int slot);

private:
    int placeMarkers(int slot, bool present);

    mutable Mutex mMutex;
    UeventSink mSink = nullptr;
    void* mSinkContext = nullptr;
    unsigned mSeqnum = 1000;
};

extern VirtualBoard gVirtualBoard;

}  // namespace tavro
