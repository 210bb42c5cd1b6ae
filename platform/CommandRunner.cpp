/*
 * Runs commands and hands back their raw wait status, choosing at each call between the C library
 * and the registered emulator by whether a device root is set. The one-shot functions wait and
 * return the status directly. A pipe object instead starts the command, gives out its output line
 * by line and yields the status when closed. Under a root the command has already finished when
 * opening returns, so its text and status stay in the object until the close.
 */
#include "platform/CommandRunner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "platform/LogSink.h"

extern char** environ;

namespace tavro {

namespace {

bool underRoot() {
    return deviceRoot()[0] != '\0';
}

const CommandEmulator* gEmulator = nullptr;

int runEmulatedLine(const char* command, std::string* output) {
    if (gEmulator == nullptr || gEmulator->line == nullptr) {
        PLOG_ERROR("no command emulation under the device root: %s refused", command);
        // 127 in the exit-code byte (127 << 8 = 32512) is how a shell reports a command it cannot
        // find, so callers can decode a refusal like an ordinary failed command.
        return 127 << 8;
    }
    return gEmulator->line(command, output);
}

int runEmulatedArgv(const char* const argv[], bool mergeStderr, std::string* output) {
    if (gEmulator == nullptr || gEmulator->argv == nullptr) {
        PLOG_ERROR("no command emulation under the device root: %s refused", argv[0]);
        return 127 << 8;
    }
    return gEmulator->argv(argv, mergeStderr, output);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handler can interrupt the wait while the child still runs; other errors give
        // up.
        if (errno != EINTR) return -1;
    }
    return status;
}

// Spawns argv[0] with its standard output on outFd (-1: inherited).
pid_t spawn(const char* const argv[], int outFd, int closeFd, bool mergeStderr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        // The copies dup2 makes lack the close-on-exec flag of the pipe ends, so they survive into
        // the program.
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        if (mergeStderr) posix_spawn_file_actions_adddup2(&actions, outFd, 2);
        posix_spawn_file_actions_addclose(&actions, outFd);
    }
    if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
    pid_t pid = -1;
    // posix_spawnp returns an error number and does not report through errno.
    int rc =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace

void setCommandEmulator(const CommandEmulator* emulator) {
    gEmulator = emulator;
}

int runShellCommand(const char* command) {
    if (command == nullptr) return -1;
    if (underRoot()) return runEmulatedLine(command, nullptr);
    return system(command);
}

int runArgvCommand(const char* const argv[]) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    if (underRoot()) return runEmulatedArgv(argv, false, nullptr);
    pid_t pid = spawn(argv, -1, -1, false);
    return pid < 0 ? -1 : waitFor(pid);
}

CommandPipe::~CommandPipe() {
    close();
}

int CommandPipe::open(const char* command) {
    close();
    if (command == nullptr) return -1;
    if (underRoot()) {
        // A refused command still opens: its 127 << 8 comes out of close(), with no lines to read.
        mStatus = runEmulatedLine(command, &mText);
    } else {
        mPipe = popen(command, "re");
        if (mPipe == nullptr) return -1;
        mPopen = true;
    }
    mOpen = true;
    return 0;
}

int CommandPipe::openArgv(const char* const argv[], bool mergeStderr) {
    close();
    if (argv == nullptr || argv[0] == nullptr) return -1;
    if (underRoot()) {
        mStatus = runEmulatedArgv(argv, mergeStderr, &mText);
        mOpen = true;
        return 0;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    mChild = spawn(argv, fds[1], fds[0], mergeStderr);
    ::close(fds[1]);
    // The parent's write end is closed by now; while it stayed open, the reader would not see end
    // of file.
    if (mChild < 0) {
        ::close(fds[0]);
        return -1;
    }
    mPipe = fdopen(fds[0], "r");
    if (mPipe == nullptr) {
        ::close(fds[0]);
        waitFor(mChild);
        mChild = -1;
        return -1;
    }
    mOpen = true;
    return 0;
}

int CommandPipe::readLine(char* buffer, int size) {
    if (!mOpen || buffer == nullptr || size <= 1) return 0;
    if (mPipe != nullptr) return fgets(buffer, size, mPipe) != nullptr ? 1 : 0;
    if (mOffset >= mText.size()) return 0;
    size_t n = 0;
    // Splits as fgets does: with size 3, the text "abcd" comes out as "ab", then "cd".
    while (n + 1 < size_t(size) && mOffset < mText.size()) {
        char c = mText[mOffset++];
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return 1;
}

int CommandPipe::close() {
    if (!mOpen) return -1;
    mOpen = false;
    int status = mStatus;
    if (mPopen) {
        status = pclose(mPipe);
    } else if (mPipe != nullptr) {
        // The read end goes first: a child blocked on a full pipe then fails its write and can
        // end, where waiting first could hang.
        fclose(mPipe);
        status = waitFor(mChild);
    }
    mPipe = nullptr;
    mPopen = false;
    mChild = -1;
    mText.clear();
    mOffset = 0;
    mStatus = -1;
    return status;
}

}  // namespace tavro
