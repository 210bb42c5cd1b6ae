/*
 * Wraps POSIX mutexes and semaphores, and builds a one-thread sleep from a mutex, a condition
 * variable and the flag mWoken. Wakeup::wake sets the flag under the mutex before signalling, and
 * Wakeup::sleep tests and clears it under the same mutex, so several wakes before one sleep count
 * as one.
 */
#include "runtime/Mutex.h"

#include <errno.h>
#include <time.h>

namespace tavro {

Mutex::Mutex() {
    pthread_mutex_init(&mMutex, nullptr);
}
Mutex::~Mutex() {
    pthread_mutex_destroy(&mMutex);
}
void Mutex::lock() {
    pthread_mutex_lock(&mMutex);
}
void Mutex::unlock() {
    pthread_mutex_unlock(&mMutex);
}

Semaphore::Semaphore(unsigned initial) {
    sem_init(&mSem, 0, initial);
}
Semaphore::~Semaphore() {
    sem_destroy(&mSem);
}

void Semaphore::wait() {
    // A signal handler can interrupt the wait without a count having been taken, so it starts
    // again.
    while (sem_wait(&mSem) != 0 && errno == EINTR) {
    }
}

void Semaphore::post() {
    sem_post(&mSem);
}

int Semaphore::tryWait() {
    for (;;) {
        if (sem_trywait(&mSem) == 0) return 1;
        if (errno != EINTR) return 0;
    }
}

Wakeup::Wakeup() {
    pthread_mutex_init(&mMutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Deadlines on the monotonic clock: a wall-clock step neither stalls nor hurries us.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&mCond, &attr);
    pthread_condattr_destroy(&attr);
}

Wakeup::~Wakeup() {
    pthread_cond_destroy(&mCond);
    pthread_mutex_destroy(&mMutex);
}

void Wakeup::wake() {
    pthread_mutex_lock(&mMutex);
    mWoken = true;
    pthread_cond_signal(&mCond);
    pthread_mutex_unlock(&mMutex);
}

int Wakeup::sleep(int ms) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    if (ms > 0) {
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += long(ms % 1000) * 1000000L;
        // Carries into the seconds, as tv_nsec must stay below one second: 1500 ms added to
        // 700000000 ns gives 1200000000, stored as one more second and 200000000.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    pthread_mutex_lock(&mMutex);
    int rc = 0;
    // Spurious wake-ups loop back, and the absolute deadline keeps them from lengthening the
    // sleep. With ms 0 the loop is skipped and a pending wake is just collected.
    while (!mWoken && rc != ETIMEDOUT && ms != 0) {
        rc = ms < 0 ? pthread_cond_wait(&mCond, &mMutex)
                    : pthread_cond_timedwait(&mCond, &mMutex, &deadline);
    }
    int woken = mWoken ? 1 : 0;
    mWoken = false;
    pthread_mutex_unlock(&mMutex);
    return woken;
}

}  // namespace tavro
