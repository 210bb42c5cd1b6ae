// Wide strings, UTF-8 and the code pages, compared with glibc's iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "tests/graphics/SystemImage.h"

using namespace tavro;

namespace {

// Fills the buffer with '#' first, so the check on out[n] fails if toWide() writes no terminator.
// The extra element keeps out[n] inside the vector even when n equals outMax.
std::wstring wide(int codePage, const std::string& bytes, int outMax = 64) {
    std::vector<wchar_t> out(size_t(outMax) + 1, L'#');
    int n = toWide(codePage, bytes.data(), int(bytes.size()), out.data(), outMax);
    EXPECT_EQ(0, out[size_t(n)]);
    return std::wstring(out.data(), size_t(n));
}

// Goes straight to the table of the language set last, without passing through toWide(). A
// character takes at least one byte, so bytes.size() + 1 elements hold the text and its
// terminator.
std::wstring viaTable(const std::string& bytes) {
    std::vector<wchar_t> out(bytes.size() + 1);
    int n = toWideWithTable(gGraphicSystem.codePage(), bytes.data(), int(bytes.size()), out.data(),
                            int(out.size()));
    return std::wstring(out.data(), size_t(n));
}

// iconv's answers, both ways.
std::string encode(const char* page, const std::wstring& text) {
    iconv_t cd = iconv_open(page, "WCHAR_T");
    std::string out(text.size() * 4 + 8, '\0');
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
    size_t inLeft = text.size() * sizeof(wchar_t), outLeft = out.size();
    char* o = &out[0];
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // iconv counts outLeft down as it writes, so the difference is the length really produced.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

TEST(Utf8, EdgeTable) {
    // The decoder takes the old six-byte form of UTF-8, up to 0x7FFFFFFF. In F8 88 80 80 80 the
    // second byte gives 8 << 18 = 0x200000, the smallest value that needs five bytes. Bad input
    // yields no replacement character: an overlong form vanishes whole, and after a broken lead
    // decoding resumes at the next byte, so E4 41 gives just A.
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring expect;
    } cases[] = {
        {"ascii", "Abc", L"Abc"},
        {"two bytes", "\xC3\xA9", L"\u00E9"},
        {"four bytes", "\xF0\x9F\x8E\xB5", std::wstring(1, wchar_t(0x1F3B5))},
        {"five bytes", "\xF8\x88\x80\x80\x80", std::wstring(1, wchar_t(0x200000))},
        {"six bytes", "\xFC\x84\x80\x80\x80\x80", std::wstring(1, wchar_t(0x4000000))},
        {"largest", "\xFD\xBF\xBF\xBF\xBF\xBF", std::wstring(1, wchar_t(0x7FFFFFFF))},
        {"overlong two", std::string("\xC0\x80", 2), L""},
        {"overlong three", "\xE0\x80\xAF", L""},
        {"overlong five", "\xF8\x80\x80\x80\xAF", L""},
        {"overlong six", "\xFC\x80\x80\x80\x80\xAF", L""},
        {"truncated at the end", "a\xE4\xB8", L"a"},
        {"truncated inside", "\xE4\x41", L"A"},
        {"stray continuation",
         "a\x80\xBF"
         "b",
         L"ab"},
        {"never a lead",
         "\xFE\xFF"
         "c",
         L"c"},
        {"stops at zero", std::string("ab\0c", 4), L"ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expect, wide(CP_UTF8, c.bytes)) << c.name;
    EXPECT_EQ(L"ab", wide(CP_UTF8, "abcdef", 3));  // the output bound keeps the terminator

    // isUtf8() asks for at least one complete multi-byte sequence. Plain ASCII is therefore false,
    // and so is a sequence cut short by the end of the string.
    struct Check {
        const char* bytes;
        bool utf8;
    } checks[] = {
        {"plain ascii", false}, {"caf\xC3\xA9", true}, {"caf\xE9", false},
        {"\xE4\xB8", false},    {"\x80", false},       {"\xF8\x88\x80\x80\x80", true},
    };
    for (const Check& c : checks) EXPECT_EQ(c.utf8, isUtf8(c.bytes)) << c.bytes;

    // One character for each encoded length from one to six bytes, 21 bytes in all; the zero ends
    // the string and is not counted.
    const wchar_t all[] = {0x41, 0xE9, 0x4E2D, 0x1F3B5, 0x200000, 0x4000000, 0};
    char out[64];
    int n = toUtf8(all, out, sizeof(out));
    EXPECT_EQ(1 + 2 + 3 + 4 + 5 + 6, n);
    EXPECT_EQ(std::wstring(all), wide(CP_UTF8, std::string(out, size_t(n))));
    EXPECT_EQ(3, toUtf8(all, out, 5));  // "A" and é; the CJK character would not fit
}

TEST(CodePages, DoubleBytePagesMatchIconv) {
    test::startGraphics();
    struct Page {
        int language;
        const char* iconvName;
        std::wstring text;
    } pages[] = {
        {1, "CP936", L"周杰伦 - 七里香 (2004) 中文歌曲"},
        {2, "CP950", L"張學友 吻別 繁體中文"},
        {3, "CP932", L"宇多田ヒカル ｱｲｳ ファースト・ラブ"},
        {4, "CP949", L"아이유 - 좋은 날 한국어"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.iconvName);
        ASSERT_EQ(1, gGraphicSystem.setLanguage(p.language));
        std::string bytes = encode(p.iconvName, p.text);
        ASSERT_FALSE(bytes.empty());
        // Has to hold for the code page 0 check below to mean anything: bytes that passed as UTF-8
        // could be decoded that way instead of through the table.
        EXPECT_FALSE(isUtf8(bytes.c_str()));
        EXPECT_EQ(p.text, viaTable(bytes));
        EXPECT_EQ(p.text, wide(0, bytes, 200));
        // A lone lead byte at the end is dropped.
        std::string first = encode(p.iconvName, p.text.substr(0, 1));
        // Each text begins with a double-byte character, so its first byte alone is a lead byte
        // with nothing to pair with.
        ASSERT_EQ(2u, first.size());
        EXPECT_EQ(L"ab", viaTable("ab" + first.substr(0, 1)));
        // ASCII maps to itself.
        EXPECT_EQ(L"Track 01.flac", viaTable("Track 01.flac"));
    }
    gGraphicSystem.setLanguage(1);
}

TEST(CodePages, LanguagesAndFiles) {
    test::startGraphics();
    ASSERT_EQ(1, gGraphicSystem.setLanguage(1));
    EXPECT_EQ(0, gGraphicSystem.setLanguage(14));
    EXPECT_EQ(0, gGraphicSystem.setLanguage(-1));
    EXPECT_EQ(1, gGraphicSystem.getLanguage());
    EXPECT_EQ(0xFFFE, gGraphicSystem.codePage()[0xC4]);  // a GBK lead byte
    ASSERT_EQ(1, gGraphicSystem.setLanguage(9));
    EXPECT_EQ(9, gGraphicSystem.getLanguage());
    EXPECT_EQ(9, gGraphicSystem.resource().getLanguage());
    EXPECT_EQ(0xC4, gGraphicSystem.codePage()[0xC4]);  // c_850_la.bin: no lead bytes
    EXPECT_EQ(L"caf\u00E9", wide(0, "caf\xE9"));
    // The order matters: 13 is set last and is the language that must survive the refused switches
    // below.
    for (int language : {0, 5, 6, 7, 8, 10, 11, 12, 13})
        EXPECT_EQ(1, gGraphicSystem.setLanguage(language)) << language;
    EXPECT_EQ(L"plain", wide(0, "plain"));  // even through the EBCDIC page

    // Files of the wrong size are refused; the language stays.
    {
        // Replaces the device root until the end of the block, so the system image's own tables
        // are out of reach while the bad files are tried.
        test::TempRoot bad;
        test::makeDirs(bad.at("/system/tavro/codepage"));
        test::writeFile(bad.at("/system/tavro/codepage/c_936.bin"), std::string(1000, '\0'));
        test::writeFile(bad.at("/cwidth.dat"), std::string(65539, '\0'));
        EXPECT_EQ(0, gGraphicSystem.setLanguage(0));
        EXPECT_EQ(13, gGraphicSystem.getLanguage());
        EXPECT_EQ(0, gGraphicSystem.loadWidthTable(2, "/cwidth.dat"));
        EXPECT_EQ(0, gGraphicSystem.setLanguage(2));  // missing file
    }
    // The refused load of /cwidth.dat did not throw away the table that was already there.
    EXPECT_NE(nullptr, gGraphicSystem.widthTable(2));
    // Has to follow the block: the table for language 1 comes from the system image, which is the
    // device root again only now.
    gGraphicSystem.setLanguage(1);
}

TEST(WideStrings, OperationsAndExtensions) {
    wchar_t buf[16];
    wideCopy(buf, L"Abc");
    wideAppend(buf, L"Def");
    EXPECT_EQ(6, wideLength(buf));
    EXPECT_EQ(0, wideCompareNoCase(buf, L"aBCdef"));
    EXPECT_NE(0, wideCompare(buf, L"aBCdef"));
    EXPECT_EQ(0, wideCompareNoCase(L"\u00C9", L"\u00C9"));
    EXPECT_NE(0, wideCompareNoCase(L"\u00C9", L"\u00E9"));  // only A-Z fold
    // The bound of 4 counts the terminator, so three characters are copied and the result is 3.
    EXPECT_EQ(3, wideCopyBounded(buf, L"abcdef", 4));

    // Lists are split at semicolons and case is ignored. The whole extension has to match, so mp
    // fails against *.mp3; the dot in /a.b/song belongs to the directory and gives the file no
    // extension; and a name that is nothing but .mp3 still matches.
    struct Case {
        const char* path;
        const char* list;
        bool match;
    } cases[] = {
        {"/a.b/song.MP3", "*.mp3", true},        {"/a.b/song", "*.mp3", false},
        {"/music/x.flac", "*.mp3;*.flac", true}, {"/music/x.flac", ".mp3;.dff", false},
        {"C:\\dir.x\\track.DFF", "*.dff", true}, {"/music/x.wav", "*.*", true},
        {"/music/x.mp", "*.mp3", false},         {"/music/.mp3", "*.mp3", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.match, matchFileExtension(c.path, c.list)) << c.path;
}
