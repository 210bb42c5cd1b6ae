/*
 * Thin wrappers that pass each call to its pthread or POSIX semaphore counterpart.
 */
#include "runtime/Mutex.h"

#include <errno.h>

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
    // A signal can interrupt sem_wait before it takes a count; without the retry the caller would
    // go on without a matching post.
    while (sem_wait(&mSem) != 0 && errno == EINTR) {
    }
}

void Semaphore::post() {
    sem_post(&mSem);
}

}  // namespace tavro
