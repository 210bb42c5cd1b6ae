#include "tests/support/LibraryRows.h"

#include <sqlite3.h>

#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"

namespace tavro {
namespace test {

namespace {

void setText(char*& field, const std::string& text) {
    MediaInfo::setText(field, text.empty() ? nullptr : text.c_str());
}

}  // namespace

std::string lowered(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

MediaInfo songInfo(const std::string& devicePath, const SongRow& row) {
    MediaInfo info;
    std::string name = devicePath.substr(devicePath.rfind('/') + 1);
    char md5[33];
    fingerprint(devicePath.c_str(), md5);
    setText(info.path, devicePath);
    setText(info.name, name);
    setText(info.name_key, lowered(name));
    setText(info.title, row.title);
    setText(info.title_key, lowered(row.title));
    setText(info.artist, row.artist);
    setText(info.artist_key, row.artistKey.empty() ? lowered(row.artist) : row.artistKey);
    setText(info.album, row.album);
    setText(info.album_key, lowered(row.album));
    setText(info.genre, row.genre);
    setText(info.genre_key, lowered(row.genre));
    setText(info.img_path, row.imgPath);
    setText(info.coverimg_path, row.coverImgPath);
    setText(info.md5, md5);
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
    return int(sqlite3_last_insert_rowid(library.connection()));
}

}  // namespace test
}  // namespace tavro
