/*
 * Keeps the registered input sink and loop hook in two global pointers, null until set; a loop
 * pass without a hook does nothing.
 */
#include "platform/BoardHooks.h"

namespace tavro {

namespace {
InputSink* gInputSink = nullptr;
LoopPassHook gLoopPassHook = nullptr;
}  // namespace

void setInputSink(InputSink* sink) {
    gInputSink = sink;
}

InputSink* inputSink() {
    return gInputSink;
}

void setLoopPassHook(LoopPassHook hook) {
    gLoopPassHook = hook;
}

void runLoopPassHook() {
    if (gLoopPassHook != nullptr) gLoopPassHook();
}

}  // namespace tavro
