// The resource compiler: a strings table and an image manifest become player.data.
//   respack --strings FILE --images FILE --image-dir DIR [--image-dir DIR...] --out FILE
//           [--first-string-id 1] [--languages 14] [--string-count 153]
//           [--more-strings 301:200] [--strict]
// Strings 1..153 fill the entries before the images; strings added later take a second
// block whose entries lie past the images (string 301 is entry 4201), so the reader's
// id arithmetic and every image id stay as they were.
// strings: UTF-8, tab-separated, a header line, then id, note and one column per language
// (escapes \n, \t, \\); an empty cell falls back to the first language. images: a header
// line, then id, file, width, height, note; the file is looked up in each image folder in
// turn, decoded and stretched to width × height.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/ResourceWriter.h"
#include "graphics/WideString.h"
#include "platform/DevicePath.h"

using namespace tavro;

namespace {

// Turns the two tab-separated tables into one resource file in a single pass: options are read and
// checked, then string rows and picture rows are fed to one ResourceWriter, which is written out
// at the end. A bad row does not stop the run: it is reported through problem(), left out, and
// counted here. The count affects only the exit status, and only under --strict. Unusable options,
// an unreadable table or a failed write end the run at once.
int gProblems = 0;

void problem(const char* file, int line, const char* what, const std::string& detail) {
    fprintf(stderr, "respack: %s:%d: %s%s%s\n", file, line, what, detail.empty() ? "" : ": ",
            detail.c_str());
    gProblems++;
}

// Appends to *lines without clearing it, so a caller that reuses a vector must empty it first.
// False means only that the file could not be opened.
bool readLines(const char* path, std::vector<std::string>* lines) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    std::string content;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) content.append(buf, n);
    fclose(f);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        // A last line without a newline is still kept, while a final newline adds no empty line
        // after it.
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
        start = end + 1;
    }
    return true;
}

// Empty cells are kept so that columns hold their positions: "5\t\tHi" gives "5", "" and "Hi".
// Even an empty line yields one cell, which is why callers may read cells[0] unchecked.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        cells.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

// Must run after splitTabs, or a \t written in a cell would split it. A backslash before any other
// character yields that character, and a lone one at the end of the cell stays.
std::string unescape(const std::string& cell) {
    std::string out;
    for (size_t i = 0; i < cell.size(); i++) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            char c = cell[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
        } else {
            out.push_back(cell[i]);
        }
    }
    return out;
}

std::u32string decodeUtf8(const std::string& text) {
    // UTF-8 never decodes to more characters than it has bytes, so this size is enough; the extra
    // element keeps the buffer non-empty for empty text.
    std::vector<wchar_t> wide(text.size() + 1);
    int n = toWide(CP_UTF8, text.c_str(), int(text.size()), wide.data(), int(wide.size()));
    std::u32string out;
    for (int i = 0; i < n; i++) out.push_back(char32_t(wide[size_t(i)]));
    return out;
}

// The whole cell must be used up: "12x" and "12 " are refused. A number too large for long is
// clamped by strtol and then fails any high limit below LONG_MAX. *out is untouched on failure.
bool parseNumber(const std::string& cell, long low, long high, long* out) {
    if (cell.empty()) return false;
    char* end = nullptr;
    long v = strtol(cell.c_str(), &end, 10);
    if (*end != 0 || v < low || v > high) return false;
    *out = v;
    return true;
}

