/*
 * Thin wrappers over pthreads and the C heap that fold pthread error codes into 0 or -1.
 */
#include "platform/kestin/KestinSystem.h"

#include <stdlib.h>
#include <string.h>

namespace kestin {

Mutex::Mutex() {
    pthread_mutex_init(&mMutex, nullptr);
}
Mutex::~Mutex() {
    pthread_mutex_destroy(&mMutex);
}
int Mutex::lock() {
    return pthread_mutex_lock(&mMutex) == 0 ? 0 : -1;
}
int Mutex::unlock() {
    return pthread_mutex_unlock(&mMutex) == 0 ? 0 : -1;
}

int Thread::setCurrentName(const char* name) {
    if (name == nullptr) return -1;
    char shortName[16];
    // strncpy writes no terminator when it truncates, hence the explicit one; pthread_setname_np
    // rejects longer names.
    strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    return pthread_setname_np(pthread_self(), shortName) == 0 ? 0 : -1;
}

}  // namespace kestin

extern "C" void* kestin_malloc(size_t size) {
    // A zero-byte request still gets one byte, so null means only failure.
    return calloc(1, size == 0 ? 1 : size);
}
extern "C" void kestin_free(void* block) {
    free(block);
}
