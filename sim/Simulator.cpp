#include "sim/Simulator.h"

#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "sim/ControlChannel.h"
#include "sim/SimulatedDac.h"
#include "sim/ViewStackHooks.h"

namespace tavro {

int startVirtualBoard() {
    if (deviceRoot()[0] == '\0') {
        LOG_ERROR("the virtual board needs a device root");
        return -1;
    }
    int result = 0;
    installDefaultControlHooks(&gViewStackHooks);
    if (gSimulatedDac.start() != 0) result = -1;
    int channel = startControlChannel();
    if (channel == -2) return -2;
    if (channel != 0) result = -1;
    return result;
}

}  // namespace tavro
