// Thread wrapper, wall-clock milliseconds and sleep.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "runtime/Object.h"

namespace tavro {

// One joinable POSIX thread. Long-lived threads of this system run endless loops and end
// with the process; destroying the object does not touch the running thread.
class Thread : public Object {
public:
    typedef void* (*Routine)(void*);
    Thread() = default;
    // Creates the thread running routine(arg). Answers 0, or -1 when it could not start.
    int start(Routine routine, void* arg);
    // Waits for the thread to end; the object is then "not started" again.
    int join();
    bool isStarted() const { return mStarted; }

private:
    pthread_t mId{};
    bool mStarted = false;  // the id's "-1"
};

namespace Time {
// Wall-clock milliseconds (gettimeofday), truncated to unsigned 32 bits; compare with
// unsigned differences.
uint32_t getMillisecond();
// Tests put input on a clock of their own: while set, getMillisecond answers clock().
// Null restores the real clock. Call while no other thread reads the time.
void setClock(uint32_t (*clock)());
// True while a clock of setClock answers: it may jump, so sleepers look again often.
bool hasOwnClock();
}  // namespace Time

// Sleeps ms milliseconds; sleep(0) returns at once.
void sleep(uint32_t ms);

}  // namespace tavro
