/*
 * Runs DeviceManager against a board made of plain files and checks what it leaves behind. The
 * fixture fills a temporary root with nodes; a test then changes nodes or stored settings, calls
 * the manager, and reads the nodes, the stored settings and the message queue. What start should
 * pick up has to be in place before that call. Time is checked through the counted pauses, and the
 * cable poll is driven by hand instead of waiting for its period.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "device/DeviceManager.h"
#include "runtime/KernelListener.h"
#include "runtime/Message.h"
#include "runtime/Note.h"
#include "runtime/Shell.h"
#include "runtime/Thread.h"
#include "tests/support/BoardNodes.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::makeDirs;
using tavro::test::readFile;
using tavro::test::writeFile;

namespace {

class Board : public ::testing::Test {
protected:
    void SetUp() override {
        // The message queue is global: what an earlier test left there would be counted in this
        // one.
        test::drainMessages();
        // Away from the board's defaults wherever start writes, so its writes show.
        std::vector<test::NodeText> away = test::kCodecCleared;
        away.insert(away.end(), {{node::kCodecMute, "1"},
                                 {node::kBacklight, "0"},
                                 {node::kCpuMinFreq, "0"},
                                 {node::kCpuMaxFreq, "0"}});
        ASSERT_TRUE(test::writeBoardNodes(root, away));
        ASSERT_TRUE(test::makeCardFolders(root));
        ASSERT_EQ(1, note.open());
    }
    // Stops the manager while tasks still exists: tasks is declared after dm and so is destroyed
    // before it. The codec pause test never starts dm, so stop must also work on an unstarted
    // manager.
    void TearDown() override { dm.stop(); }
    void set(const char* node, const std::string& text) { test::setNode(root, node, text); }
    int value(const char* node) { return test::nodeValue(root, node); }
    int stored(const char* key) {
        // No test expects -999, so a key that was not stored shows up as a mismatch.
        int v = -999;
        note.getInt(key, &v);
        return v;
    }
    // Empties the whole queue and counts the changes with this id. Messages with other ids are
    // lost, so two ids can't be counted one after the other from the same batch.
    int deviceChanges(int id) {
        int n = 0;
        Message m;
        while (gMessageQueue.peekMessage(&m))
            if (m.message == VM_DEVICECHANGE && m.param1 == id) ++n;
        return n;
    }

    test::SleepCounter sleeps;
    test::TempRoot root;
    Note note;
    DeviceManager dm;
    TimingTaskManger tasks;
};

TEST_F(Board, StartDrivesTheBoardFromDefaults) {
    dm.start(&note, &tasks);
    EXPECT_EQ(165165, value(node::kCodecVolume));
    EXPECT_EQ(1, value(node::kCodecFilter));
    EXPECT_EQ(1, value(node::kCodecMode));
    EXPECT_EQ(0, value(node::kCodecMute));
    EXPECT_EQ(1, value(node::kLineMute));
    EXPECT_EQ(149, value(node::kBacklight));
    EXPECT_EQ(216000, value(node::kCpuMinFreq));
    EXPECT_EQ(408000, value(node::kCpuMaxFreq));
    EXPECT_EQ(1, stored("system_usb_mode"));
    EXPECT_EQ(1, stored("system_gaingital_filter"));
    EXPECT_EQ(70, dm.getBrightness());
    EXPECT_EQ(0, dm.isPresent(PRESENT_SPDIF));
    EXPECT_EQ(0, deviceChanges(DBT_ANDROID_USB_CHANGE));
    std::string text = readFile(root.at(node::kCodecVolume));
    // The explicit length of 7 keeps the NUL in the expected string: the manager writes its
    // terminator into the node along with the digits.
    EXPECT_EQ(std::string("165165\0", 7), text);
}

TEST_F(Board, StartRestoresStoredSettingsAndReportsACablePluggedBefore) {
    note.setInt("system_volume", 200);
    note.setInt("system_lr_balance", -4);
    note.setInt("system_bright", 150);
    set(node::kUsbState, "CONFIGURED\n");
    set(node::kCodecSpdif, "1");
    dm.start(&note, &tasks);
    // The thousands hold one channel and the units the other; a negative balance lowers the units:
    // 200 and 200 - 4 = 196 give 200196.
    EXPECT_EQ(200196, value(node::kCodecVolume));
    EXPECT_EQ(201, value(node::kBacklight));
    // The stored 150 is limited to 100, and the limited value is stored back.
    EXPECT_EQ(100, stored("system_bright"));
    EXPECT_EQ(1, deviceChanges(DBT_ANDROID_USB_CHANGE));
    EXPECT_EQ(1, dm.isPresent(PRESENT_SPDIF));
}

// Volume and balance fall back separately: 999 becomes 165, a balance of 50 becomes 0, and with -3
// and -4 only the volume is replaced, giving 165161. Starting again without a stop has to reread
// the settings without listing the poll a second time.
TEST_F(Board, DamagedStoredAudioSettingsFallBackAndRestartsKeepOnePoll) {
    struct Case {
        int volume, balance, written;
    } cases[] = {{999, 0, 165165}, {200, 50, 200200}, {-3, -4, 165161}, {40, -2, 40038}};
    for (const Case& c : cases) {
        note.setInt("system_volume", c.volume);
        note.setInt("system_lr_balance", c.balance);
        dm.start(&note, &tasks);
        EXPECT_EQ(c.written, value(node::kCodecVolume)) << c.volume << " " << c.balance;
    }
    EXPECT_EQ(40, dm.getVolume());
    // Started four times, the poll is still listed once: one change, one report.
    set(node::kCodecSpdif, "1");
    // Called only to empty the queue, so that the count below covers this one tick.
    deviceChanges(DBT_SPIF_ARRIVAL);
    // One second ahead, because the poll's period is 1000 ms.
    tasks.tick(Time::getMillisecond() + 1000);
    EXPECT_EQ(1, deviceChanges(DBT_SPIF_ARRIVAL));
}

// The start switches the codec to the stored USB mode's codec mode; one already in it
// is not switched again, so the start does not pause for it.
TEST_F(Board, StartPausesForTheCodecOnlyWhenItsModeChanges) {
    const struct {
        const char* before;
        // A text that is no number counts as a different mode, so it costs the same 100 ms as a
        // real switch.
        uint32_t pausedMs;
    } cases[] = {{"1", 0}, {"3", 100}, {"0", 100}, {"garbage", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        set(node::kCodecMode, c.before);
        // A new manager for each case carries no remembered mode over from the one before.
        DeviceManager fresh;
        sleeps.reset();
        fresh.start(&note, &tasks);
        EXPECT_EQ(sleeps.total(), c.pausedMs);
        EXPECT_EQ(1, value(node::kCodecMode));
        EXPECT_EQ(1, fresh.getCodecMode());
        fresh.stop();
    }
}

TEST_F(Board, RefusedWritesAreFailuresAndNotRememberedAsTheMode) {
    dm.start(&note, &tasks);
    // A node that takes the open but refuses the value when it reaches the driver.
    std::string mode = root.at(node::kCodecMode);
    unlink(mode.c_str());
    // Opening /dev/full works, but writing to it fails with "no space left".
    ASSERT_EQ(0, symlink("/dev/full", mode.c_str()));
    EXPECT_EQ(0, dm.setDeviceValue(node::kCodecMode, 3));
    EXPECT_EQ(0, dm.setOutputMode(3));
    EXPECT_EQ(0, dm.setOutputMode(1));

    // The link has to go first; otherwise the next write would follow it into /dev/full.
    unlink(mode.c_str());
    set(node::kCodecMode, "0");
    // The node now holds 0. A manager that took mode 1 as already set, since start had set it,
    // would skip the write and leave the 0.
    EXPECT_EQ(1, dm.setOutputMode(1));
    EXPECT_EQ(1, value(node::kCodecMode));
    EXPECT_EQ(1, dm.setDeviceValue(node::kCodecMode, 2));
}

TEST_F(Board, VolumeBalanceAndGainFormula) {
    dm.start(&note, &tasks);
    dm.setVolume(200);
    dm.setBalance(-4);
    EXPECT_EQ(200196, value(node::kCodecVolume));
    dm.setBalance(3);
    dm.setGainFilter(0);
    // Gain filter 0 takes 12 off both parts, and a positive balance lowers the thousands: 200 - 12
    // - 3 = 185 and 200 - 12 = 188.
    EXPECT_EQ(185188, value(node::kCodecVolume));
    EXPECT_EQ(0, stored("system_gaingital_filter"));

    // Out-of-range values are ignored, not limited: volume, balance, node and stored volume stay
    // as they were.
    dm.setVolume(300);
    dm.setBalance(11);
    EXPECT_EQ(200, dm.getVolume());
    EXPECT_EQ(3, dm.getBalance());
    EXPECT_EQ(185188, value(node::kCodecVolume));
    EXPECT_EQ(200, stored("system_volume"));

    // Line-out: the balance is kept but the DAC is left alone.
    set(node::kHeadsetSwitch, "2");
    dm.setBalance(5);
    EXPECT_EQ(5, dm.getBalance());
    EXPECT_EQ(5, stored("system_lr_balance"));
    EXPECT_EQ(185188, value(node::kCodecVolume));
    dm.setOutputLevel(255);
    // The output level takes the balance, 255 - 5 = 250, but not the 12 of the gain filter, which
    // is still 0.
    EXPECT_EQ(250255, value(node::kCodecVolume));
    // Parts are clamped to the DAC's range.
    set(node::kHeadsetSwitch, "0");
    dm.setGainFilter(1);
    dm.setBalance(-10);
    dm.setVolume(5);
    // The units would be 5 - 10 = -5 and are held at 0, while the thousands stay 5.
    EXPECT_EQ(5000, value(node::kCodecVolume));
}

TEST_F(Board, BrightnessAndCpuLimits) {
    dm.start(&note, &tasks);
    struct Case {
        int in, written, kept;
    } cases[] = {{100, 201, 100}, {150, 201, 100}, {-5, 30, 0}, {70, 149, 70}};
    for (const Case& c : cases) {
        dm.setBrightness(c.in);
        EXPECT_EQ(c.written, value(node::kBacklight)) << c.in;
        EXPECT_EQ(c.kept, dm.getBrightness()) << c.in;
        EXPECT_EQ(c.kept, stored("system_bright")) << c.in;
    }
    // Each limit is moved into the supported range: the minimum up to 216000, the maximum down to
    // 1320000.
    dm.setCpuFreq(100000, 2000000);
    EXPECT_EQ(216000, value(node::kCpuMinFreq));
    EXPECT_EQ(1320000, value(node::kCpuMaxFreq));
    dm.setCpuFreq(408000, 408000);
    EXPECT_EQ(408000, value(node::kCpuMinFreq));
    dm.setCpuFreq(900000, 500000);  // crossed: nothing
    EXPECT_EQ(408000, value(node::kCpuMinFreq));
    EXPECT_EQ(408000, value(node::kCpuMaxFreq));
}

TEST_F(Board, UsbAudioOutputGivesUpAfterThreeAttempts) {
    dm.start(&note, &tasks);
    sleeps.reset();
    // Without the playback device the request fails after 15100 ms of pauses in all, and the codec
    // ends in mode 1.
    EXPECT_EQ(0, dm.setOutputMode(2));
    EXPECT_EQ(1, value(node::kCodecMode));
    EXPECT_EQ(15100u, sleeps.total());
    // The failed request is not remembered as done: asking again tries again.
    set(node::kUsbAudioDevice, "");
    EXPECT_EQ(1, dm.setOutputMode(2));
    EXPECT_EQ(2, value(node::kCodecMode));
    // Asking for the mode already reached is a success too, while the unknown mode 4 is refused.
    EXPECT_EQ(1, dm.setOutputMode(2));
    EXPECT_EQ(0, dm.setOutputMode(4));
    dm.setVolume(100);
    EXPECT_EQ(1, dm.setOutputMode(3));
    EXPECT_EQ(3, value(node::kCodecMode));
    // Mode 3 leaves the DAC muted, unlike the state after start.
    EXPECT_EQ(1, value(node::kCodecMute));
}

TEST_F(Board, SpdifPollReportsEachChangeOnce) {
    dm.start(&note, &tasks);
    DeviceStateTimingTask& task = dm.mDeviceStateTask;
    EXPECT_EQ(1000, task.mPeriod);
    EXPECT_EQ(1, task.getState());
    task.process(0);
    EXPECT_EQ(0, deviceChanges(DBT_SPIF_ARRIVAL));
    set(node::kCodecSpdif, "1");
    task.process(0);
    // The second call sees the same level and must add no report; the count of 1 below covers both
    // calls.
    task.process(0);
    EXPECT_EQ(1, deviceChanges(DBT_SPIF_ARRIVAL));
    set(node::kCodecSpdif, "0");
    task.process(0);
    task.process(0);
    EXPECT_EQ(1, deviceChanges(DBT_SPIF_REMOVE));
    // A missing node counts as a plugged cable.
    unlink(root.at(node::kCodecSpdif).c_str());
    task.process(0);
    EXPECT_EQ(1, deviceChanges(DBT_SPIF_ARRIVAL));
}

TEST_F(Board, CardsAreMountedAndExportedToTheComputer) {
    test::addCard(root, board::SLOT_CARD1, "exfat");
    test::addCard(root, board::SLOT_CARD1, "exfat", true);
    test::addCard(root, board::SLOT_CARD2, "vfat", true);
    test::addCard(root, board::SLOT_USB, "vfat");
    writeFile(root.at("/cards/sd2/b.mp3"), "b");
    dm.start(&note, &tasks);
    EXPECT_EQ(1, dm.isPresent(PRESENT_CARD1));
    EXPECT_EQ(1, dm.isPresent(PRESENT_CARD2));
    EXPECT_EQ(1, dm.isPresent(PRESENT_USB_STORAGE));
    EXPECT_EQ("b", readFile(root.at("/mnt/external_sd/b.mp3")));
    struct stat st;
    EXPECT_EQ(0, lstat(root.at("/mnt/usb_storage").c_str(), &st));

    dm.initUsbComputerLun();
    // The computer gets card 1's partition as the first unit and card 2's whole disk as the
    // second.
    EXPECT_EQ("/dev/block/mmcblk1p1\n", readFile(root.at(node::kLun0File)));
    EXPECT_EQ("/dev/block/mmcblk2\n", readFile(root.at(node::kLun1File)));
    ASSERT_EQ(0, lstat(root.at("/mnt/external_sd").c_str(), &st));
    // lstat looks at the entry itself: during the export the mount point is no link to the card,
    // so the player can't reach files the computer is using.
    EXPECT_FALSE(S_ISLNK(st.st_mode));

    dm.exitUsbComputerLun();
    EXPECT_EQ("\n", readFile(root.at(node::kLun0File)));
    EXPECT_EQ("\n", readFile(root.at(node::kLun1File)));
    // The card is mounted again after the export, with its file unchanged.
    EXPECT_EQ("b", readFile(root.at("/mnt/external_sd/b.mp3")));
}

// The status word is matched without regard to case, and "Not charging" counts as discharging, 3.
// An unknown, empty or missing status gives 0, whereas a missing capacity gives -1, which can't be
// confused with an empty battery.
TEST_F(Board, BatteryCableAndUsbModes) {
    struct Case {
        const char* text;
        int status;
    } cases[] = {{"Charging\n", 1}, {"full\n", 4}, {"Discharging\n", 3},
                 {"Unknown\n", 0},  {"", 0},       {"Not charging\n", 3}};
    for (const Case& c : cases) {
        set(node::kBatteryStatus, c.text);
        EXPECT_EQ(c.status, dm.getBatteryStatus()) << c.text;
    }
    unlink(root.at(node::kBatteryStatus).c_str());
    EXPECT_EQ(0, dm.getBatteryStatus());
    // The 80 comes from the nodes SetUp wrote; this test has not set a capacity.
    EXPECT_EQ(80, dm.getBatteryCapacity());
    unlink(root.at(node::kBatteryCapacity).c_str());
    EXPECT_EQ(-1, dm.getBatteryCapacity());

    EXPECT_EQ(0, dm.isUsbConnected());
    set(node::kUsbState, "CONFIGURED\n");
    EXPECT_EQ(1, dm.isUsbConnected());
    set(node::kUsbState, "");
    EXPECT_EQ(0, dm.isUsbConnected());

    dm.start(&note, &tasks);
    dm.setUSBComputerConnectionMode(2);
    EXPECT_EQ(3, value(node::kCodecMode));
    // Connection mode 2 puts the codec in mode 3 but is not stored, so the setting stays 1.
    // Connection mode 3 is stored and puts the codec back in mode 1.
    EXPECT_EQ(1, stored("system_usb_mode"));
    dm.setUSBComputerConnectionMode(3);
    EXPECT_EQ(1, value(node::kCodecMode));
    EXPECT_EQ(3, stored("system_usb_mode"));
    EXPECT_EQ(3, dm.getUsbMode());
}

}  // namespace
