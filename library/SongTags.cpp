#include "library/SongTags.h"

#include <stdlib.h>
#include <string.h>
#include <taglib/fileref.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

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

// Where FFmpeg may have lost values: an MP3 (only the first value of an ID3v2.4 frame,
// no APE tag), a file with APE tags, or a text FFmpeg joined with a bare ';'.
bool needsTagLib(const AudioTagReader& reader, const char* artist, const char* genre) {
    const char* format = reader.formatName();
    if (strcmp(format, "mp3") == 0 || strcmp(format, "ape") == 0) return true;
    return (artist != nullptr && strchr(artist, ';') != nullptr) ||
           (genre != nullptr && strchr(genre, ';') != nullptr);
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

void readSongTags(const AudioTagReader& reader, const char* devicePath, SongTags* out) {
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
