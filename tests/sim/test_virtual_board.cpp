// The device root as the builder lays it out, and the board's hot-plug events as the
// player's own kernel listener understands them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/DevicePath.h"
#include "runtime/KernelListener.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"
#include "sim/BoardLayout.h"
#include "sim/RootBuilder.h"
#include "sim/VirtualBoard.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::TempDir;

namespace {

// lstat looks at the path itself, so a symlink that leads to a FIFO counts as no FIFO, and a
// missing path gives false.
bool isFifo(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A dangling symlink still counts as existing, because lstat does not follow it. The rebuild test
// relies on this when it checks that a link under /mnt is gone, and not merely broken.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The device path must begin with a slash, as it is appended to the root without a separator.
std::string nodeText(const TempDir& root, const char* devicePath) {
    return test::readFile(root.path() + devicePath);
}

// What the listener made of each uevent: the ids it posted.
struct Heard {
    // Gets one entry per uevent, even when the listener posts nothing for it, so its indexes match
    // those of ids only while each uevent posts exactly one message.
    std::vector<std::string> firstLines;
    // Filled in step with params: entry n of both comes from the same message.
    std::vector<int> ids;
    std::vector<int> params;
};

// Runs inside the board's call, as its uevent sink, so by the time insertCard or setHeadset
// returns, heard already holds the result. The context must be the Heard given to setUeventSink.
void hear(const char* message, int length, void* context) {
    auto* heard = static_cast<Heard*>(context);
    // The text ends at the first NUL, and the length bounds the search if there is none.
    heard->firstLines.push_back(std::string(message, strnlen(message, size_t(length))));
    // A new listener for each uevent means that nothing one event leaves in the listener can
    // affect the next.
    KernelListener listener;
    listener.processInfo(message, length);
    Message m;
    // Runs until the queue is empty, so the next uevent starts clean. Messages of other kinds are
    // taken out and dropped.
    while (gMessageQueue.peekMessage(&m)) {
        if (m.message != VM_DEVICECHANGE) continue;
        heard->ids.push_back(m.param1);
        heard->params.push_back(m.param2);
    }
}

class BoardEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.setup());
        // hear() reads the global queue, so messages left by an earlier test would be counted as
        // this test's events. They are drained before the sink is connected.
        test::drainMessages();
        gVirtualBoard.setUeventSink(hear, &heard);
    }
    // The board is global and outlives the fixture. Left connected, its sink would point at a
    // destroyed heard.
    void TearDown() override { gVirtualBoard.setUeventSink(nullptr, nullptr); }

    test::SleepCounter sleeps;
    test::BoardRoot root;
    Heard heard;
};

}  // namespace

TEST(RootBuilder, FreshRootHasTheBoardDefaults) {
    TempDir host;
    TempDir image;
    // A file at the top of the system image is expected to turn up under /system/tavro in the
    // built root.
    ASSERT_TRUE(test::writeFile(image.path() + "/cwidth16.dat", "widths"));
    RootOptions o;
    o.out = host.path() + "/root";
    o.systemImage = image.path();
    o.present[board::SLOT_CARD2] = true;
    ASSERT_EQ(buildDeviceRoot(o), 0);
    const std::string r = o.out;

    EXPECT_EQ(test::readFile(r + "/system/tavro/cwidth16.dat"), "widths");
    for (const char* folder : {"/data", "/cache/recovery", "/mnt", "/run", "/dev/snd", "/cards/sd1",
                               "/cards/sd2", "/cards/usb"})
        EXPECT_TRUE(exists(r + folder)) << folder;
    EXPECT_TRUE(isFifo(r + "/dev/input/event0"));
    EXPECT_TRUE(isFifo(r + "/dev/input/event1"));
    // The table ends at the entry whose path is null. Each default is compared byte for byte,
    // including a trailing newline where the value has one.
    for (const board::NodeDefault* d = board::nodeDefaults(); d->path != nullptr; ++d) {
        EXPECT_TRUE(exists(r + d->path)) << d->path;
        EXPECT_EQ(test::readFile(r + d->path), d->value) << d->path;
    }
    // What the player's start reads of a fresh board: no cable, a battery in use, the
    // panel lit.
    EXPECT_EQ(test::readFile(r + board::kUsbState), "DISCONNECTED\n");
    EXPECT_EQ(test::readFile(r + board::kBatteryStatus), "Discharging\n");
    EXPECT_EQ(test::readFile(r + board::kHeadsetSwitch), "0");
    EXPECT_EQ(test::readFile(r + board::kSpdifSwitch), "0");
    EXPECT_EQ(test::readFile(r + board::kBacklight), "149");
    // Only card 2 was asked for; the board's own flash is always there.
    EXPECT_TRUE(exists(r + "/dev/block/mmcblk2p1"));
    // The same partition is also reachable under its controller's folder: 10218000 belongs to card
    // 2, and 10214000, used further down, to card 1.
    EXPECT_TRUE(exists(r + "/dev/block/platform/10218000.rksdmmc/mmcblk2p1"));
    EXPECT_FALSE(exists(r + "/dev/block/mmcblk1p1"));
    EXPECT_FALSE(exists(r + "/dev/block/sda"));
    EXPECT_TRUE(exists(r + "/dev/block/mmcblk0p1"));
}

