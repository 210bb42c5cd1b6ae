// Hot-plug events from the kernel: SD cards, headphone jack, USB storage and audio on the
// OTG port, the USB cable and the battery. Matched uevent texts become device-change
// messages (VM_DEVICECHANGE) for the application.
#pragma once

#include <stdint.h>

#include "runtime/Mutex.h"
#include "runtime/Object.h"
#include "runtime/Thread.h"

namespace tavro {

// Device-change ids (param1 of VM_DEVICECHANGE and VM_DEVICEBROADCAST).
enum DeviceChangeId {
    DBT_SDCARD_ARRIVAL = 1,
    DBT_SDCARD_REMOVE = 2,
    DBT_CHANGE_HEADSET = 5,
    DBT_OTG_STORAGE_ARRIVAL = 6,
    DBT_OTG_STORAGE_REMOVE = 7,
    DBT_BATTERY_CHANGE = 8,
    DBT_ANDROID_USB_CHANGE = 9,
    DBT_OTG_AUDIO_ARRIVAL = 10,
    DBT_OTG_AUDIO_REMOVE = 11,
    DBT_SPIF_ARRIVAL = 12,
    DBT_SPIF_REMOVE = 13,
};

class KernelListener : public Object {
public:
    static const int kBufferSize = 4096;

    KernelListener() = default;
    ~KernelListener() override;
    KernelListener(const KernelListener&) = delete;
    KernelListener& operator=(const KernelListener&) = delete;

    // Application thread, once at start-up. Resets the SD add counter, opens the netlink
    // socket and starts the listener thread. A socket that cannot be opened is logged and
    // leaves processInfo usable for other sources. Answers 0, or -1 when the thread could
    // not start.
    int start();

    // Any thread (the listener thread, the control channel); may block 500 ms for USB
    // events. Matches the first string of a uevent (at most length bytes, need not be
    // terminated) and posts VM_DEVICECHANGE. Answers the device-change id posted, or 0
    // when nothing matched.
    int processInfo(const char* text, int length);

    // Exact match where '?' in either string matches any one character. 1 or 0.
    static int matchExact(const char* pattern, const char* text);
    // '?' matches one character, '*' the run of decimal digits that follows. 1 or 0.
    static int matchDigits(const char* pattern, const char* text);

    // Any thread but the listener's. Ends the listener thread and closes the socket; the
    // destructor does it too.
    void stop();

    // Tests: opens the socket without a thread; answers its descriptor or -1.
    int openForTest();
    // Blocks for one datagram into buffer (kBufferSize + 1 bytes, always terminated).
    // Answers the text length accepted, 0 for a datagram not sent by the kernel or a
    // failed receive (the buffer is then empty).
    int receiveOnce(char* buffer);

private:
    static void* listenerRoutine(void* arg);
    int openSocket();

    Thread mThread;
    int mSocket = -1;
    int mWake[2] = {-1, -1};  // stop() writes here to end the thread's poll
    Mutex mCountMutex;        // the listener thread and the control channel both count
    int32_t mSDAddCount = 0;
};

}  // namespace tavro
