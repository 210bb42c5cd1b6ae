#include "library/SongTags.h"

#include <stdlib.h>
#include <string.h>
#include <taglib/fileref.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <algorithm>

#include "library/AudioTagReader.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

const char* const kValueSeparator = "; ";

namespace {

// The names the demuxers give each field (ID3 frames as FFmpeg names them, Vorbis
// comments, MP4 atoms, APE items).
const char* const kAlbumArtist[] = {"album_artist", "ALBUMARTIST", "ALBUM ARTIST", "Album Artist",
                                    "ALBUM_ARTIST", "TPE2",        "aART"};
const char* const kCompilation[] = {"compilation", "COMPILATION", "TCMP", "cpil", "Compilation"};
const char* const kSortArtist[] = {"artist-sort", "sort_artist", "ARTISTSORT", "TSOP", "soar"};
const char* const kSortAlbumArtist[] = {"album_artist-sort", "sort_album_artist", "ALBUMARTISTSORT",
                                        "TSO2", "soaa"};
const char* const kSortAlbum[] = {"album-sort", "sort_album", "ALBUMSORT", "TSOA", "soal"};
const char* const kSortTitle[] = {"title-sort", "sort_name", "TITLESORT", "TSOT", "sonm"};
const char* const kYear[] = {"date", "DATE", "year", "YEAR", "Year", "TYER", "TDRC"};
const char* const kArtist[] = {"artist", "ARTIST", "Artist"};
const char* const kGenre[] = {"genre", "GENRE", "Genre"};

template <size_t N>
const char* lookup(const AudioTagReader& reader, const char* const (&keys)[N]) {
    return reader.findTag(keys, int(N));
}

std::string cutValue(std::string value);

std::string textOf(const char* value) {
    return value != nullptr ? cutValue(value) : std::string();
}

// A year is the first four digits in a row (a date "1999-04-01", a year "1999").
int yearOf(const std::string& text) {
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        bool digits = true;
        for (size_t j = i; j < i + 4; ++j) digits = digits && text[j] >= '0' && text[j] <= '9';
        if (digits) return atoi(text.substr(i, 4).c_str());
    }
    return 0;
}

bool flagOn(const std::string& text) {
    return !text.empty() && text != "0" && text != "false" && text != "FALSE";
}

// A value is kept to the reader's length, never splitting a UTF-8 sequence.
std::string cutValue(std::string value) {
    size_t n = value.size();
    while (n > 0 && value[n - 1] == ' ') --n;
    if (n > size_t(AudioTagReader::kMaxTagBytes)) {
        n = size_t(AudioTagReader::kMaxTagBytes);
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    }
    value.resize(n);
    return value;
}

std::vector<std::string> valuesOf(const TagLib::PropertyMap& map, const char* key) {
    std::vector<std::string> out;
    auto it = map.find(key);
    if (it == map.end()) return out;
    for (const TagLib::String& s : it->second) out.push_back(cutValue(s.to8Bit(true)));
    return out;
}

std::string firstOf(const TagLib::PropertyMap& map, const char* key) {
    std::vector<std::string> v = valuesOf(map, key);
    return v.empty() ? std::string() : v.front();
}

void fillEmpty(std::string* field, const std::string& value) {
    if (field->empty()) *field = value;
}

// A text frame's body (its encoding byte, then the text) holding more than one value:
// a terminator with more text after it.
bool severalValues(const uint8_t* body, int size) {
    const int unit = size > 0 && (body[0] == 1 || body[0] == 2) ? 2 : 1;  // UTF-16
    for (int i = 1; i + unit <= size; i += unit) {
        if (body[i] != 0 || (unit == 2 && body[i + 1] != 0)) continue;
        for (int j = i + unit; j < size; ++j)
            if (body[j] != 0) return true;
        return false;
    }
    return false;
}

// A 28-bit ID3v2 size, or -1 when a byte has its top bit set.
int64_t syncsafe(const uint8_t* b) {
    if ((b[0] | b[1] | b[2] | b[3]) & 0x80) return -1;
    return (int64_t(b[0]) << 21) | (b[1] << 14) | (b[2] << 7) | b[3];
}

