/*
 * Connects the simulated board to the player in two stages: hooks registered with the platform,
 * then the parts that run. Window input goes to the input injector, and closing the window quits
 * the player. startSimulator performs both stages in order, with the exit hook set in between.
 */
#include "sim/Simulator.h"

#include "platform/BoardHooks.h"
#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "sim/ControlChannel.h"
#include "sim/InputInjector.h"
#include "sim/SimulatedDac.h"
#include "sim/ViewStackHooks.h"

namespace tavro {

namespace {

const CommandEmulator kEmulator = {emulateCommandLine, emulateCommandArgv};

// The window's mouse and keyboard take the panel's and the buttons' own path.
class WindowInput : public InputSink {
public:
    void touchDown(int x, int y) override { gInputInjector.touchDown(x, y); }
    void touchMove(int x, int y) override { gInputInjector.touchMove(x, y); }
    void touchUp() override { gInputInjector.touchUp(); }
    void key(int code, bool pressed) override { gInputInjector.key(code, pressed); }
    void quit() override { quitPlayer(); }
};

WindowInput gWindowInput;

}  // namespace

void installVirtualBoardHooks() {
    setCommandEmulator(&kEmulator);
    setInputSink(&gWindowInput);
    setLoopPassHook(serviceControlChannel);
}

int startSimulator(BoardExitHook exitHook) {
    installVirtualBoardHooks();
    setBoardExitHook(exitHook);
    return startVirtualBoard();
}

int startVirtualBoard() {
    // An empty device root stops the start before the DAC or the channel is touched.
    if (deviceRoot()[0] == '\0') {
        LOG_ERROR("the virtual board needs a device root");
        return -1;
    }
    int result = 0;
    installDefaultControlHooks(&gViewStackHooks);
    // A DAC failure is remembered but does not keep the control channel from starting.
    if (gSimulatedDac.start() != 0) result = -1;
    int channel = startControlChannel();
    // -2 outranks a -1 from the DAC, because the caller must tell an occupied root from a part
    // that failed.
    if (channel == -2) return -2;
    if (channel != 0) result = -1;
    return result;
}

}  // namespace tavro
