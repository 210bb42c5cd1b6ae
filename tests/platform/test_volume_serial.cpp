// A card's volume serial from the first sector of its partition, in each file system a
// card is formatted with, and from the virtual board's marker.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/VolumeSerial.h"

namespace tavro {
namespace {

// Fills a 512-byte sector with only the fields these cases need. A signatureAt of 0 leaves out the
// 0x29 byte, as the exFAT and NTFS cases do.
std::vector<unsigned char> bootSector(const char* oem, size_t serialAt, uint32_t serial,
                                      size_t signatureAt = 0, bool fat32 = false) {
    std::vector<unsigned char> s(512, 0);
    s[0] = 0xEB;
    memcpy(&s[3], oem, 8);
    // FAT32 keeps zero here and its count in a wider field further on, so this value tells the two
    // FAT layouts apart.
    s[0x16] = fat32 ? 0 : 9;  // sectors per FAT in the old field
    if (signatureAt != 0) s[signatureAt] = 0x29;
    // Low byte first: 0x1234ABCD is stored as CD AB 34 12 and must read back as "1234-ABCD".
    for (int b = 0; b < 4; ++b) s[serialAt + size_t(b)] = (serial >> (8 * b)) & 0xFF;
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// Leaves out the terminating NUL, so the parser has to stop by the size it is given.
std::vector<unsigned char> textOf(const char* text) {
    return std::vector<unsigned char>(text, text + strlen(text));
}

TEST(VolumeSerial, EachFileSystemsSerialAndNothingElse) {
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        const char* serial;  // "" none
    };
    std::vector<unsigned char> unsigned32 = bootSector("MSDOS5.0", 0x43, 0x1234ABCD, 0x42, true);
    unsigned32[0x42] = 0;  // no extended signature: no serial
    std::vector<unsigned char> cut = bootSector("EXFAT   ", 0x64, 0x01020304);
    // The serial at 0x64 to 0x67 is still inside these 300 bytes, but the closing 55 AA at 510 is
    // gone.
    cut.resize(300);
    const Case cases[] = {
        {"FAT32", bootSector("MSDOS5.0", 0x43, 0x1234ABCD, 0x42, true), "1234-ABCD"},
        {"FAT16", bootSector("MSDOS5.0", 0x27, 0x00C0FFEE, 0x26), "00C0-FFEE"},
        {"exFAT", bootSector("EXFAT   ", 0x64, 0xDEADBEEF), "DEAD-BEEF"},
        {"NTFS", bootSector("NTFS    ", 0x48, 0x0BADF00D), "0BAD-F00D"},
        {"FAT32 without its signature", unsigned32, ""},
        {"a serial of 0", bootSector("MSDOS5.0", 0x43, 0, 0x42, true), ""},
        {"a sector cut short", cut, ""},
        {"the board's marker", textOf("vfat 3a1f-09C2\n"), "3A1F-09C2"},
        {"a marker without a serial", textOf("exfat"), ""},
        {"an empty marker", textOf(""), ""},
        {"a serial too long", textOf("vfat 3A1F-09C21"), ""},
        {"not hexadecimal", textOf("vfat 3G1F-09C2"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[kVolumeSerialSize];
        int found = parseVolumeSerial(c.data.data(), c.data.size(), out, sizeof out);
        EXPECT_EQ(c.serial[0] != '\0' ? 1 : 0, found);
        if (found) {
            EXPECT_STREQ(c.serial, out);
        }
    }
    // The sector is the valid FAT32 one from the table; only the buffer is at fault. "1234-ABCD"
    // needs ten bytes with its NUL, so four must give 0, not a shortened serial.
    char small[4];
    std::vector<unsigned char> fat = bootSector("MSDOS5.0", 0x43, 0x1234ABCD, 0x42, true);
    EXPECT_EQ(0, parseVolumeSerial(fat.data(), fat.size(), small, sizeof small));
}

}  // namespace
}  // namespace tavro
