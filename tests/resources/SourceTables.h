// Readers for the resource sources (strings.tsv, images.tsv, ids.tsv) used by the checks
// and by the contact-sheet tool's tests: tab-separated UTF-8 tables with a header line.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace tavro {
namespace test {

struct TsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::string error;  // empty when the file was read
};

// Reads a table; a missing file or a row whose cell count differs from the header's is
// reported in error (with its line number).
TsvTable readTsv(const std::string& hostPath);

// Undoes the cell escapes \n, \t and \\; an unknown escape or a lone backslash at the
// end answers false.
bool unescapeCell(const std::string& cell, std::string* out);

// Strict UTF-8 to code points: refuses overlong forms, surrogates, values above
// U+10FFFF and truncated sequences.
bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>* out);

// Where a string is drawn: the font size asked for, the box width, and how many lines
// the text may take (each line ends at a line feed of its own; text is never broken
// inside a line).
struct StringFit {
    int fontSize = 0;
    int width = 0;
    int lines = 1;
};

// Parses "font:width[:lines]" items separated by commas. Answers false on any
// malformed item.
bool parseFits(const std::string& text, std::vector<StringFit>* out);

// One drawn id of ids.tsv.
struct DrawnId {
    int id = 0;
    bool image = false;
    std::vector<StringFit> fits;  // strings
    int width = 0, height = 0;    // images
};

// Reads ids.tsv into id -> entry; answers false with error set on a malformed row.
bool readDrawnIds(const std::string& hostPath, std::map<int, DrawnId>* out, std::string* error);

}  // namespace test
}  // namespace tavro
