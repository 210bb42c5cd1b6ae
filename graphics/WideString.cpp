/*
 * Turns byte text of unknown or given encoding into wide text, and matches file names against
 * extension lists. toWideAuto picks the decoder, toWide sends the bytes to the UTF-8 decoder or to
 * toWideWithTable, and the latter walks the shared code page one or two bytes at a time. Before a
 * language is loaded that table is null, and each byte becomes its own code point.
 */
#include "graphics/WideString.h"

#include <string.h>

#include "graphics/GraphicSystem.h"

namespace tavro {
namespace {

size_t inputLength(const char* bytes, int length) {
    if (length >= 0) return size_t(length);
    return strlen(bytes);
}

}  // namespace

int toWideWithTable(const uint16_t* table, const char* bytes, int length, wchar_t* out,
                    int outMax) {
    if (out == nullptr || outMax <= 0) return 0;
    out[0] = 0;
    if (bytes == nullptr) return 0;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
    size_t n = inputLength(bytes, length);
    int written = 0;
    size_t i = 0;
    // One element is kept back for the terminator, so outMax 1 yields an empty string.
    while (i < n && written < outMax - 1) {
        uint8_t b = in[i];
        if (length < 0 && b == 0) break;
        // 0xFFFE in the first 256 entries marks a lead byte.
        if (table != nullptr && table[b] == 0xFFFE) {
            // A lead byte as the very last input byte ends the conversion.
            if (i + 1 >= n || (length < 0 && in[i + 1] == 0)) break;
            // Each lead byte has a row of 256 entries after the single-byte row. Bytes 81 40 (hex)
            // read entry 130 × 256 + 64 = 33344, and FF FF reads 65791, the last one.
            uint16_t c = table[(b + 1) * 256 + in[i + 1]];
            // Pairs the page does not define are left out rather than ending the text.
            if (c != 0) out[written++] = wchar_t(c);
            i += 2;
            continue;
        }
        // A single byte is its own code point, except where a double-byte page gives it
        // one of its own (half-width katakana in 932, the euro sign in 936).
        uint16_t single = (table != nullptr && b >= 0x80) ? table[b] : 0;
        out[written++] = wchar_t(single ? single : b);
        i++;
    }
    out[written] = 0;
    return written;
}

int toWide(int codePage, const char* bytes, int length, wchar_t* out, int outMax) {
    if (out == nullptr || outMax <= 0) return 0;
    out[0] = 0;
    if (bytes == nullptr) return 0;
    if (codePage == CP_UTF8) return utf8ToWide(bytes, length, out, outMax);
    return toWideWithTable(gGraphicSystem.codePage(), bytes, length, out, outMax);
}

int toWideAuto(const char* bytes, int length, wchar_t* out, int outMax) {
    if (bytes == nullptr) return toWide(0, bytes, length, out, outMax);
    size_t n = inputLength(bytes, length);
    // Detection looks no further than the first 0 byte, even when length reaches beyond it; the
    // conversion still gets the full length.
    return toWide(isUtf8(bytes, strnlen(bytes, n)) ? CP_UTF8 : 0, bytes, length, out, outMax);
}

bool matchFileExtension(const char* path, const char* list) {
    if (path == nullptr || list == nullptr) return false;
    const char* base = path;
    for (const char* p = path; *p; p++) {
        // Only the last path component counts, so a dot in a folder name, as in "a.b/song", is not
        // taken for an extension.
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    const char* dot = strrchr(base, '.');
    const char* ext = dot ? dot + 1 : nullptr;
    size_t extLength = ext ? strlen(ext) : 0;
    const char* p = list;
    while (*p) {
        const char* entryEnd = strchr(p, ';');
        if (entryEnd == nullptr) entryEnd = p + strlen(p);
        const char* d = static_cast<const char*>(memchr(p, '.', size_t(entryEnd - p)));
        if (d != nullptr) {
            const char* e = d + 1;
            size_t n = size_t(entryEnd - e);
            // Tested before the path's extension is looked at, so ".*" also accepts a name without
            // one.
            if (n == 1 && *e == '*') return true;
            if (ext != nullptr && n == extLength) {
                size_t k = 0;
                while (k < n) {
                    char a = ext[k], b = e[k];
                    if (a >= 'A' && a <= 'Z') a = char(a + 32);
                    if (b >= 'A' && b <= 'Z') b = char(b + 32);
                    if (a != b) break;
                    k++;
                }
                if (k == n) return true;
            }
        }
        // Steps over the ';', or stays on the terminator so that the loop ends.
        p = *entryEnd ? entryEnd + 1 : entryEnd;
    }
    return false;
}

}  // namespace tavro