TEST(RootBuilder, RebuildKeepsWhatThePlayerStoredAndFollowsTheCards) {
    TempDir host;
    TempDir music;
    ASSERT_TRUE(test::writeFile(music.path() + "/a.flac", "x"));
    RootOptions o;
    o.out = host.path();
    o.present[board::SLOT_CARD1] = true;
    ASSERT_EQ(buildDeviceRoot(o), 0);
    const std::string r = host.path();
    // The explicit length of 7 keeps the NUL after the six digits. Without it the string would end
    // at the NUL, and the test could not tell whether a rebuild preserves that byte.
    ASSERT_TRUE(test::writeFile(r + "/sys/class/codec/cs4398_volume", std::string("200196\0", 7)));
    ASSERT_TRUE(test::writeFile(r + "/data/tavro.db", "rows"));
    ASSERT_TRUE(test::writeFile(r + "/cards/sd1/song.mp3", "y"));
    // Stands for a mount left over from the previous run, which the next build has to clear.
    ASSERT_EQ(symlink((r + "/cards/sd1").c_str(), (r + "/mnt/firstsd").c_str()), 0);

    // Second build: card 1 out, card 2 linked to a host folder.
    RootOptions again;
    again.out = r;
    // Only link is set, not present: a linked slot counts as a card that is in, as the mmcblk2p1
    // check below shows.
    again.link[board::SLOT_CARD2] = music.path();
    ASSERT_EQ(buildDeviceRoot(again), 0);
    EXPECT_EQ(test::readFile(r + "/sys/class/codec/cs4398_volume"), std::string("200196\0", 7));
    EXPECT_EQ(test::readFile(r + "/data/tavro.db"), "rows");
    // Taking the card out removes its block nodes but leaves the files in its folder.
    EXPECT_EQ(test::readFile(r + "/cards/sd1/song.mp3"), "y");
    EXPECT_FALSE(exists(r + "/mnt/firstsd")) << "a fresh boot has nothing mounted";
    EXPECT_FALSE(exists(r + "/dev/block/mmcblk1p1"));
    EXPECT_TRUE(exists(r + "/dev/block/mmcblk2p1"));
    EXPECT_EQ(test::readFile(r + "/cards/sd2/a.flac"), "x");

    // A card folder with files is never swapped for a link.
    RootOptions link1;
    link1.out = r;
    link1.link[board::SLOT_CARD1] = music.path();
    // sd1 still holds song.mp3, so the build must fail instead of replacing the folder.
    EXPECT_EQ(buildDeviceRoot(link1), -1);
    EXPECT_EQ(test::readFile(r + "/cards/sd1/song.mp3"), "y");
    // A card 1 linked by an earlier build shows the host's music: the demo stays out.
    TempDir shown;
    ASSERT_TRUE(test::writeFile(shown.path() + "/own.flac", "z"));
    RootOptions linked;
    linked.out = host.path() + "/other";
    linked.link[board::SLOT_CARD1] = shown.path();
    ASSERT_EQ(buildDeviceRoot(linked), 0);
    RootOptions demo;
    demo.out = linked.out;
    demo.demo = true;
    // Starts as true, so that the false expected below can only have been written by the build.
    bool fresh = true;
    ASSERT_EQ(buildDeviceRoot(demo, &fresh), 0);
    EXPECT_FALSE(fresh);
    for (const char* demoFile : {"/Music", "/wallpaper.png", "/.tavro-demo-work", "/.tavro-demo"})
        EXPECT_FALSE(exists(shown.path() + demoFile)) << demoFile;
    // The demo options set neither present nor link for card 1, yet its node has to be there.
    EXPECT_TRUE(exists(linked.out + "/dev/block/mmcblk1p1"));

    RootOptions badLink;
    badLink.out = r;
    // A link to a host folder that does not exist makes the whole build fail.
    badLink.link[board::SLOT_USB] = music.path() + "/missing";
    EXPECT_EQ(buildDeviceRoot(badLink), -1);
}

