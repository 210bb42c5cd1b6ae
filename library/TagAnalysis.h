// Turning one audio file into the values of one library row: names, sort keys, tags,
// length and the cached cover picture.
#pragma once

#include <string>

#include "library/CoverLoader.h"

namespace tavro {

class CoverMemo;
class CursorItem;
struct AudioFileEntry;

// What an analysis takes from the scan that runs it.
struct ScanContext {
    CoverMemo* covers = nullptr;  // what the scan learnt about cover pictures; null: none
    int generation = 0;           // stamped on the row
};

// The tag values one analysis uses, by tag index (null: missing).
struct TagTexts {
    const char* tags[10] = {nullptr};
};

// Text helpers of the row rules (byte by byte, no character-set handling).
std::string replaceQuotes(const std::string& text);  // ' becomes `
std::string lowerAscii(const std::string& text);     // A-Z become a-z
// When the text holds a ';': a first ';' that ends the text is dropped, else everything
// after the first ';' is kept. A text without ';' is taken whole.
std::string semicolonRule(const std::string& text);

// Fills item with the 19 keys of a row, in insert order, from a path and its tags; the
// cover columns are img_path and coverimg_path as given.
void buildTagItem(CursorItem* item, const char* path, const char* md5, int generation,
                  const TagTexts& tags, const char* imgPath, const char* coverImgPath);

// Scanner threads; blocks on file I/O and decoding. Analyses one walk entry into item,
// stamped with the scan's generation.
void analyzeAudioID3(const ScanContext& scan, CursorItem* item, const AudioFileEntry& entry);

}  // namespace tavro
