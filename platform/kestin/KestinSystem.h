// The platform system library: a plain mutex, thread naming and the platform allocator.
// The media player service uses these instead of the application's runtime classes.
#pragma once

#include <pthread.h>
#include <stddef.h>

namespace kestin {

// A default (non-recursive) mutex. Any thread; lock blocks.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    // Answers 0 on success.
    int lock();
    int unlock();
    // For condition variables waiting under this mutex.
    pthread_mutex_t* native() { return &mMutex; }

    // Holds the mutex for a scope.
    class Autolock {
    public:
        explicit Autolock(Mutex& mutex) : mMutex(mutex) { mMutex.lock(); }
        ~Autolock() { mMutex.unlock(); }
        Autolock(const Autolock&) = delete;
        Autolock& operator=(const Autolock&) = delete;

    private:
        Mutex& mMutex;
    };

private:
    pthread_mutex_t mMutex;
};

class Thread {
public:
    // Names the calling thread (the kernel keeps 15 characters). Answers 0, or -1.
    static int setCurrentName(const char* name);
};

}  // namespace kestin

// The platform allocator: zero-filled blocks that live until kestin_free. Any thread.
extern "C" void* kestin_malloc(size_t size);
extern "C" void kestin_free(void* block);
