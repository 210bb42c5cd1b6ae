// The control channel inside the player: a thread serving run/control.sock in the device
// root (see ControlSocket.h for the protocol, tavroctl for the client). Input commands go
// through the input FIFOs and the kernel listener, so they take the device's own paths;
// commands about the application (views, wait-idle, screenshot, quit) run on the
// application thread through the hooks below.
#pragma once

#include <string>

namespace tavro {

// One view of the stack as the channel reports it.
struct ViewRecord {
    char name[64];
    char className[48];
    char state[32];  // free text from the application, e.g. "shown" or "hidden"
    int left, top, right, bottom;
    bool active;
    bool onTop;
};

// Served by the application. Every operation runs on the application thread, inside
// serviceControlChannel, and must not block for long.
class ControlHooks {
public:
    virtual ~ControlHooks();
    // Fills at most capacity records, bottom of the stack first. Answers the count.
    virtual int listViews(ViewRecord* out, int capacity) = 0;
    // True when no view waits to be drawn and no transition or fling runs.
    virtual bool isSettled() = 0;
    // Ends the application; the process should exit with status 0 soon after. The
    // default posts one VM_QUIT for each running loop (an open question's and the main).
    virtual void quit();
    // The quit's grace passed with the application thread still busy (a long wait in a
    // start, say): keep what a clean end keeps. Runs on the watchdog's own thread and
    // must not wait for the application thread. The default saves the playing list.
    virtual void saveForForcedExit();
};

// Application thread, before or after startControlChannel. Null removes the hooks.
void setControlHooks(ControlHooks* hooks);
// As setControlHooks, but only when none are set (the virtual board's defaults).
void installDefaultControlHooks(ControlHooks* hooks);

// Application thread, once, when a device root is set: binds /run/control.sock (refused
// when another player already serves this root) and starts the channel's thread. Also
// routes the board's uevents to the kernel listener when nothing else took them.
// Answers 0, -2 when another player serves the root, or -1 with a logged error.
int startControlChannel();

// Stops serving new clients and removes the socket; open connections run on. Tests
// switching roots call it before startControlChannel.
void stopControlChannel();

// Application thread, once per pass of the main loop, outside the drawing lock. Runs the
// requests waiting for the application; never blocks otherwise.
void serviceControlChannel();

// Any thread. Ends the player as the quit command does: the application's quit, and a
// forced exit (status 0) when the process is still there a few seconds later.
void quitPlayer();
// How long quitPlayer waits before forcing the exit (5000 ms); -1 never forces (tests
// that quit a stand-in application and keep running).
void setQuitGrace(int ms);

// Any thread, as the program is about to end (the board powers off or reboots): waits,
// a couple of seconds at most, until the commands running on other threads have been
// answered, so a client whose command ended the program (a tap on a reset's "yes")
// still reads its answer.
void finishControlAnswers();

// Any thread. Runs one command line as the channel does and appends the answer (data
// lines and the status line, each ending in "\n"). Answers 0 for "ok", -1 for "error".
int runControlCommand(const char* line, std::string* answer);

}  // namespace tavro
