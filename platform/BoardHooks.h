// Hooks the virtual board registers at start, so the platform and the application reach
// it without naming it: the sink of the window's mouse and keyboard, and a pass of the
// application's loop (the control channel's service). On the device none is set.
#pragma once

namespace tavro {

// Where the simulator's window sends its input. Window thread; must not block for long.
class InputSink {
public:
    virtual ~InputSink() = default;
    // Points are screen pixels; code is a key code of the board, pressed false the release.
    virtual void touchDown(int x, int y) = 0;
    virtual void touchMove(int x, int y) = 0;
    virtual void touchUp() = 0;
    virtual void key(int code, bool pressed) = 0;
    // The window was closed: the program should end.
    virtual void quit() = 0;
};

// Once at start, before the window opens (the sink must outlive it). Null: input of the
// window is dropped.
void setInputSink(InputSink* sink);
InputSink* inputSink();

typedef void (*LoopPassHook)();
// Once at start, before the application's loop runs. Null removes it.
void setLoopPassHook(LoopPassHook hook);
// Application thread, once per pass of the loop; must not block. Runs the hook, if any.
void runLoopPassHook();

}  // namespace tavro
