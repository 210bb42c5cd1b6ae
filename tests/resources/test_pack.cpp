// Checks of the built resource file against what the screens draw: every id present with
// its type, every string in every language, every character rendered by the face the
// text rules pick, and every line within the place it is drawn in.
#include <ctype.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "graphics/Canvas.h"
#include "graphics/GraphicSystem.h"
#include "platform/DevicePath.h"
#include "resources/SourceTables.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Loads the built pack, fonts and width tables once for the suite, along with the source tables
// they are checked against, and then compares the two sides. ids.tsv says what is drawn and in
// what space, strings.tsv what each text should be. The tests go from presence, to exact text, to
// glyphs, to line widths. The last one works the other way round: it searches the screen and
// widget sources for image numbers and looks them up in the pack. The position of a language in
// this array is its index throughout, in the pack calls as in the table columns.
const char* const kLanguages[14] = {"en", "zh_CN", "zh_TW", "ja", "ko", "th", "ru",
                                    "es", "pt",    "fr",    "de", "nl", "sv", "it"};
// The most characters asked of loadString(); the buffers are one longer, which leaves room for a
// terminator.
const int kCapacity = Canvas::kStringResourceChars;

struct SourceString {
    int id;
    std::u32string text[14];
};

// The shared state is static because loading is done once for all tests. SetUpTestSuite() only
// records how loading went; SetUp() asserts on it before each test, so a missing build output
// fails there with a clear cause and not deep inside a test.
class ResourcePack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The device root is global to the process, so the old one is kept here and put back in
        // TearDownTestSuite() for tests that run later.
        sPreviousRoot = deviceRoot();
        // The build folder is laid out as a device root: system/tavro/... lives there.
        setDeviceRoot(TAVRO_BINARY_DIR);
        sFaces = gGraphicSystem.faces().open();
        for (int i = 0; i < Font::kSizeCount; i++) {
            char path[64];
            snprintf(path, sizeof(path), "/system/tavro/cwidth/cwidth%d.dat", Font::kSizes[i]);
            // The results are summed, and SetUp() expects the sum to equal the number of font
            // sizes, so one table that fails to load is enough to stop the tests.
            sTables += gGraphicSystem.loadWidthTable(i, path);
        }
        sPack = new ResourceFile();
        sPack->open("/system/tavro/apps/player.data");
        std::string error;
        readDrawnIds(std::string(TAVRO_SOURCE_DIR) + "/resources/ids.tsv", &sIds, &error);
        TsvTable t = readTsv(std::string(TAVRO_SOURCE_DIR) + "/resources/strings.tsv");
        for (const auto& row : t.rows) {
            SourceString s;
            s.id = atoi(row[0].c_str());
            // Cell 0 is the id and the texts start at cell 2, so language 3 (ja) is read from cell
            // 5. A row that ends early leaves the remaining languages empty.
            for (int l = 0; l < 14 && 2 + l < int(row.size()); l++) {
                std::string text;
                std::vector<uint32_t> cps;
                unescapeCell(row[2 + l], &text);
                decodeUtf8(text, &cps);
                s.text[l] = std::u32string(cps.begin(), cps.end());
            }
            sStrings.push_back(s);
        }
    }
    static void TearDownTestSuite() {
        delete sPack;
        sPack = nullptr;
        // The glyph test walks through the languages and leaves the global one at the last, index
        // 13.
        gGraphicSystem.setLanguage(1);
        setDeviceRoot(sPreviousRoot.c_str());
    }
    void SetUp() override {
        ASSERT_TRUE(sPack->isOpen()) << "no player.data in " TAVRO_BINARY_DIR "/system/tavro/apps";
        ASSERT_EQ(sFaces, int(FontFaces::kFaceCount));
        ASSERT_EQ(sTables, int(Font::kSizeCount));
        ASSERT_FALSE(sIds.empty());
        ASSERT_FALSE(sStrings.empty());
    }

    static std::string sPreviousRoot;
    static int sFaces, sTables;
    static ResourceFile* sPack;
    static std::map<int, DrawnId> sIds;
    static std::vector<SourceString> sStrings;
};

std::string ResourcePack::sPreviousRoot;
int ResourcePack::sFaces = 0;
int ResourcePack::sTables = 0;
ResourceFile* ResourcePack::sPack = nullptr;
std::map<int, DrawnId> ResourcePack::sIds;
std::vector<SourceString> ResourcePack::sStrings;

// Turns code points into bytes so that mismatches print as readable text. U+20AC takes the
// three-byte branch: 0xE0|0x2, 0x80|0x02, 0x80|0x2C, which gives E2 82 AC.
std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Starts with one empty line, so the result has one line more than there are line feeds: an empty
// text gives one line, and "a\n" gives "a" and an empty second line.
std::vector<std::wstring> splitLines(const std::u32string& s) {
    std::vector<std::wstring> lines(1);
    for (char32_t c : s) {
        if (c == U'\n')
            lines.emplace_back();
        else
            lines.back().push_back(wchar_t(c));
    }
    return lines;
}

}  // namespace

