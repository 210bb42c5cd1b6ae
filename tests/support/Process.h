// Programs the tests start, one way for all: argv only (no shell), input from /dev/null,
// output to /dev/null or captured, errors shown only under TAVRO_TEST_VERBOSE.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavro {
namespace test {

// Environment changes for a child: "NAME=value" sets NAME, "NAME=" alone removes it; the
// rest of ours is passed on.
using EnvChanges = std::vector<std::string>;

// A child running beside the test, killed (SIGKILL) and reaped with the object if it has
// not ended by then. argv[0] is looked up in PATH unless it holds a '/'.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv, const EnvChanges& env = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return mPid > 0; }
    pid_t pid() const { return mPid; }
    // Started and not yet ended (an ended child is reaped here).
    bool running();
    // The exit status (128 + the signal for a killed one) once it ended within ms, else
    // -1; once reaped, the status stays the answer.
    int waitEnd(int ms);
    // Holds the child (SIGSTOP) until it is stopped; false when it ended instead.
    bool hold();
    void resume();
    // Ends it where it stands (SIGKILL) and reaps it.
    void kill();
    // Sends sig (a stop asked of it, say SIGTERM); false when it has ended.
    bool signal(int sig);

private:
    void ended(int status);
    pid_t mPid = -1;
    bool mEnded = false;
    int mExitStatus = -1;
};

// Runs a program to its end; answers its exit status, or -1 when it could not start or
// was killed. output, when given, receives what it wrote to its standard output.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const EnvChanges& env = {});

// Whether the tests run under a cross build's emulator (several times slower than the
// machine would run them).
bool emulated();
// The death-test style that runs a case in a fresh process: "threadsafe" executes the
// test program again, which the emulator cannot follow; there "fast" forks the process
// that ctest started for this one case.
const char* freshDeathTestStyle();

}  // namespace test
}  // namespace tavro
