/*
 * Checks key repeat, periodic tasks, view timers and the blocking ring buffer. Most tests pass
 * clock values straight into process, tick, dueIn or serveViewTimers, so no real waiting is
 * needed; the last ones start a thread and check that it sleeps until woken. Keys come out through
 * a sink callback, view timers as VM_TIMER messages in the global queue, which the view timer
 * tests therefore empty first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/ViewManager.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "runtime/TimingTask.h"

namespace tavro {
namespace {

// An odd parameter means the key is down, with 1 for the press itself and roughly the held
// milliseconds for repeats. An even one is the release.
struct Posted {
    int32_t code;
    int32_t parameter;
};

// Takes no lock, so it suits tests that run the task on their own thread; the threaded key test
// brings its own sink.
void collect(int32_t code, int32_t parameter, void* ctx) {
    static_cast<std::vector<Posted>*>(ctx)->push_back({code, parameter});
}

// Drives the key task on a simulated clock, one pass every 5 ms as the timer thread does.
struct KeyClock {
    KeyTimingTask task;
    std::vector<Posted> posted;
    uint32_t now = 100000;
    // The task keeps the address of posted, so a copied KeyClock would still write into the
    // original's vector.
    KeyClock() { task.setKeySink(collect, &posted); }
    void runFor(uint32_t ms) {
        // runFor(10) makes two passes, at now + 5 and now + 10.
        for (uint32_t t = 0; t < ms; t += 5) {
            now += 5;
            task.process(now);
        }
    }
};

// Press and release are both waiting before the first pass, yet neither may be lost or merged.
TEST(KeyTimingTask, QuickTapGivesPressThenEvenRelease) {
    KeyClock k;
    k.task.pushKey(115 | KeyTimingTask::kPressBit);
    k.task.pushKey(115);
    k.runFor(10);
    ASSERT_EQ(k.posted.size(), 2u);
    EXPECT_EQ(k.posted[0].code, 115);
    EXPECT_EQ(k.posted[0].parameter, 1);
    EXPECT_EQ(k.posted[1].code, 115);
    EXPECT_EQ(k.posted[1].parameter % 2, 0);
    EXPECT_LT(k.posted[1].parameter, 20);
}

TEST(KeyTimingTask, HoldingOneSecondRepeatsAfter300ThenEvery100) {
    KeyClock k;
    k.task.pushKey(114 | KeyTimingTask::kPressBit);
    k.runFor(1010);
    k.task.pushKey(114);
    k.runFor(5);
    ASSERT_GE(k.posted.size(), 3u);
    EXPECT_EQ(k.posted.front().parameter, 1);
    std::vector<int32_t> repeats;
    // Skips the press at the front and the release at the back. Writing i + 1 < size avoids
    // subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < k.posted.size(); ++i) {
        EXPECT_EQ(k.posted[i].parameter & 1, 1);
        repeats.push_back(k.posted[i].parameter);
    }
    // 300, 400, ... 1000 (each within one 5 ms pass).
    ASSERT_EQ(repeats.size(), 8u);
    // The tolerance covers one 5 ms pass and the low bit that marks the key as down.
    for (size_t i = 0; i < repeats.size(); ++i) EXPECT_NEAR(repeats[i], 300 + 100 * int(i), 6) << i;
    Posted release = k.posted.back();
    EXPECT_EQ(release.parameter & 1, 0);
    EXPECT_NEAR(release.parameter, 1000, 10);
}

TEST(KeyTimingTask, CodeIsTruncatedToEightBitsAndZeroPostsNothing) {
    KeyClock k;
    k.task.pushKey(0x100 | KeyTimingTask::kPressBit);  // code 0 after truncation
    k.runFor(5);
    EXPECT_TRUE(k.posted.empty());
}

// 32 words of 4 bytes fill all 128 bytes, so no slot is kept free. The 33rd write must wait until
// a read frees 4 bytes, and its value 99 comes out last, after 1 to 31. Reading an empty ring
// returns 0 at once.
TEST(RingBuffer, WrapsAndBlocksTheWriterWhenFull) {
    RingBuffer ring;
    ring.setCapacity(128);
    uint32_t v = 0;
    for (uint32_t i = 0; i < 32; ++i) ring.write(&i, 4);
    EXPECT_EQ(ring.available(), 128u);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        uint32_t x = 99;
        ring.write(&x, 4);
        written = true;
    });
    sleep(30);
    EXPECT_FALSE(written.load());
    ASSERT_EQ(ring.read(&v, 4), 4u);
    EXPECT_EQ(v, 0u);
    writer.join();
    EXPECT_TRUE(written.load());
    for (uint32_t i = 1; i < 32; ++i) {
        ASSERT_EQ(ring.read(&v, 4), 4u);
        EXPECT_EQ(v, i);
    }
    ASSERT_EQ(ring.read(&v, 4), 4u);
    EXPECT_EQ(v, 99u);
    EXPECT_EQ(ring.read(&v, 4), 0u);
}

struct CountingTask : TimingTask {
    int runs = 0;
    int process(uint32_t) override { return ++runs; }
};

// Global so that the clock lambda can read it without a capture.
uint32_t gTaskClock = 0;

TEST(TimingTaskManger, RunsOnlyRunningTasksWhosePeriodElapsed) {
    TimingTaskManger m;
    CountingTask a, b, never;
    a.setPeriod(100);
    a.setState(1);
    a.mLastRun = 1000;
    b.setPeriod(100);  // stopped
    never.setPeriod(-1);
    never.setState(1);
    m.add(&a);
    m.add(&b);
    m.add(&never);
    // 1099 - 1000 = 99 is short of the period of 100, while 1100 is exactly due: reaching the
    // period is enough for a task.
    m.tick(1099);
    EXPECT_EQ(a.runs, 0);
    m.tick(1100);
    EXPECT_EQ(a.runs, 1);
    m.tick(1150);
    // Restarts from now, not from the last tick: ticks come only when something is due.
    gTaskClock = 1160;
    Time::setClock([] { return gTaskClock; });
    // Moves the start to 1160. Without it the task would be due at 1200 and the tick at 1259 would
    // run it; now it first runs at 1260.
    a.reset();
    // Ends the fixed clock at once, since later tests need the real time.
    Time::setClock(nullptr);
    m.tick(1259);
    EXPECT_EQ(a.runs, 1);
    m.tick(1260);
    EXPECT_EQ(a.runs, 2);
    EXPECT_EQ(b.runs, 0);
    EXPECT_EQ(never.runs, 0);
    m.remove(&a);
    m.tick(5000);
    EXPECT_EQ(a.runs, 2);
    {
        TimingTaskManger gone;
        gone.add(&b);
        gone.remove(&b);
    }
    b.reset();  // no longer refers to the destroyed manager
}

// The timer thread reads the clock, then another thread (re)starts a task or a view timer
// before the thread looks at it: the start lies after the tick's time, which is not due.
TEST(TimingTaskManger, AStartLaterThanTheTickIsNotDue) {
    TimingTaskManger m;
    CountingTask power;
    power.setPeriod(1200000);
    m.add(&power);
    power.setState(1);
    uint32_t started = power.mLastRun;
    // The elapsed time is -3, which as an unsigned number is 4294967293 and would far exceed the
    // period of 1200000.
    m.tick(started - 3);
    EXPECT_EQ(power.runs, 0);
    m.tick(started + 1200000);
    EXPECT_EQ(power.runs, 1);
    m.remove(&power);

    ViewManager vm;
    Message msg;
    while (gMessageQueue.peekMessage(&msg)) {
    }
    View* v = reinterpret_cast<View*>(uintptr_t(64));
    uint32_t before = Time::getMillisecond();
    vm.setTimer(v, 3, 2000);
    // The timer was set at or after before, so this tick lies ahead of its start and must post
    // nothing.
    vm.serveViewTimers(before - 3);
    EXPECT_EQ(gMessageQueue.count(), 0);
    vm.killTimers(v);
}

// Only an identity for the timer records. No View exists at this address, so nothing may read
// through it; the factor 64 keeps the addresses distinct and aligned.
View* fakeView(uintptr_t n) {
    return reinterpret_cast<View*>(n * 64);
}

// Empties the whole queue, including messages that do not match, and counts those for this view
// and timer id.
int drainTimers(View* v, int id) {
    int n = 0;
    Message m;
    while (gMessageQueue.peekMessage(&m))
        if (m.view == v && m.message == VM_TIMER && m.param1 == id) ++n;
    return n;
}

TEST(ViewTimers, WaitingTimerMessageBlocksTheNextAndOtherIdsStillFire) {
    ViewManager vm;
    View* v = fakeView(5);
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
    }
    vm.setTimer(v, 1, 100);
    vm.setTimer(v, 2, 100);
    uint32_t t0 = Time::getMillisecond();
    vm.serveViewTimers(t0 + 100);  // not strictly more than the period
    EXPECT_EQ(gMessageQueue.count(), 0);
    vm.serveViewTimers(t0 + 101);
    vm.serveViewTimers(t0 + 300);  // id 1 and 2 still waiting: nothing new
    EXPECT_EQ(gMessageQueue.count(), 2);
    ASSERT_EQ(gMessageQueue.peekMessage(&m), 1);  // take one: id 2 (set last, at the head)
    EXPECT_EQ(m.param1, 2);
    vm.serveViewTimers(t0 + 500);
    // Still the one message from t0 + 101. The pass at t0 + 500 could post only id 2 again, and
    // draining discards that message too.
    EXPECT_EQ(drainTimers(v, 1), 1);
    EXPECT_EQ(vm.killTimer(v, 7), 0);
    EXPECT_EQ(vm.killTimer(v, 1), 1);
    // The handle in param2 names the record.
    vm.serveViewTimers(t0 + 700);
    ASSERT_EQ(gMessageQueue.peekMessage(&m), 1);
    EXPECT_EQ(m.param1, 2);
    // Without a view, the handle from the message is enough to find and remove the timer.
    EXPECT_EQ(vm.killTimer(nullptr, m.param2), 1);
    vm.serveViewTimers(t0 + 900);
    EXPECT_EQ(gMessageQueue.count(), 0);
    EXPECT_EQ(vm.setTimer(nullptr, 3, 10), 0);
    EXPECT_EQ(vm.killTimers(v), 0);
}

// The timer thread sleeps until the soonest of these is due.
TEST(TimingTaskManger, DueInIsTheSoonestRunningTaskWithAPeriod) {
    // The result is period minus elapsed time: 100 - 30 = 70. An overdue task gives 0, never a
    // negative number, because -1 means that nothing is due at all. A start 5 ms ahead lengthens
    // the wait to 40 + 5 = 45.
    struct Case {
        int state;
        int period;
        uint32_t lastRun;
    };
    const uint32_t now = 50000;
    const struct {
        std::vector<Case> tasks;
        int due;
    } cases[] = {
        {{}, -1},
        {{{0, 100, now}}, -1},                      // stopped
        {{{1, -1, now}}, -1},                       // never runs
        {{{1, 100, now - 30}}, 70},                 //
        {{{1, 100, now - 300}}, 0},                 // overdue
        {{{1, 1000, now}, {1, 40, now - 10}}, 30},  // the sooner of two
        {{{1, 40, now + 5}}, 45},                   // started after the tick's time
    };
    for (const auto& c : cases) {
        TimingTaskManger m;
        // Sized once, so the addresses handed to the manager stay valid.
        std::vector<CountingTask> tasks(c.tasks.size());
        for (size_t i = 0; i < tasks.size(); ++i) {
            tasks[i].setPeriod(c.tasks[i].period);
            tasks[i].setState(c.tasks[i].state);
            tasks[i].mLastRun = c.tasks[i].lastRun;
            m.add(&tasks[i]);
        }
        EXPECT_EQ(m.dueIn(now), c.due) << c.tasks.size() << " tasks";
        // The vector is destroyed before the manager, which was declared first, so the tasks have
        // to leave the list here.
        for (CountingTask& t : tasks) m.remove(&t);
    }
}

// Between keys the key task asks for nothing; a record is due at its period, a held key
// at its next repeat.
TEST(KeyTimingTask, IsDueOnlyWithARecordWaitingOrAKeyHeld) {
    KeyClock k;
    k.task.setPeriod(5);
    k.task.setState(1);
    // Set by hand because the test calls process directly instead of letting a manager tick the
    // task.
    k.task.mLastRun = k.now;
    uint32_t at = 0;
    EXPECT_EQ(k.task.nextRun(&at), 0);
    k.task.pushKey(115 | KeyTimingTask::kPressBit);
    ASSERT_EQ(k.task.nextRun(&at), 1);
    EXPECT_EQ(at, k.now + 5);
    k.now += 5;
    k.task.process(k.now);
    k.task.mLastRun = k.now;
    ASSERT_EQ(k.task.nextRun(&at), 1);
    EXPECT_EQ(at, k.now + 300);  // the first repeat
    k.task.pushKey(115);
    k.now += 20;
    k.task.process(k.now);
    EXPECT_EQ(k.task.nextRun(&at), 0);
    k.task.setState(0);
    k.task.pushKey(114 | KeyTimingTask::kPressBit);
    EXPECT_EQ(k.task.nextRun(&at), 0);  // stopped
}

TEST(ViewTimers, DueInCountsFromTheLastFireAndIsStrictlyPastThePeriod) {
    ViewManager vm;
    EXPECT_EQ(vm.viewTimersDueIn(Time::getMillisecond()), -1);
    uint32_t t0 = Time::getMillisecond();
    vm.setTimer(fakeView(7), 1, 500);
    vm.setTimer(fakeView(7), 2, 100);
    int due = vm.viewTimersDueIn(t0);
    // Firing needs strictly more than 100 ms, hence 101. The upper bound allows for the clock
    // moving on between reading t0 and setting the timer.
    EXPECT_GE(due, 101);
    EXPECT_LE(due, 101 + int(Time::getMillisecond() - t0));
    EXPECT_EQ(vm.viewTimersDueIn(t0 + 1000), 0);
    vm.killTimers(fakeView(7));
}

bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) sleep(10);
    return done();
}

// The timer thread sleeps with nothing due, and a new view timer wakes it in time.
TEST(TimerThread, SleepsUntilWokenAndServesANewTimer) {
    // serveTimers sleeps inside, so passes grows only when it returns. It must stay 0 until
    // setTimer wakes the thread from an open-ended sleep.
    ViewManager vm;
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
    }
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<int> lastWait{0};
    std::thread timer([&] {
        while (!stop.load()) {
            lastWait.store(vm.serveTimers());
            passes.fetch_add(1);
        }
    });
    sleep(50);
    EXPECT_EQ(passes.load(), 0) << "a thread with nothing due keeps waking";

    View* v = fakeView(9);
    vm.setTimer(v, 4, 20);
    EXPECT_TRUE(eventually([&] { return gMessageQueue.hasMessage(v, VM_TIMER, 4) == 1; }));
    EXPECT_GE(passes.load(), 1);
    EXPECT_GE(lastWait.load(), 0) << "a timer listed: the sleep has an end";
    vm.killTimers(v);
    // Stop is set before the wake; the other way round the thread could find it still false and go
    // back to sleep.
    stop.store(true);
    vm.mTimingTaskManager.wake();
    timer.join();
    while (gMessageQueue.peekMessage(&m)) {
    }
}

// A key pushed while the manager sleeps wakes it: press and release come through.
TEST(TimerThread, AKeyWakesTheSleepingManager) {
    TimingTaskManger tasks;
    KeyTimingTask keys;
    std::vector<Posted> posted;
    Mutex lock;
    // The callback runs on the timer thread while the test polls the vector, so both sides take
    // the same lock.
    struct Sink {
        std::vector<Posted>* posted;
        Mutex* lock;
    } sink{&posted, &lock};
    keys.setKeySink(
        [](int32_t code, int32_t parameter, void* ctx) {
            Sink* s = static_cast<Sink*>(ctx);
            MutexGuard guard(*s->lock);
            s->posted->push_back({code, parameter});
        },
        &sink);
    keys.setPeriod(5);
    keys.setState(1);
    tasks.add(&keys);
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        while (!stop.load()) {
            uint32_t now = Time::getMillisecond();
            tasks.tick(now);
            // Reads the clock again because the tick itself takes time. A wait of 0 skips the
            // sleep and ticks at once, and -1 sleeps until pushKey or wake.
            int wait = tasks.dueIn(Time::getMillisecond());
            if (wait != 0) tasks.sleep(wait);
        }
    });
    sleep(20);
    keys.pushKey(115 | KeyTimingTask::kPressBit);
    keys.pushKey(115);
    EXPECT_TRUE(eventually([&] {
        MutexGuard guard(lock);
        return posted.size() == 2;
    }));
    stop.store(true);
    tasks.wake();
    timer.join();
    // After the join, so no tick can be using the task while it is taken out.
    tasks.remove(&keys);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].parameter, 1);
    EXPECT_EQ(posted[1].parameter & 1, 0);
}

}  // namespace
}  // namespace tavro
