// A device root with the stores, the music table, a board for the device manager and
// songs placed on the first card, for the playing-list tests; and a pump that plays the
// application thread's part (message 31, the now-playing timer's cue check).
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Party.h"
#include "device/DeviceManager.h"
#include "device/SettingProvider.h"
#include "library/MediaProvider.h"
#include "playback/Playinglist.h"
#include "runtime/Note.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryRows.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {

class QueueWorld {
public:
    QueueWorld();
    ~QueueWorld();

    // Copies a host file to the device path (folders made).
    bool place(const std::string& hostFile, const std::string& devicePath);
    // Inserts a music row for the device path; answers its _id.
    int addSong(const std::string& devicePath, const SongRow& spec);
    // A new playing list over this world (the previous one, if any, is deleted first).
    Playlist* newPlaylist();
    MediaInfo row(int id);
    int nodeValue(const char* node);
    void setNode(const char* node, const std::string& text);

    SleepCounter sleeps;
    TempRoot root;
    Note note;
    mediaprovider library;
    SettingProvider settings;
    DeviceManager device;
    Party app;
    std::unique_ptr<Playlist> playlist;
};

// Runs the application thread's side until done() holds or the bound passes: message
// 31 goes to the playing list, the cue check runs every few milliseconds. Answers done().
bool pump(Playlist* list, const std::function<bool()>& done, int boundMs = 30000);

// Records the entries started, in order, through the observer's refreshes, and the
// entry current at each stop (the play button shown).
class StartLog : public PlaybackObserver {
public:
    explicit StartLog(Playlist* list) : mList(list) {}
    void refreshSong() override;
    void showPlayButton() override;
    std::vector<int> songs;
    std::vector<int> stops;

private:
    Playlist* mList;
};

}  // namespace test
}  // namespace tavro