// Whether the ID3v2.3 or 2.4 tag at the file's start (header: its first ten bytes) has
// an artist or genre frame of several values, of which FFmpeg keeps the first. What this
// walk does not follow (unsynchronisation, an extended header, a frame's flags that
// change its body, a size out of bounds, a short read) is left to TagLib.
bool id3v2SeveralValues(AudioTagReader& reader, const uint8_t* header) {
    const bool v4 = header[3] == 4;
    if ((header[5] & 0xC0) != 0) return true;
    const int64_t size = syncsafe(header + 6);
    if (size < 0) return true;
    const int64_t end = 10 + size;
    const int kBody = 1024;
    uint8_t window[4096];
    int64_t windowAt = 0, windowEnd = 0;
    for (int64_t at = 10; at + 10 <= end;) {
        bool held = at >= windowAt && at + 10 <= windowEnd &&
                    (at + 10 + kBody <= windowEnd || windowEnd >= end);
        if (!held) {
            int want = int(std::min<int64_t>(int64_t(sizeof window), end - at));
            int got = reader.readAt(window, want, at);
            if (got < 10) return true;
            windowAt = at;
            windowEnd = at + got;
        }
        const uint8_t* frame = window + (at - windowAt);
        if (frame[0] == 0) return false;  // padding
        const int64_t frameSize =
            v4 ? syncsafe(frame + 4)
               : (int64_t(frame[4]) << 24) | (frame[5] << 16) | (frame[6] << 8) | frame[7];
        if (frameSize < 0 || at + 10 + frameSize > end) return true;
        if (memcmp(frame, "TPE1", 4) == 0 || memcmp(frame, "TCON", 4) == 0) {
            // Grouping, compression, encryption, unsynchronisation, a length in front.
            if ((frame[9] & (v4 ? 0x4F : 0xE0)) != 0 || frameSize > kBody) return true;
            if (at + 10 + frameSize > windowEnd) return true;
            if (severalValues(frame + 10, int(frameSize))) return true;
        }
        at += 10 + frameSize;
    }
    return false;
}

// Whether an MP3 carries what FFmpeg loses: several values in an ID3v2 frame or an APE
// tag (FFmpeg reads none in an MP3), which ends the file or sits before its ID3v1 tag.
// TagLib on every MP3 cost a scan a tenth more CPU. A file that cannot be read is left
// to TagLib.
bool mp3MayHideValues(AudioTagReader& reader) {
    uint8_t head[10];
    int got = reader.readAt(head, sizeof head, 0);
    if (got < 0) return true;
    if (got == int(sizeof head) && memcmp(head, "ID3", 3) == 0) {
        if (head[3] != 3 && head[3] != 4) return true;
        if (id3v2SeveralValues(reader, head)) return true;
    }
    const int kApeFooter = 32, kId3v1 = 128;
    uint8_t tail[kApeFooter + kId3v1];
    int n = reader.readTail(tail, sizeof tail);
    if (n < 0) return true;
    auto apeEndsAt = [&](int end) {
        return end >= kApeFooter && memcmp(tail + end - kApeFooter, "APETAGEX", 8) == 0;
    };
    if (apeEndsAt(n)) return true;
    return n >= kId3v1 && memcmp(tail + n - kId3v1, "TAG", 3) == 0 && apeEndsAt(n - kId3v1);
}

// Where FFmpeg may have lost values: an MP3 as above, a file with APE tags, or a text
// FFmpeg joined with a bare ';'.
bool needsTagLib(AudioTagReader& reader, const char* artist, const char* genre) {
    const char* format = reader.formatName();
    if (strcmp(format, "ape") == 0) return true;
    if ((artist != nullptr && strchr(artist, ';') != nullptr) ||
        (genre != nullptr && strchr(genre, ';') != nullptr))
        return true;
    return strcmp(format, "mp3") == 0 && mp3MayHideValues(reader);
}

