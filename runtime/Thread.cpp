/*
 * Starts and joins POSIX threads, reads a 32-bit millisecond time from the system or from a
 * replacement clock kept in one atomic pointer, and sleeps through signal interruptions.
 */
#include "runtime/Thread.h"

#include <errno.h>
#include <sys/time.h>
#include <time.h>

namespace tavro {

int Thread::start(Routine routine, void* arg) {
    if (pthread_create(&mId, nullptr, routine, arg) != 0) return -1;
    mStarted = true;
    return 0;
}

int Thread::join() {
    if (!mStarted) return -1;
    pthread_join(mId, nullptr);
    mStarted = false;
    return 0;
}

namespace Time {
namespace {
uint32_t (*gClock)() = nullptr;
}  // namespace

void setClock(uint32_t (*clock)()) {
    __atomic_store_n(&gClock, clock, __ATOMIC_RELEASE);
}

bool hasOwnClock() {
    return __atomic_load_n(&gClock, __ATOMIC_ACQUIRE) != nullptr;
}

uint32_t getMillisecond() {
    uint32_t (*clock)() = __atomic_load_n(&gClock, __ATOMIC_ACQUIRE);
    if (clock != nullptr) return clock();
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Widened to 64 bits before multiplying, because microseconds since 1970 do not fit in 32; the
    // narrowed result wraps about every 49.7 days.
    uint64_t us = uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec);
    return uint32_t(us / 1000u);
}
}  // namespace Time

void sleep(uint32_t ms) {
    if (ms == 0) return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // An interrupted nanosleep stores the time left in ts, so the loop sleeps just the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace tavro
