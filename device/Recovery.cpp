#include "device/Recovery.h"

#include <stdio.h>
#include <string.h>

#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

const char* const kRecoveryCommandFile = "/cache/recovery/command";
const char* const kUpdateImage = "/mnt/external_sd/update.img";

namespace {

// Both operations: the command without line end or NUL, then the reboot.
int handOver(const char* command, const char* function) {
    FILE* f = sysFopen(kRecoveryCommandFile, "w");
    if (f == nullptr) {
        gLog.log(LOG_ERROR, nullptr, function, __LINE__, "fopen error:%s", kRecoveryCommandFile);
        return -1;
    }
    size_t length = strlen(command);
    bool written = fwrite(command, 1, length, f) == length;
    // A file that did not reach the disk must not send the device into recovery.
    bool closed = fclose(f) == 0;
    if (!written || !closed) {
        gLog.log(LOG_ERROR, nullptr, function, __LINE__, "recovery write fail.");
        return -1;
    }
    gLog.log(LOG_INFO, nullptr, function, __LINE__, "recovery write sucess.");
    int status = runShellCommand("reboot recovery");
    if (status != 0) {
        gLog.log(LOG_ERROR, nullptr, function, __LINE__, "reboot recovery failed: 0x%x",
                 unsigned(status));
        return -1;
    }
    return 0;
}

}  // namespace

int recovery() {
    return handOver("--wipe_all", "recovery");
}

int install() {
    return handOver("--update_rkimage=/mnt/external_sd/update.img", "install");
}

}  // namespace tavro
