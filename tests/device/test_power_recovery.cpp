/*
 * Drives the power-off and backlight timers with a clock the tests set by hand, and checks the
 * command file that hands over to recovery. The timers report through the global message queue, so
 * a tick sets the clock, runs the task manager once and counts what the queue holds. Tick times
 * are offsets from base, so startAt0 has to come before tickAt. The recovery test puts a counter
 * in place of the board exit.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/PowerManager.h"
#include "device/Recovery.h"
#include "runtime/Message.h"
#include "runtime/Note.h"
#include "runtime/Thread.h"
#include "sim/CommandEmulation.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::makeDirs;
using tavro::test::readFile;

namespace {

struct Counts {
    int backlight = 0;
    int powerOff = 0;
};

// Empties the whole queue, other kinds of message included, so a message is counted by one call
// only.
Counts drain() {
    Counts c;
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
        if (m.message == VM_BACKLIGHTOFF) ++c.backlight;
        if (m.message == VM_POWEROFF) ++c.powerOff;
    }
    return c;
}

class PowerTimers : public ::testing::Test {
protected:
    void SetUp() override {
        drain();
        ASSERT_EQ(1, note.open());
        clock() = 7000000;
        Time::setClock([] { return clock(); });
    }
    void TearDown() override {
        power.stop();
        Time::setClock(nullptr);
    }
    static uint32_t& clock() {
        static uint32_t now = 0;
        return now;
    }
    // A fast clock: ticks at chosen times instead of waiting; activity and restarts
    // count from the clock's time.
    Counts tickAt(uint32_t ms) {
        clock() = base + ms;
        tasks.tick(clock());
        return drain();
    }
    void startAt0() {
        power.start(&note, &tasks);
        // Offsets count from the moment the timer itself recorded, not from the clock value set in
        // SetUp.
        base = power.mBacklightOffTask.mLastRun;
        // Messages of this tick stay queued and are counted by the next tickAt, so the check for
        // no early firing covers them too.
        tasks.tick(base);
    }

    test::TempRoot root;
    Note note;
    TimingTaskManger tasks;
    PowerManager power;
    uint32_t base = 0;
};

TEST_F(PowerTimers, DefaultsFireAndActivityRestartsThem) {
    note.setInt("system_force_power_off_time", 3600000);
    startAt0();
    EXPECT_EQ(30000, power.getBacklightOffTime());
    EXPECT_EQ(1200000, power.getAutoPowerOffTime());
    EXPECT_EQ(-1, power.getForcePowerOffTime());

    EXPECT_EQ(0, tickAt(29990).backlight);
    EXPECT_EQ(1, tickAt(30000).backlight);
    // Activity at 50 s: the next blanking request comes 30 s later, not at 60 s.
    tickAt(50000);
    power.userActivity();
    // Whatever is queued by now is dropped, so the next count belongs to the tick at 60 s.
    drain();
    EXPECT_EQ(0, tickAt(60000).backlight);
    EXPECT_EQ(1, tickAt(80000).backlight);

    // Activity at 50 s restarts the power-off timer as well: 50 s + 1200 s makes it due at 1250 s.
    Counts late = tickAt(50000 + 1200000);
    EXPECT_EQ(1, late.powerOff);
    // The force timer stays off after a restart, whatever the store holds.
    EXPECT_EQ(-1, power.mForcePowerOffTask.mPeriod);
    EXPECT_EQ(3600000, [&] {
        int v = 0;
        note.getInt("system_force_power_off_time", &v);
        return v;
    }());
}

TEST_F(PowerTimers, SettersStoreMillisecondsAndNever) {
    startAt0();
    power.setAutoPowerOffTime(-1);
    EXPECT_EQ(-1, power.getAutoPowerOffTime());
    EXPECT_EQ(0, tickAt(5000000).powerOff);

    // The setter takes seconds and the store holds milliseconds: 600 becomes 600000.
    power.setAutoPowerOffTime(600);
    int stored = 0;
    note.getInt("system_auto_power_off_time", &stored);
    EXPECT_EQ(600000, stored);
    // The setter restarts the countdown, so offsets are now counted from the time of the call.
    base = clock();
    EXPECT_EQ(0, tickAt(599000).powerOff);
    EXPECT_EQ(1, tickAt(600000).powerOff);

    power.setBacklightOffTime(-5);  // negative would fire every tick
    EXPECT_EQ(-1, power.getBacklightOffTime());
    power.setForcePowerOffTime(3600);
    note.getInt("system_force_power_off_time", &stored);
    EXPECT_EQ(3600000, stored);

    PowerManager again;
    again.start(&note, &tasks);
    EXPECT_EQ(-1, again.getForcePowerOffTime());
    EXPECT_EQ(600000, again.getAutoPowerOffTime());
    again.stop();
}

TEST_F(PowerTimers, DamagedStoredTimesFallBackToTheDefaults) {
    // 0 and 999 give way to the defaults, -1 is kept as never, and 60000 is taken as stored.
    struct Case {
        int stored, backlight, autoOff;
    } cases[] = {{0, 30000, 1200000}, {999, 30000, 1200000}, {-1, -1, -1}, {60000, 60000, 60000}};
    for (const Case& c : cases) {
        note.setInt("system_backlight_off_time", c.stored);
        note.setInt("system_auto_power_off_time", c.stored);
        startAt0();
        EXPECT_EQ(c.backlight, power.getBacklightOffTime()) << c.stored;
        EXPECT_EQ(c.autoOff, power.getAutoPowerOffTime()) << c.stored;
        // Nothing fires in the first ticks after start.
        Counts early = tickAt(20);
        EXPECT_EQ(0, early.backlight + early.powerOff) << c.stored;
    }
}

int gExits = 0;
void countExit(int how) {
    if (how == kBoardRecovery) ++gExits;
}

TEST(RecoveryHandOver, CommandFileBytesThenReboot) {
    test::TempRoot root;
    setBoardExitHook(countExit);
    gExits = 0;
    // The command folder doesn't exist yet: the call fails and must not leave the board.
    EXPECT_EQ(-1, recovery());
    EXPECT_EQ(0, gExits);

    makeDirs(root.at("/cache/recovery"));
    EXPECT_EQ(0, install());
    std::string command = readFile(root.at(kRecoveryCommandFile));
    // 17 characters of option and 27 of path make 44, so no newline or null byte follows.
    EXPECT_EQ(44u, command.size());
    EXPECT_EQ("--update_rkimage=/mnt/external_sd/update.img", command);
    EXPECT_EQ(0, recovery());
    EXPECT_EQ("--wipe_all", readFile(root.at(kRecoveryCommandFile)));
    EXPECT_EQ(2, gExits);
    setBoardExitHook(nullptr);
}

}  // namespace
