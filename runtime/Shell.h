// Shell, command and mount helpers. All run synchronously on the caller's thread and go
// through the platform command runner.
#pragma once

#include <stdint.h>

namespace tavro {

// Largest output runCommand keeps, in characters (the caller's buffer holds one more).
static const int kCommandOutputSize = 127;

// Any thread; blocks for the command's run. Answers 0 when it exited with code 0, -1 when
// the runner failed, the command died of a signal or exited non-zero.
int callShell(const char* command);

// Any thread; blocks. Collects the command's standard output into output (at least
// kCommandOutputSize + 1 bytes): stops at the first line that makes the total exceed
// kCommandOutputSize. Answers 0, or -1 when the command could not be started.
int runCommand(const char* command, char* output);

// Any thread; blocks. Mounts device on mountPoint, trying vfat, exfat, then ntfs-3g; the
// programs get their arguments as argv, never through a shell. Answers 1 when an attempt
// succeeded (no output and exit code 0), else 0.
int callMount(const char* device, const char* mountPoint);

// Any thread; blocks. Unmounts mountPoint (argv, no shell). Answers 0, or -1.
int callUmount(const char* mountPoint);

// The one place where the device layer (kernel listener, mount helper, device manager)
// waits. Any thread; blocks ms milliseconds through the installed sleeper.
void deviceSleep(uint32_t ms);
// Replaces the sleeper (null: tavro::sleep). Tests install one that only counts, so the
// board's long settling waits cost nothing.
typedef void (*DeviceSleeper)(uint32_t ms);
void setDeviceSleeper(DeviceSleeper sleeper);

}  // namespace tavro
