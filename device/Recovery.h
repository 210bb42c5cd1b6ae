// Hand-over to the platform's recovery system: a one-line command file, then a reboot
// into recovery.
#pragma once

namespace tavro {

// Device path of the command file the recovery system reads after the reboot.
extern const char* const kRecoveryCommandFile;
// Where a firmware update image is taken from.
extern const char* const kUpdateImage;

// Application thread; does not return on the device. Factory reset: writes "--wipe_all"
// and reboots into recovery. Answers -1 when the command file could not be written (the
// device keeps running), 0 when the reboot was asked and returned (the virtual board).
int recovery();
// As recovery, with the firmware update command for kUpdateImage.
int install();

}  // namespace tavro
