// Checks of the resource sources themselves: the string and image tables, the rendered
// pictures, and the table of ids the screens draw.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <set>

#include "graphics/BitmapFactory.h"
#include "resources/SourceTables.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Index l is the column order of strings.tsv: language l sits in column 2 + l, after the id and
// note columns. Reordering this list without the table makes the header check fail.
const char* const kLanguages[14] = {"en", "zh_CN", "zh_TW", "ja", "ko", "th", "ru",
                                    "es", "pt",    "fr",    "de", "nl", "sv", "it"};

std::string sourcePath(const char* name) {
    return std::string(TAVRO_SOURCE_DIR) + "/resources/" + name;
}
// Names the picture generator's output in the build tree, whereas sourcePath names the committed
// tables. The tests compare one side with the other, so the generator must have run before them.
std::string genPath(const std::string& name) {
    return std::string(TAVRO_BINARY_DIR) + "/resources/gen/" + name;
}

// Reads ids.tsv once and shares the map between the tests. The loaded flag is set before the read,
// so a failed read is reported by the first caller only and later callers get whatever the map
// holds. The check is EXPECT because an ASSERT cannot be used in a function that returns a value.
const std::map<int, DrawnId>& drawnIds() {
    static std::map<int, DrawnId> ids;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        loaded = true;
        EXPECT_TRUE(readDrawnIds(sourcePath("ids.tsv"), &ids, &error)) << error;
    }
    return ids;
}

// Takes the size from the fixed start of a PNG without decoding it: 8 signature bytes, 4 of chunk
// length and 4 of chunk type put the width at offset 16 and the height at 20, both big-endian.
// Hence at least 24 bytes are needed. On failure w and h are left untouched.
bool pngSize(const std::string& path, int* w, int* h) {
    std::string data = readFile(path);
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return false;
    // The uint8_t casts matter where char is signed: a byte such as 0x80 would otherwise widen to
    // a negative number and spoil the higher bits.
    auto be = [&](size_t o) {
        return int((uint8_t(data[o]) << 24) | (uint8_t(data[o + 1]) << 16) |
                   (uint8_t(data[o + 2]) << 8) | uint8_t(data[o + 3]));
    };
    *w = be(16);
    *h = be(20);
    return true;
}

}  // namespace

TEST(ResourceSources, TableHelpersRefuseBadInput) {
    std::string out;
    // The doubled backslashes are C++ escapes, so the cell holds a backslash followed by n, as the
    // table file does. A lone backslash at the end and an unknown escape are refused, not copied
    // through.
    EXPECT_TRUE(unescapeCell("a\\nb\\tc\\\\", &out));
    EXPECT_EQ(out, "a\nb\tc\\");
    EXPECT_FALSE(unescapeCell("a\\", &out));
    EXPECT_FALSE(unescapeCell("a\\x", &out));

    std::vector<uint32_t> cps;
    // E4 B8 AD gives 0x4000 + 0x0E00 + 0x2D = 0x4E2D. The literal is split because a hex escape
    // takes as many hex digits as follow, and would swallow the letter a.
    EXPECT_TRUE(
        decodeUtf8("\xE4\xB8\xAD"
                   "a",
                   &cps));
    EXPECT_EQ(cps, (std::vector<uint32_t>{0x4E2D, 'a'}));
    EXPECT_FALSE(decodeUtf8("\xC0\xAF", &cps));      // overlong
    EXPECT_FALSE(decodeUtf8("\xE4\xB8", &cps));      // truncated
    EXPECT_FALSE(decodeUtf8("\xED\xA0\x80", &cps));  // surrogate
    EXPECT_FALSE(decodeUtf8("\x80", &cps));          // stray continuation

    std::vector<StringFit> fits;
    // The third number of an entry is optional, and here the second entry carries 4 lines. An
    // entry without a colon, a width that is not a number and an empty list are all refused.
    ASSERT_TRUE(parseFits("23:142,28:410:4", &fits));
    ASSERT_EQ(fits.size(), 2u);
    EXPECT_EQ(fits[1].lines, 4);
    EXPECT_FALSE(parseFits("23", &fits));
    EXPECT_FALSE(parseFits("23:x", &fits));
    EXPECT_FALSE(parseFits("", &fits));
}

