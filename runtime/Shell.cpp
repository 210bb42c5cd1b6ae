/*
 * Runs outside programs for the caller and turns their wait status and printed text into simple
 * result codes. Free-form commands go to the shell through callShell and runCommand, while
 * mounting and unmounting pass an argument array. callMount works as a chain: attempt runs one
 * program, collect gathers what it printed, and that text picks the next file system to try. The
 * shared state is the installed sleeper, which is atomic, so it may be replaced while another
 * thread is in deviceSleep.
 */
#include "runtime/Shell.h"

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <atomic>

#include "platform/CommandRunner.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"

namespace tavro {

namespace {

std::atomic<DeviceSleeper> gSleeper{nullptr};

// Reads the pipe by runCommand's rules into output; answers the total length read.
int collect(CommandPipe& pipe, char* output) {
    char line[kCommandOutputSize + 1];
    int total = 0;
    size_t used = 0;
    while (pipe.readLine(line, sizeof line)) {
        printf("callShell:%s\n", line);
        size_t n = strlen(line);
        total += int(n);
        // Testing before the copy keeps used + n within 127, so the terminator still fits. total
        // includes the line that was refused: lines of 100 and 40 characters answer 140 and leave
        // 100 in output.
        if (total > kCommandOutputSize) break;
        memcpy(output + used, line, n + 1);
        used += n;
    }
    return total;
}

// One mount attempt. Answers 1 when it succeeded, 0 when it ran and failed, -1 when it
// could not be started.
int attempt(const char* const argv[], const char* shown, char* output) {
    output[0] = '\0';
    CommandPipe pipe;
    if (pipe.openArgv(argv, true) != 0) {
        printf("popen %s error\n", shown);
        return -1;
    }
    int total = collect(pipe, output);
    int status = pipe.close();
    printf("popen %s  output:(%d) %s\n", shown, total, output);
    // Empty output alone is not success: a program that failed silently stays a failure.
    bool ok = output[0] == '\0' && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok ? 1 : 0;
}

// A leading dash would make mount or umount read the argument as an option instead of a path.
bool plainArgument(const char* s) {
    return s != nullptr && s[0] != '\0' && s[0] != '-';
}

}  // namespace

int callShell(const char* command) {
    if (command == nullptr) return -1;
    LOG_INFO("callShell: %s", command);
    // The command shares our standard output: keep the lines in order.
    fflush(stdout);
    int status = runShellCommand(command);
    if (status == -1) {
        printf("callShell system error!  %s\n", command);
        return -1;
    }
    printf("callShell exit status value = [0x%x]\n", unsigned(status));
    // The low seven bits hold the signal that ended the command, the next byte its exit code:
    // 0x300 is exit code 3, 0x9 is death by signal 9.
    if ((status & 0x7f) != 0) {
        printf("exit status = [%d]\n", (status >> 8) & 0xff);
        return -1;
    }
    int code = (status >> 8) & 0xff;
    if (code != 0) {
        printf("run shell script fail, script exit code: %d\n", code);
        return -1;
    }
    printf("run shell script successfully.\n");
    return 0;
}

int runCommand(const char* command, char* output) {
    if (output == nullptr) return -1;
    output[0] = '\0';
    CommandPipe pipe;
    if (command == nullptr || pipe.open(command) != 0) {
        printf("popen %s error\n", command ? command : "(null)");
        return -1;
    }
    int total = collect(pipe, output);
    // The exit status is dropped here: a command that started and then failed still answers 0, so
    // the caller has to judge by the output.
    pipe.close();
    printf("popen %s  output:(%d) %s\n", command, total, output);
    return 0;
}

int callMount(const char* device, const char* mountPoint) {
    if (!plainArgument(device) || !plainArgument(mountPoint)) {
        LOG_ERROR("callMount: bad device or mount point");
        return 0;
    }
    char output[kCommandOutputSize + 1];
    // Feeds the log lines alone; a long path cut to fit here does not change the argv that is run.
    char shown[512];
    const char* vfat[] = {"mount", "-o", "utf8=1", "-t", "vfat", device, mountPoint, nullptr};
    const char* exfat[] = {"mount", "-t", "exfat", device, mountPoint, nullptr};
    const char* ntfs[] = {"ntfs-3g", device, mountPoint, nullptr};

    snprintf(shown, sizeof shown, "mount -o utf8=1 -t vfat %s %s 2>&1", device, mountPoint);
    int r = attempt(vfat, shown, output);
    LOG_INFO("cmdResult=%s", output);
    // Success and a failed start both end the chain. Only r equal to 0, a program that ran and
    // failed, leaves a message to test below.
    if (r != 0) return r > 0 ? 1 : 0;
    LOG_INFO("cmdOutput=%s", output);

    snprintf(shown, sizeof shown, "mount -t exfat %s %s  2>&1", device, mountPoint);
    if (strstr(output, "Invalid argument") != nullptr) {
        r = attempt(exfat, shown, output);
        if (r != 0) return r > 0 ? 1 : 0;
    }
    // output holds the text of the latest attempt, so after an exfat run above this tests exfat's
    // message and no longer vfat's.
    if (strstr(output, "mount: No such file or directory") != nullptr) {
        LOG_INFO("exfat");
        r = attempt(exfat, shown, output);
        if (r != 0) return r > 0 ? 1 : 0;
    }
    LOG_INFO("cmdOutput====%s", output);
    if (strstr(output, "mount: I/O error") != nullptr) {
        LOG_INFO("ntfs-3g");
        snprintf(shown, sizeof shown, "ntfs-3g %s %s 2>&1", device, mountPoint);
        r = attempt(ntfs, shown, output);
        if (r != 0) return r > 0 ? 1 : 0;
    }
    LOG_INFO("cmdOutput====%s", output);
    // The wait comes before the failure is returned, so a caller that retries at once still gives
    // a busy device 200 ms.
    if (strstr(output, "Device or resource busy") != nullptr) deviceSleep(200);
    return 0;
}

int callUmount(const char* mountPoint) {
    if (!plainArgument(mountPoint)) {
        LOG_ERROR("callUmount: bad mount point");
        return -1;
    }
    LOG_INFO("callShell: umount %s", mountPoint);
    const char* argv[] = {"umount", mountPoint, nullptr};
    int status = runArgvCommand(argv);
    // -1 is the runner's own failure and not a wait status, so it is tested before the macros take
    // the value apart.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        LOG_INFO("umount %s failed, status 0x%x", mountPoint, unsigned(status));
        return -1;
    }
    return 0;
}

void deviceSleep(uint32_t ms) {
    // Load once: a second load after the test could answer null if another thread had just
    // restored the default.
    DeviceSleeper sleeper = gSleeper.load();
    if (sleeper != nullptr) {
        sleeper(ms);
    } else {
        sleep(ms);
    }
}

void setDeviceSleeper(DeviceSleeper sleeper) {
    gSleeper.store(sleeper);
}

}  // namespace tavro
