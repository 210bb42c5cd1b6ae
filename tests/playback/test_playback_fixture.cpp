/*
 * Builds the world the playing-list tests run in and stands in for the application thread. The
 * stores open under a temporary root, and each new list gets pointers to them, so a list must go
 * before they do. Player events reach the list only while pump() runs, which takes them from the
 * global message queue and drops other messages.
 */
#include "tests/playback/test_playback_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include "library/AudioTagReader.h"
#include "playback/MediaPlayerService.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"
#include "runtime/Thread.h"
#include "tests/support/BoardNodes.h"

namespace tavro {
namespace test {

QueueWorld::QueueWorld() {
    drainMessages();
    writeBoardNodes(root, kCodecCleared);
    makeDirs(root.at("/mnt/firstsd"));
    makeDirs(root.at("/data"));
    note.open();
    library.initialize();
    settings.initialize();
}

QueueWorld::~QueueWorld() {
    // The list holds a pointer to the library, so it is destroyed before the close rather than
    // later with the members.
    playlist.reset();
    library.close();
    drainMessages();
}

void QueueWorld::setNode(const char* node, const std::string& text) {
    test::setNode(root, node, text);
}

int QueueWorld::nodeValue(const char* node) {
    return test::nodeValue(root, node);
}

bool QueueWorld::place(const std::string& hostFile, const std::string& devicePath) {
    return copyFile(hostFile, root.at(devicePath));
}

int QueueWorld::addSong(const std::string& devicePath, const SongRow& spec) {
    return addSongRow(library, devicePath, spec);
}

MediaInfo QueueWorld::row(int id) {
    MediaInfo info;
    library.getMusicById(&info, id);
    return info;
}

Playlist* QueueWorld::newPlaylist() {
    // A bare reset(new ...) would construct the new list while the old one still lived on the same
    // services.
    playlist.reset();
    PlaybackServices services;
    services.device = &device;
    services.note = &note;
    services.library = &library;
    services.settings = &settings;
    playlist.reset(new Playlist(services));
    return playlist.get();
}

bool pump(Playlist* list, const std::function<bool()>& done, int boundMs) {
    uint32_t start = Time::getMillisecond();
    while (!done()) {
        // Unsigned subtraction survives a counter wrap: start 0xFFFFFFF0 and now 0x10 give 32 ms.
        if (int32_t(Time::getMillisecond() - start) > boundMs) return false;
        Message m;
        bool any = false;
        while (gMessageQueue.peekMessage(&m)) {
            any = true;
            if (m.message == VM_PLAYEREVENT) list->playlistEventCallback(m.param1, m.param2);
            // Checked after each message, so later ones stay queued once the condition holds.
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
