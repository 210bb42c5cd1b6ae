// Wide strings (zero-terminated 32-bit code points) and their UTF-8 form. The code-page
// conversions that need the current language live in graphics/WideString.h.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

namespace tavro {

const int CP_UTF8 = 65001;

// Any thread. Plain wide-string operations; compareNoCase folds A-Z only.
int wideLength(const wchar_t* text);
wchar_t* wideCopy(wchar_t* dst, const wchar_t* src);
wchar_t* wideAppend(wchar_t* dst, const wchar_t* src);
int wideCompare(const wchar_t* a, const wchar_t* b);
int wideCompareNoCase(const wchar_t* a, const wchar_t* b);
// Copies at most capacity - 1 characters and terminates; answers the count.
int wideCopyBounded(wchar_t* dst, const wchar_t* src, int capacity);

// Any thread. Decodes length bytes (-1: up to the first 0) of UTF-8 into out, which holds
// outMax elements: at most outMax - 1 characters and a terminator (up to six bytes a
// character, overlong forms refused, bad bytes skipped one at a time). Answers the number
// of characters written.
int utf8ToWide(const char* bytes, int length, wchar_t* out, int outMax);
// Any thread. Writes the UTF-8 form of wide, at most outMax - 1 bytes and a terminator
// (a character that would not fit ends the output). Answers the bytes written.
int toUtf8(const wchar_t* wide, char* out, int outMax);
// Any thread. True when every byte with the top bit set belongs to a well-formed
// sequence, the text does not end inside one, and at least one such byte exists.
bool isUtf8(const char* bytes);
bool isUtf8(const char* bytes, size_t length);

}  // namespace tavro
