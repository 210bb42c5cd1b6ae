/*
 * Swaps the mount point at the head of a device path for a volume serial and back, leaving the
 * rest of the path as it is; a leading '/' marks an identity that has no serial.
 */
#include "library/CardIdentity.h"

#include <string.h>

#include "platform/DevicePath.h"

namespace tavro {

std::string mountOf(const char* path) {
    if (path == nullptr) return "";
    for (const char* mount : kStorageMounts) {
        // The name must end where the mount point does: "/mnt/firstsdx/a" does not lie under
        // "/mnt/firstsd".
        size_t n = strlen(mount);
        if (strncmp(path, mount, n) == 0 && (path[n] == '/' || path[n] == '\0')) return mount;
    }
    return "";
}

std::string cardPathOf(const char* serial, const char* path) {
    if (path == nullptr) return "";
    std::string mount = mountOf(path);
    if (serial == nullptr || serial[0] == '\0' || mount.empty()) return path;
    return std::string(serial) + (path + mount.size());
}

std::string serialOf(const char* cardPath) {
    if (cardPath == nullptr || cardPath[0] == '/' || cardPath[0] == '\0') return "";
    const char* slash = strchr(cardPath, '/');
    return slash == nullptr ? std::string(cardPath) : std::string(cardPath, slash);
}

std::string pathUnder(const char* mount, const char* cardPath) {
    if (cardPath == nullptr) return "";
    std::string serial = serialOf(cardPath);
    if (serial.empty()) return cardPath;
    return std::string(mount ? mount : "") + (cardPath + serial.size());
}

}  // namespace tavro
