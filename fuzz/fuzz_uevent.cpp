// Raw uevent text (from the netlink socket or the control channel) through the matchers
// and the card-number scans.
#include <stddef.h>
#include <stdint.h>

#include "runtime/KernelListener.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"

namespace {
void noSleep(uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tavro::KernelListener listener;
    tavro::setDeviceSleeper(noSleep);
    int length = size > 65536 ? 65536 : int(size);
    listener.processInfo(reinterpret_cast<const char*>(data), length);
    tavro::Message m;
    while (tavro::gMessageQueue.peekMessage(&m)) {
    }
    return 0;
}