TEST_F(ResourcePack, HoldsEveryDrawnIdWithItsType) {
    EXPECT_EQ(sPack->firstStringId(), 1u);
    EXPECT_EQ(sPack->languagesPerString(), 14u);
    std::vector<wchar_t> buffer(kCapacity + 1);
    for (const auto& d : sIds) {
        if (d.second.image) {
            int w = 0, h = 0;
            // An assertion, not an expectation, because the pixel buffer below is sized from w and
            // h.
            ASSERT_TRUE(sPack->imageSize(d.first, &w, &h)) << "image " << d.first;
            EXPECT_EQ(w, d.second.width) << d.first;
            EXPECT_EQ(h, d.second.height) << d.first;
            std::vector<uint32_t> pixels(size_t(w) * h);
            uint32_t header[3];
            // The size counts the three header words and four bytes a pixel: a 10 by 10 image
            // comes to 12 + 400 = 412 bytes, and the call must report exactly that.
            EXPECT_EQ(sPack->loadImage(d.first, header, pixels.data(), 12 + w * h * 4),
                      12 + w * h * 4)
                << d.first;
            continue;
        }
        // The drawn strings: present, the type a string, in every language.
        for (int l = 0; l < 14; l++) {
            // Zero fails as well, so a drawn string that is present but empty in one language is
            // caught.
            EXPECT_GT(sPack->loadString(d.first, l, buffer.data(), kCapacity), 0)
                << "string " << d.first << " in " << kLanguages[l];
        }
    }
}

TEST_F(ResourcePack, StringsReadBackAsWritten) {
    std::vector<wchar_t> buffer(kCapacity + 1);
    for (const auto& s : sStrings) {
        for (int l = 0; l < 14; l++) {
            int n = sPack->loadString(s.id, l, buffer.data(), kCapacity);
            // A negative count is taken as no text, so a failed load shows as a mismatch with the
            // source instead of making a bad range. The copy takes each wchar_t as a whole code
            // point, as on Linux.
            std::u32string got(buffer.data(), buffer.data() + (n > 0 ? n : 0));
            EXPECT_EQ(utf8(got), utf8(s.text[l])) << s.id << " " << kLanguages[l];
        }
    }
}

TEST_F(ResourcePack, EveryCharacterHasARealGlyphInItsFace) {
    int checked = 0;
    for (int l = 0; l < 14; l++) {
        // The face rule looks at the current language.
        ASSERT_TRUE(gGraphicSystem.setLanguage(l)) << "code page of language " << l;
        for (const auto& s : sStrings) {
            auto d = sIds.find(s.id);
            ASSERT_TRUE(d != sIds.end());
            std::set<int> sizes;
            // Requested sizes are mapped to the sizes the fonts really have; the set then drops
            // duplicates, so two requests that land on the same size are checked once.
            for (const auto& f : d->second.fits)
                sizes.insert(Font::kSizes[Font::sizeIndex(f.fontSize)]);
            for (char32_t c : s.text[l]) {
                // A line feed only separates lines and is not drawn, so it needs no glyph.
                if (c == U'\n') continue;
                int face = faceForCodePoint(uint32_t(c), l);
                EXPECT_TRUE(gGraphicSystem.faces().hasGlyph(face, uint32_t(c)))
                    << "U+" << std::hex << uint32_t(c) << std::dec << " of string " << s.id << " ("
                    << kLanguages[l] << ") is missing from face " << face;
                for (int size : sizes) {
                    Font font;
                    font.setSize(size);
                    Size box;
                    int top = 0;
                    bool found = false;
                    const uint8_t* coverage = font.getGlyph(uint32_t(c), &box, &top, &found);
                    EXPECT_TRUE(found)
                        << "U+" << std::hex << uint32_t(c) << std::dec << " at " << size << " px";
                    // A space is found like other characters but may rightly have no coverage.
                    if (c != U' ') {
                        EXPECT_TRUE(coverage != nullptr && box.width > 0)
                            << "U+" << std::hex << uint32_t(c) << std::dec << " has no ink at "
                            << size << " px";
                    }
                    ++checked;
                }
            }
        }
    }
    // Counts character and size pairs over all languages; without this floor, empty size lists or
    // texts would let the test pass having checked nothing.
    EXPECT_GT(checked, 10000);
}