void readWithTagLib(const char* devicePath, SongTags* out) {
    char host[1024];
    if (mapDevicePath(devicePath, host, sizeof host) != 0) return;
    TagLib::FileRef file(host, false);
    if (file.isNull() || file.file() == nullptr) {
        LOG_INFO("no tags TagLib can read in %s", devicePath);
        return;
    }
    TagLib::PropertyMap map = file.file()->properties();
    std::vector<std::string> artists = valuesOf(map, "ARTIST");
    std::vector<std::string> genres = valuesOf(map, "GENRE");
    if (!artists.empty()) out->artists = artists;
    if (!genres.empty()) out->genres = genres;
    fillEmpty(&out->albumArtist, firstOf(map, "ALBUMARTIST"));
    fillEmpty(&out->sortArtist, firstOf(map, "ARTISTSORT"));
    fillEmpty(&out->sortAlbumArtist, firstOf(map, "ALBUMARTISTSORT"));
    fillEmpty(&out->sortAlbum, firstOf(map, "ALBUMSORT"));
    fillEmpty(&out->sortTitle, firstOf(map, "TITLESORT"));
    if (out->year == 0) out->year = yearOf(firstOf(map, "DATE"));
    if (out->compilation == 0) out->compilation = flagOn(firstOf(map, "COMPILATION")) ? 1 : 0;
    const struct {
        int index;
        const char* key;
    } mains[] = {{kTagTitle, "TITLE"}, {kTagArtist, "ARTIST"},
                 {kTagAlbum, "ALBUM"}, {kTagTrack, "TRACKNUMBER"},
                 {kTagGenre, "GENRE"}, {kTagDisc, "DISCNUMBER"},
                 {kTagDate, "DATE"},   {kTagAlbumArtist, "ALBUMARTIST"}};
    for (const auto& m : mains) out->fallback[m.index] = firstOf(map, m.key);
}

}  // namespace

std::vector<std::string> splitValues(const std::string& text) {
    std::vector<std::string> out;
    if (text.find(kValueSeparator) == std::string::npos) {
        if (!text.empty()) out.push_back(text);
        return out;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(kValueSeparator, start);
        if (end == std::string::npos) end = text.size();
        size_t a = start, b = end;
        while (a < b && text[a] == ' ') ++a;
        while (b > a && text[b - 1] == ' ') --b;
        std::string value = text.substr(a, b - a);
        bool seen = false;
        for (const std::string& v : out) seen = seen || v == value;
        if (!value.empty() && !seen) out.push_back(value);
        start = end + strlen(kValueSeparator);
    }
    return out;
}

std::string joinValues(const std::vector<std::string>& values) {
    std::vector<std::string> all;
    for (const std::string& v : values)
        for (const std::string& part : splitValues(v)) {
            bool seen = false;
            for (const std::string& a : all) seen = seen || a == part;
            if (!seen) all.push_back(part);
        }
    std::string out;
    for (const std::string& v : all) {
        if (!out.empty()) out += kValueSeparator;
        out += v;
    }
    return out;
}

void readSongTags(AudioTagReader& reader, const char* devicePath, SongTags* out) {
    *out = SongTags();
    out->albumArtist = textOf(lookup(reader, kAlbumArtist));
    out->sortArtist = textOf(lookup(reader, kSortArtist));
    out->sortAlbumArtist = textOf(lookup(reader, kSortAlbumArtist));
    out->sortAlbum = textOf(lookup(reader, kSortAlbum));
    out->sortTitle = textOf(lookup(reader, kSortTitle));
    out->year = yearOf(textOf(lookup(reader, kYear)));
    out->compilation = flagOn(textOf(lookup(reader, kCompilation))) ? 1 : 0;
    if (!reader.isOpen()) return;
    if (needsTagLib(reader, lookup(reader, kArtist), lookup(reader, kGenre)))
        readWithTagLib(devicePath, out);
}

}  // namespace tavro
