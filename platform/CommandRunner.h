// The platform command runner. On the device (no device root) commands go to the C
// library's runner (system, popen, posix_spawn); under a device root they go to the
// command emulator the virtual board registers, so the host's mount, rm or reboot never
// run from a root.
#pragma once

#include <stdio.h>
#include <sys/types.h>

#include <string>

namespace tavro {

// The virtual board's command emulation: each runs one command inside the device root,
// output (may be null) receiving what it writes, and answers the raw wait status.
struct CommandEmulator {
    int (*line)(const char* command, std::string* output);
    int (*argv)(const char* const argv[], bool mergeStderr, std::string* output);
};

// Before commands run under a root (the emulator must outlive them). Without one, a
// command under a root is refused (logged, status 127 << 8), never run on the host.
void setCommandEmulator(const CommandEmulator* emulator);

// Any thread; blocks until the command ends. Runs a shell command line and answers its
// raw wait status (as system() does), or -1 when the runner itself failed.
int runShellCommand(const char* command);

// Any thread; blocks until the program ends. Runs argv[0] (null-terminated argv) without
// any shell, so no argument is ever parsed as shell syntax. Answers the raw wait status,
// or -1 when it could not be started.
int runArgvCommand(const char* const argv[]);

// A read pipe on a command's standard output (popen / posix_spawn on the device, the
// emulation's captured text under a root). One caller thread at a time per object.
class CommandPipe {
public:
    CommandPipe() = default;
    ~CommandPipe();
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;

    // Starts a shell command line. Answers 0, or -1 when it could not be started.
    int open(const char* command);
    // Starts argv[0] without a shell; mergeStderr sends standard error into the pipe too.
    // Answers 0, or -1 when it could not be started.
    int openArgv(const char* const argv[], bool mergeStderr);
    // Reads the next line like fgets (at most size - 1 characters, newline kept,
    // terminated). Answers 1, or 0 at the end of the output.
    int readLine(char* buffer, int size);
    // Ends the command (waiting for it) and answers its raw wait status, -1 when nothing
    // was open.
    int close();

private:
    FILE* mPipe = nullptr;  // device: the read end
    pid_t mChild = -1;      // device, argv form: the spawned program
    bool mPopen = false;    // device, shell form: mPipe came from popen
    std::string mText;      // root: the emulated output
    size_t mOffset = 0;
    int mStatus = -1;
    bool mOpen = false;
};

}  // namespace tavro