TEST(ResourceSources, EveryDrawnStringHasTextInEveryLanguage) {
    TsvTable t = readTsv(sourcePath("strings.tsv"));
    ASSERT_TRUE(t.error.empty()) << t.error;
    // Two leading columns plus 14 languages. This is an ASSERT because the loop below indexes the
    // header up to 15.
    ASSERT_EQ(t.header.size(), 16u);
    EXPECT_EQ(t.header[0], "id");
    EXPECT_EQ(t.header[1], "note");
    for (int l = 0; l < 14; ++l) EXPECT_EQ(t.header[2 + l], kLanguages[l]);

    std::set<int> listed;
    int previous = 0;
    for (const auto& row : t.rows) {
        int id = atoi(row[0].c_str());
        // Strict ascent also rules out duplicates, and since previous starts at 0, a first id that
        // atoi reads as 0 (text that is no number) fails too.
        ASSERT_GT(id, previous) << "ids must ascend: " << row[0];
        previous = id;
        listed.insert(id);
        auto it = drawnIds().find(id);
        // A row whose id is drawn as a picture fails as well, since strings and images share one
        // id space in the drawn table.
        EXPECT_TRUE(it != drawnIds().end() && !it->second.image)
            << "string " << id << " is not drawn anywhere";
        for (int l = 0; l < 14; ++l) {
            std::string text;
            std::vector<uint32_t> cps;
            ASSERT_TRUE(unescapeCell(row[2 + l], &text)) << id << " " << kLanguages[l];
            ASSERT_TRUE(decodeUtf8(text, &cps)) << id << " " << kLanguages[l];
            EXPECT_FALSE(cps.empty()) << "string " << id << " empty in " << kLanguages[l];
            for (uint32_t c : cps) {
                // Line breaks are the one control character allowed. A tab passes unescapeCell but
                // is rejected here.
                EXPECT_TRUE(c == '\n' || c >= 0x20)
                    << "control character in " << id << " " << kLanguages[l];
                // The text rule treats U+0E33 as a mark over the previous letter; written
                // as nikhahit (a mark) and sara aa (a letter) it is drawn as it reads.
                EXPECT_NE(c, 0x0E33u) << "write U+0E33 as U+0E4D U+0E32 in string " << id;
            }
        }
    }
    // The other direction: the loop above shows that each listed string is drawn, this one that
    // each drawn string is listed.
    for (const auto& d : drawnIds()) {
        if (!d.second.image) {
            EXPECT_TRUE(listed.count(d.first)) << "string " << d.first;
        }
    }
}

TEST(ResourceSources, LanguageNamesAreWrittenInTheirOwnLanguage) {
    // Rows of the language list for language ids 0 to 13; each name reads the same
    // whatever the current language is.
    const int rows[14] = {48, 47, 49, 50, 51, 52, 53, 54, 55, 110, 111, 117, 127, 129};
    const char* const names[14] = {"English", "简体中文",   "繁體中文", "日本語",    "한국어",
                                   "ภาษาไทย", "Русский",    "Español",  "Português", "Français",
                                   "Deutsch", "Nederlands", "Svenska",  "Italiano"};
    TsvTable t = readTsv(sourcePath("strings.tsv"));
    ASSERT_TRUE(t.error.empty()) << t.error;
    for (int i = 0; i < 14; ++i) {
        auto row = std::find_if(t.rows.begin(), t.rows.end(),
                                [&](const auto& r) { return atoi(r[0].c_str()) == rows[i]; });
        // Must stop the test here, because the next line dereferences the iterator.
        ASSERT_NE(row, t.rows.end()) << rows[i];
        for (int l = 0; l < 14; ++l) EXPECT_EQ((*row)[2 + l], names[i]) << rows[i];
    }
}