bool exists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* stringsPath = nullptr;
    const char* imagesPath = nullptr;
    const char* outPath = nullptr;
    std::vector<std::string> imageDirs;
    long firstId = 1, languages = 14, stringCount = 153;
    long moreFirst = 301, moreCount = 200;
    bool strict = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--strict") {
            strict = true;
            continue;
        }
        if (value == nullptr) break;
        if (a == "--strings")
            stringsPath = value;
        else if (a == "--images")
            imagesPath = value;
        else if (a == "--image-dir")
            imageDirs.push_back(value);
        else if (a == "--out")
            outPath = value;
        else if (a == "--first-string-id")
            firstId = atol(value);
        else if (a == "--languages")
            languages = atol(value);
        else if (a == "--string-count")
            stringCount = atol(value);
        else if (a == "--more-strings") {
            char* end = nullptr;
            moreFirst = strtol(value, &end, 10);
            // A value without a colon gives -1, which the check below refuses; "301:0" turns the
            // second block off.
            moreCount = end != nullptr && *end == ':' ? atol(end + 1) : -1;
        } else {
            fprintf(stderr, "respack: unknown option %s\n", a.c_str());
            return 2;
        }
        i++;
    }
    // The last condition keeps the two string ranges apart: by default the first ends at 153, so
    // the second may start at 154 or later.
    if (stringsPath == nullptr || outPath == nullptr || firstId < 0 || languages < 1 ||
        languages > 64 || stringCount < 0 || stringCount > 100000 || moreCount < 0 ||
        moreCount > 100000 || (moreCount > 0 && moreFirst < firstId + stringCount)) {
        fprintf(stderr,
                "usage: respack --strings FILE [--images FILE --image-dir DIR] --out FILE\n");
        return 2;
    }
    setDeviceRoot("");
    ResourceWriter writer{uint32_t(firstId), uint32_t(languages)};
    // Strings fill entries up to the last one of the last string; images follow.
    uint32_t stringEnd =
        writer.stringEntry(uint32_t(firstId + stringCount - 1), uint32_t(languages - 1)) + 1;
    writer.reserve(stringEnd);
    // Images may use the entries from stringEnd up to the second block's first entry.
    uint32_t imageEnd = moreCount > 0 ? writer.stringEntry(uint32_t(moreFirst), 0) : UINT32_MAX;

    std::vector<std::string> lines;
    if (!readLines(stringsPath, &lines)) {
        fprintf(stderr, "respack: cannot read %s\n", stringsPath);
        return 1;
    }
    int strings = 0;
    for (size_t n = 1; n < lines.size(); n++) {
        if (lines[n].empty()) continue;
        std::vector<std::string> cells = splitTabs(lines[n]);
        long id = 0;
        // With the defaults, ids 1 to 153 and 301 to 500 pass.
        if (!parseNumber(cells[0], firstId, firstId + stringCount - 1, &id) &&
            (moreCount == 0 || !parseNumber(cells[0], moreFirst, moreFirst + moreCount - 1, &id))) {
            problem(stringsPath, int(n + 1), "bad string id", cells[0]);
            continue;
        }
        // Column 2 is the first language, so language l sits in column 2 + l. A row that is cut
        // short is treated like one with empty cells.
        std::string fallback = cells.size() > 2 ? unescape(cells[2]) : std::string();
        for (long l = 0; l < languages; l++) {
            size_t column = size_t(2 + l);
            std::string text = column < cells.size() ? unescape(cells[column]) : std::string();
            if (text.empty()) text = fallback;
            writer.setString(uint32_t(id), uint32_t(l), decodeUtf8(text));
        }
        strings++;
    }

    int images = 0;
    // Without an image manifest the loop below must see no lines, or it would read the string rows
    // as pictures.
    lines.clear();
    if (imagesPath != nullptr && !readLines(imagesPath, &lines)) {
        fprintf(stderr, "respack: cannot read %s\n", imagesPath);
        return 1;
    }
    for (size_t n = 1; n < lines.size(); n++) {
        if (lines[n].empty()) continue;
        std::vector<std::string> cells = splitTabs(lines[n]);
        long id = 0, width = 0, height = 0;
        // The cell count comes first because the later tests index up to cells[3]; the note may be
        // missing. An image id is itself an entry number, so by default it must stay below 4201,
        // where string 301 begins.
        if (cells.size() < 4 || !parseNumber(cells[0], 1, 1000000, &id) ||
            uint32_t(id) < stringEnd || uint32_t(id) >= imageEnd ||
            !parseNumber(cells[2], 1, BitmapFactory::kMaxTargetSide, &width) ||
            !parseNumber(cells[3], 1, BitmapFactory::kMaxTargetSide, &height)) {
            problem(imagesPath, int(n + 1), "bad image line", lines[n]);
            continue;
        }
        std::string found;
        // The first folder that has the file wins, so the order of --image-dir matters. If that
        // file then fails to decode, later folders are not tried.
        for (const std::string& dir : imageDirs) {
            std::string candidate = dir + "/" + cells[1];
            if (cells[1].find("..") == std::string::npos && exists(candidate)) {
                found = candidate;
                break;
            }
        }
        PixelHolder holder;
        if (found.empty() ||
            !BitmapFactory::decodeFile(&holder, found.c_str(), int(width), int(height))) {
            problem(imagesPath, int(n + 1), "cannot use picture", cells[1]);
            continue;
        }
        writer.setImage(uint32_t(id), uint32_t(width), uint32_t(height), holder.pixels);
        images++;
    }

    if (!writer.writeTo(outPath)) {
        fprintf(stderr, "respack: cannot write %s\n", outPath);
        return 1;
    }
    printf("respack: %d strings, %d images, %u entries -> %s\n", strings, images,
           writer.entryCount(), outPath);
    // The output has already been written here, so under --strict a status of 1 can come with a
    // new file that lacks the bad rows.
    return strict && gProblems > 0 ? 1 : 0;
}
