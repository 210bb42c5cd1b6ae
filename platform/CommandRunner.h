// The platform command runner. On the device (no device root) commands go to the C
// library's runner (system, popen, fork/exec); under a device root they go to the virtual
// board's command emulation, so the host's mount, rm or reboot are never run from a root.
#pragma once

#include <stdio.h>

#include "runtime/Object.h"

namespace tavro {

// Any thread; blocks until the command ends. Runs a shell command line and answers its
// raw wait status (as system() does), or -1 when the runner itself failed.
int runShellCommand(const char* command);

// Any thread; blocks until the program ends. Runs argv[0] with the given arguments
// (null-terminated) without any shell, so no argument is ever parsed as shell syntax.
// Answers the raw wait status, or -1 when it could not be started.
int runArgvCommand(const char* const argv[]);

// A read pipe on a command's standard output (popen on the device, the emulation's
// captured text under a root). One caller thread at a time per object.
class CommandPipe : public Object {
public:
    CommandPipe() = default;
    ~CommandPipe() override;
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;

    // Starts the command. Answers 0, or -1 when it could not be started.
    int open(const char* command);
    // Reads the next line like fgets (at most size - 1 characters, newline kept,
    // terminated). Answers 1, or 0 at the end of the output.
    int readLine(char* buffer, int size);
    // Ends the pipe; answers the raw wait status, -1 when nothing was open.
    int close();

private:
    FILE* mPipe = nullptr;  // device: popen
    char* mText = nullptr;  // root: emulated output, owned
    int mLength = 0;
    int mOffset = 0;
    int mStatus = -1;
    bool mOpen = false;
};

}  // namespace tavro
