// Deleting a song's file: its queue entries and library rows go with it, the current song
// moves on as the queue closes up, a playing or paused song is stopped while its file is
// still there, and a file that cannot be deleted leaves queue and rows as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/playback/test_playback_control.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Builds a real queue, library and song files, asks the playlist to delete a file by its device
// path, then compares queue titles, current song, library rows and the file itself with what is
// wanted. Songs are told apart by title, since indices shift as entries go. The first two tests
// need no playback. The last two start a song and attach an observer just before the deletion, so
// that it counts the stops the deletion causes and not those of the set-up.
const char* const kCueFile = "/mnt/firstsd/Music/sheet.flac";

// The order given to build() holds indices into its track list: 0 to 3 are the album, 4 and 5 the
// two cue tracks. Thus {0, 4, 1} queues Track 0, Cue 0, Track 1. Both cue rows carry the same
// path, so deleting that one file has to take two entries and two rows.
class Deletion : public Control {
protected:
    // Album tracks 0..3, then two tracks of one cue file, queued in the order given.
    void build(const std::vector<int>& order) {
        std::vector<int> tracks = album();
        put(longFile(), "sheet.flac");
        for (int i = 0; i < 2; ++i) {
            SongRow s;
            s.title = "Cue " + std::to_string(i);
            s.iscue = 1;
            s.cuestart = i * 4000;
            s.duration = 4000;
            tracks.push_back(song(kCueFile, s));
        }
        std::vector<int> ids;
        for (int i : order) ids.push_back(tracks[size_t(i)]);
        queue(ids);
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (int i = 0; i < list->getCount(); ++i) out.push_back(list->getItem(i)->title);
        return out;
    }
    // No playing item reads as an empty title, so a lost current song shows up as a failed
    // comparison instead of a null access.
    std::string currentTitle() {
        MediaInfo* m = list->getPlayingItem();
        return m != nullptr ? m->title : "";
    }
    // Library and playlist use device paths, while stat needs the host path that w.root.at() makes
    // of them.
    bool exists(const std::string& device) {
        struct stat st;
        return stat(w.root.at(device).c_str(), &st) == 0;
    }
    long long rows(const std::string& device) {
        MusicArray found;
        std::string where = "where path='" + device + "'";
        return w.library.queryMusic(where.c_str(), &found);
    }
};

std::string track(int i) {
    return "/mnt/firstsd/Music/track" + std::to_string(i) + ".flac";
}

struct Case {
    const char* what;
    int current;  // queue index
    std::string file;
    std::vector<std::string> queueAfter;
    const char* currentAfter;
    // Six rows are built: a track's file takes one and leaves 5, the cue file takes two and leaves
    // 4.
    int rowsAfter;
};

