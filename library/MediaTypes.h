// In-memory forms of library rows: one song, arrays of songs and ids, and generic rows of
// key/value texts.
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/Object.h"

namespace tavro {

// One song, one row of the music table. Texts are owned, NUL-terminated and never null
// once a row was read (a NULL column reads as "(null)"); copying duplicates them. They
// live end to end in one block, equal texts once: a queue of thousands of songs holds one
// allocation per song, not fourteen. Texts are never written in place.
class MediaInfo {
public:
    MediaInfo() = default;
    ~MediaInfo();
    MediaInfo(const MediaInfo& other);
    MediaInfo& operator=(const MediaInfo& other);
    MediaInfo(MediaInfo&& other) noexcept;
    MediaInfo& operator=(MediaInfo&& other) noexcept;

    // Frees the texts and zeroes every field.
    void clear();
    // Replaces one text with a copy of text (null leaves the field null); the others stay.
    void setText(char* MediaInfo::*field, const char* text);

    int32_t _id = 0;
    char* path = nullptr;
    char* name = nullptr;
    char* name_key = nullptr;
    char* title = nullptr;
    char* title_key = nullptr;
    char* artist = nullptr;
    char* artist_key = nullptr;
    char* album = nullptr;
    char* album_key = nullptr;
    char* genre = nullptr;
    char* genre_key = nullptr;
    int32_t track = 0;
    char* img_path = nullptr;
    char* coverimg_path = nullptr;
    int32_t add_time = 0;
    int32_t duration = 0;
    int32_t inplay = 0;
    int32_t times = 0;
    int32_t iscue = 0;
    int32_t cuestart = 0;
    char* md5 = nullptr;
    int32_t disc_num = 0;

    // How many text fields a song has, and each one (path .. md5, in table order).
    static const int kTextCount = 14;
    static char* MediaInfo::*const kTexts[kTextCount];
    // Sets every text at once: field kTexts[i] becomes a copy of values[i] (null: null).
    // The values may be this song's own texts.
    void setTexts(const char* const values[kTextCount]);

private:
    void copyNumbers(const MediaInfo& other);
    void copyFrom(const MediaInfo& other);
    void moveFrom(MediaInfo& other);

    char* mBlock = nullptr;  // every text, end to end
};

// Any thread; pure. True when a row's text holds a value: not null, not empty, and not
// the "(null)" a row spells for a missing one.
bool hasText(const char* text);

// Fills info from one result row in table order (_id .. md5); disc_num stays 0.
void mediaInfoFromRow(MediaInfo* info, int columns, char** values);

// Growable array of songs owned by the caller.
class MusicArray : public Object {
public:
    int count() const { return static_cast<int>(mItems.size()); }
    // Null when index is out of range.
    MediaInfo* get(int index);
    const MediaInfo* get(int index) const;
    void add(const MediaInfo& info);
    void add(MediaInfo&& info);
    void clear() { mItems.clear(); }

private:
    std::vector<MediaInfo> mItems;
};

// Growable array of 32-bit integers (song ids, single numbers).
class IntArray : public Object {
public:
    int count() const { return static_cast<int>(mItems.size()); }
    // -1 for an index outside the array.
    int32_t get(int index) const;
    void add(int32_t value);
    void clear() { mItems.clear(); }
    const int32_t* data() const { return mItems.data(); }

private:
    std::vector<int32_t> mItems;
};

// One row as ordered (key, value) texts; integers are held as decimal text.
class CursorItem : public Object {
public:
    int count() const { return static_cast<int>(mPairs.size()); }
    // Null outside the row.
    const char* key(int index) const;
    const char* value(int index) const;
    // The value of the first pair with that key, or null.
    const char* get(const char* key) const;
    // Leading decimal number of the key's value, 0 when missing or not numeric.
    int32_t getInt(const char* key) const;
    void add(const char* key, const char* value);
    void addInt(const char* key, int32_t value);
    void clear() { mPairs.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> mPairs;
};

// Ordered list of rows.
class Cursor : public Object {
public:
    int count() const { return static_cast<int>(mItems.size()); }
    // Null outside the list.
    CursorItem* get(int index);
    const CursorItem* get(int index) const;
    // Appends an empty row and answers it.
    CursorItem* append();
    void clear() { mItems.clear(); }

private:
    std::vector<CursorItem> mItems;
};

// Leading decimal number of text (optional blanks and sign), 0 when there is none.
int32_t leadingInt(const char* text);

}  // namespace tavro
