/*
 * Turns kernel hotplug events from a netlink socket into VM_DEVICECHANGE messages. start opens the
 * socket and a wake pipe and runs a thread that polls both. For a waiting datagram, receiveOnce
 * checks the sender and fills a buffer; processInfo then matches the first string against a
 * pattern table, packs any card numbers into a parameter and posts the message. processInfo also
 * works without the socket, for text from other sources, and the card counter it shares with start
 * is kept under a mutex. stop wakes and joins the thread before it closes the descriptors.
 */
#include "runtime/KernelListener.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "runtime/Log.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"

namespace tavro {

namespace {

// In bytes. Events wait here while the listener is busy, for example during the 500 ms sleep in
// processInfo; on overflow the kernel drops events and the socket reports ENOBUFS.
const int kReceiveBuffer = 16 * 1024 * 1024;

// kExact rows go to matchExact, where '?' stands for one character; kDigits rows go to
// matchDigits, where '*' also takes a run of digits.
enum MatchKind { kExact, kDigits };

// How a matched card text is read and coded.
struct CardScan {
    // A sscanf format; %x reads the numbers as hexadecimal, so "mmc1:0007" yields 1 and 7.
    const char* format;
    // Posted in the parameter from bit 16 up; processInfo also chooses its log lines by it.
    int kind;
    bool insert;
};

struct Pattern {
    MatchKind match;
    const char* text;
    // Posted with the message and returned by processInfo, where 0 means that nothing was posted.
    int id;
    const CardScan* card;  // null: not a card event
    bool settle;           // the USB device needs 500 ms before it can be used
};

const CardScan kAddPartition = {
    "add@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%xp1", 0, true};
const CardScan kRemovePartition = {
    "remove@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%xp1", 0, false};
const CardScan kAddDisk = {"add@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x", 1,
                           true};
const CardScan kRemoveDisk = {"remove@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x",
                              1, false};
const CardScan kAddNested = {
    "add@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x/mmcblk%x", 3, true};
// Reads five numbers: sscanf stops after the first mmcblk number and ignores the nested rest of
// the text.
const CardScan kRemoveNested = {"remove@/devices/%x.rksdmmc/mmc_host/mmc%x/mmc%x:%x/block/mmcblk%x",
                                1, false};

// The first matching row wins. The six card rows must stay in front, and the rows after them must
// keep the order of kLines in processInfo, which is indexed by the distance from row 6.
const Pattern kPatterns[] = {
    {kExact,
     "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
     "/block/mmcblk?/mmcblk?p1",
     DBT_SDCARD_ARRIVAL, &kAddPartition, false},
    {kExact,
     "remove@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
     "/block/mmcblk?/mmcblk?p1",
     DBT_SDCARD_REMOVE, &kRemovePartition, false},
    {kExact,
     "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
     "/block/mmcblk?",
     DBT_SDCARD_ARRIVAL, &kAddDisk, false},
    {kExact,
     "remove@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
     "/block/mmcblk?",
     DBT_SDCARD_REMOVE, &kRemoveDisk, false},
    {kExact,
     "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
     "/block/mmcblk?/mmcblk?",
     DBT_SDCARD_ARRIVAL, &kAddNested, false},
    {kExact,
     "remove@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
     "/block/mmcblk?/mmcblk?",
     DBT_SDCARD_REMOVE, &kRemoveNested, false},
    {kExact, "change@/devices/virtual/switch/h2w", DBT_CHANGE_HEADSET, nullptr, false},
    {kDigits, "add@/devices/10180000.usb/usb3/3-1/3-1:1.0/host*/target*:0:0/*:0:0:0/bsg/*:0:0:0",
     DBT_OTG_STORAGE_ARRIVAL, nullptr, true},
    {kDigits, "remove@/devices/10180000.usb/usb3/3-1/3-1:1.0/host*/target*:0:0/*:0:0:0/bsg/*:0:0:0",
     DBT_OTG_STORAGE_REMOVE, nullptr, false},
    {kDigits, "change@/devices/*.i2c/i2c-?/?-*/power_supply/rk-bat", DBT_BATTERY_CHANGE, nullptr,
     false},
    {kDigits, "change@/devices/virtual/android_usb/android0", DBT_ANDROID_USB_CHANGE, nullptr,
     false},
    {kDigits, "add@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p",
     DBT_OTG_AUDIO_ARRIVAL, nullptr, true},
    {kDigits, "remove@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p",
     DBT_OTG_AUDIO_REMOVE, nullptr, false},
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// The thread works on this object through a plain pointer, so it must be joined before the members
// go away.
KernelListener::~KernelListener() {
    stop();
}

// Both strings must end together, and a '?' on either side accepts any one character on the other.
// The disk pattern ending in "/block/mmcblk?" therefore takes ".../block/mmcblk0" but not
// ".../block/mmcblk0/mmcblk0p1".
int KernelListener::matchExact(const char* pattern, const char* text) {
    if (pattern == nullptr || text == nullptr) return 0;
    for (; *pattern != '\0' && *text != '\0'; ++pattern, ++text) {
        if (*pattern != *text && *pattern != '?' && *text != '?') return 0;
    }
    return *pattern == '\0' && *text == '\0' ? 1 : 0;
}

int KernelListener::matchDigits(const char* pattern, const char* text) {
    if (pattern == nullptr || text == nullptr) return 0;
    while (*pattern != '\0') {
        if (*pattern == '*') {
            const char* run = text;
            while (isDigit(*text)) ++text;
            // A run of digits that ends the text is not taken by a final '*'.
            if (text != run && *text == '\0') return 0;
        } else {
            if (*text == '\0' || (*pattern != '?' && *pattern != *text)) return 0;
            ++text;
        }
        ++pattern;
    }
    return *text == '\0' ? 1 : 0;
}

int KernelListener::processInfo(const char* text, int length) {
    // Only the first string of the event counts; it is copied so that it is always
    // terminated and never longer than one datagram.
    char buffer[kBufferSize + 1];
    int n = 0;
    if (text != nullptr && length > 0) {
        int limit = length < kBufferSize ? length : kBufferSize;
        while (n < limit && text[n] != '\0') {
            buffer[n] = text[n];
            ++n;
        }
    }
    buffer[n] = '\0';
    LOG_INFO("Message from kernel:%s", buffer);

    const Pattern* found = nullptr;
    for (const Pattern& p : kPatterns) {
        int hit = p.match == kExact ? matchExact(p.text, buffer) : matchDigits(p.text, buffer);
        if (hit) {
            found = &p;
            break;
        }
    }
    // The empty buffer of a failed or refused read also ends here, since no pattern matches an
    // empty text.
    if (found == nullptr) return 0;

    int32_t parameter = 0;
    if (const CardScan* card = found->card) {
        // '?' in the text matches any pattern character, so the numbers may not all be
        // there: such an event names no card and is not posted.
        unsigned v[6] = {0, 0, 0, 0, 0, 0};
        // Formats with a second mmcblk hold six numbers; the others hold five and leave v[5] at 0.
        int expected = strstr(card->format, "mmcblk%x/mmcblk%x") != nullptr ? 6 : 5;
        int read = sscanf(buffer, card->format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        if (read != expected) {
            LOG_WARN("card event: read %d of %d numbers from %s", read < 0 ? 0 : read, expected,
                     buffer);
            return 0;
        }
        // Protects the counter against a reset by start on another thread. The lock ends with this
        // block, so the sleep and the post below run without it.
        MutexGuard guard(mCountMutex);
        if (found->text[0] == 'a' && card->kind == 1) {
            ++mSDAddCount;
            LOG_INFO("mSDAddCount=%d", mSDAddCount);
            LOG_INFO("HOTPLUG_ADD_MMC2");
        } else if (found->text[0] == 'a' && card->kind == 3) {
            LOG_INFO("HOTPLUG_ADD_MMC3");
        } else if (!card->insert && card->kind == 1) {
            LOG_INFO(card == &kRemoveDisk ? "sdcard eject HOTPLUG_REMOVE_MMC2s"
                                          : "sdcard eject HOTPLUG_REMOVE_MMC3");
        }
        LOG_INFO(card->insert ? "sdcard insert mmc %x %x:%x block %x %x:%x"
                              : "sdcard eject mmc %x %x:%x block %x %x:%x",
                 v[0], v[1], v[2], v[3], v[4], v[5]);
        // Every card event but the partition's arrival starts the counting again.
        if (card != &kAddPartition) mSDAddCount = 0;
        // Kind from bit 16, host number in bits 8 to 15, block number in bits 0 to 7; the masks
        // keep a large number out of its neighbour's field. An added disk at
        // ".../mmc1/mmc1:0007/block/mmcblk0" has kind 1, v[1] = 1 and v[4] = 0, which gives
        // 0x10100.
        parameter = int32_t((unsigned(card->kind) << 16) | ((v[1] & 0xffu) << 8) | (v[4] & 0xffu));
    } else {
        static const char* const kLines[] = {
            "headset change",     "otg storage add", "otg storage remove", "battery change",
            "android usb change", "otg storage add", "otg storage remove"};
        // The battery row has index 9, so 9 - 6 = 3 picks "battery change".
        LOG_INFO("%s", kLines[(&*found - &kPatterns[6])]);
    }
    // Sleeps on the calling thread, before the post, so the message goes out after the delay and a
    // listener thread reads no events meanwhile.
    if (found->settle) deviceSleep(500);
    LOG_INFO("Message from kernel:%s dbt=%d", buffer, found->id);
    gMessageQueue.postMessage(nullptr, VM_DEVICECHANGE, found->id, parameter);
    return found->id;
}

// Answers a bound descriptor that the caller must close, or -1. A refused buffer size or
// credentials option is not an error here.
int KernelListener::openSocket() {
    int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        LOG_ERROR("error getting socket: %s", strerror(errno));
        return -1;
    }
    int size = kReceiveBuffer;
    // Forcing needs privilege; without it the plain request still raises the buffer.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    int on = 1;
    // Makes the kernel attach the sender's credentials, which receiveOnce looks for.
    setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    struct sockaddr_nl address;
    memset(&address, 0, sizeof address);
    address.nl_family = AF_NETLINK;
    address.nl_pid = uint32_t(getpid());
    // A bit mask of multicast groups; the kernel sends its uevents to the first one.
    address.nl_groups = 1;
    int rc = bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    if (rc != 0 && errno == EADDRINUSE) {
        // The process id is taken by another socket of this process: let the kernel
        // choose the port id.
        address.nl_pid = 0;
        rc = bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    }
    if (rc != 0) {
        LOG_ERROR("bind failed: %s", strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// Opens the socket without a thread; a later start keeps this socket, and stop closes it.
int KernelListener::openForTest() {
    if (mSocket < 0) mSocket = openSocket();
    return mSocket;
}

// The buffer must hold kBufferSize + 1 bytes. recvmsg blocks when nothing is waiting, so the
// routine calls this after poll. Answers the byte count, or 0 with an empty string when there is
// no socket, the read fails or the sender is refused.
int KernelListener::receiveOnce(char* buffer) {
    memset(buffer, 0, kBufferSize + 1);
    if (mSocket < 0) return 0;
    struct sockaddr_nl sender;
    memset(&sender, 0, sizeof sender);
    struct iovec iov = {buffer, size_t(kBufferSize)};
    char control[CMSG_SPACE(sizeof(struct ucred))];
    struct msghdr msg;
    memset(&msg, 0, sizeof msg);
    msg.msg_name = &sender;
    // recvmsg overwrites this with the real address length, which is checked below before the
    // address counts.
    msg.msg_namelen = sizeof sender;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(mSocket, &msg, 0);
    if (n <= 0) return 0;
    // Only the kernel may speak on this socket: port id 0, and credentials of pid 0 when
    // they came along. Anything else is a local process forging events.
    bool fromKernel =
        msg.msg_namelen == sizeof sender && sender.nl_family == AF_NETLINK && sender.nl_pid == 0;
    // Ends at the first refusal; a datagram without credentials is judged by its address alone.
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); fromKernel && c != nullptr;
         c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
            struct ucred cred;
            // Copied out because control data need not be aligned for the struct.
            memcpy(&cred, CMSG_DATA(c), sizeof cred);
            if (cred.pid != 0) fromKernel = false;
        }
    }
    if (!fromKernel) {
        LOG_WARN("uevent from port %u ignored", unsigned(sender.nl_pid));
        memset(buffer, 0, kBufferSize + 1);
        return 0;
    }
    // A datagram that fills the buffer puts the terminator into the extra last byte.
    buffer[n < kBufferSize ? n : kBufferSize] = '\0';
    return int(n < kBufferSize ? n : kBufferSize);
}

void* KernelListener::listenerRoutine(void* arg) {
    KernelListener* self = static_cast<KernelListener*>(arg);
    char buffer[kBufferSize + 1];
    while (true) {
        struct pollfd fds[2] = {{self->mSocket, POLLIN, 0}, {self->mWake[0], POLLIN, 0}};
        int rc = poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        // The pipe is looked at before the socket, so a stop request ends the loop even when
        // events are waiting.
        if (rc < 0 || (fds[1].revents & (POLLIN | POLLHUP)) != 0) break;
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0) {
            // ENOBUFS after a burst: the lost events are gone, keep listening.
            char drop;
            // Reading takes the pending error off the socket, which would otherwise make poll
            // return at once again; MSG_DONTWAIT keeps the thread from blocking when there is no
            // datagram.
            recv(self->mSocket, &drop, 1, MSG_DONTWAIT);
            continue;
        }
        int n = self->receiveOnce(buffer);
        LOG_INFO("%s\n", buffer);
        self->processInfo(buffer, n);
    }
    return nullptr;
}

// Answers 0 when the thread runs or when there is no socket, and -1 when the pipe or the thread
// fails. Calling it on a running listener resets the counter and leaves the thread alone.
int KernelListener::start() {
    {
        MutexGuard guard(mCountMutex);
        mSDAddCount = 0;
    }
    if (mThread.isStarted()) return 0;
    if (mSocket < 0) mSocket = openSocket();
    if (mSocket < 0) {
        // Other sources (the virtual board's control channel) still reach processInfo.
        LOG_ERROR("kernel listener: no uevent socket, no listener thread");
        return 0;
    }
    // The pipe must exist before the thread, which polls its read end from the first round on.
    if (pipe2(mWake, O_CLOEXEC) != 0) {
        LOG_ERROR("kernel listener: pipe failed: %s", strerror(errno));
        mWake[0] = mWake[1] = -1;
        return -1;
    }
    if (mThread.start(listenerRoutine, this) != 0) {
        LOG_ERROR("kernel listener: thread did not start");
        return -1;
    }
    return 0;
}

// Must not be called on the listener thread, which would then wait for itself. Without a thread it
// still closes a socket opened by openForTest.
void KernelListener::stop() {
    if (mThread.isStarted()) {
        if (write(mWake[1], "x", 1) < 0) LOG_ERROR("kernel listener: wake failed");
        // The descriptors stay open until the join returns, because the thread may still be
        // polling or reading them.
        mThread.join();
    }
    for (int& fd : mWake) {
        if (fd >= 0) close(fd);
        // With -1 here and in mSocket, another stop closes nothing twice, and start opens a new
        // socket.
        fd = -1;
    }
    if (mSocket >= 0) close(mSocket);
    mSocket = -1;
}

}  // namespace tavro
