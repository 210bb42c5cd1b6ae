/*
 * Checks how the text of a kernel device event becomes a VM_DEVICECHANGE message. Most cases hand
 * a text straight to processInfo, compare the id it returns, then empty the global message queue
 * to see what was posted. The pattern matchers are tried on their own, and the socket tests cover
 * a datagram sent from user space and the start and stop of the thread. The queue is shared by the
 * whole process, so tests that post must drain it, or their messages would be counted by a later
 * one.
 */
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/LogSink.h"
#include "runtime/KernelListener.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

std::string gLines;
// Log hook that gathers the text of each line into gLines and drops its other arguments. Clear
// gLines before installing it, or older lines could satisfy a search.
void keepLine(int, const char*, const char* text, void*) {
    gLines += text;
}

struct Posted {
    int count = 0;
    Message last;
};

// Empties the whole queue but counts only device changes. The last message is meaningful only when
// count is above 0.
Posted drain() {
    Posted p;
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
        if (m.message == VM_DEVICECHANGE) {
            ++p.count;
            p.last = m;
        }
    }
    return p;
}

class KernelEvents : public ::testing::Test {
protected:
    // Messages left by an earlier test would otherwise be counted as this one's.
    void SetUp() override { drain(); }
    // Passes the string's own length, so an embedded NUL and what follows it reach processInfo
    // too.
    int feed(const std::string& text) {
        return listener.processInfo(text.data(), int(text.size()));
    }

    test::SleepCounter sleeps;
    KernelListener listener;
};

// An id of 0 means that nothing is recognised and nothing posted; parameter is then not compared.
// The value slept is the total expected from the sleep counter for this one event.
struct EventCase {
    const char* text;
    int id;
    int32_t parameter;
    uint32_t slept;
};

