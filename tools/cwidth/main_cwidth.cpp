// Glyph-width tables from the faces the player draws with, by the same face rule, so that
// measured widths match the drawn glyphs. Prints a coverage report per script class and
// fails when a class has no glyphs in the face that the rule picks for it.
//   tavro-cwidth --fonts DIR --out DIR
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/FontFaces.h"
#include "platform/DevicePath.h"

using namespace tavro;

namespace {

struct Range {
    uint32_t first, last;
};
struct ScriptClass {
    int id;
    const char* name;
    std::vector<Range> ranges;
    uint32_t sample;  // a character that must render
};

const ScriptClass kClasses[] = {
    {0, "ASCII", {{0x20, 0x7E}}, 'A'},
    {1,
     "CJK",
     {{0x2E80, 0x2FDF}, {0x3100, 0x312F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}},
     0x4E2D},
    {3, "kana", {{0x3040, 0x30FF}, {0x31F0, 0x31FF}}, 0x3042},
    {4, "Hangul", {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7AF}}, 0xD55C},
    {5, "Thai", {{0x0E00, 0x0E7F}}, 0x0E01},
    {6, "Cyrillic", {{0x0400, 0x052F}}, 0x0416},
    {7, "Latin extensions", {{0x00A0, 0x02AF}, {0x1E00, 0x1EFF}}, 0x00E9},
    // Class -1 holds everything else; the report covers what titles and tags carry.
    {-1, "Hebrew", {{0x05D0, 0x05EA}}, 0x05D0},
    {-1, "Greek", {{0x0391, 0x03C9}}, 0x03A9},
    {-1, "punctuation", {{0x2010, 0x2027}}, 0x2026},
    {-1, "CJK punctuation", {{0x3001, 0x3011}}, 0x3002},
    {-1, "full-width forms", {{0xFF01, 0xFF5E}}, 0xFF0C},
};

int lineHeightFor(int size) {
    return (size * 13 + 9) / 10;
}
int defaultAdvanceFor(int size) {
    return (size + 1) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* fontDir = nullptr;
    const char* outDir = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--fonts") == 0) fontDir = argv[i + 1];
        if (strcmp(argv[i], "--out") == 0) outDir = argv[i + 1];
    }
    if (fontDir == nullptr || outDir == nullptr) {
        fprintf(stderr, "usage: tavro-cwidth --fonts DIR --out DIR\n");
        return 2;
    }
    setDeviceRoot("");
    std::string paths[FontFaces::kFaceCount];
    const char* pathArgs[FontFaces::kFaceCount];
    for (int i = 0; i < FontFaces::kFaceCount; i++) {
        const char* base = strrchr(FontFaces::kDefaultPaths[i], '/') + 1;
        paths[i] = std::string(fontDir) + "/" + base;
        pathArgs[i] = paths[i].c_str();
    }
    FontFaces faces;
    if (faces.open(pathArgs) != FontFaces::kFaceCount) {
        fprintf(stderr, "tavro-cwidth: cannot open the faces in %s\n", fontDir);
        return 1;
    }

    bool failed = false;
    for (const ScriptClass& c : kClasses) {
        // Classes 1 and 3 come from face 2 in Japanese: both faces must hold them.
        int languages[2] = {0, 3};
        for (int language : languages) {
            int face = faceForCodePoint(c.ranges[0].first, language);
            if (language == 3 && face == faceForCodePoint(c.ranges[0].first, 0)) continue;
            int have = 0, total = 0;
            for (const Range& r : c.ranges) {
                for (uint32_t cp = r.first; cp <= r.last; cp++) {
                    total++;
                    have += faces.hasGlyph(face, cp);
                }
            }
            bool sample = faces.hasGlyph(face, c.sample);
            printf("class %2d %-17s face %d: %5d of %5d code points%s\n", c.id, c.name, face, have,
                   total, sample ? "" : "  (sample missing)");
            if (have == 0 || !sample) failed = true;
        }
    }
    if (failed) {
        fprintf(stderr, "tavro-cwidth: a script class has no glyphs in its face\n");
        return 1;
    }

    std::vector<uint8_t> table(65540);
    for (int s = 0; s < Font::kSizeCount; s++) {
        int size = Font::kSizes[s];
        // A Thai mark's box is drawn at x + (a - width) / 2 - (previous advance). With
        // a = width + 2 × (left + consonant advance) it lands where the face puts it
        // after a consonant: at the pen plus the glyph's own left edge.
        int consonant = faces.faceAdvance(faceForCodePoint(0x0E01, 0), 0x0E01, size);
        auto markAdvance = [&](uint32_t cp) {
            FontFaces::Rendered r;
            if (!faces.render(faceForCodePoint(cp, 0), cp, size, &r)) return consonant;
            return r.width + 2 * (r.left + consonant);
        };
        for (uint32_t cp = 0; cp < 0x10000; cp++) {
            int value = 0;
            int face = faceForCodePoint(cp, 0);
            if (cp >= 0x20 && faces.hasGlyph(face, cp)) {
                value = thaiMarkKind(cp) ? markAdvance(cp) : faces.faceAdvance(face, cp, size);
                // 0 would select the default advance; zero-width marks get the least.
                if (value <= 0) value = 1;
                if (value > 255) value = 255;
            }
            table[cp] = uint8_t(value);
        }
        table[65536] = 0;
        table[65537] = uint8_t(lineHeightFor(size));
        table[65538] = uint8_t(4 * defaultAdvanceFor(size));
        table[65539] = 0;
        std::string out = std::string(outDir) + "/cwidth" + std::to_string(size) + ".dat";
        std::string temp = out + ".tmp";
        FILE* f = fopen(temp.c_str(), "wb");
        if (f == nullptr || fwrite(table.data(), 1, table.size(), f) != table.size() ||
            fclose(f) != 0 || rename(temp.c_str(), out.c_str()) != 0) {
            fprintf(stderr, "tavro-cwidth: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
