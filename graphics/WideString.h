// Conversions between byte strings and wide strings in the current language's code page
// or UTF-8 (the plain wide-string operations come from runtime/WideText.h).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "runtime/WideText.h"

namespace tavro {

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
// Any thread. list: entries of '.' and an extension ended by ';' (a leading '*' is
// allowed, "*.mp3;*.flac"); true when the path's extension equals one ignoring A-Z case,
// or an entry is ".*".
bool matchFileExtension(const char* path, const char* list);

}  // namespace tavro
