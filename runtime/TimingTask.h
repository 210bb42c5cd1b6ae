// Periodic work on the timer thread: timing tasks, their manager, and the key-repeat task
// fed by the key reader through a lock-free ring buffer.
#pragma once

#include <stdint.h>

#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

class TimingTaskManger;

class TimingTask : public Object {
public:
    TimingTask() = default;
    // Timer thread, with the manager's lock held: must not add or remove tasks.
    virtual int process(uint32_t now);
    virtual int getState();
    // Sets the state (0 stopped, 1 running) and restarts the period from now.
    virtual void setState(int state);
    // Period in ms; -1 never runs.
    virtual void setPeriod(int ms);
    // Restarts the period from now.
    virtual void reset();
    // When the task next wants its process run: 1 with *at (the manager's clock), or 0
    // while nothing will be due until the task is changed. The manager sleeps till then.
    virtual int nextRun(uint32_t* at);

    int mState = 0;
    int mPeriod = -1;
    uint32_t mLastRun = 0;

protected:
    // The manager, if the task is listed, looks at its tasks again.
    void wakeManager();

private:
    friend class TimingTaskManger;
    TimingTask* mNext = nullptr;
    TimingTask* mPrev = nullptr;
    TimingTaskManger* mManager = nullptr;
};

class TimingTaskManger : public Object {
public:
    TimingTaskManger();
    // Any thread. Appends the task (not owned).
    void add(TimingTask* task);
    // Any thread. Unlinks the task when it is listed.
    void remove(TimingTask* task);
    // Timer thread: runs every running task whose period has elapsed.
    void tick();
    void tick(uint32_t now);
    uint32_t currentTick() const { return __atomic_load_n(&mCurrentTick, __ATOMIC_RELAXED); }
    // Milliseconds from now until the first task is due (0 when one is due already), or
    // -1 when none will be.
    int dueIn(uint32_t now);
    // The timer thread sleeps here: at most ms (ms < 0: until woken); a change to a task
    // that may make it due sooner wakes it.
    void sleep(int ms) { mWakeup.sleep(ms); }
    // Any thread: the sleeper looks at its tasks again.
    void wake() { mWakeup.wake(); }

private:
    Wakeup mWakeup;
    TimingTask* mFirst = nullptr;
    TimingTask* mLast = nullptr;
    Mutex mMutex;
    uint32_t mCurrentTick;
};

// One writer thread, one reader thread, no lock: each side advances only its own count
// after copying its bytes.
class RingBuffer : public Object {
public:
    RingBuffer() = default;
    ~RingBuffer() override;
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;
    void setCapacity(uint32_t bytes);
    // Writer thread. Blocks (1 ms sleeps) until all n bytes are in; answers n.
    uint32_t write(const void* bytes, uint32_t n);
    // Reader thread. Never blocks; answers the bytes read.
    uint32_t read(void* buffer, uint32_t n);
    uint32_t available() const;

private:
    uint32_t mCapacity = 0;
    volatile uint32_t mWriteCount = 0;
    volatile uint32_t mReadCount = 0;
    uint8_t* mStorage = nullptr;
};

// Turns raw presses and releases into key messages (22): a press with parameter 1,
// repeats after 300 ms and then every 100 ms with the held time | 1, the release with the
// held time & ~1.
class KeyTimingTask : public TimingTask {
public:
    static const uint32_t kPressBit = 0x800;
    // Where key messages go (the view manager sets its postKey); none drops them.
    typedef void (*KeySink)(int32_t keyCode, int32_t keyParameter, void* context);

    KeyTimingTask();
    int process(uint32_t now) override;
    // Due while a record waits or a key is held (its next repeat); otherwise never.
    int nextRun(uint32_t* at) override;
    // Key reader thread: code, or code | kPressBit for a press. Wakes the manager.
    void pushKey(uint32_t event);
    void setKeySink(KeySink sink, void* context);

    uint32_t mHeldKey = 0;
    uint32_t mRepeatDelay = 300;
    uint32_t mLastKeyTime = 0;
    uint32_t mPressTime = 0;
    RingBuffer mRing;

private:
    void post(int32_t code, int32_t parameter);
    KeySink mSink = nullptr;
    void* mSinkContext = nullptr;
};

}  // namespace tavro
