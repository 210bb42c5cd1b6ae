/*
 * Exercises the folder listing and the path helpers of the runtime on files created under a
 * temporary root, where device paths such as /mnt/firstsd are mapped. A listing starts with
 * findOpen, which answers 1 on success; findNext then fills in one name and attribute a call until
 * it answers 0. The path helpers change the caller's buffer in place, and the conversions write no
 * more than the capacity they are given, terminator included.
 */
#include <gtest/gtest.h>
#include <wchar.h>

#include <set>
#include <string>

#include "runtime/File.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::makeDirs;
using tavro::test::writeFile;

namespace {

// Expected names pass through the runtime's own UTF-8 conversion, so they can be compared with the
// wide names findNext returns.
std::wstring wide(const char* text) {
    wchar_t buf[kWidePathMax + 1];
    utf8ToWidePath(text, buf, kWidePathMax + 1);
    return buf;
}

TEST(FileFind, EmptyFolderYieldsOnlyTheParent) {
    test::TempRoot root;
    makeDirs(root.at("/mnt/firstsd/empty"));
    File file;
    ASSERT_EQ(1, findOpen(&file, L"/mnt/firstsd/empty"));
    wchar_t name[kFindNameSize];
    uint32_t attribute = 0;
    ASSERT_EQ(1, findNext(&file, name, &attribute));
    EXPECT_STREQ(L"..", name);
    EXPECT_EQ(kFindAttributeDirectory, attribute);
    EXPECT_EQ(0, findNext(&file, name, &attribute));
    findClose(&file);
    EXPECT_EQ(0, findOpen(&file, L"/mnt/firstsd/missing"));
    // After a failed findOpen the same File is still usable for this call: it reports the end at
    // once.
    EXPECT_EQ(0, findNext(&file, name, &attribute));
}

TEST(FileFind, EveryEntryIsReportedOnceWhateverTheOrder) {
    test::TempRoot root;
    makeDirs(root.at("/mnt/firstsd/Music/Album"));
    // With the 40 tracks added below, 43 entries are expected. Comparing sets leaves the order of
    // the folder open, and the umlaut checks that names are converted from UTF-8.
    std::set<std::wstring> expected = {L"..", L"Album", L"Ärger.flac"};
    writeFile(root.at("/mnt/firstsd/Music/Ärger.flac"), "x");
    for (int i = 0; i < 40; ++i) {
        std::string n = "track" + std::to_string(i) + ".mp3";
        writeFile(root.at("/mnt/firstsd/Music/" + n), "x");
        expected.insert(wide(n.c_str()));
    }
    File file;
    ASSERT_EQ(1, findOpen(&file, L"/mnt/firstsd/Music"));
    std::set<std::wstring> seen;
    wchar_t name[kFindNameSize];
    uint32_t attribute;
    while (findNext(&file, name, &attribute)) {
        // A failed insert means the name was already reported.
        EXPECT_TRUE(seen.insert(name).second);
        bool folder = std::wstring(name) == L"Album" || std::wstring(name) == L"..";
        EXPECT_EQ(folder ? kFindAttributeDirectory : kFindAttributeFile, attribute);
    }
    EXPECT_EQ(expected, seen);
}

TEST(FilePaths, CutAppendSizeAndKind) {
    // A trailing slash goes together with the component before it. The result is 1 when something
    // was cut; a lone "/", an empty text and one without a slash stay as they are and give 0.
    struct Cut {
        const wchar_t* in;
        const wchar_t* out;
        int result;
    } cuts[] = {
        {L"/mnt/firstsd/Music/", L"/mnt/firstsd", 1},
        {L"/mnt", L"", 1},
        {L"noslash", L"noslash", 0},
        {L"/", L"/", 0},
        {L"", L"", 0},
    };
    for (const Cut& c : cuts) {
        wchar_t buf[64];
        wcscpy(buf, c.in);
        EXPECT_EQ(c.result, cutLastComponent(buf, int(wcslen(buf)))) << c.in;
        EXPECT_STREQ(c.out, buf);
    }
    wchar_t path[8] = L"/mnt";
    appendSlash(path, 4, 8);
    EXPECT_STREQ(L"/mnt/", path);
    appendSlash(path, 5, 8);
    EXPECT_STREQ(L"/mnt/", path);
    wchar_t full[6] = L"/abcd";
    appendSlash(full, 5, 6);  // no room: unchanged
    EXPECT_STREQ(L"/abcd", full);

    test::TempRoot root;
    makeDirs(root.at("/data"));
    writeFile(root.at("/data/f"), "12345");
    EXPECT_EQ(5, get_file_size("/data/f"));
    EXPECT_EQ(-1, get_file_size("/data/none"));
    // A null path gives the same -1 as a missing file.
    EXPECT_EQ(-1, get_file_size(nullptr));
    EXPECT_EQ(1, isDirect("/data"));
    EXPECT_EQ(0, isDirect("/data/f"));
    EXPECT_EQ(0, isDirect("/data/none"));
}

TEST(FilePaths, ConversionsAreBounded) {
    wchar_t out[16];
    // The byte 0xff can't occur in UTF-8 and is dropped, leaving two characters. The literal is
    // split so that b isn't taken as part of the hex escape.
    EXPECT_EQ(2, utf8ToWidePath("a\xff"
                                "b",
                                out, 16));
    EXPECT_STREQ(L"ab", out);
    // The capacity of 5 includes the terminator, so four characters are kept.
    EXPECT_EQ(4, utf8ToWidePath("abcdefgh", out, 5));
    EXPECT_STREQ(L"abcd", out);
    char utf8[8];
    // The result counts bytes, not characters: U+00C4 takes two in UTF-8.
    EXPECT_EQ(2, wideToUtf8Path(L"\u00c4", utf8, 8));
}

}  // namespace
