// The tags of a song beyond the seven a row always had: album artist, compilation flag,
// sort tags, year, and several artists or genres. FFmpeg gives most of them; TagLib reads
// what FFmpeg loses (the values after the first of an ID3v2.4 frame, APE tags in MP3,
// repeated Vorbis fields FFmpeg joins with a bare ';').
#pragma once

#include <string>
#include <vector>

namespace tavro {

class AudioTagReader;

// The separator of several values in one stored text.
extern const char* const kValueSeparator;  // "; "

struct SongTags {
    // Several values read apart (empty: the file's one artist or genre text stands).
    std::vector<std::string> artists;
    std::vector<std::string> genres;
    std::string albumArtist;
    std::string sortArtist;
    std::string sortAlbumArtist;
    std::string sortAlbum;
    std::string sortTitle;
    int year = 0;         // 0: none
    int compilation = 0;  // 1: the file says it belongs to a compilation
    // Seven main tags TagLib found where FFmpeg found none (an APE tag in an MP3), by
    // AudioTagKey index; empty: none.
    std::string fallback[10];
};

// Scanner threads; blocks on file I/O. Reads what the open reader's file says beyond the
// main tags; TagLib opens the file only where FFmpeg loses values.
void readSongTags(AudioTagReader& reader, const char* devicePath, SongTags* out);

// The values of a text: split at "; ", blanks around each dropped, empty ones and
// repeats left out. A text without "; " is one value, taken whole.
std::vector<std::string> splitValues(const std::string& text);
// Values as one stored text, each split again (splitValues) and joined with "; ".
std::string joinValues(const std::vector<std::string>& values);

}  // namespace tavro
