// Rows of the music table written straight into a library, for tests that need songs
// listed without scanning files.
#pragma once

#include <string>

#include "library/MediaTypes.h"

namespace tavro {

class mediaprovider;

namespace test {

// What a row holds besides its path. An empty text is stored as SQL NULL (as cue tracks
// and older rows hold it); "(null)" is the text older builds wrote for a missing tag.
// Keys are the lower-cased texts unless given.
struct SongRow {
    std::string title;
    std::string album = "album";
    std::string artist = "artist";
    std::string genre = "(null)";
    std::string artistKey;
    std::string imgPath = "(null)";
    std::string coverImgPath = "(null)";
    int track = 1;
    int disc = 1000;
    int times = 0;
    int duration = 0;
    int iscue = 0;
    int cuestart = 0;
    int addTime = 0;
};

std::string lowered(const std::string& text);
// The row for a song file at devicePath (its name, the path's fingerprint).
MediaInfo songInfo(const std::string& devicePath, const SongRow& row);
// Inserts the row; answers its _id.
int addSongRow(mediaprovider& library, const std::string& devicePath, const SongRow& row);

}  // namespace test
}  // namespace tavro
