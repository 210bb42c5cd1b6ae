// The volume serial of a storage card: what tells one card from another whichever slot it
// sits in. A FAT, exFAT or NTFS format writes a serial into the partition's first sector;
// it stays until the card is formatted again.
#pragma once

#include <stddef.h>

namespace tavro {

// Room for a serial as text, "XXXX-XXXX" and its terminator.
const size_t kVolumeSerialSize = 10;

// Bounds-checked. The serial in a partition's first bytes: a FAT12/16, FAT32, exFAT or
// NTFS boot sector, or the virtual board's text marker of a partition ("vfat 1A2B-3C4D",
// the file system word first). Writes "XXXX-XXXX" (upper-case hex) and answers 1; answers
// 0 for anything else, and for a serial of 0 (an unset one).
int parseVolumeSerial(const unsigned char* data, size_t length, char* out, size_t size);

// Any thread; blocks on one read. The serial of the card mounted at a mount point of
// kStorageMounts, from its first partition or, without one, its whole disk. Answers 1 with
// out filled, 0 when there is no card or no serial.
int readCardSerial(const char* mountPoint, char* out, size_t size);

}  // namespace tavro
