// Lock, semaphore and wake-up wrappers over POSIX primitives.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include "runtime/Object.h"

namespace tavro {

// A default (non-recursive, process-private) mutex. Locking it twice from one thread
// deadlocks; no code path may do that.
class Mutex : public Object {
public:
    Mutex();
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();
    pthread_mutex_t* native() { return &mMutex; }

private:
    pthread_mutex_t mMutex;
};

// Holds a Mutex for the guard's scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& mutex) : mMutex(mutex) { mMutex.lock(); }
    ~MutexGuard() { mMutex.unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& mMutex;
};

// An unnamed, process-private counting semaphore.
class Semaphore : public Object {
public:
    explicit Semaphore(unsigned initial = 0);
    ~Semaphore() override;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    // Blocks until the count is positive, then decrements it.
    void wait();
    // Increments the count, waking one waiter.
    void post();
    // Decrements the count when it is positive, without blocking: 1, or 0 when it was 0.
    int tryWait();

private:
    sem_t mSem;
};

// Where one thread sleeps until a deadline or until another thread wakes it. A wake
// given while nobody sleeps is kept for the next sleep, so none is lost between a
// sleeper's last look at its work and its sleep.
class Wakeup : public Object {
public:
    Wakeup();
    ~Wakeup() override;
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    // Any thread.
    void wake();
    // The sleeping thread: returns after ms (never while ms < 0) or on a wake; answers 1
    // when woken, 0 when the time ran out.
    int sleep(int ms);

private:
    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    bool mWoken = false;
};

}  // namespace tavro
