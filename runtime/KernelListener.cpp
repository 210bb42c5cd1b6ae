#include "runtime/KernelListener.h"

namespace tavro {

KernelListener::~KernelListener() = default;
int KernelListener::start() {
    return 0;
}
int KernelListener::processInfo(const char*, int) {
    return 0;
}
int KernelListener::matchExact(const char*, const char*) {
    return 0;
}
int KernelListener::matchDigits(const char*, const char*) {
    return 0;
}
int KernelListener::receiveOnce(char* buffer) {
    if (buffer) buffer[0] = 0;
    return 0;
}
void* KernelListener::listenerRoutine(void*) {
    return nullptr;
}
int KernelListener::openSocket() {
    return -1;
}

}  // namespace tavro
