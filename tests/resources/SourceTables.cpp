/*
 * Turns tab-separated text into tables and their cells into plain text, code points and drawing
 * places. readTsv takes the first non-empty line as the header and holds every later row to its
 * cell count, so a caller that has checked the header can index a row without testing its size.
 * readDrawnIds builds on that and hands the fit cell of a string to parseFits. unescapeCell and
 * decodeUtf8 each work on a single cell. Failures come back as false or as error text, and the
 * output may then be partly filled, so check the result before using it.
 */
#include "resources/SourceTables.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace tavro {
namespace test {

namespace {

// A line with n tabs gives n + 1 cells, empty ones included: "a", tab, tab, "b" becomes "a", "",
// "b". The cell count check in readTsv relies on this, as a trailing empty cell must still count.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool parseInt(const std::string& text, int* out) {
    // Nine digits at most keeps the value at or below 999999999, which fits a 32-bit int, so atoi
    // cannot overflow. Signs and spaces are refused by the digit check, and out is written only on
    // success.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = atoi(text.c_str());
    return true;
}

}  // namespace

TsvTable readTsv(const std::string& hostPath) {
    TsvTable table;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) {
        table.error = "cannot open " + hostPath;
        return table;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number in an error message is the line's
        // real place in the file.
        ++number;
        // getline drops only the line feed; without this, the last cell of a file with CRLF line
        // ends would keep a carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells = splitTabs(line);
        // An empty header can stand for "not read yet" because splitTabs returns at least one
        // cell.
        if (table.header.empty()) {
            table.header = cells;
            continue;
        }
        if (cells.size() != table.header.size()) {
            table.error = hostPath + ":" + std::to_string(number) + ": " +
                          std::to_string(cells.size()) + " cells, header has " +
                          std::to_string(table.header.size());
            return table;
        }
        table.rows.push_back(cells);
    }
    if (table.header.empty()) table.error = hostPath + ": no header";
    return table;
}

bool unescapeCell(const std::string& cell, std::string* out) {
    out->clear();
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            out->push_back(cell[i]);
            continue;
        }
        if (i + 1 >= cell.size()) return false;
        // Moving i here consumes the character after the backslash, so an escaped backslash
        // followed by n yields a backslash and an n, not a line feed.
        char c = cell[++i];
        if (c == 'n')
            out->push_back('\n');
        else if (c == 't')
            out->push_back('\t');
        else if (c == '\\')
            out->push_back('\\');
        else
            return false;
    }
    return true;
}

bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>* out) {
    out->clear();
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t b = uint8_t(bytes[i]);
        int extra;
        // The lead byte sets the first bits of cp, the number of bytes to follow and the smallest
        // value that needs this length. E2 82 AC starts with cp 2 and extra 2, grows to 0x82 and
        // ends as 0x20AC.
        uint32_t cp, min;
        if (b < 0x80) {
            extra = 0, cp = b, min = 0;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            // Reached by a continuation byte without a lead byte, and by 0xF8 and above.
            return false;
        }
        // The last byte needed is at i + extra, so that index has to lie inside the string before
        // the loop reads it.
        if (extra > 0 && i + extra >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            uint8_t c = uint8_t(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The min test catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
        // must reach.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out->push_back(cp);
        i += extra + 1;
    }
    return true;
}

bool parseFits(const std::string& text, std::vector<StringFit>* out) {
    out->clear();
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::vector<std::string> parts;
        std::stringstream fields(item);
        std::string f;
        while (std::getline(fields, f, ':')) parts.push_back(f);
        // A new fit has lines set to 1, which stays when the third part is left out:
        // "16:200,20:150:2" gives one line for the first place and two for the second.
        StringFit fit;
        if (parts.size() < 2 || parts.size() > 3 || !parseInt(parts[0], &fit.fontSize) ||
            !parseInt(parts[1], &fit.width) ||
            (parts.size() == 3 && !parseInt(parts[2], &fit.lines)))
            return false;
        // parseInt accepts 0, so zero sizes and line counts are refused here.
        if (fit.fontSize <= 0 || fit.width <= 0 || fit.lines <= 0) return false;
        out->push_back(fit);
    }
    // Empty text gives no items and is an error too, since a string needs at least one place.
    return !out->empty();
}

bool readDrawnIds(const std::string& hostPath, std::map<int, DrawnId>* out, std::string* error) {
    TsvTable t = readTsv(hostPath);
    if (!t.error.empty()) {
        *error = t.error;
        return false;
    }
    // Further columns may follow these three. The check also guarantees that row[0] to row[2]
    // exist in the loop below.
    if (t.header.size() < 3 || t.header[0] != "id" || t.header[1] != "kind" ||
        t.header[2] != "fit") {
        *error = hostPath + ": header is not id, kind, fit, ...";
        return false;
    }
    for (const auto& row : t.rows) {
        DrawnId d;
        if (!parseInt(row[0], &d.id)) {
            *error = "bad id " + row[0];
            return false;
        }
        if (row[1] == "image") {
            d.image = true;
            if (sscanf(row[2].c_str(), "%dx%d", &d.width, &d.height) != 2 || d.width <= 0 ||
                d.height <= 0) {
                *error = "bad image size for " + row[0];
                return false;
            }
        } else if (row[1] == "string") {
            if (!parseFits(row[2], &d.fits)) {
                *error = "bad fit for string " + row[0] + ": " + row[2];
                return false;
            }
        } else {
            *error = "bad kind for " + row[0];
            return false;
        }
        // out is not cleared at the start, so ids already in the map count as duplicates; pass an
        // empty map.
        if (out->count(d.id)) {
            *error = "id listed twice: " + row[0];
            return false;
        }
        (*out)[d.id] = d;
    }
    return true;
}

}  // namespace test
}  // namespace tavro
