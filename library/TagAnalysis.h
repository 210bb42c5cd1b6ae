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

struct SongTags;

// The tag values one analysis uses, by tag index (null: missing), and what the file says
// beyond them (null: nothing).
struct TagTexts {
    const char* tags[10] = {nullptr};
    const SongTags* song = nullptr;
};

// Text helpers of the row rules (byte by byte, no character-set handling).
std::string replaceQuotes(const std::string& text);  // ' becomes `
std::string lowerAscii(const std::string& text);     // A-Z become a-z

// Fills item with the 19 keys of a row, in insert order, then the keys of the columns
// added since (album_artist, compilation, year, the sort tags, an empty text or a 0
// stored as NULL; the sort keys of title, artist and album), from a path and its tags; the cover
// columns are img_path and coverimg_path as given. Titles, albums and artists are taken whole;
// several artists or genres are joined with "; ".
void buildTagItem(CursorItem* item, const char* path, const char* md5, int generation,
                  const TagTexts& tags, const char* imgPath, const char* coverImgPath);

// Scanner threads; blocks on file I/O and decoding. Analyses one walk entry into item,
// stamped with the scan's generation.
void analyzeAudioID3(const ScanContext& scan, CursorItem* item, const AudioFileEntry& entry);

}  // namespace tavro
