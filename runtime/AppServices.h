// What the layers under the application (library, playback, device) reach of the
// application object: wake locks and its key-value store. The application object
// registers itself; tools and most tests run without one.
#pragma once

#include "runtime/Object.h"

namespace tavro {

class Note;

class AppServices : public Object {
public:
    // Any thread; blocks on a small file write. Writes the name to /sys/power/wake_lock
    // (wake_unlock). Answers 0, or -1 when it cannot.
    virtual int wakeLock(const char* name) = 0;
    virtual int wakeUnlock(const char* name) = 0;
    // The application's key-value store (never null).
    virtual Note* note() = 0;
};

// The application object's services; null until one is constructed.
extern AppServices* gAppServices;

}  // namespace tavro
