/*
 * Turns a short description of a song into a full record and inserts it through the provider, with
 * no audio file needed. songInfo() derives the name, fingerprint and keys from the path and texts;
 * addSongRow() stores the result and reads back its id.
 */
#include "tests/support/LibraryRows.h"

#include <sqlite3.h>

#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"

namespace tavro {
namespace test {

namespace {

void setText(MediaInfo& info, char* MediaInfo::*field, const std::string& text) {
    info.setText(field, text.empty() ? nullptr : text.c_str());
}

}  // namespace

std::string lowered(const std::string& text) {
    std::string s = text;
    // Only the ASCII letters change: the bytes of other UTF-8 letters pass through, so "É" stays
    // as it is.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

MediaInfo songInfo(const std::string& devicePath, const SongRow& row) {
    MediaInfo info;
    // For "/a/b.mp3" the name is "b.mp3". Without a slash rfind() gives npos, which plus one wraps
    // to 0, so the whole path becomes the name.
    std::string name = devicePath.substr(devicePath.rfind('/') + 1);
    char md5[33];
    fingerprint(devicePath.c_str(), md5);
    setText(info, &MediaInfo::path, devicePath);
    setText(info, &MediaInfo::name, name);
    setText(info, &MediaInfo::name_key, lowered(name));
    setText(info, &MediaInfo::title, row.title);
    setText(info, &MediaInfo::title_key, lowered(row.title));
    setText(info, &MediaInfo::artist, row.artist);
    setText(info, &MediaInfo::artist_key,
            row.artistKey.empty() ? lowered(row.artist) : row.artistKey);
    setText(info, &MediaInfo::album, row.album);
    setText(info, &MediaInfo::album_key, lowered(row.album));
    setText(info, &MediaInfo::genre, row.genre);
    setText(info, &MediaInfo::genre_key, lowered(row.genre));
    setText(info, &MediaInfo::img_path, row.imgPath);
    setText(info, &MediaInfo::coverimg_path, row.coverImgPath);
    setText(info, &MediaInfo::md5, md5);
    info.track = row.track;
    info.disc_num = row.disc;
    info.times = row.times;
    info.duration = row.duration;
    info.iscue = row.iscue;
    info.cuestart = row.cuestart;
    info.add_time = row.addTime;
    return info;
}

int addSongRow(mediaprovider& library, const std::string& devicePath, const SongRow& row) {
    MediaInfo info = songInfo(devicePath, row);
    library.insertMediaInfo(info);
    // SQLite keeps this id per connection for the latest successful insert, so no other insert may
    // run on the connection between the two calls.
    return int(sqlite3_last_insert_rowid(library.connection()));
}

}  // namespace test
}  // namespace tavro