TEST(ResourceSources, ImageTableMatchesTheGeneratorAndTheDrawnIds) {
    TsvTable t = readTsv(sourcePath("images.tsv"));
    ASSERT_TRUE(t.error.empty()) << t.error;
    // Pins the column order that the numeric row indexes below rely on: 1 is the file, 2 the
    // width, 3 the height.
    ASSERT_EQ(t.header, (std::vector<std::string>{"id", "file", "width", "height", "note"}));
    // The committed table is the generator's own manifest.
    EXPECT_EQ(readFile(sourcePath("images.tsv")), readFile(genPath("images.tsv")))
        << "resources/images.tsv differs from the generator: run "
           "resources/images/generate.py --out DIR --manifest resources/images.tsv";

    std::set<int> listed;
    int64_t bytes = 0;
    for (const auto& row : t.rows) {
        int id = atoi(row[0].c_str()), w = atoi(row[2].c_str()), h = atoi(row[3].c_str());
        EXPECT_TRUE(listed.insert(id).second) << "image listed twice: " << id;
        auto it = drawnIds().find(id);
        ASSERT_TRUE(it != drawnIds().end() && it->second.image) << "image " << id;
        EXPECT_EQ(w, it->second.width) << id;
        EXPECT_EQ(h, it->second.height) << id;
        // The size has to agree in three places: the table row, the drawn id and the header of the
        // rendered file.
        int pw = 0, ph = 0;
        ASSERT_TRUE(pngSize(genPath(row[1]), &pw, &ph)) << row[1];
        EXPECT_EQ(pw, w) << row[1];
        EXPECT_EQ(ph, h) << row[1];
        // Counts each picture as 4 bytes a pixel plus 12, so 480 × 800 adds 1,536,012. Widening w
        // first keeps the product in 64 bits. The sum must stay under 32 MiB.
        bytes += 12 + int64_t(w) * h * 4;
    }
    for (const auto& d : drawnIds()) {
        if (d.second.image) {
            EXPECT_TRUE(listed.count(d.first)) << "image " << d.first;
        }
    }
    EXPECT_LT(bytes, 32LL * 1024 * 1024) << "pictures take " << bytes << " bytes";
}

// Spot checks of the id order. Names sort as text, so 10 and 100 come before 16: levels 0 to 150
// start at 2330, level 150 is the 59th name (2330 + 58 = 2388), 16 follows it at 2389, and 99
// comes last at 2480.
TEST(ResourceSources, SeriesFollowTheirNumbering) {
    TsvTable t = readTsv(sourcePath("images.tsv"));
    ASSERT_TRUE(t.error.empty()) << t.error;
    std::map<int, std::string> note;
    for (const auto& row : t.rows) note[atoi(row[0].c_str())] = row[4];
    // Volume levels are numbered in the sorted order of their names.
    const struct {
        int id;
        const char* note;
    } cases[] = {{2330, "volume level 0"},           {2331, "volume level 1"},
                 {2332, "volume level 10"},          {2333, "volume level 100"},
                 {2388, "volume level 150"},         {2389, "volume level 16"},
                 {2480, "volume level 99"},          {2144, "balance bar at -10"},
                 {2145, "balance bar at -2 and -1"}, {2154, "balance bar at +10"},
                 {2143, "balance bar centred"},      {2489, "battery full"},
                 {2497, "battery 90-99 %"}};
    // An id absent from the table yields an empty note from the map, which fails the comparison.
    for (const auto& c : cases) EXPECT_EQ(note[c.id], c.note) << c.id;
}

