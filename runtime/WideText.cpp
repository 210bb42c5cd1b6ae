/*
 * Handles null-terminated wide strings and converts them to and from UTF-8, including the old
 * five- and six-byte forms. Both converters share one policy: what can't be converted is skipped,
 * output stops before the buffer is full, and the result is terminated whenever the buffer has
 * room for a terminator. sequenceLength serves the decoder and isUtf8 alike, so both agree on
 * which bytes may start a character.
 */
#include "runtime/WideText.h"

#include <string.h>

namespace tavro {

int wideLength(const wchar_t* text) {
    if (text == nullptr) return 0;
    int n = 0;
    while (text[n]) n++;
    return n;
}

// Unbounded: dst must have room for src and its terminator, and neither may be null.
wchar_t* wideCopy(wchar_t* dst, const wchar_t* src) {
    wchar_t* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

wchar_t* wideAppend(wchar_t* dst, const wchar_t* src) {
    wideCopy(dst + wideLength(dst), src);
    return dst;
}

// A null src gives an empty string. With capacity 5, a text of seven characters is cut to four
// plus the terminator.
int wideCopyBounded(wchar_t* dst, const wchar_t* src, int capacity) {
    if (dst == nullptr || capacity <= 0) return 0;
    int n = 0;
    while (src && src[n] && n < capacity - 1) {
        dst[n] = src[n];
        n++;
    }
    dst[n] = 0;
    return n;
}

int wideCompare(const wchar_t* a, const wchar_t* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

namespace {
wchar_t foldAscii(wchar_t c) {
    return (c >= 'A' && c <= 'Z') ? wchar_t(c + 32) : c;
}
}  // namespace

int wideCompareNoCase(const wchar_t* a, const wchar_t* b) {
    while (*a && foldAscii(*a) == foldAscii(*b)) {
        a++;
        b++;
    }
    // Folding the deciding characters too keeps the order independent of case: '_' lies between
    // 'Z' and 'a', so unfolded it would sort differently against each.
    wchar_t x = foldAscii(*a), y = foldAscii(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

// Sequence length announced by a lead byte (1 for ASCII), or 0 for a byte that cannot
// start one.
int sequenceLength(uint8_t b) {
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    if (b < 0xFE) return 6;
    return 0;
}

// Smallest value that needs each sequence length, indexed by that length. The decoder uses it to
// refuse overlong forms: C1 81 yields 0x41, below 0x80.
const uint32_t kMinimum[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

int decodeUtf8(const uint8_t* in, size_t length, wchar_t* out, int outMax) {
    int written = 0;
    size_t i = 0;
    while (i < length && in[i] != 0 && written < outMax - 1) {
        int n = sequenceLength(in[i]);
        if (n == 1) {
            out[written++] = wchar_t(in[i++]);
            continue;
        }
        if (n == 0 || i + size_t(n) > length) {
            i++;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F: 2,
        // then 0x82, then 0x20AC.
        uint32_t value = in[i] & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; k++) {
            uint8_t c = in[i + k];
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            value = value << 6 | (c & 0x3F);
        }
        if (!ok || value < kMinimum[n]) {
            // Skip one byte, not n, so that a good character behind a broken lead survives: C3 41
            // still yields 'A'.
            i++;
            continue;
        }
        out[written++] = wchar_t(value);
        i += size_t(n);
    }
    out[written] = 0;
    return written;
}

}  // namespace

int utf8ToWide(const char* bytes, int length, wchar_t* out, int outMax) {
    if (out == nullptr || outMax <= 0) return 0;
    out[0] = 0;
    if (bytes == nullptr) return 0;
    // A negative length means the bytes are null-terminated; with a given length, decoding still
    // ends at a zero byte.
    size_t n = length >= 0 ? size_t(length) : strlen(bytes);
    return decodeUtf8(reinterpret_cast<const uint8_t*>(bytes), n, out, outMax);
}

int toUtf8(const wchar_t* wide, char* out, int outMax) {
    if (out == nullptr || outMax <= 0) return 0;
    int written = 0;
    for (const wchar_t* p = wide; p && *p; p++) {
        uint32_t c = uint32_t(*p);
        if (c > 0x7FFFFFFFu) continue;
        uint8_t buf[6];
        int n;
        if (c < 0x80) {
            buf[0] = uint8_t(c);
            n = 1;
        } else {
            n = c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
            for (int k = n - 1; k > 0; k--) {
                buf[k] = uint8_t(0x80 | (c & 0x3F));
                c >>= 6;
            }
            // The shift puts n one bits at the top of the low byte: for n = 3 it gives E0, and
            // 0x20AC leaves c = 2, making E2.
            buf[0] = uint8_t((0xFF00 >> n) | c);
        }
        // A character goes in whole or not at all, and the text ends there, so shorter characters
        // behind it can't close the gap.
        if (written + n > outMax - 1) break;
        memcpy(out + written, buf, size_t(n));
        written += n;
    }
    out[written] = 0;
    return written;
}

// Checks lead and continuation bytes, not the decoded values. Pure ASCII and empty text answer
// false, because high is set only by a byte of 0x80 or above.
bool isUtf8(const char* bytes, size_t length) {
    if (bytes == nullptr) return false;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
    bool high = false;
    size_t i = 0;
    while (i < length) {
        uint8_t b = in[i];
        if (b < 0x80) {
            i++;
            continue;
        }
        high = true;
        int n = sequenceLength(b);
        if (n < 2 || i + size_t(n) > length) return false;
        for (int k = 1; k < n; k++) {
            if ((in[i + k] & 0xC0) != 0x80) return false;
        }
        i += size_t(n);
    }
    return high;
}

bool isUtf8(const char* bytes) {
    return bytes != nullptr && isUtf8(bytes, strlen(bytes));
}

}  // namespace tavro
