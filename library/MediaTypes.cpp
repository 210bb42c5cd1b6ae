/*
 * Backs the in-memory rows: a result row goes through mediaInfoFromRow into a MediaInfo, and
 * songs, ids and generic rows then sit in vectors reached by checked index. A song's text fields
 * are pointers into one heap block, mBlock, so copying, changing a text and filling from a row all
 * go through setTexts, which builds a new block and then frees the old one. A move hands the block
 * over instead. The getters return pointers into the containers, good until the container grows or
 * is cleared.
 */
#include "library/MediaTypes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/Log.h"

namespace tavro {

namespace {

// The row reader's rule: absent or non-numeric gives 0, as sscanf "%d" leaves it.
int32_t scanInt(const char* text) {
    int value = 0;
    // Trailing characters are ignored: "3/12" gives 3, while "abc" and "" give 0.
    if (text == nullptr || sscanf(text, "%d", &value) != 1) return 0;
    return value;
}

const char* textOrNull(const char* text) {
    return text ? text : "(null)";
}

}  // namespace

bool hasText(const char* text) {
    return text != nullptr && text[0] != '\0' && strcmp(text, "(null)") != 0;
}

int32_t leadingInt(const char* text) {
    return scanInt(text);
}

MediaInfo::~MediaInfo() {
    clear();
}

MediaInfo::MediaInfo(const MediaInfo& other) {
    copyFrom(other);
}

MediaInfo& MediaInfo::operator=(const MediaInfo& other) {
    // Without this test, assigning a song to itself would free the texts it is about to copy.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

// mBlock starts null by its member initializer, so the free in moveFrom does nothing here. Being
// noexcept lets a growing vector move its songs rather than duplicate their texts.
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

// The order is a contract: setTexts pairs values with fields by index, and kColumns in
// mediaInfoFromRow lists the row's columns in the same order.
char* MediaInfo::*const MediaInfo::kTexts[MediaInfo::kTextCount] = {
    &MediaInfo::path,          &MediaInfo::name,   &MediaInfo::name_key,   &MediaInfo::title,
    &MediaInfo::title_key,     &MediaInfo::artist, &MediaInfo::artist_key, &MediaInfo::album,
    &MediaInfo::album_key,     &MediaInfo::genre,  &MediaInfo::genre_key,  &MediaInfo::img_path,
    &MediaInfo::coverimg_path, &MediaInfo::md5};

// Works in two passes: the first finds repeats and adds up the bytes, the second copies and sets
// the pointers. With title and title_key both "Abc", four bytes are reserved once and both fields
// point at them.
void MediaInfo::setTexts(const char* const values[kTextCount]) {
    // A key is often its text as it stands, and a missing picture is "(null)" twice:
    // equal texts share their bytes.
    int sameAs[kTextCount];
    size_t total = 0;
    for (int i = 0; i < kTextCount; ++i) {
        sameAs[i] = -1;
        if (values[i] == nullptr) continue;
        // The search stops at the earliest equal text, which has no earlier twin itself, so its
        // field already points at a real copy when the second pass reaches i.
        for (int j = 0; j < i && sameAs[i] < 0; ++j)
            if (values[j] != nullptr && strcmp(values[j], values[i]) == 0) sameAs[i] = j;
        if (sameAs[i] < 0) total += strlen(values[i]) + 1;
    }
    // The values may lie in the old block: it goes only once they are copied.
    char* block = total > 0 ? static_cast<char*>(malloc(total)) : nullptr;
    // A null block with total 0 is no failure: every value was null. An empty string still counts
    // one byte for its NUL.
    if (total > 0 && block == nullptr) {
        LOG_ERROR("no memory for a song's %zu bytes of texts", total);
        for (char* MediaInfo::*f : kTexts) this->*f = nullptr;
        free(mBlock);
        mBlock = nullptr;
        return;
    }
    char* at = block;
    for (int i = 0; i < kTextCount; ++i) {
        if (values[i] == nullptr) {
            this->*kTexts[i] = nullptr;
            continue;
        }
        if (sameAs[i] >= 0) {
            this->*kTexts[i] = this->*kTexts[sameAs[i]];
            continue;
        }
        size_t n = strlen(values[i]) + 1;
        memcpy(at, values[i], n);
        this->*kTexts[i] = at;
        at += n;
    }
    free(mBlock);
    mBlock = block;
}

// Fields may share bytes and lie end to end, so one text cannot be replaced alone: the whole block
// is rebuilt with the new value in its slot.
void MediaInfo::setText(char* MediaInfo::*field, const char* text) {
    const char* values[kTextCount];
    for (int i = 0; i < kTextCount; ++i) values[i] = kTexts[i] == field ? text : this->*kTexts[i];
    setTexts(values);
}

void MediaInfo::clear() {
    free(mBlock);
    mBlock = nullptr;
    for (char* MediaInfo::*f : kTexts) this->*f = nullptr;
    _id = track = add_time = duration = inplay = times = iscue = cuestart = disc_num = 0;
}

void MediaInfo::copyNumbers(const MediaInfo& other) {
    _id = other._id;
    track = other.track;
    add_time = other.add_time;
    duration = other.duration;
    inplay = other.inplay;
    times = other.times;
    iscue = other.iscue;
    cuestart = other.cuestart;
    disc_num = other.disc_num;
}

void MediaInfo::copyFrom(const MediaInfo& other) {
    const char* values[kTextCount];
    for (int i = 0; i < kTextCount; ++i) values[i] = other.*kTexts[i];
    setTexts(values);
    copyNumbers(other);
}

// The block keeps its address, so the pointers stay valid under the new owner. The source loses
// its texts but keeps its numbers. Must not be called on the song itself, which operator= checks.
void MediaInfo::moveFrom(MediaInfo& other) {
    free(mBlock);
    mBlock = other.mBlock;
    other.mBlock = nullptr;
    for (char* MediaInfo::*f : kTexts) {
        this->*f = other.*f;
        other.*f = nullptr;
    }
    copyNumbers(other);
}

void mediaInfoFromRow(MediaInfo* info, int columns, char** values) {
    // A column past the row's end reads like a NULL one: "(null)" for a text, 0 for a number.
    auto at = [&](int i) -> const char* { return i < columns && values ? values[i] : nullptr; };
    // This frees the old texts first, so values must not point into info's own.
    info->clear();
    // Text columns of the row, in the order of MediaInfo::kTexts.
    static const int kColumns[MediaInfo::kTextCount] = {1, 2, 3,  4,  5,  6,  7,
                                                        8, 9, 10, 11, 13, 14, 21};
    const char* texts[MediaInfo::kTextCount];
    // Column 12, the track number, is skipped among the texts, so from there index and column
    // differ by two: kTexts[11], img_path, comes from column 13.
    for (int i = 0; i < MediaInfo::kTextCount; ++i) texts[i] = textOrNull(at(kColumns[i]));
    info->setTexts(texts);
    info->_id = scanInt(at(0));
    info->track = scanInt(at(12));
    info->add_time = scanInt(at(15));
    info->duration = scanInt(at(16));
    info->inplay = scanInt(at(17));
    info->times = scanInt(at(18));
    info->iscue = scanInt(at(19));
    info->cuestart = scanInt(at(20));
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
    if (mItems.capacity() == 0) mItems.reserve(16);
    mItems.push_back(info);
}

void MusicArray::add(MediaInfo&& info) {
    if (mItems.capacity() == 0) mItems.reserve(16);
    mItems.push_back(std::move(info));
}

// A stored -1 looks the same as a bad index; compare with count() where that matters.
int32_t IntArray::get(int index) const {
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

// A linear scan, so when a key was added twice the earlier pair wins.
const char* CursorItem::get(const char* k) const {
    if (k == nullptr) return nullptr;
    for (const auto& p : mPairs)
        if (p.first == k) return p.second.c_str();
    return nullptr;
}

int32_t CursorItem::getInt(const char* k) const {
    return scanInt(get(k));
}

// A null value is stored as "(null)", so a null from get means the key is absent; getInt gives 0
// for both.
void CursorItem::add(const char* k, const char* v) {
    mPairs.emplace_back(k ? k : "", v ? v : "(null)");
}

void CursorItem::addInt(const char* k, int32_t v) {
    // The longest value, "-2147483648", takes 12 bytes with its NUL.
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

// The row is filled in through the returned pointer; finish with it before the next append, which
// may move the rows.
CursorItem* Cursor::append() {
    if (mItems.capacity() == 0) mItems.reserve(100);
    mItems.emplace_back();
    return &mItems.back();
}

}  // namespace tavro
