/*
 * Plays a board's hardware as files under the device root: a card, cable, headset or battery
 * change first rewrites or removes its nodes, and then, except for SPDIF, a matching uevent goes
 * to the registered sink. That order lets a listener that looks at the nodes find the new state.
 * Presence is read back from the files, not remembered in the object, so nodes written by other
 * code count too. The mutex guards the sink, its context and the sequence number; file work runs
 * without it.
 */
#include "sim/VirtualBoard.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "sim/BoardLayout.h"

namespace tavro {

VirtualBoard gVirtualBoard;

// Sink and context change under one lock, so sendUevent can't pair one with the other's
// predecessor. A send that has already copied the old pair may still call it after this returns,
// so the old context must outlive such a call.
void VirtualBoard::setUeventSink(UeventSink sink, void* context) {
    MutexGuard guard(mMutex);
    mSink = sink;
    mSinkContext = context;
}

void VirtualBoard::setDefaultUeventSink(UeventSink sink, void* context) {
    MutexGuard guard(mMutex);
    // Test and assignment share the lock: a sink set by another thread in between can't be
    // overwritten.
    if (mSink != nullptr) return;
    mSink = sink;
    mSinkContext = context;
}

void VirtualBoard::sendUevent(const char* message, int length) {
    if (message == nullptr || length <= 0) return;
    if (length > kUeventSize) length = kUeventSize;
    UeventSink sink;
    void* context;
    {
        MutexGuard guard(mMutex);
        sink = mSink;
        context = mSinkContext;
    }
    if (sink == nullptr) {
        // The printing stops at the first NUL, so the log shows just the ACTION@DEVPATH field.
        LOG_ERROR("no kernel listener for uevent %.*s", length, message);
        return;
    }
    // The sink may block (the listener sleeps for USB events): never under our lock.
    sink(message, length, context);
}

void VirtualBoard::sendEvent(const char* action, const char* devpath, const char* subsystem) {
    char message[kUeventSize];
    unsigned seq;
    {
        MutexGuard guard(mMutex);
        // The first event carries 1001. Numbers are unique, but the sending happens after the lock
        // is released, so two threads' events may arrive out of number order.
        seq = ++mSeqnum;
    }
    // Each %c with 0 puts a real NUL between fields, which a \0 in the format could not do, as it
    // would end the format. For "add", "/x", "block" and 1001 n is 56, and 57 bytes are sent.
    int n =
        snprintf(message, sizeof message, "%s@%s%cACTION=%s%cDEVPATH=%s%cSUBSYSTEM=%s%cSEQNUM=%u",
                 action, devpath, 0, action, 0, devpath, 0, subsystem, 0, seq);
    if (n < 0) return;
    // On a cut, snprintf answers the length it wanted; the clamp to 4095 keeps n + 1 inside the
    // buffer.
    if (n >= int(sizeof message)) n = int(sizeof message) - 1;
    sendUevent(message, n + 1);  // the kernel's messages end with a NUL as well
}

// Cuts the copy at each slash after the first character and creates the folder so far: "/a/b/c"
// makes /a and /a/b, not c. With a trailing slash the last folder is made as well, which
// insertCard relies on.
int VirtualBoard::makeParents(const char* devicePath) {
    char path[PATH_MAX];
    size_t n = strlen(devicePath);
    if (n >= sizeof path) return -1;
    memcpy(path, devicePath, n + 1);
    for (char* p = path + 1; *p != '\0'; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        if (sysMkdir(path, 0775) != 0 && errno != EEXIST) {
            LOG_ERROR("can't create %s: %s", path, strerror(errno));
            return -1;
        }
        *p = '/';
    }
    return 0;
}

bool VirtualBoard::exists(const char* devicePath) {
    struct stat st;
    return sysLstat(devicePath, &st) == 0;
}

int VirtualBoard::writeNode(const char* devicePath, const char* text) {
    if (makeParents(devicePath) != 0) return -1;
    FILE* f = sysFopen(devicePath, "w");
    if (f == nullptr) {
        LOG_ERROR("can't write %s: %s", devicePath, strerror(errno));
        return -1;
    }
    size_t n = strlen(text);
    // An empty text is a success too: it leaves an empty file, which is how the USB audio node is
    // made.
    bool ok = fwrite(text, 1, n, f) == n;
    // Buffered text may reach the file only here, so a full disk can first show as a failed close.
    if (fclose(f) != 0) ok = false;
    if (!ok) LOG_ERROR("can't write %s", devicePath);
    return ok ? 0 : -1;
}

int VirtualBoard::readNode(const char* devicePath, char* out, size_t size) {
    if (out == nullptr || size == 0) return -1;
    // Emptied before the open, so after a missing node the caller still holds a valid string.
    out[0] = '\0';
    int fd = sysOpen(devicePath, O_RDONLY);
    if (fd < 0) return -1;
    ssize_t n = read(fd, out, size - 1);
    close(fd);
    if (n < 0) return -1;
    out[n] = '\0';
    return int(n);
}

// Goes on after a failed node, so one bad path doesn't keep the rest from their defaults; the
// answer is then -1.
int VirtualBoard::writeMissingDefaults() {
    int result = 0;
    for (const board::NodeDefault* d = board::nodeDefaults(); d->path != nullptr; ++d)
        if (!exists(d->path) && writeNode(d->path, d->value) != 0) result = -1;
    return result;
}

std::string VirtualBoard::cardMarker(int slot) {
    struct stat st;
    // Follows a link, so a linked card folder is identified by its target.
    if (sysStat(board::slotInfo(slot).cardFolder, &st) != 0) return "";
    // FNV-1a over the folder's device and inode.
    uint32_t serial = 2166136261u;
    uint64_t parts[2] = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    for (uint64_t part : parts)
        for (int b = 0; b < 8; ++b)
            serial = (serial ^ uint32_t((part >> (8 * b)) & 0xFF)) * 16777619u;
    if (serial == 0) serial = 1;
    char text[32];
    // The upper and lower 16 bits form the two halves: 0x1A2B3C4D reads "vfat 1A2B-3C4D".
    snprintf(text, sizeof text, "vfat %04X-%04X\n", unsigned(serial >> 16),
             unsigned(serial & 0xFFFF));
    return text;
}

// Writes the same marker text to, or removes, the slot's nodes, skipping those the slot lacks. A
// failure doesn't stop the loop, and an already missing node is no failure on removal, so emptying
// an empty slot succeeds.
int VirtualBoard::placeMarkers(int slot, bool present) {
    const board::SlotInfo& s = board::slotInfo(slot);
    const char* markers[] = {s.disk, s.partition, s.platformDisk, s.platformPart};
    const std::string marker = present ? cardMarker(slot) : std::string();
    int result = 0;
    for (const char* m : markers) {
        if (m == nullptr) continue;
        if (present) {
            if (writeNode(m, marker.c_str()) != 0) result = -1;
        } else if (sysUnlink(m) != 0 && errno != ENOENT) {
            LOG_ERROR("can't remove %s: %s", m, strerror(errno));
            result = -1;
        }
    }
    return result;
}

bool VirtualBoard::isCardPresent(int slot) const {
    if (slot < 0 || slot >= board::SLOT_COUNT) return false;
    const board::SlotInfo& s = board::slotInfo(slot);
    return exists(s.disk) || exists(s.partition);
}

int VirtualBoard::insertCard(int slot) {
    if (slot < 0 || slot >= board::SLOT_COUNT) return -1;
    const board::SlotInfo& s = board::slotInfo(slot);
    // A slot without contents holds an empty card.
    char folder[64];
    // The card folder must exist before placeMarkers, because cardMarker takes the serial from it.
    snprintf(folder, sizeof folder, "%s/", s.cardFolder);
    if (makeParents(folder) != 0) return -1;
    if (placeMarkers(slot, true) != 0) return -1;
    LOG_INFO("virtual board: %s inserted", s.name);
    sendEvent("add", s.diskUevent, slot == board::SLOT_USB ? "bsg" : "block");
    if (s.partUevent != nullptr) sendEvent("add", s.partUevent, "block");
    return 0;
}

// Unlike insertCard, sends its events even when a marker could not be removed; only the answer
// tells. The card folder and its contents stay for the next insertion.
int VirtualBoard::removeCard(int slot) {
    if (slot < 0 || slot >= board::SLOT_COUNT) return -1;
    const board::SlotInfo& s = board::slotInfo(slot);
    // The nodes vanish before the application hears of it, as with a real card.
    int result = placeMarkers(slot, false);
    LOG_INFO("virtual board: %s removed", s.name);
    if (s.partUevent != nullptr) sendEvent("remove", s.partUevent, "block");
    sendEvent("remove", s.diskUevent, slot == board::SLOT_USB ? "bsg" : "block");
    return result;
}

int VirtualBoard::setUsbAudio(bool attached) {
    if (attached) {
        if (writeNode(board::kUsbAudioDevice, "") != 0) return -1;
    } else if (sysUnlink(board::kUsbAudioDevice) != 0 && errno != ENOENT) {
        LOG_ERROR("can't remove %s: %s", board::kUsbAudioDevice, strerror(errno));
        return -1;
    }
    sendEvent(attached ? "add" : "remove", board::kUsbAudioUevent, "sound");
    return 0;
}

// Also true while SimulatedDac has its DSD playback device up, as that uses the same node.
bool VirtualBoard::hasUsbAudio() const {
    return exists(board::kUsbAudioDevice);
}

int VirtualBoard::setUsbCable(bool connected) {
    if (writeNode(board::kUsbState, connected ? "CONFIGURED\n" : "DISCONNECTED\n") != 0) return -1;
    sendEvent("change", board::kUsbCableUevent, "android_usb");
    return 0;
}

int VirtualBoard::setHeadset(int state) {
    // State 3 is accepted as well; SimulatedDac treats it as line-out, like 2.
    if (state < 0 || state > 3) return -1;
    char text[8];
    snprintf(text, sizeof text, "%d", state);
    if (writeNode(board::kHeadsetSwitch, text) != 0) return -1;
    sendEvent("change", board::kHeadsetUevent, "switch");
    return 0;
}

int VirtualBoard::setSpdif(bool plugged) {
    const char* v = plugged ? "1" : "0";
    if (writeNode(board::kCodecSpdif, v) != 0) return -1;
    return writeNode(board::kSpdifSwitch, v);
}

int VirtualBoard::setBattery(int percent, const char* status) {
    if (percent < 0 || percent > 100 || status == nullptr) return -1;
    char text[16];
    snprintf(text, sizeof text, "%d\n", percent);
    char line[32];
    snprintf(line, sizeof line, "%s\n", status);
    // Both nodes are written before the event, so its listener reads a matching pair. If the
    // second write fails, the new capacity stays and no event is sent.
    if (writeNode(board::kBatteryCapacity, text) != 0) return -1;
    if (writeNode(board::kBatteryStatus, line) != 0) return -1;
    sendEvent("change", board::kBatteryUevent, "power_supply");
    return 0;
}

}  // namespace tavro
