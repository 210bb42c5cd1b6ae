#include "platform/CommandRunner.h"

#include <stdlib.h>

namespace tavro {

int runShellCommand(const char* command) {
    return command ? system(command) : -1;
}

int runArgvCommand(const char* const argv[]) {
    return argv ? -1 : -1;
}

CommandPipe::~CommandPipe() {
    close();
}

int CommandPipe::open(const char* command) {
    close();
    mPipe = command ? popen(command, "r") : nullptr;
    mOpen = mPipe != nullptr;
    return mOpen ? 0 : -1;
}

int CommandPipe::readLine(char* buffer, int size) {
    if (!mPipe || !buffer || size <= 0) return 0;
    return fgets(buffer, size, mPipe) ? 1 : 0;
}

int CommandPipe::close() {
    if (!mOpen) return -1;
    mOpen = false;
    int status = -1;
    if (mPipe) status = pclose(mPipe);
    mPipe = nullptr;
    return status;
}

}  // namespace tavro
