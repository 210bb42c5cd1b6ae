/*
 * Turns result rows into songs that own their texts, and keeps songs, integers and key/value rows
 * in vectors. A row enters through mediaInfoFromRow, which empties the target and refills it by
 * column position. The lists hand out pointers into their own storage, so such a pointer is good
 * until the list grows past its capacity or is cleared. Two macro lists of the fields drive
 * freeing, copying and moving, which keeps the three in step.
 */
#include "library/MediaTypes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace tavro {

namespace {

// The copy comes from strdup, so it must be released with free, as clear and setText do.
char* duplicate(const char* text) {
    return text ? strdup(text) : nullptr;
}

// The row reader's rule: absent or non-numeric gives 0, as sscanf "%d" leaves it.
int32_t scanInt(const char* text) {
    int value = 0;
    // sscanf answers 1 when a number was converted: "12abc" gives 12, while "abc" and "" give 0.
    if (text == nullptr || sscanf(text, "%d", &value) != 1) return 0;
    return value;
}

const char* textOrNull(const char* text) {
    return text ? text : "(null)";
}

}  // namespace

bool hasText(const char* text) {
    // A text that really reads "(null)" cannot be told from a missing one and counts as missing.
    return text != nullptr && text[0] != '\0' && strcmp(text, "(null)") != 0;
}

int32_t leadingInt(const char* text) {
    return scanInt(text);
}

MediaInfo::~MediaInfo() {
    clear();
}

// The field initialisers have already set the pointers to null, so copyFrom may overwrite them
// without freeing.
MediaInfo::MediaInfo(const MediaInfo& other) {
    copyFrom(other);
}

MediaInfo& MediaInfo::operator=(const MediaInfo& other) {
    if (this != &other) {
        // copyFrom overwrites the pointers without freeing them, so the old texts must go first.
        // Without the self check, clear would destroy the very texts to be copied.
        clear();
        copyFrom(other);
    }
    return *this;
}

// Being noexcept lets std::vector move songs when it grows; otherwise it would duplicate every
// text.
MediaInfo::MediaInfo(MediaInfo&& other) noexcept {
    moveFrom(other);
}

MediaInfo& MediaInfo::operator=(MediaInfo&& other) noexcept {
    if (this != &other) {
        clear();
        moveFrom(other);
    }
    return *this;
}

void MediaInfo::setText(char*& field, const char* text) {
    // The copy is made before the old text is freed, so text may point into the field itself.
    char* copy = duplicate(text);
    free(field);
    field = copy;
}

// A text field added to the class must be added here too; left out, it would leak and be lost on
// copy and move.
#define TAVRO_MEDIA_TEXTS(X) \
    X(path)                  \
    X(name)                  \
    X(name_key)              \
    X(title)                 \
    X(title_key)             \
    X(artist)                \
    X(artist_key) X(album) X(album_key) X(genre) X(genre_key) X(img_path) X(coverimg_path) X(md5)
#define TAVRO_MEDIA_INTS(X) \
    X(_id) X(track) X(add_time) X(duration) X(inplay) X(times) X(iscue) X(cuestart) X(disc_num)

void MediaInfo::clear() {
// Setting the pointer to null makes a second clear harmless, for instance when the destructor
// follows an explicit one.
#define FREE_TEXT(f) \
    free(f);         \
    f = nullptr;
#define ZERO_INT(f) f = 0;
    TAVRO_MEDIA_TEXTS(FREE_TEXT)
    TAVRO_MEDIA_INTS(ZERO_INT)
#undef FREE_TEXT
#undef ZERO_INT
}

void MediaInfo::copyFrom(const MediaInfo& other) {
#define COPY_TEXT(f) f = duplicate(other.f);
#define COPY_INT(f) f = other.f;
    TAVRO_MEDIA_TEXTS(COPY_TEXT)
    TAVRO_MEDIA_INTS(COPY_INT)
#undef COPY_TEXT
#undef COPY_INT
}

void MediaInfo::moveFrom(MediaInfo& other) {
// The source gives up its pointer, so that its destructor does not free a text that now belongs to
// this object.
#define MOVE_TEXT(f) \
    f = other.f;     \
    other.f = nullptr;
#define MOVE_INT(f) f = other.f;
    TAVRO_MEDIA_TEXTS(MOVE_TEXT)
    TAVRO_MEDIA_INTS(MOVE_INT)
#undef MOVE_TEXT
#undef MOVE_INT
}