TEST_F(KernelEvents, EachEventTextPostsItsDeviceChange) {
    // Card events carry the card in the parameter: 0x0101 for mmcblk1p1, 0x10202 for mmcblk2 as a
    // whole (65536 + 2 * 256 + 2), and 0x30101 where mmcblk1 appears under mmcblk1. Adding and
    // removing the same path give the same parameter. Only the two USB additions, ids 6 and 10,
    // expect a sleep of 500; their removals expect none.
    const EventCase cases[] = {
        {"add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1/mmcblk1p1", 1, 0x0101,
         0},
        {"remove@/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:0001/block/mmcblk2", 2,
         65536 + 2 * 256 + 2, 0},
        {"add@/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:0001/block/mmcblk2", 1, 0x10202, 0},
        {"add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1/mmcblk1", 1, 0x30101,
         0},
        {"remove@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1/mmcblk1p1", 2,
         0x0101, 0},
        {"add@/devices/10180000.usb/usb3/3-1/3-1:1.0/host12/target12:0:0/12:0:0:0/bsg/12:0:0:0", 6,
         0, 500},
        {"remove@/devices/10180000.usb/usb3/3-1/3-1:1.0/host0/target0:0:0/0:0:0:0/bsg/0:0:0:0", 7,
         0, 0},
        {"change@/devices/virtual/switch/h2w", 5, 0, 0},
        {"change@/devices/20072000.i2c/i2c-0/0-0062/power_supply/rk-bat", 8, 0, 0},
        {"change@/devices/virtual/android_usb/android0", 9, 0, 0},
        {"add@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p", 10, 0, 500},
        {"remove@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p", 11, 0, 0},
        // Near misses post nothing.
        {"change@/devices/virtual/switch/h2w2", 0, 0, 0},
        {"change@/devices/2007a000.i2c/i2c-0/0-0062/power_supply/rk-bat", 0, 0, 0},
        {"add@/devices/platform/some-other-device", 0, 0, 0},
        {"add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const EventCase& c : cases) {
        // Resets the counter so that each case is measured alone and not on top of the sleeps
        // before it.
        sleeps.reset();
        EXPECT_EQ(c.id, feed(c.text)) << c.text;
        Posted p = drain();
        EXPECT_EQ(c.id != 0 ? 1 : 0, p.count) << c.text;
        if (c.id != 0) {
            EXPECT_EQ(nullptr, p.last.view);
            EXPECT_EQ(c.id, p.last.param1) << c.text;
            EXPECT_EQ(c.parameter, p.last.param2) << c.text;
        }
        EXPECT_EQ(c.slept, sleeps.total()) << c.text;
    }
}

TEST_F(KernelEvents, MalformedTextsAreBoundedAndNeverMisread) {
    // Wildcards in the text itself match a card pattern but leave numbers unread: such
    // an event names no card, so nothing is posted for it.
    const char* const unread[] = {
        "add@/devices/????????.rksdmmc/mmc_host/mmc?/mmc?:????"
        "/block/mmcblk?/mmcblk?p1",
        "add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk?/mmcblk?p1",
        "remove@/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:0001/block/mmcblk?",
        "add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:aaaa/block/mmcblk1/mmcblk?",
    };
    for (const char* text : unread) {
        SCOPED_TRACE(text);
        EXPECT_EQ(0, feed(text));
        EXPECT_EQ(0, drain().count);
    }

    // Only the first string counts, and the length bounds the read.
    std::string withNul("change@/devices/virtual/switch/h2w\0ACTION=change", 48);
    EXPECT_EQ(5, feed(withNul));
    std::string h2w = "change@/devices/virtual/switch/h2w";
    // One byte short, the text reads as ending in h2 and must not match, although the w is there
    // in memory.
    EXPECT_EQ(0, listener.processInfo(h2w.data(), int(h2w.size()) - 1));
    EXPECT_EQ(0, listener.processInfo(nullptr, 10));
    // Truncated and overlong texts.
    EXPECT_EQ(0, feed("add@/devices/10214000.rksdmmc/mmc_host/mmc1/mm"));
    std::string huge(3 * KernelListener::kBufferSize, 'a');
    EXPECT_EQ(0, feed(huge));
    // A known text followed by more characters is a different text, so a matching start is not
    // enough.
    std::string longH2w = h2w + std::string(KernelListener::kBufferSize, '0');
    EXPECT_EQ(0, feed(longH2w));
    // The h2w text above was recognised and posted its message.
    drain();
}

// In matchExact a question mark on either side stands for one character, and the lengths must
// agree. In matchDigits a star takes a run of digits, which may be empty, and the pattern must go
// on after it: host12a/x fails because the run stops at the a where a slash is due.
TEST(KernelMatchers, WildcardsAndDigitRuns) {
    EXPECT_TRUE(KernelListener::matchExact("a?c", "abc"));
    EXPECT_TRUE(KernelListener::matchExact("abc", "a?c"));
    EXPECT_FALSE(KernelListener::matchExact("a?c", "abcd"));
    EXPECT_FALSE(KernelListener::matchExact("a?c", "ab"));
    EXPECT_TRUE(KernelListener::matchDigits("host*/x", "host/x"));
    EXPECT_TRUE(KernelListener::matchDigits("host*/x", "host123/x"));
    EXPECT_FALSE(KernelListener::matchDigits("host*/x", "host12a/x"));
    EXPECT_FALSE(KernelListener::matchDigits("a*", "a12"));  // '*' cannot end on digits
    EXPECT_TRUE(KernelListener::matchDigits("a?", "ab"));
    EXPECT_FALSE(KernelListener::matchDigits("a?", "a"));
}

TEST(KernelSocket, DatagramsFromUserSpaceAreIgnored) {
    KernelListener listener;
    int fd = listener.openForTest();
    if (fd < 0) GTEST_SKIP() << "no netlink uevent socket here";
    struct sockaddr_nl own;
    socklen_t ownLength = sizeof own;
    // Asks for the address the listener's socket was given, so that the datagram can be sent to it
    // alone.
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength));

    int sender = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    ASSERT_GE(sender, 0);
    struct sockaddr_nl to;
    memset(&to, 0, sizeof to);
    to.nl_family = AF_NETLINK;
    to.nl_pid = own.nl_pid;
    // This text would be recognised as id 5 if it came from the kernel, so a result of 0 must be
    // due to the sender and not to the content.
    const char forged[] = "change@/devices/virtual/switch/h2w";
    ssize_t sent =
        sendto(sender, forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(sender);
    // Some systems refuse this send; the test is then skipped, as there is no datagram to receive.
    if (sent < 0) GTEST_SKIP() << "unicast on the uevent family is not allowed here";

    char buffer[KernelListener::kBufferSize + 1];
    gLines.clear();
    setLogHook(keepLine, nullptr);
    EXPECT_EQ(0, listener.receiveOnce(buffer));
    // Removes the hook before the checks, so later log lines no longer reach gLines.
    setLogHook(nullptr, nullptr);
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_NE(std::string::npos, gLines.find("ignored")) << gLines;
}

TEST(KernelSocket, ListenerThreadStartsAndStops) {
    KernelListener listener;
    EXPECT_EQ(0, listener.start());
    // Starting a running listener answers 0 as well, and a single stop is enough afterwards.
    EXPECT_EQ(0, listener.start());  // a second start changes nothing
    listener.stop();
    // Other sources still reach the matcher without a thread.
    EXPECT_EQ(5, listener.processInfo("change@/devices/virtual/switch/h2w", 64));
    drain();
}

}  // namespace