// With index 4 (Track 2) current, deleting the cue file removes indices 1 and 3, so Track 2 must
// still be current at index 2. With index 1 (Cue 0) current, the song itself goes and Track 1, the
// next entry left, takes over.
TEST_F(Deletion, TheFileItsEntriesAndItsRowsGoAndTheCurrentSongFollows) {
    // The queue: Track 0, Cue 0, Track 1, Cue 1, Track 2, Track 3.
    const Case cases[] = {
        {"a song before the current one",
         4,
         track(0),
         {"Cue 0", "Track 1", "Cue 1", "Track 2", "Track 3"},
         "Track 2",
         5},
        {"the current song: the next entry takes its place",
         2,
         track(1),
         {"Track 0", "Cue 0", "Cue 1", "Track 2", "Track 3"},
         "Cue 1",
         5},
        {"the current song at the end: the first entry",
         5,
         track(3),
         {"Track 0", "Cue 0", "Track 1", "Cue 1", "Track 2"},
         "Track 0",
         5},
        {"every track of a cue file, one of them current",
         1,
         kCueFile,
         {"Track 0", "Track 1", "Track 2", "Track 3"},
         "Track 1",
         4},
        {"a cue file on both sides of the current song",
         4,
         kCueFile,
         {"Track 0", "Track 1", "Track 2", "Track 3"},
         "Track 2",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one library, so old rows must go before build() adds its six again, or
        // the row counts would add up from case to case.
        w.library.exec("delete from music", nullptr, nullptr);
        list = w.newPlaylist();
        build({0, 4, 1, 5, 2, 3});
        list->setCurrent(c.current);
        EXPECT_EQ(1, list->deleteSongFile(c.file.c_str()));
        EXPECT_FALSE(exists(c.file));
        EXPECT_EQ(0, rows(c.file));
        EXPECT_EQ(c.rowsAfter, w.library.countMusic());
        EXPECT_EQ(c.queueAfter, titles());
        EXPECT_EQ(c.currentAfter, currentTitle());
    }
}

TEST_F(Deletion, AFileThatCannotBeDeletedKeepsItsEntriesAndRows) {
    build({0, 1, 2});
    list->setCurrent(1);
    ASSERT_EQ(0, unlink(w.root.at(track(1)).c_str()));  // gone behind the player's back
    EXPECT_EQ(0, list->deleteSongFile(track(1).c_str()));
    std::vector<std::string> want = {"Track 0", "Track 1", "Track 2"};
    EXPECT_EQ(want, titles());
    EXPECT_EQ("Track 1", currentTitle());
    EXPECT_EQ(1, rows(track(1)));
    EXPECT_EQ(1, countLines(log, "can't delete " + track(1)));

    // An empty or null path is refused with 0 and leaves the queue at its three entries.
    EXPECT_EQ(0, list->deleteSongFile(""));
    EXPECT_EQ(0, list->deleteSongFile(nullptr));
    EXPECT_EQ(3, list->getCount());
}

// Sees the file at the moment playback is stopped.
class StopWatch : public PlaybackObserver {
public:
    explicit StopWatch(const std::string& host) : mHost(host) {}
    void showPlayButton() override {
        struct stat st;
        ++stops;
        if (stat(mHost.c_str(), &st) == 0) ++stopsWithFile;
    }
    int stops = 0;
    int stopsWithFile = 0;

private:
    std::string mHost;
};

TEST_F(Deletion, APlayingOrPausedSongIsStoppedWhileItsFileIsStillThere) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        w.library.exec("delete from music", nullptr, nullptr);
        list = w.newPlaylist();
        build({0, 1, 2});
        sink(4);
        StopWatch watch(w.root.at(track(1)));
        list->setCurrent(1);
        list->startPlay();
        // Waiting for the position to reach 200 ms makes sure the song is really under way before
        // it is paused or deleted.
        ASSERT_TRUE(waitPosition(200));
        if (paused) {
            ASSERT_EQ(2, list->playPauseOrStart());
        }
        list->setObserver(&watch);
        EXPECT_EQ(1, list->deleteSongFile(track(1).c_str()));
        // The watch lives on the stack of this round, so the playlist must let go of it before the
        // round ends.
        list->setObserver(nullptr);
        EXPECT_EQ(1, watch.stops);
        EXPECT_EQ(1, watch.stopsWithFile);
        EXPECT_EQ(0, list->service()->isPlaying());
        EXPECT_EQ(0, list->isPaused());
        EXPECT_FALSE(exists(track(1)));
        EXPECT_EQ("Track 2", currentTitle());
        // Play starts the song that is current now, never the deleted one.
        EXPECT_EQ(1, list->playPauseOrStart());
        EXPECT_STREQ(w.root.at(track(2)).c_str(), w.root.at(list->playingPath()).c_str());
        list->stopPlayback();
    }
}

TEST_F(Deletion, ASongThatDoesNotPlayIsDeletedWithoutStoppingAnything) {
    build({0, 1, 2});
    sink(4);
    list->setCurrent(0);
    list->startPlay();
    ASSERT_TRUE(waitPosition(200));
    StopWatch watch(w.root.at(track(2)));
    // Attached once Track 0 plays, the watch would count a stop caused by deleting Track 2; the
    // count must stay 0 and the service must still be playing.
    list->setObserver(&watch);
    EXPECT_EQ(1, list->deleteSongFile(track(2).c_str()));
    list->setObserver(nullptr);
    EXPECT_EQ(0, watch.stops);
    EXPECT_EQ(1, list->service()->isPlaying());
    EXPECT_EQ("Track 0", currentTitle());
    list->stopPlayback();
}

}  // namespace