void mediaInfoFromRow(MediaInfo* info, int columns, char** values) {
    // A column beyond the row reads as null, which becomes "(null)" in a text field and 0 in a
    // number: with 5 columns, title_key is "(null)" and track is 0.
    auto at = [&](int i) -> const char* { return i < columns && values ? values[i] : nullptr; };
    // Frees the texts of an earlier row before the assignments below overwrite their pointers.
    info->clear();
    info->_id = scanInt(at(0));
    info->path = duplicate(textOrNull(at(1)));
    info->name = duplicate(textOrNull(at(2)));
    info->name_key = duplicate(textOrNull(at(3)));
    info->title = duplicate(textOrNull(at(4)));
    info->title_key = duplicate(textOrNull(at(5)));
    info->artist = duplicate(textOrNull(at(6)));
    info->artist_key = duplicate(textOrNull(at(7)));
    info->album = duplicate(textOrNull(at(8)));
    info->album_key = duplicate(textOrNull(at(9)));
    info->genre = duplicate(textOrNull(at(10)));
    info->genre_key = duplicate(textOrNull(at(11)));
    info->track = scanInt(at(12));
    info->img_path = duplicate(textOrNull(at(13)));
    info->coverimg_path = duplicate(textOrNull(at(14)));
    info->add_time = scanInt(at(15));
    info->duration = scanInt(at(16));
    info->inplay = scanInt(at(17));
    info->times = scanInt(at(18));
    info->iscue = scanInt(at(19));
    info->cuestart = scanInt(at(20));
    info->md5 = duplicate(textOrNull(at(21)));
    // disc_num is only sorted on inside SQL; results leave it 0.
    info->disc_num = 0;
}

MediaInfo* MusicArray::get(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return &mItems[static_cast<size_t>(index)];
}

const MediaInfo* MusicArray::get(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &mItems[static_cast<size_t>(index)];
}

void MusicArray::add(const MediaInfo& info) {
    // The first add makes room for 16 songs, so they are not moved while the list fills to that
    // size.
    if (mItems.capacity() == 0) mItems.reserve(16);
    mItems.push_back(info);
}

void MusicArray::add(MediaInfo&& info) {
    if (mItems.capacity() == 0) mItems.reserve(16);
    mItems.push_back(std::move(info));
}

int32_t IntArray::get(int index) const {
    // -1 may also be a stored value; compare the index with count() to tell the two apart.
    if (index < 0 || index >= count()) return -1;
    return mItems[static_cast<size_t>(index)];
}

void IntArray::add(int32_t value) {
    if (mItems.capacity() == 0) mItems.reserve(100);
    mItems.push_back(value);
}

const char* CursorItem::key(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return mPairs[static_cast<size_t>(index)].first.c_str();
}

const char* CursorItem::value(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return mPairs[static_cast<size_t>(index)].second.c_str();
}

const char* CursorItem::get(const char* k) const {
    if (k == nullptr) return nullptr;
    // The search runs in order of adding, so a second pair with the same key does not replace the
    // first for get.
    for (const auto& p : mPairs)
        if (p.first == k) return p.second.c_str();
    return nullptr;
}

int32_t CursorItem::getInt(const char* k) const {
    return scanInt(get(k));
}

void CursorItem::add(const char* k, const char* v) {
    // A null value is stored as "(null)", so a null answer from get with a non-null key means that
    // the key is absent.
    mPairs.emplace_back(k ? k : "", v ? v : "(null)");
}

void CursorItem::addInt(const char* k, int32_t v) {
    // The longest value, -2147483648, takes 11 characters and the NUL, so 16 bytes are enough.
    char text[16];
    snprintf(text, sizeof text, "%d", v);
    add(k, text);
}

CursorItem* Cursor::get(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return &mItems[static_cast<size_t>(index)];
}

const CursorItem* Cursor::get(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &mItems[static_cast<size_t>(index)];
}

CursorItem* Cursor::append() {
    // Room for 100 rows keeps the pointers answered so far in place while the first 100 are
    // filled; growth beyond the capacity moves the rows.
    if (mItems.capacity() == 0) mItems.reserve(100);
    mItems.emplace_back();
    return &mItems.back();
}

}  // namespace tavro
