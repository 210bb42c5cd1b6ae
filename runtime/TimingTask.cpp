/*
 * Runs periodic tasks from a linked list guarded by one mutex. dueIn tells the timer thread how
 * long it may sleep; tick then calls process on the running tasks whose period has elapsed and
 * restarts that period. Setting a task's state or period wakes the sleeper through the manager
 * pointer that add stores and remove clears. Key events cross threads in a ring buffer: pushKey
 * writes four-byte records, and process takes out one a run and turns it into a message for the
 * sink, or posts a repeat when none waits.
 */
#include "runtime/TimingTask.h"

#include <stdlib.h>
#include <string.h>

#include "runtime/Log.h"
#include "runtime/Thread.h"

namespace tavro {

int TimingTask::process(uint32_t) {
    return 0;
}
int TimingTask::getState() {
    return mState;
}

void TimingTask::setState(int state) {
    mState = state;
    // Stamped before the wake, so the woken manager works out the due time from the new start.
    __atomic_store_n(&mLastRun, Time::getMillisecond(), __ATOMIC_RELAXED);
    wakeManager();
}

void TimingTask::setPeriod(int ms) {
    mPeriod = ms;
    wakeManager();
}

void TimingTask::wakeManager() {
    TimingTaskManger* manager = __atomic_load_n(&mManager, __ATOMIC_ACQUIRE);
    if (manager != nullptr) manager->wake();
}

int TimingTask::nextRun(uint32_t* at) {
    if (mState == 0 || mPeriod == -1) return 0;
    *at = __atomic_load_n(&mLastRun, __ATOMIC_RELAXED) + uint32_t(mPeriod);
    return 1;
}

void TimingTask::reset() {
    // From now, not from the manager's last tick: the timer thread sleeps until something
    // is due, so that tick may lie long past.
    __atomic_store_n(&mLastRun, Time::getMillisecond(), __ATOMIC_RELAXED);
}

TimingTaskManger::TimingTaskManger() : mCurrentTick(Time::getMillisecond()) {}

void TimingTaskManger::add(TimingTask* task) {
    if (task == nullptr) return;
    {
        MutexGuard guard(mMutex);
        __atomic_store_n(&task->mManager, this, __ATOMIC_RELEASE);
        task->mNext = nullptr;
        task->mPrev = mLast;
        if (mLast != nullptr)
            mLast->mNext = task;
        else
            mFirst = task;
        mLast = task;
    }
    // Outside the lock, so the woken thread can take mMutex at once.
    wake();
}

void TimingTaskManger::remove(TimingTask* task) {
    if (task == nullptr) return;
    MutexGuard guard(mMutex);
    // The links alone cannot show membership: a sole listed task has null neighbours, just like an
    // unlisted one. Hence the walk.
    bool listed = false;
    for (TimingTask* t = mFirst; t != nullptr; t = t->mNext)
        if (t == task) listed = true;
    if (!listed) return;
    if (task->mPrev != nullptr)
        task->mPrev->mNext = task->mNext;
    else
        mFirst = task->mNext;
    if (task->mNext != nullptr)
        task->mNext->mPrev = task->mPrev;
    else
        mLast = task->mPrev;
    task->mNext = task->mPrev = nullptr;
    // reset() must not reach a manager the task has left
    __atomic_store_n(&task->mManager, nullptr, __ATOMIC_RELEASE);
}

void TimingTaskManger::tick() {
    tick(Time::getMillisecond());
}

void TimingTaskManger::tick(uint32_t now) {
    __atomic_store_n(&mCurrentTick, now, __ATOMIC_RELAXED);
    MutexGuard guard(mMutex);
    for (TimingTask* t = mFirst; t != nullptr; t = t->mNext) {
        if (t->mState == 0 || t->mPeriod == -1) continue;
        // Another thread may restart a task after `now` was read: a start later than now
        // is not due (unsigned, it would look 49 days old and fire the power-off at once).
        int32_t elapsed = int32_t(now - __atomic_load_n(&t->mLastRun, __ATOMIC_RELAXED));
        if (elapsed >= 0 && uint32_t(elapsed) >= uint32_t(t->mPeriod)) {
            t->process(now);
            // Counted from now, so missed periods are not made up: with period 100 and last run
            // 1000, a tick at 1350 runs the task once and the next is due at 1450.
            __atomic_store_n(&t->mLastRun, now, __ATOMIC_RELAXED);
        }
    }
}

int TimingTaskManger::dueIn(uint32_t now) {
    MutexGuard guard(mMutex);
    int soonest = -1;
    for (TimingTask* t = mFirst; t != nullptr; t = t->mNext) {
        uint32_t at = 0;
        if (t->nextRun(&at) == 0) continue;
        // The signed difference survives the clock's wrap: at 5 and now 4294967290 give 11.
        int32_t left = int32_t(at - now);
        if (left < 0) left = 0;
        if (soonest < 0 || left < soonest) soonest = int(left);
    }
    return soonest;
}

RingBuffer::~RingBuffer() {
    free(mStorage);
}

void RingBuffer::setCapacity(uint32_t bytes) {
    free(mStorage);
    mStorage = static_cast<uint8_t*>(calloc(bytes ? bytes : 1, 1));
    mCapacity = bytes;
    mWriteCount = 0;
    mReadCount = 0;
}

uint32_t RingBuffer::available() const {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    // The counts run on freely and wrap at 2^32: equal means empty, mCapacity apart means full.
    // Positions stay continuous across that wrap when the capacity is a power of two, such as the
    // 128 used for keys.
    return mWriteCount - mReadCount;
}

uint32_t RingBuffer::write(const void* bytes, uint32_t n) {
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    uint32_t done = 0;
    while (done < n) {
        uint32_t space = mCapacity - available();
        if (space == 0) {
            sleep(1);
            continue;
        }
        uint32_t pos = mWriteCount % mCapacity;
        uint32_t piece = n - done;
        if (piece > space) piece = space;
        // Stops at the end of the storage; the next pass goes on at its start. With capacity 128,
        // 16 bytes at position 120 go in as 8 and 8.
        if (piece > mCapacity - pos) piece = mCapacity - pos;
        memcpy(mStorage + pos, src + done, piece);
        // Keeps the copied bytes ahead of the count that announces them to the reader.
        __atomic_thread_fence(__ATOMIC_RELEASE);
        mWriteCount = mWriteCount + piece;
        done += piece;
    }
    return n;
}

uint32_t RingBuffer::read(void* buffer, uint32_t n) {
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    // Two pieces are enough: one up to the end of the storage, one from its start.
    for (int pieces = 0; pieces < 2 && done < n; ++pieces) {
        uint32_t avail = available();
        if (avail == 0) break;
        uint32_t pos = mReadCount % mCapacity;
        uint32_t piece = n - done;
        if (piece > avail) piece = avail;
        if (piece > mCapacity - pos) piece = mCapacity - pos;
        memcpy(dst + done, mStorage + pos, piece);
        __atomic_thread_fence(__ATOMIC_RELEASE);
        mReadCount = mReadCount + piece;
        done += piece;
    }
    return done;
}

KeyTimingTask::KeyTimingTask() {
    // Room for 32 records of four bytes; a further pushKey waits until process has read one.
    mRing.setCapacity(128);
}

void KeyTimingTask::pushKey(uint32_t event) {
    mRing.write(&event, 4);
    wakeManager();
}

int KeyTimingTask::nextRun(uint32_t* at) {
    uint32_t periodDue = 0;
    if (TimingTask::nextRun(&periodDue) == 0) return 0;
    if (mRing.available() > 0) {
        *at = periodDue;
        return 1;
    }
    if (mHeldKey == 0) return 0;
    // The later time wins, as tick does not call process before the period ends: last key 1000
    // plus 300 gives 1300, even when the period is due at 1020.
    uint32_t repeatDue = mLastKeyTime + mRepeatDelay;
    *at = int32_t(repeatDue - periodDue) > 0 ? repeatDue : periodDue;
    return 1;
}

void KeyTimingTask::setKeySink(KeySink sink, void* context) {
    mSinkContext = context;
    mSink = sink;
}

void KeyTimingTask::post(int32_t code, int32_t parameter) {
    if (mSink != nullptr) mSink(code, parameter, mSinkContext);
}

int KeyTimingTask::process(uint32_t now) {
    if (mHeldKey == 0 && mRing.available() == 0) return 0;
    // Records go before repeats, one a run; nextRun reports any still waiting as due after another
    // period.
    if (mRing.available() >= 4) {
        uint32_t event = 0;
        if (mRing.read(&event, 4) < 4) LOG_ERROR("RingBuffer Error");
        uint32_t code = event & 0xFF;
        int32_t parameter;
        if (event & kPressBit) {
            mHeldKey = code;
            mRepeatDelay = 300;
            mLastKeyTime = now;
            mPressTime = now;
            parameter = 1;
        } else {
            mHeldKey = 0;
            // Bit 0 tells up from down: a release after 451 ms posts 450, a repeat after 300 ms
            // posts 301.
            parameter = int32_t((now - mPressTime) & ~1u);
        }
        if (code != 0) post(int32_t(code), parameter);
        return 0;
    }
    if (now - mLastKeyTime < mRepeatDelay) return 0;
    mLastKeyTime = now;
    mRepeatDelay = 100;
    post(int32_t(mHeldKey), int32_t((now - mPressTime) | 1u));
    return 0;
}

}  // namespace tavro