TEST(ResourceSources, PressedAndSelectedFormsDifferFromTheNormalOnes) {
    // (normal, pressed or selected) as the screens pair them.
    const int pairs[][2] = {
        {2192, 2191}, {2190, 2189}, {2196, 2195}, {2194, 2193}, {2176, 2175}, {2216, 2217},
        {2224, 2225}, {2226, 2227}, {2228, 2229}, {2243, 2242}, {2245, 2246}, {2247, 2248},
        {2218, 2223}, {2222, 2221}, {2235, 2236}, {2238, 2239}, {2263, 2264}, {2254, 2255},
        {2259, 2260}, {2256, 2257}, {2252, 2253}, {2265, 2266}, {2261, 2262}, {2273, 2272},
        {2277, 2276}, {2275, 2274}, {2281, 2282}, {2284, 2285}, {2286, 2287}, {2286, 2288},
        {2294, 2295}, {2292, 2293}, {2301, 2302}, {2303, 2304}, {2305, 2306}, {2307, 2308},
        {2309, 2310}, {2311, 2312}, {2326, 2314}, {2315, 2316}, {2319, 2320}};
    TsvTable t = readTsv(sourcePath("images.tsv"));
    ASSERT_TRUE(t.error.empty()) << t.error;
    std::map<int, std::string> file;
    for (const auto& row : t.rows) file[atoi(row[0].c_str())] = row[1];
    // Looks the file name up by id and decodes the generated file into the holder at the size
    // asked for. Both pictures of a pair use the same size, so pixel i is the same position in
    // each.
    auto load = [&](int id, PixelHolder* holder, int w, int h) {
        std::string data = readFile(genPath(file[id]));
        return BitmapFactory::decodeMemory(holder, (const uint8_t*)data.data(), data.size(), w, h);
    };
    for (const auto& p : pairs) {
        // Both drawn over the colour of the tile they sit on, compared at a common size.
        PixelHolder a, b;
        ASSERT_TRUE(load(p[0], &a, 64, 64)) << p[0];
        ASSERT_TRUE(load(p[1], &b, 64, 64)) << p[1];
        // Sums the absolute differences of the four 8-bit channels over all pixels. The order of
        // the channels does not matter, since each shift is treated alike.
        int64_t diff = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            for (int s = 0; s < 32; s += 8) {
                int x = (a.pixels[i] >> s) & 0xFF, y = (b.pixels[i] >> s) & 0xFF;
                diff += x > y ? x - y : y - x;
            }
        }
        // Integer division gives the mean difference per pixel, which must be at least 7. Three
        // channels that differ by 2 everywhere give 6 and fail; by 3 they give 9 and pass.
        EXPECT_GT(diff / (64 * 64), 6) << p[0] << " and " << p[1] << " look alike";
    }
}

TEST(ContactSheet, DrawsEveryImageAndEveryString) {
    std::string tool = std::string(TAVRO_BINARY_DIR) + "/tavro-contactsheet";
    TempDir out("sheets");
    std::string output;
    // The tool must exit with 0 before its output and the sheets are looked at. Text that does not
    // fit is checked separately, through the message it prints.
    ASSERT_EQ(runProgram({tool, "--root", TAVRO_BINARY_DIR, "--out", out.path()}, &output), 0)
        << output;
    EXPECT_EQ(output.find("do not fit"), std::string::npos) << output;
    TsvTable images = readTsv(sourcePath("images.tsv"));
    TsvTable strings = readTsv(sourcePath("strings.tsv"));
    int w = 0, h = 0;
    // Five cells of 226 × 138 a row under a 44-pixel heading.
    ASSERT_TRUE(pngSize(out.path() + "/images.png", &w, &h));
    EXPECT_EQ(w, 5 * 226 + 8);
    // Adding 4 before dividing by 5 rounds up to whole rows: 11 images take 3 rows, so 3 * 138 +
    // 44 = 458 pixels.
    EXPECT_EQ(h, int((images.rows.size() + 4) / 5) * 138 + 44);
    // A label column and one 410-pixel column per language.
    ASSERT_TRUE(pngSize(out.path() + "/strings.png", &w, &h));
    EXPECT_EQ(w, 70 + 14 * 410 + 8);
    // Only a lower bound, an average of more than 30 pixels a string, because the height is not
    // fixed by the row count alone.
    EXPECT_GT(h, int(strings.rows.size()) * 30);
}
