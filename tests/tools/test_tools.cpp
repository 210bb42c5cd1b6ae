// The system-image tools: their outputs in the build, and their refusals.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/FontFaces.h"
#include "graphics/ResourceFile.h"
#include "platform/DevicePath.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

const std::string kBuild = TAVRO_BINARY_DIR;
const std::string kSystem = kBuild + "/system/tavro";

}  // namespace

// Packs the fixture with the real tool, then reads the result back through ResourceFile, so writer
// and reader are checked against each other. With --strict, exit status 0 also means that no line
// was refused.
TEST(Respack, PacksTheFixture) {
    test::TempDir dir;
    std::string data = std::string(TAVRO_SOURCE_DIR) + "/tests/graphics/data";
    std::string out = dir.path() + "/player.data";
    ASSERT_EQ(
        0, test::runProgram({kBuild + "/respack", "--strict", "--strings", data + "/strings.tsv",
                             "--images", data + "/images.tsv", "--image-dir", data, "--out", out}));
    test::DeviceRootGuard noRoot("");
    ResourceFile file;
    ASSERT_EQ(1, file.open(out.c_str()));
    // One more than 2143, the id of the image loaded below, as entries count from 0.
    EXPECT_EQ(2144u, file.entryCount());
    EXPECT_EQ(1u, file.firstStringId());
    EXPECT_EQ(14u, file.languagesPerString());
    wchar_t text[258];
    // The result is the text's length in characters without the terminator. The capacity passed is
    // one less than the array holds, which leaves room for that terminator.
    ASSERT_EQ(2, file.loadString(1, 1, text, 257));
    EXPECT_EQ(std::wstring(L"设置"), std::wstring(text));
    ASSERT_GT(file.loadString(1, 5, text, 257), 0);
    EXPECT_EQ(std::wstring(L"การตั้งค่า"), std::wstring(text));
    ASSERT_GT(file.loadString(2, 0, text, 257), 0);
    EXPECT_EQ(std::wstring(L"First\nSecond"), std::wstring(text));
    ASSERT_GT(file.loadString(2, 7, text, 257), 0);  // empty cell: the first language
    EXPECT_EQ(std::wstring(L"First\nSecond"), std::wstring(text));
    // The last of the 14 languages (0 to 13). 153 strings of 14 languages make 2142 entries, so
    // this text sits right before image 2143.
    EXPECT_EQ(4, file.loadString(153, 13, text, 257));
    EXPECT_EQ(0, file.loadString(100, 0, text, 257));  // not listed: empty
    uint32_t header[3], pixels[48];
    // Three header words (12 bytes) and 48 pixels of 4 bytes make 204, and the size passed is
    // exactly that: it has to count the header as well as the pixels.
    ASSERT_EQ(12 + 8 * 6 * 4, file.loadImage(2143, header, pixels, sizeof(pixels) + 12));
    EXPECT_EQ(8u, header[0]);
    EXPECT_EQ(6u, header[1]);
    uint32_t p = pixels[20];              // 0x3366CC: red 0x33 in the low byte
    EXPECT_NEAR(0x33, int(p & 0xFF), 6);  // the fixture went through YUV once
    EXPECT_NEAR(0xCC, int((p >> 16) & 0xFF), 6);
    EXPECT_EQ(0xFFu, p >> 24);
}

// Four of the six rows are bad: an id that is no number, one too high, a picture that does not
// exist, and an image id that falls among the strings. Strings 5 and 301 must still come through.
TEST(Respack, BadLinesAreReportedAndSkipped) {
    test::TempDir dir;
    std::string strings = dir.path() + "/strings.tsv", images = dir.path() + "/images.tsv";
    std::string out = dir.path() + "/player.data";
    test::writeFile(strings,
                    "id\tnote\ten\nx\tbad\tNope\n999\ttoo far\tNo\n5\tok\tYes\n"
                    "301\tsecond block, past the images\tMore\n");
    test::writeFile(images,
                    "id\tfile\twidth\theight\tnote\n2143\tmissing.png\t4\t4\t\n"
                    "12\t../etc.png\t4\t4\tin the string range\n");
    std::vector<std::string> args = {kBuild + "/respack", "--strings", strings, "--images", images,
                                     "--image-dir",       dir.path(),  "--out", out};
    EXPECT_EQ(0, test::runProgram(args));
    args.push_back("--strict");
    // The same rows now make the exit status 1. Both runs write to the same file, so the checks
    // below read what stands there after the strict one.
    EXPECT_EQ(1, test::runProgram(args));
    test::DeviceRootGuard noRoot("");
    ResourceFile file;
    ASSERT_EQ(1, file.open(out.c_str()));
    wchar_t text[16];
    EXPECT_EQ(3, file.loadString(5, 0, text, 15));
    // The table has only an "en" column, so language 13 falls back to the first language's text.
    EXPECT_EQ(4, file.loadString(301, 13, text, 15));
    EXPECT_EQ(std::wstring(L"More"), std::wstring(text));
    EXPECT_EQ(0, file.loadString(300, 0, text, 15));
    // String 301 takes the last 14 entries, one for each language, starting at 4201.
    EXPECT_EQ(4201u + 14, file.entryCount());
}

