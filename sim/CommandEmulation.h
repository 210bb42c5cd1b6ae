// The virtual board's platform commands. Under a device root the command runner sends
// every command here instead of to the host, so mount, rm or reboot act inside the root
// only: mount of a present card links its mount point to the card's folder, umount
// removes the link, and reboot ends the program the way the device would.
//
// A card is present when its marker file exists under /dev/block (for example
// /dev/block/mmcblk1p1); the marker's first word names its file system ("vfat", the
// default when empty, "exfat" or "ntfs"). /dev/block/platform/10214000.rksdmmc/NAME
// places block device NAME in slot 1 (cards/sd1), .../10218000.rksdmmc/NAME in slot 2
// (cards/sd2); sd* devices are USB storage (cards/usb).
#pragma once

#include <string>

namespace tavro {

// How the board ends the program for a reboot command.
enum BoardExit {
    kBoardPowerOff = 1,  // reboot -p
    kBoardRecovery = 2,  // reboot recovery: the recovery command file stays in place
};

// Called instead of ending the process; the application sets one to run its own exit.
// When it returns, the command reports success.
typedef void (*BoardExitHook)(int how);

// Application thread, before commands run. Null restores the default, which flushes the
// standard streams and ends the process with status 0.
void setBoardExitHook(BoardExitHook hook);

// Any thread; blocks for the command's file work. Runs one shell command line on the
// virtual board. output (may be null) receives what the command writes to its standard
// output, and standard error with "2>&1". Answers the raw wait status (exit code in bits
// 8 to 15). Unknown commands, shell syntax beyond words, quotes and redirections, and
// paths outside the root are refused: an error line is logged and the status is 127 << 8
// (unknown) or 1 << 8 (bad arguments).
int emulateCommandLine(const char* command, std::string* output);

// As emulateCommandLine for an argv (null-terminated) that no shell ever parses;
// mergeStderr stands for "2>&1".
int emulateCommandArgv(const char* const argv[], bool mergeStderr, std::string* output);

}  // namespace tavro
