/*
 * Finds a card's volume serial by reading the first sector of its block device and formatting four
 * bytes of it as text. The reader turns a mount point into device nodes and hands what each yields
 * to the parser, which picks the boot sector layout or falls back to the text marker. Both paths
 * end in one formatter, so a zero serial or a short buffer is refused alike.
 */
#include "platform/VolumeSerial.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/DevicePath.h"

namespace tavro {

namespace {

const size_t kSector = 512;

uint32_t little32(const unsigned char* p) {
    // Each byte is widened before its shift, so a high top byte cannot overflow a signed int.
    // Bytes 4D 3C 2B 1A give 0x1A2B3C4D.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int writeSerial(uint32_t serial, char* out, size_t size) {
    if (serial == 0 || out == nullptr || size < kVolumeSerialSize) return 0;
    snprintf(out, size, "%04X-%04X", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
    return 1;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "fs XXXX-XXXX": the board's marker of a card.
int markerSerial(const unsigned char* data, size_t length, char* out, size_t size) {
    size_t i = 0;
    while (i < length && data[i] != ' ' && data[i] != '\n' && data[i] != '\0') ++i;
    while (i < length && data[i] == ' ') ++i;
    // i never passes length, so the unsigned subtraction cannot wrap.
    if (length - i < 9) return 0;
    const char* s = reinterpret_cast<const char*>(data + i);
    for (int k = 0; k < 9; ++k)
        if (k == 4 ? s[k] != '-' : !isHex(s[k])) return 0;
    if (length - i > 9 && s[9] != '\n' && s[9] != ' ' && s[9] != '\0') return 0;
    uint32_t serial = 0;
    for (int k = 0; k < 9; ++k) {
        if (k == 4) continue;
        char c = s[k];
        // Setting bit 0x20 folds upper case to lower: 'B' becomes 'b', giving 11.
        int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        serial = serial << 4 | uint32_t(v);
    }
    return writeSerial(serial, out, size);
}

}  // namespace

int parseVolumeSerial(const unsigned char* data, size_t length, char* out, size_t size) {
    if (data == nullptr || out == nullptr || size == 0) return 0;
    out[0] = '\0';
    if (length < kSector || data[510] != 0x55 || data[511] != 0xAA)
        return markerSerial(data, length, out, size);
    // exFAT and NTFS must be ruled out first: their zero bytes at 0x16 would pass for FAT32 below.
    if (memcmp(data + 3, "EXFAT   ", 8) == 0) return writeSerial(little32(data + 0x64), out, size);
    // An NTFS serial has eight bytes; only the low four are used.
    if (memcmp(data + 3, "NTFS    ", 8) == 0) return writeSerial(little32(data + 0x48), out, size);
    // FAT32 has no sectors per FAT in the old field and its extended signature further on.
    const bool fat32 = data[0x16] == 0 && data[0x17] == 0;
    const size_t signature = fat32 ? 0x42 : 0x26;
    if (data[signature] != 0x29) return 0;
    return writeSerial(little32(data + signature + 1), out, size);
}

int readCardSerial(const char* mountPoint, char* out, size_t size) {
    static const char* const kNodes[kStorageCount][2] = {
        {"/dev/block/mmcblk1p1", "/dev/block/mmcblk1"},
        {"/dev/block/mmcblk2p1", "/dev/block/mmcblk2"},
        {"/dev/block/sda1", "/dev/block/sda"},
    };
    if (out != nullptr && size > 0) out[0] = '\0';
    if (mountPoint == nullptr) return 0;
    for (int slot = 0; slot < kStorageCount; ++slot) {
        if (strcmp(mountPoint, kStorageMounts[slot]) != 0) continue;
        // Partition first; the whole disk is tried when that node fails to open or yields no
        // serial.
        for (const char* node : kNodes[slot]) {
            int fd = sysOpen(node, O_RDONLY);
            if (fd < 0) continue;
            unsigned char sector[kSector];
            ssize_t n = read(fd, sector, sizeof sector);
            close(fd);
            if (n > 0 && parseVolumeSerial(sector, size_t(n), out, size)) return 1;
        }
    }
    return 0;
}

}  // namespace tavro