TEST_F(ResourcePack, EveryLineFitsThePlaceItIsDrawnIn) {
    for (int l = 0; l < 14; l++) {
        for (const auto& s : sStrings) {
            const DrawnId& d = sIds.at(s.id);
            std::vector<std::wstring> lines = splitLines(s.text[l]);
            for (const auto& fit : d.fits) {
                Font font;
                font.setSize(fit.fontSize);
                Canvas canvas;
                canvas.setFont(&font);
                // Compared for each place apart, since one string may be drawn in several places
                // with different sizes, widths and line limits.
                EXPECT_LE(int(lines.size()), fit.lines)
                    << s.id << " " << kLanguages[l] << " has too many lines";
                for (const auto& line : lines) {
                    int width = canvas.measureText(line.c_str(), int(line.size())).width;
                    EXPECT_LE(width, fit.width)
                        << "string " << s.id << " (" << kLanguages[l] << ") \""
                        << utf8(std::u32string(line.begin(), line.end())) << "\" is " << width
                        << " px at " << fit.fontSize << " px, the place holds " << fit.width;
                }
                if (fit.lines > 1) {
                    // Laid out as the message boxes do: no line is broken inside.
                    std::wstring all(s.text[l].begin(), s.text[l].end());
                    TextLine laid[Canvas::kMaxLines];
                    Size block;
                    // The layout must give as many lines as the text has by its own line feeds. A
                    // text with one line feed has to come out as two lines; three would mean that
                    // one was broken at the width.
                    EXPECT_EQ(
                        canvas.breakLines(all.c_str(), int(all.size()), fit.width, laid, &block),
                        int(lines.size()))
                        << s.id << " " << kLanguages[l];
                }
            }
        }
    }
}

// Four-digit numbers in the image range on the part of a line that hands an image over.
std::vector<int> imageLiterals(const std::string& text) {
    std::vector<int> ids;
    std::string line = text;
    for (char& c : line) c = char(tolower((unsigned char)c));
    // npos is the largest size_t, so std::min keeps the earliest keyword found, and npos survives
    // only when none is there. Numbers before that keyword are ignored: in "setTimer(2200); //
    // image later" the search starts behind 2200.
    size_t from = std::string::npos;
    for (const char* key : {"image", "icon", "img", "wallpaper"})
        from = std::min(from, line.find(key));
    if (from == std::string::npos) return ids;
    size_t end = line.find(';', from);
    if (end == std::string::npos) end = line.size();
    for (size_t i = from; i < end; i++) {
        // A digit right after a letter or digit belongs to a name or a longer number, so it cannot
        // start an id. An underscore does not count as either.
        if (!isdigit((unsigned char)line[i]) || (i > 0 && isalnum((unsigned char)line[i - 1])))
            continue;
        size_t j = i;
        while (j < end && isdigit((unsigned char)line[j])) j++;
        // The run of digits must be exactly four long and end cleanly, so 12345 gives nothing, not
        // even 1234.
        if (j - i == 4 && (j == end || !isalnum((unsigned char)line[j]))) {
            int id = atoi(line.substr(i, 4).c_str());
            if (id >= 2143 && id <= 2510) ids.push_back(id);
        }
        // The loop's own step then skips the character after the digits, which is never a digit
        // itself, so no number is lost.
        i = j;
    }
    return ids;
}

TEST(ResourceLiterals, FindsImageIdsOnlyWhereAnImageIsHandedOver) {
    EXPECT_EQ(imageLiterals("mButton.setImage(2281, 2282);"), (std::vector<int>{2281, 2282}));
    EXPECT_EQ(imageLiterals("canvas.drawImage(2188, 0, 130, 1);"), (std::vector<int>{2188}));
    EXPECT_TRUE(imageLiterals("setTimer(2200); // image later").empty());
    EXPECT_TRUE(imageLiterals("drawImage(id, 12345, 0);").empty());
    EXPECT_EQ(imageLiterals("    IMG_PLAY = 2286,"), (std::vector<int>{2286}));
}

// Source files under a folder, subfolders included.
void listSources(const std::string& dir, std::vector<std::string>* out) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Following "." or ".." would make the recursion run in circles.
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            listSources(path, out);
        } else if ((name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0) ||
                   (name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0)) {
            out->push_back(path);
        }
    }
    closedir(d);
}

TEST_F(ResourcePack, ImagesNamedInTheScreensAreInThePack) {
    std::vector<std::string> files;
    for (const char* folder : {"screens", "widgets"})
        listSources(std::string(TAVRO_SOURCE_DIR) + "/" + folder, &files);
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            // Lines are judged one at a time, so a number counts when it shares its line with the
            // image word, which also lets the message name the exact place.
            for (int id : imageLiterals(line)) {
                int w = 0, h = 0;
                EXPECT_TRUE(sPack->imageSize(id, &w, &h))
                    << file << ":" << lineNo << " draws image " << id;
            }
        }
    }
}
