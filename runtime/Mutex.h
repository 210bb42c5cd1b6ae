// Lock and semaphore wrappers over POSIX primitives.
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

private:
    sem_t mSem;
};

}  // namespace tavro
