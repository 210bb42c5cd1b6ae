/*
 * Starts programs for the tests, either in the background as a Process or to completion with
 * runProgram(). Both go through spawn(), which sets up the environment, the emulator and the
 * standard streams. A Process remembers that its child was reaped, and after that neither waits
 * for nor signals the pid, which the system may give to another program.
 */
#include "tests/support/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/Thread.h"

extern char** environ;

namespace tavro {
namespace test {

namespace {

std::vector<std::string> environment(const EnvChanges& changes) {
    std::vector<std::string> all;
    // "NAME=value" sets a variable, while "NAME=" with nothing after it only removes the inherited
    // one.
    for (const std::string& c : changes)
        if (c.back() != '=') all.push_back(c);
    for (char** e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        bool replaced = false;
        for (const std::string& c : changes) {
            // The length includes the '=', so a change to "PATH=" leaves "PATHS=" alone. Every
            // change must contain one, as a length of 0 would match every variable.
            size_t name = c.find('=') + 1;
            replaced = replaced || v.compare(0, name, c, 0, name) == 0;
        }
        if (!replaced) all.push_back(v);
    }
    return all;
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until the spawn
// is done. The null at the end is how the spawn call finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(&t[0]);
    out.push_back(nullptr);
    return out;
}

// A program of a cross build runs under the build's emulator: the tests run under qemu,
// which does not follow exec into another guest program.
std::vector<std::string> withEmulator(const std::vector<std::string>& argv) {
    const std::string emulator = TAVRO_EMULATOR;
    const std::string ours = std::string(TAVRO_BINARY_DIR) + "/";
    // Only programs from the build folder get the emulator; tools of the host run directly.
    if (emulator.empty() || argv.empty() || argv[0].compare(0, ours.size(), ours) != 0) return argv;
    std::vector<std::string> run;
    for (size_t at = 0; at < emulator.size();) {
        // The last word has no space after it, so npos is cut to the length; repeated spaces give
        // no empty words.
        size_t end = std::min(emulator.find(' ', at), emulator.size());
        if (end > at) run.push_back(emulator.substr(at, end - at));
        at = end + 1;
    }
    run.insert(run.end(), argv.begin(), argv.end());
    return run;
}

// Starts argv with its output on outFd (-1: /dev/null); answers the pid, or -1.
pid_t spawn(const std::vector<std::string>& command, const EnvChanges& env, int outFd,
            int closeFd) {
    if (command.empty()) return -1;
    std::vector<std::string> argv = withEmulator(command);
    std::vector<std::string> envText = environment(env);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(envText);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input meets the end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_addclose(&actions, closeFd);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (getenv("TAVRO_TEST_VERBOSE") == nullptr)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int statusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137, as a shell reports it.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

bool emulated() {
    return TAVRO_EMULATOR[0] != '\0';
}

const char* freshDeathTestStyle() {
    // GoogleTest's "threadsafe" style executes the test program anew, which does not work under
    // the emulator; "fast" only forks.
    return emulated() ? "fast" : "threadsafe";
}

Process::Process(const std::vector<std::string>& argv, const EnvChanges& env)
    : mPid(spawn(argv, env, -1, -1)) {}

Process::~Process() {
    if (mPid > 0 && !mEnded) kill();
}

void Process::ended(int status) {
    mEnded = true;
    mExitStatus = statusOf(status);
}

bool Process::running() {
    // Not a pure query: a child found to have ended is reaped and its status kept.
    return mPid > 0 && waitEnd(0) == -1;
}

int Process::waitEnd(int ms) {
    if (mPid <= 0) return -1;
    if (mEnded) return mExitStatus;
    // Looks before checking the time, so 0 ms still makes one check. With 50 ms it looks at 0, 20,
    // 40 and 60, then gives up.
    for (int waited = 0;; waited += 20) {
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            ended(status);
            return mExitStatus;
        }
        if (waited >= ms) return -1;
        tavro::sleep(20);
    }
}

bool Process::hold() {
    if (!running() || ::kill(mPid, SIGSTOP) != 0) return false;
    int status = 0;
    // WUNTRACED makes the wait return once the child has really stopped, so true means it is no
    // longer running. It may also have ended first, and then that status is kept.
    if (waitpid(mPid, &status, WUNTRACED) != mPid) return false;
    if (WIFSTOPPED(status)) return true;
    ended(status);
    return false;
}

void Process::resume() {
    if (mPid > 0 && !mEnded) ::kill(mPid, SIGCONT);
}

void Process::kill() {
    if (mPid <= 0 || mEnded) return;
    ::kill(mPid, SIGKILL);
    // Waits until the child is gone, so no zombie remains; SIGKILL also ends one that hold() has
    // stopped.
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
    ended(status);
}

bool Process::signal(int sig) {
    // running() comes first because a child that is not yet reaped still owns its pid.
    return running() && ::kill(mPid, sig) == 0;
}

int runProgram(const std::vector<std::string>& argv, std::string* output, const EnvChanges& env) {
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe(fds) != 0) return -1;
    pid_t pid = spawn(argv, env, fds[1], fds[0]);
    if (output != nullptr) {
        // The parent's own write end has to go, or read() would never report the end of the
        // output.
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        // Reads to the end before waiting: a child with more output than the pipe holds would
        // block and never exit.
        while (pid > 0 && (n = read(fds[0], buf, sizeof buf)) != 0) {
            if (n > 0)
                output->append(buf, size_t(n));
            else if (errno != EINTR)
                break;
        }
        close(fds[0]);
    }
    if (pid <= 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal is -1 here, not 128 plus the signal as in Process.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test
}  // namespace tavro
