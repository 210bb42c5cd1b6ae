#include "graphics/GraphicSystem.h"

#include "platform/Surface.h"
#include "runtime/Log.h"

namespace tavro {

GraphicSystem gGraphicSystem;

int GraphicSystem::initialize(Party* application) {
    mApplication = application;
    return 0;
}

void GraphicSystem::setScreenBlank(int on) {
    on = on ? 1 : 0;
    LOG_INFO("setScreenBlank\xA1\xA1%s", on ? "powerdown" : "unblank");
    if (on == mBlank) return;
    gSurfaceEngine.setBlank(on != 0);
    mBlank = on;
}

}  // namespace tavro
