#include "tests/playback/test_playback_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>

#include "library/AudioTagReader.h"
#include "playback/MediaPlayerService.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"
#include "runtime/Thread.h"
#include "tests/support/BoardNodes.h"

namespace tavro {
namespace test {

namespace {

void noSleep(uint32_t) {}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

QueueWorld::QueueWorld() {
    drainMessages();
    setDeviceSleeper(noSleep);
    writeBoardNodes(root, kCodecCleared);
    makeDirs(root.at("/mnt/firstsd"));
    makeDirs(root.at("/data"));
    note.open();
    library.initialize();
    settings.initialize();
}

QueueWorld::~QueueWorld() {
    playlist.reset();
    library.close();
    setDeviceSleeper(nullptr);
    drainMessages();
}

void QueueWorld::setNode(const char* node, const std::string& text) {
    test::setNode(root, node, text);
}

int QueueWorld::nodeValue(const char* node) {
    return test::nodeValue(root, node);
}

bool QueueWorld::place(const std::string& hostFile, const std::string& devicePath) {
    std::string host = root.at(devicePath);
    makeDirs(host.substr(0, host.rfind('/')));
    std::ifstream in(hostFile, std::ios::binary);
    std::ofstream out(host, std::ios::binary);
    if (!in || !out) return false;
    out << in.rdbuf();
    return bool(out);
}

int QueueWorld::addSong(const std::string& devicePath, const SongSpec& spec) {
    MediaInfo info;
    std::string name = devicePath.substr(devicePath.rfind('/') + 1);
    char md5[33];
    fingerprint(devicePath.c_str(), md5);
    MediaInfo::setText(info.path, devicePath.c_str());
    MediaInfo::setText(info.name, name.c_str());
    MediaInfo::setText(info.name_key, lower(name).c_str());
    MediaInfo::setText(info.title, spec.title.c_str());
    MediaInfo::setText(info.title_key, lower(spec.title).c_str());
    MediaInfo::setText(info.artist, spec.artist.c_str());
    MediaInfo::setText(info.artist_key, lower(spec.artist).c_str());
    MediaInfo::setText(info.album, spec.album.c_str());
    MediaInfo::setText(info.album_key, lower(spec.album).c_str());
    MediaInfo::setText(info.genre, "(null)");
    MediaInfo::setText(info.genre_key, "(null)");
    MediaInfo::setText(info.img_path, "(null)");
    MediaInfo::setText(info.coverimg_path, "(null)");
    MediaInfo::setText(info.md5, md5);
    info.track = spec.track;
    info.disc_num = spec.disc;
    info.times = spec.times;
    info.duration = spec.duration;
    info.iscue = spec.iscue;
    info.cuestart = spec.cuestart;
    info.add_time = spec.addTime;
    library.insertMediaInfo(info);
    return int(sqlite3_last_insert_rowid(library.connection()));
}

MediaInfo QueueWorld::row(int id) {
    MediaInfo info;
    library.getMusicById(&info, id);
    return info;
}

Playlist* QueueWorld::newPlaylist() {
    playlist.reset();
    PlaybackServices services;
    services.device = &device;
    services.note = &note;
    services.library = &library;
    services.settings = &settings;
    playlist.reset(new Playlist(services));
    return playlist.get();
}

void drainMessages() {
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
    }
}

bool pump(Playlist* list, const std::function<bool()>& done, int boundMs) {
    uint32_t start = Time::getMillisecond();
    while (!done()) {
        if (int32_t(Time::getMillisecond() - start) > boundMs) return false;
        Message m;
        bool any = false;
        while (gMessageQueue.peekMessage(&m)) {
            any = true;
            if (m.message == VM_PLAYEREVENT) list->playlistEventCallback(m.param1, m.param2);
            if (done()) return true;
        }
        list->checkCueEnd();
        if (!any) tavro::sleep(5);
    }
    return true;
}

void StartLog::refreshSong() {
    songs.push_back(mList->getCurrent());
}

void StartLog::showPlayButton() {
    stops.push_back(mList->getCurrent());
}

}  // namespace test
}  // namespace tavro