TEST(SystemImage, WidthTablesMatchTheFaces) {
    test::DeviceRootGuard noRoot("");
    std::string fonts = kSystem + "/font/";
    std::string paths[3] = {fonts + "msyh.ttf", fonts + "arial.ttf",
                            fonts + "DroidSansFallback.ttf"};
    // These pointers lead into paths, which must stay unchanged while they are used. Their order
    // gives the faces their numbers, which faceForCodePoint relies on.
    const char* args[3] = {paths[0].c_str(), paths[1].c_str(), paths[2].c_str()};
    FontFaces faces;
    ASSERT_EQ(3, faces.open(args));
    int lastHeight = 0;
    for (int size : Font::kSizes) {
        std::string table =
            test::readFile(kSystem + "/cwidth/cwidth" + std::to_string(size) + ".dat");
        // One width byte for each of the 65536 code points, then 4 more bytes. It has to be an
        // ASSERT: a missing file reads as empty, and the indexing below would run past its end.
        ASSERT_EQ(65540u, table.size()) << size;
        for (uint32_t cp : {uint32_t('A'), uint32_t('w'), 0x4E2Du, 0xD55Cu, 0x0416u, 0x05D0u})
            EXPECT_EQ(faces.faceAdvance(faceForCodePoint(cp, 0), cp, size), uint8_t(table[cp]))
                << size << " " << cp;
        // The uint8_t cast keeps values above 127 from turning negative where char is signed.
        // Heights must grow strictly from size to size, so this loop needs Font::kSizes in
        // ascending order.
        int height = uint8_t(table[65537]);
        EXPECT_GT(height, lastHeight);
        EXPECT_GE(height, size);
        EXPECT_GT(uint8_t(table[65538]), 0);
        lastHeight = height;
    }
    std::string report = test::readFile(kSystem + "/cwidth/coverage.txt");
    EXPECT_NE(std::string::npos, report.find("Hangul"));
}

TEST(SystemImage, FontToolFailsWithoutAClass) {
    // Holds both the font links and the tool's output, so the build's own tables stay untouched.
    // Its removal deletes the links, not the font they lead to.
    test::TempDir dir;
    // The CJK face in every slot: Thai and Hebrew have no glyphs in face 0.
    for (const char* name : {"msyh.ttf", "arial.ttf", "DroidSansFallback.ttf"})
        symlink((kSystem + "/font/arial.ttf").c_str(), (dir.path() + "/" + name).c_str());
    std::string report;
    EXPECT_EQ(
        1, test::runProgram({kBuild + "/tavro-cwidth", "--fonts", dir.path(), "--out", dir.path()},
                            &report));
    EXPECT_NE(std::string::npos, report.find("Thai"));
}

// Compares each table with the system's iconv. Single-byte pages are checked only for their first
// 256 entries; double-byte pages are sampled over their lead and trail bytes.
TEST(SystemImage, CodePagesMatchIconv) {
    struct Page {
        const char* file;
        const char* iconvName;
        bool doubleByte;
    } pages[] = {
        {"c_936.bin", "CP936", true},        {"c_950.bin", "CP950", true},
        {"c_932.bin", "CP932", true},        {"c_949_kr.bin", "CP949", true},
        {"c_874_th.bin", "CP874", false},    {"c_866_ru.bin", "CP866", false},
        {"c_850_la.bin", "CP850", false},    {"c_860_pu.bin", "CP860", false},
        {"c_20280_it.bin", "IBM280", false},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        std::string bytes = test::readFile(kSystem + "/codepage/" + page.file);
        // 257 blocks of 256 two-byte entries: one block for single bytes, then one for each
        // possible lead byte.
        ASSERT_EQ(131584u, bytes.size());
        auto entry = [&](size_t i) {
            // Low byte first. The inner casts stop a char above 127 from spreading its sign into
            // the other byte.
            return uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
        };
        iconv_t cd = iconv_open("UTF-32LE", page.iconvName);
        ASSERT_NE(iconv_t(-1), cd);
        int leads = 0, checked = 0;
        for (int b = 0; b < 256; b++) {
            if (!page.doubleByte) {
                EXPECT_EQ(b, entry(size_t(b)));  // single bytes stay themselves
                continue;
            }
            // 0xFFFE in the first block marks a lead byte; other bytes have no pairs to check.
            if (entry(size_t(b)) != 0xFFFE) continue;
            leads++;
            // Steps of 7 sample 28 trail bytes for each lead, from 0x40 to 0xFD.
            for (int t = 0x40; t < 0x100; t += 7) {
                unsigned char in[2] = {uint8_t(b), uint8_t(t)};
                uint32_t cp = 0;
                char* ip = reinterpret_cast<char*>(in);
                char* op = reinterpret_cast<char*>(&cp);
                size_t il = 2, ol = 4;
                // Puts the converter back in its initial state, so a pair that failed cannot
                // affect the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // Valid only if both bytes were used and exactly one character came out. A pair
                // that iconv reads as two characters fails, as cp has room for just one.
                bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && ol == 0;
                uint16_t want = ok && cp <= 0xFFFF ? uint16_t(cp) : 0;
                // Block b + 1 belongs to lead byte b: 0x81 0x40 is entry 0x82 * 256 + 0x40 =
                // 33344. A pair with no character, or one beyond 16 bits, must hold 0.
                EXPECT_EQ(want, entry(size_t(b + 1) * 256 + size_t(t))) << b << " " << t;
                checked++;
            }
        }
        // Reached on every page that opened a converter, since the checks in between are EXPECTs,
        // which do not return.
        iconv_close(cd);
        if (page.doubleByte) {
            EXPECT_GT(leads, 50);
            EXPECT_GT(checked, 1000);
        }
        EXPECT_EQ('A', entry('A'));
    }
}
