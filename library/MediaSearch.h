// What a search of the library finds: artists, albums and songs with a word that begins
// with each word typed, blind to case and accents ("bjo" finds "Björk"). The index is
// SQLite's full-text search over the music table, kept current by the table's own
// triggers, so every scan, deletion and renumbering reaches it at once.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace tavro {

// One hit: the song it stands for and what its row shows.
struct SearchHit {
    int32_t id = -1;     // artists and albums: one song of theirs
    std::string text;    // the artist, the album's title, or the song's title
    std::string detail;  // albums and songs: the artist ("" when missing)
};

struct SearchResults {
    std::vector<SearchHit> artists;
    std::vector<SearchHit> albums;
    std::vector<SearchHit> songs;

    void clear() {
        artists.clear();
        albums.clear();
        songs.clear();
    }
    int count() const { return int(artists.size() + albums.size() + songs.size()); }
};

// Pure. The full-text expression of what a person typed: each word (a run between blanks)
// a quoted prefix, quotes doubled, all words required. "" when there is no word.
std::string searchExpression(const char* typed);

}  // namespace tavro
