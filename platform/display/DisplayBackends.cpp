/*
 * Registers the "sdl" and "fb" display factories by name, either from the static object below or
 * from an explicit call, whichever comes first; later calls return at once.
 */
#include "platform/display/DisplayBackends.h"

#include "platform/Display.h"
#include "platform/display/FbDisplay.h"
#include "platform/display/SdlDisplay.h"

namespace tavro {

namespace {

DisplayBackend* makeSdl() {
    return new SdlDisplay();
}
DisplayBackend* makeFb() {
    return new FbDisplay();
}

struct Registrar {
    Registrar() { registerDisplayBackends(); }
};
Registrar gRegistrar;

}  // namespace

void registerDisplayBackends() {
    static bool done = false;
    if (done) return;
    done = true;
    registerDisplayBackend("sdl", makeSdl);
    registerDisplayBackend("fb", makeFb);
}

}  // namespace tavro