TEST(DeviceRoot, ComesFromTheEnvironmentOnFirstUse) {
    // A fresh process, whose first look at the root reads TAVRO_ROOT.
    GTEST_FLAG_SET(death_test_style, test::freshDeathTestStyle());
    TempDir dir;
    // Set before the child process starts, so that the child inherits it. The two trailing slashes
    // must be stripped: "/tmp/x//" has to come back as "/tmp/x".
    setenv("TAVRO_ROOT", (dir.path() + "//").c_str(), 1);
    EXPECT_EXIT(
        {
            alarm(20);  // a hang fails the case instead of the whole run
            _exit(std::string(deviceRoot()) == dir.path() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("TAVRO_ROOT");
}

TEST_F(BoardEvents, CardsArriveAndLeaveAsOnTheBoard) {
    const std::string r = root.path();
    ASSERT_EQ(gVirtualBoard.insertCard(board::SLOT_CARD2), 0);
    EXPECT_TRUE(exists(r + "/dev/block/mmcblk2"));
    EXPECT_TRUE(exists(r + "/dev/block/platform/10218000.rksdmmc/mmcblk2p1"));
    EXPECT_TRUE(gVirtualBoard.isCardPresent(board::SLOT_CARD2));
    // Whole disk, then partition; host 2 in bits 8..15, kind 1 for the disk.
    ASSERT_EQ(heard.ids, (std::vector<int>{DBT_SDCARD_ARRIVAL, DBT_SDCARD_ARRIVAL}));
    // Worked through: 0x0202 shifted right by 8 gives host 2, and 0x10000 is the kind bit, set for
    // the disk and clear for the partition.
    EXPECT_EQ(heard.params[0], 0x10000 | 0x0202);
    EXPECT_EQ(heard.params[1], 0x0202);
    EXPECT_EQ(heard.firstLines[1],
              "add@/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:0001/block/mmcblk2/mmcblk2p1");

    // Assigning a new value keeps the address the sink was given, so recording goes on without
    // reconnecting.
    heard = Heard();
    ASSERT_EQ(gVirtualBoard.removeCard(board::SLOT_CARD1), 0);
    EXPECT_FALSE(exists(r + "/dev/block/mmcblk1p1"));
    EXPECT_FALSE(exists(r + "/dev/block/platform/10214000.rksdmmc/mmcblk1"));
    EXPECT_FALSE(gVirtualBoard.isCardPresent(board::SLOT_CARD1));
    ASSERT_EQ(heard.ids, (std::vector<int>{DBT_SDCARD_REMOVE, DBT_SDCARD_REMOVE}));
    // The mask keeps only the host byte, and 0x0100 means host 1, which is card 1.
    EXPECT_EQ(heard.params[0] & 0xFF00, 0x0100);
    EXPECT_NE(heard.firstLines[0].find("mmcblk1p1"), std::string::npos) << "partition first";

    heard = Heard();
    ASSERT_EQ(gVirtualBoard.insertCard(board::SLOT_USB), 0);
    EXPECT_TRUE(exists(r + "/dev/block/sda1"));
    ASSERT_EQ(gVirtualBoard.removeCard(board::SLOT_USB), 0);
    EXPECT_FALSE(exists(r + "/dev/block/sda"));
    // USB storage yields one message for each insert and each removal, where an SD slot yields
    // two.
    EXPECT_EQ(heard.ids, (std::vector<int>{DBT_OTG_STORAGE_ARRIVAL, DBT_OTG_STORAGE_REMOVE}));
}

TEST_F(BoardEvents, CablesHeadsetBatteryAndSpdif) {
    ASSERT_EQ(gVirtualBoard.setUsbCable(true), 0);
    EXPECT_EQ(nodeText(root, board::kUsbState), "CONFIGURED\n");
    ASSERT_EQ(gVirtualBoard.setHeadset(2), 0);
    EXPECT_EQ(nodeText(root, board::kHeadsetSwitch), "2");
    ASSERT_EQ(gVirtualBoard.setBattery(15, "Charging"), 0);
    EXPECT_EQ(nodeText(root, board::kBatteryCapacity), "15\n");
    EXPECT_EQ(nodeText(root, board::kBatteryStatus), "Charging\n");
    ASSERT_EQ(gVirtualBoard.setUsbCable(false), 0);
    EXPECT_EQ(nodeText(root, board::kUsbState), "DISCONNECTED\n");
    // One message per call, in call order. setBattery changes two nodes but still announces a
    // single change.
    EXPECT_EQ(heard.ids, (std::vector<int>{DBT_ANDROID_USB_CHANGE, DBT_CHANGE_HEADSET,
                                           DBT_BATTERY_CHANGE, DBT_ANDROID_USB_CHANGE}));

    // SPDIF is polled by the player, not announced.
    heard = Heard();
    ASSERT_EQ(gVirtualBoard.setSpdif(true), 0);
    EXPECT_EQ(nodeText(root, board::kCodecSpdif), "1");
    EXPECT_EQ(nodeText(root, board::kSpdifSwitch), "1");
    EXPECT_TRUE(heard.ids.empty());

    // Values out of range are refused with -1, and the headset node must keep the 2 written
    // earlier.
    EXPECT_EQ(gVirtualBoard.setHeadset(7), -1);
    EXPECT_EQ(gVirtualBoard.setBattery(101, "Full"), -1);
    EXPECT_EQ(nodeText(root, board::kHeadsetSwitch), "2");
}
