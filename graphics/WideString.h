// Wide strings (zero-terminated 32-bit code points) and the conversions between them and
// byte strings: UTF-8 and the current language's code page.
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

// Any thread. Converts length bytes (-1: up to the first 0) into out, which holds outMax
// elements: at most outMax - 1 characters are written and the result is terminated.
// codePage 65001 decodes UTF-8 (up to six bytes a character, overlong forms refused, bad
// bytes skipped one at a time); any other value uses the current language's table.
// Answers the number of characters written.
int toWide(int codePage, const char* bytes, int length, wchar_t* out, int outMax);
// The language-table path with an explicit table (65,792 entries; null: bytes are code
// points 0..255). A byte of 0x80 or above that is not a lead byte takes the table's
// single-byte entry when it has one, else its own value.
int toWideWithTable(const uint16_t* table, const char* bytes, int length, wchar_t* out, int outMax);
// UTF-8 when the bytes are UTF-8 with at least one byte of 0x80 or above, else the table.
int toWideAuto(const char* bytes, int length, wchar_t* out, int outMax);
// Any thread. Writes the UTF-8 form of wide, at most outMax - 1 bytes and a terminator
// (a character that would not fit ends the output). Answers the bytes written.
int toUtf8(const wchar_t* wide, char* out, int outMax);
// Any thread. True when every byte with the top bit set belongs to a well-formed
// sequence, the text does not end inside one, and at least one such byte exists.
bool isUtf8(const char* bytes);
bool isUtf8(const char* bytes, size_t length);
// Any thread. list: entries of '.' and an extension ended by ';' (a leading '*' is
// allowed, "*.mp3;*.flac"); true when the path's extension equals one ignoring A-Z case,
// or an entry is ".*".
bool matchFileExtension(const char* path, const char* list);

}  // namespace tavro
