// The resource-file reader: entry arithmetic, capacity edges, and files that lie.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "graphics/ResourceFile.h"
#include "graphics/ResourceWriter.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::TempRoot;

namespace {

// Works on its own copy and returns it, so calls can be nested to patch several fields of one good
// file. Values are little-endian. If four bytes do not fit at the position, the copy comes back
// unchanged; subtracting instead of adding keeps the check from wrapping.
std::string put32(std::string bytes, size_t at, uint32_t v) {
    if (at > bytes.size() || bytes.size() - at < 4) return bytes;
    for (int i = 0; i < 4; i++) bytes[at + i] = char(v >> (8 * i));
    return bytes;
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override { tavro::test::makeDirs(root.at("/r")); }
    // Replaces the file's content and opens it through its device path. Tests call this repeatedly
    // without close(), so a new open has to take over from the previous one.
    int open(const std::string& content) {
        tavro::test::writeFile(root.at("/r/p.data"), content);
        return file.open("/r/p.data");
    }
    // Declared before the reader, so the reader is destroyed first, while the root still exists.
    TempRoot root;
    ResourceFile file;
};

}  // namespace

TEST_F(Resources, StringEntriesAndCapacity) {
    ResourceWriter writer(1000, 14);
    // Strings start at entry 1000 with 14 language slots per id: 1000 + (1003 - 1000) * 14 + 2 =
    // 1044. The reader must arrive at the same number.
    EXPECT_EQ(1044u, writer.stringEntry(1003, 2));
    writer.setString(1003, 2, U"abc");
    writer.setString(1003, 0, U"English");
    writer.setString(1000, 13, U"");
    writer.setRaw(5, 2, std::string(12, '\0'));  // an image where no string is
    ASSERT_EQ(1, open(writer.build()));
    EXPECT_EQ(1044, file.stringEntry(1003, 2));

    wchar_t buf[16];
    EXPECT_EQ(3, file.loadString(1003, 2, buf, 15));
    EXPECT_EQ(std::wstring(L"abc"), std::wstring(buf));
    file.setLanguage(2);
    EXPECT_EQ(3, file.loadString(1003, buf, 15));
    file.setLanguage(0);
    // The capacity leaves out the terminator, so the buffer needs one more element than the number
    // passed.
    EXPECT_EQ(7, file.loadString(1003, buf, 7));  // exactly the capacity, terminated after
    EXPECT_EQ(0, buf[7]);
    EXPECT_EQ(0, file.loadString(1003, buf, 6));       // one more than the capacity
    // The formula alone would give 1000 - 14 = 986, an existing entry, so the id itself has to be
    // checked.
    EXPECT_EQ(0, file.loadString(999, buf, 15));       // below the first string id
    EXPECT_EQ(0, file.loadString(1100, buf, 15));      // past the entry count
    EXPECT_EQ(0, file.loadString(1000, 13, buf, 15));  // empty string reads as nothing
    wchar_t img[4];
    EXPECT_EQ(0, file.loadImage(1044, reinterpret_cast<uint32_t*>(img),
                                reinterpret_cast<uint32_t*>(buf), 64));  // not an image
    file.close();
    EXPECT_EQ(0, file.loadString(1003, 2, buf, 15));  // closed
}

TEST_F(Resources, ImagesAndTheirSizes) {
    ResourceWriter writer(1, 14);
    writer.reserve(2143);
    uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    writer.setImage(2143, 3, 2, pixels);
    ASSERT_EQ(1, open(writer.build()));
    uint32_t header[3];
    uint32_t out[6];
    // The size limit covers header and pixels together, though they go to separate buffers: 12 + 3
    // * 2 * 4 = 36.
    EXPECT_EQ(12 + 24, file.loadImage(2143, header, out, 36));
    EXPECT_EQ(3u, header[0]);
    EXPECT_EQ(2u, header[1]);
    EXPECT_EQ(0, memcmp(pixels, out, sizeof(pixels)));
    EXPECT_EQ(0, file.loadImage(2143, header, out, 35));  // larger than the buffer
    EXPECT_EQ(0, file.loadImage(2144, header, out, 36));
    EXPECT_EQ(0, file.loadImage(-1, header, out, 36));
    EXPECT_EQ(0, file.loadImage(1, header, out, 36));  // a string slot
    int w = 0, h = 0;
    EXPECT_EQ(1, file.imageSize(2143, &w, &h));
    EXPECT_EQ(3, w);
}

TEST_F(Resources, LyingFilesAreRefused) {
    ResourceWriter writer(1, 1);
    uint32_t pixels[4] = {0xFFFFFFFFu, 0, 0, 0};
    writer.setImage(0, 2, 2, pixels);
    writer.setString(1, 0, U"hi");
    const std::string good = writer.build();
    // The layout that the patches rely on: a 32-byte header, then 12-byte directory entries with
    // the offset at +0 and the length at +4, then the data. With two entries the data starts at
    // 56.
    const size_t dir = 32, image = dir, string = dir + 12;
    const size_t data = dir + 12 * 2;
    // Several values target 32-bit wrapping. In "length wraps", offset 8 plus 0xFFFFFFFC gives 4,
    // which looks in range. In "width times height lies", a width of 3 needs 12 + 3 * 2 * 4 = 36
    // bytes where the record has 28.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"entries past the end", put32(good, 8, 1000000)},
        {"directory past the end", put32(good, 16, 0xFFFFFFF0u)},
        {"offset past the end", put32(good, image, 0x7FFFFFFFu)},
        {"length wraps", put32(put32(good, image, 8), image + 4, 0xFFFFFFFCu)},
        {"string length wraps", put32(good, string + 4, 0xFFFFFFFCu)},
        {"width times height lies", put32(good, data, 3)},
        {"huge width", put32(put32(good, data, 0x40000000u), data + 4, 0x40000000u)},
        {"data base past the end", put32(good, 20, 0xFFFFFF00u)},
        {"truncated", good.substr(0, good.size() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening succeeds even for these files; the damage has to be caught when a record is
        // loaded.
        ASSERT_EQ(1, open(c.bytes));
        uint32_t header[3];
        std::vector<uint32_t> out(1024);
        wchar_t text[300];
        int image = file.loadImage(0, header, out.data(), 4096);
        int str = file.loadString(1, 0, text, 299);
        // Whatever survives must be exactly the good record.
        EXPECT_TRUE(image == 0 || image == 28);
        EXPECT_TRUE(str == 0 || str == 2);
    }
    // Index 5 is "width times height lies", so the order of the table matters. The loop would also
    // accept 28 here; this record must be refused outright.
    ASSERT_EQ(1, open(cases[5].bytes));
    uint32_t header[3], out[16];
    EXPECT_EQ(0, file.loadImage(0, header, out, 64));
    EXPECT_EQ(0, open("short"));
    EXPECT_EQ(0, file.open("/r/missing.data"));
    // A failed open leaves the reader closed, even though earlier opens succeeded.
    EXPECT_FALSE(file.isOpen());
}
