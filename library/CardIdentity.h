// A song's lasting identity: the card it is on and its path on that card, the same in
// either slot. The music table keeps it in its cardpath column; what the user makes of a
// song (playlist members, the queue, places, plays) can be keyed on it.
#pragma once

#include <string>

namespace tavro {

// The mount point of kStorageMounts a device path lies under ("/mnt/firstsd"), or "".
std::string mountOf(const char* path);

// The identity of a device path on the card with this volume serial: the serial and the
// path below the mount point ("1A2B-3C4D/Music/a.flac"). Without a serial (storage that
// has none, a path under no mount point) the device path itself, which begins with '/':
// such a song is known by its slot, as before cards were told apart.
std::string cardPathOf(const char* serial, const char* path);

// The serial part of an identity, "" for one made of a device path.
std::string serialOf(const char* cardPath);

// The device path an identity has under a mount point: the mount point and the path on
// the card. An identity without a serial gives itself.
std::string pathUnder(const char* mount, const char* cardPath);

}  // namespace tavro
