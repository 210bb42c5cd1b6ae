// The queue: entries, the same-entry rule, refusals, settings that persist, sorting, and
// the queue's survival across new objects through the music table and settings rows.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library/SongStats.h"
#include "tests/playback/test_playback_fixture.h"

using namespace tavro;
using tavro::test::QueueWorld;
using tavro::test::SongRow;

namespace {

std::string songPath(int i) {
    return "/mnt/firstsd/Music/song" + std::to_string(i) + ".flac";
}

// Ten rows with placeholder files (the queue only checks that files exist).
std::vector<int> addTen(QueueWorld& w) {
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i) {
        test::writeFile(w.root.at(songPath(i)), "placeholder audio bytes");
        SongRow s;
        s.title = "Song " + std::to_string(i);
        s.times = (i * 7) % 10;  // distinct play counts
        ids.push_back(w.addSong(songPath(i), s));
    }
    return ids;
}

std::vector<int> queueIds(Playlist* list) {
    std::vector<int> out;
    for (int i = 0; i < list->getCount(); ++i) out.push_back(list->getItem(i)->_id);
    return out;
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        test::makeDirs(w.root.at("/mnt/firstsd/Music"));
        ids = addTen(w);
        list = w.newPlaylist();
    }
    MediaInfo song(int i) { return w.row(ids[size_t(i)]); }
    void queue(std::initializer_list<int> which) {
        MusicArray a;
        for (int i : which) a.add(song(i));
        list->addItems(a);
    }

    QueueWorld w;
    std::vector<int> ids;
    Playlist* list = nullptr;
};

TEST_F(Queue, EntriesFollowTheSameEntryRuleAndOwnTheirTexts) {
    MediaInfo a = song(0);
    list->playMediaInfo(a);
    EXPECT_EQ(0, list->getCurrent());
    // Appending keeps its own copy; the genre stays empty in queue entries.
    a.setText(&MediaInfo::title, "changed");
    EXPECT_STREQ("Song 0", list->getItem(0)->title);
    EXPECT_STREQ("", list->getItem(0)->genre);

    queue({1, 2, 1, 0});  // duplicates are skipped
    EXPECT_EQ(3, list->getCount());
    EXPECT_EQ(1, list->isLoaded());

    // An unknown id with a known path is found by path.
    MediaInfo byPath = song(2);
    byPath._id = -1;
    list->playMediaInfo(byPath);
    EXPECT_EQ(2, list->getCurrent());
    EXPECT_EQ(3, list->getCount());

    // addMediaInfo: makes a queued song current, appends a new one without moving.
    list->addMediaInfo(song(1));
    EXPECT_EQ(1, list->getCurrent());
    list->addMediaInfo(song(5));
    EXPECT_EQ(1, list->getCurrent());
    EXPECT_EQ(4, list->getCount());
    EXPECT_EQ(3, list->indexOf(song(5)));
    EXPECT_EQ(-1, list->indexOf(song(9)));
    EXPECT_EQ(nullptr, list->getItem(4));
    EXPECT_EQ(list->getItem(1), list->getPlayingItem());

    // 150 appends grow the array past its first 100 entries without losing any.
    for (int i = 0; i < 150; ++i) {
        MediaInfo extra = song(9);
        extra._id = 1000 + i;
        list->addMediaInfo(extra);
    }
    EXPECT_EQ(154, list->getCount());
    EXPECT_STREQ("Song 0", list->getItem(0)->title);
    EXPECT_EQ(1149, list->getItem(153)->_id);
}

TEST_F(Queue, RemoveItemRefusesBadIndicesAndAQueueStillLoading) {
    EXPECT_EQ(0, list->removeItem(0));  // empty
    list->addMediaInfo(song(0));
    list->addMediaInfo(song(1));
    EXPECT_EQ(0, list->removeItem(0));  // not loaded yet
    queue({2});
    for (int bad : {-1, 3, 4}) EXPECT_EQ(0, list->removeItem(bad)) << bad;
    EXPECT_EQ(1, list->removeItem(0));
    EXPECT_EQ((std::vector<int>{ids[1], ids[2]}), queueIds(list));
    list->clearItems();
    EXPECT_EQ(0, list->getCount());
    EXPECT_EQ(nullptr, list->getPlayingItem());
}

TEST_F(Queue, CardRemovalStopsFillingAndTheFlagIsClearedOnEntry) {
    gCardRemoved = 1;  // a stale flag does not block the next fill
    queue({0, 1, 2});
    EXPECT_EQ(3, list->getCount());
    IntArray more;
    more.add(-1);
    more.add(ids[3]);
    more.add(ids[3]);
    list->addItemsById(more);
    EXPECT_EQ(4, list->getCount());
    gCardRemoved = 1;  // left from an earlier removal: the fill by ids goes on too
    IntArray rest;
    rest.add(ids[4]);
    list->addItemsById(rest);
    EXPECT_EQ(5, list->getCount());
    EXPECT_EQ(0, gCardRemoved.load());
    EXPECT_EQ(1, list->isLoaded());
}

TEST_F(Queue, ADeleteThatCannotRemoveTheFileKeepsItsRowsAndEntry) {
    struct Case {
        const char* name;
        int how;  // 0 a plain file, 1 the card gone from under it, 2 a file that resists
        int answer;
    } cases[] = {{"deleted", 0, 1}, {"card unmounted", 1, 0}, {"undeletable", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->clearItems();
        queue({0, 1, 2});
        list->setCurrent(1);
        std::string host = w.root.at(songPath(1));
        if (c.how == 1) unlink(host.c_str());
        if (c.how == 2) {
            unlink(host.c_str());
            test::makeDirs(host + "/inside");  // unlink refuses a folder, even to root
        }
        MediaInfo victim = song(1);
        EXPECT_EQ(c.answer, list->deleteSongFile(victim.path));
        std::vector<int> want = {ids[0], ids[1], ids[2]};
        if (c.answer == 1) want = {ids[0], ids[2]};
        EXPECT_EQ(want, queueIds(list));
        EXPECT_EQ(c.answer == 1 ? 0 : ids[1], song(1)._id);
        // Put the song back for the next case.
        if (c.how == 2) {
            rmdir((host + "/inside").c_str());
            rmdir(host.c_str());
        }
        test::writeFile(host, "placeholder audio bytes");
        if (c.answer == 1) {
            SongRow spec;
            spec.title = "Song 1";
            ids[1] = w.addSong(songPath(1), spec);
        }
    }
}

TEST_F(Queue, PlayModeAndGaplessPersistInTheStore) {
    list->setPlayMode(PLAY_REPEAT_ONE);
    list->setGapless(kGaplessOn);
    int v = -1;
    ASSERT_EQ(1, w.note.getInt("system_play_mode", &v));
    EXPECT_EQ(3, v);
    ASSERT_EQ(1, w.note.getInt("system_gapless", &v));
    EXPECT_EQ(kGaplessOn, v);
    list->setPlayMode(PLAY_SHUFFLE);
    Playlist* again = w.newPlaylist();
    EXPECT_EQ(PLAY_SHUFFLE, again->getPlayMode());
    EXPECT_EQ(kGaplessOn, again->getGapless());
    // A stored mode that is none of the four falls back to in order.
    for (int bad : {4, -1, 1000}) {
        w.note.setInt("system_play_mode", bad);
        EXPECT_EQ(PLAY_IN_ORDER, w.newPlaylist()->getPlayMode()) << bad;
    }
}

struct SortCase {
    const char* name;
    int order;
    std::vector<SongRow> songs;
    std::vector<int> expected;  // indices of songs in sorted order
};

class Sorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(Sorting, OrdersTheQueueAndTheCurrentSongStaysCurrent) {
    const SortCase& c = GetParam();
    QueueWorld w;
    std::vector<int> ids;
    for (size_t i = 0; i < c.songs.size(); ++i) {
        std::string p = songPath(int(i));
        test::writeFile(w.root.at(p), "x");
        ids.push_back(w.addSong(p, c.songs[i]));
    }
    // A song's times is what it was played: counted plays, while the times column gets
    // the opposite order (it holds the scan generation, which the order must not follow).
    w.library.exec("update music set cardpath=path,times=100-times", nullptr, nullptr);
    SongStats stats(&w.library);
    for (size_t i = 0; i < c.songs.size(); ++i)
        for (int n = 0; n < c.songs[i].times; ++n) stats.notePlay(w.row(ids[i]), n);
    Playlist* list = w.newPlaylist();
    MusicArray a;
    for (int id : ids) a.add(w.row(id));
    list->addItems(a);
    list->setCurrent(0);
    list->sort(c.order);
    EXPECT_EQ(c.order, list->sortOrder());
    std::vector<int> want;
    for (int i : c.expected) want.push_back(ids[size_t(i)]);
    EXPECT_EQ(want, queueIds(list));
    EXPECT_EQ(ids[0], list->getPlayingItem()->_id);
}

SongRow spec(const char* title, const char* album, const char* artist, int track, int disc,
             int times) {
    SongRow s;
    s.title = title;
    s.album = album;
    s.artist = artist;
    s.track = track;
    s.disc = disc;
    s.times = times;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Sorting,
    ::testing::Values(
        SortCase{"title",
                 ORDER_TITLE,
                 {spec("Charlie", "a", "x", 1, 1, 0), spec("alpha", "a", "x", 2, 1, 0),
                  spec("Bravo", "a", "x", 3, 1, 0)},
                 {1, 2, 0}},
        // "(null)" is a missing title, not a text: it sorts after every one.
        SortCase{"title_missing_last",
                 ORDER_TITLE,
                 {spec("!bang", "a", "x", 1, 1, 0), spec("(null)", "a", "x", 2, 1, 0),
                  spec("alpha", "a", "x", 3, 1, 0)},
                 {0, 2, 1}},
        // Numbers by value, an article aside.
        SortCase{"title_as_people_read",
                 ORDER_TITLE,
                 {spec("Chapter 10", "a", "x", 1, 1, 0), spec("The Chapter", "a", "x", 2, 1, 0),
                  spec("Chapter 2", "a", "x", 3, 1, 0)},
                 {1, 2, 0}},
        // Disc numbers live only in the table; the sort must still see them.
        SortCase{"album",
                 ORDER_ALBUM,
                 {spec("d2t1", "Same", "x", 1, 2, 0), spec("d1t2", "Same", "x", 2, 1, 0),
                  spec("other", "Another", "x", 9, 1, 0), spec("d1t1", "Same", "x", 1, 1, 0)},
                 {2, 3, 1, 0}},
        SortCase{"artist",
                 ORDER_ARTIST,
                 {spec("t", "b", "Zed", 1, 1, 0), spec("t", "b", "Amy", 2, 1, 0),
                  spec("t", "a", "Amy", 5, 1, 0)},
                 {2, 1, 0}},
        SortCase{"most_played",
                 ORDER_MOST_PLAYED,
                 {spec("a", "a", "a", 1, 1, 1), spec("b", "a", "a", 1, 1, 9),
                  spec("c", "a", "a", 1, 1, 4)},
                 {1, 2, 0}},
        SortCase{"unknown_order",
                 7,
                 {spec("b", "b", "b", 2, 1, 0), spec("a", "a", "a", 1, 1, 0)},
                 {0, 1}}),
    [](const ::testing::TestParamInfo<SortCase>& i) { return std::string(i.param.name); });

// --- saving and restoring ---

int inplayOf(QueueWorld& w, int id) {
    return w.row(id).inplay;
}

TEST_F(Queue, SavingFourOfTenNumbersThePositionsAndRestoresOrderAndSong) {
    queue({7, 2, 5, 0});
    list->setCurrent(2);
    list->savePlayintList();
    EXPECT_EQ(1, inplayOf(w, ids[7]));
    EXPECT_EQ(2, inplayOf(w, ids[2]));
    EXPECT_EQ(3, inplayOf(w, ids[5]));
    EXPECT_EQ(4, inplayOf(w, ids[0]));
    EXPECT_EQ(0, inplayOf(w, ids[1]));
    int value = -1;
    w.settings.query(kSettingPlayPosition, &value);
    EXPECT_EQ(ids[5], value);
    w.settings.query(kSettingPlaylistOrder, &value);
    EXPECT_EQ(-1, value);

    Playlist* next = w.newPlaylist();
    next->BootMusicInit();
    ASSERT_EQ(1, next->bootSongStandsIn());
    EXPECT_EQ(ids[5], next->getPlayingItem()->_id);
    ASSERT_EQ(0, next->startLoading());
    next->waitLoaded();
    EXPECT_EQ(1, next->isLoaded());
    EXPECT_EQ(0, next->bootSongStandsIn());
    EXPECT_EQ((std::vector<int>{ids[7], ids[2], ids[5], ids[0]}), queueIds(next));
    EXPECT_EQ(2, next->getCurrent());
    EXPECT_EQ(-1, next->sortOrder());  // not taken from the stored value
}

TEST_F(Queue, AQueueOfMostOfTheLibraryComesBackInItsOwnOrder) {
    // Six of ten in a list's order: stored by position, not all marked 1 (that would
    // bring them back in the table's order).
    queue({9, 3, 1, 4, 6, 8});
    list->setCurrent(1);
    list->savePlayintList();
    EXPECT_EQ(1, inplayOf(w, ids[9]));
    EXPECT_EQ(6, inplayOf(w, ids[8]));
    EXPECT_EQ(0, inplayOf(w, ids[0]));
    Playlist* next = w.newPlaylist();
    next->startLoading();
    next->waitLoaded();
    EXPECT_EQ((std::vector<int>{ids[9], ids[3], ids[1], ids[4], ids[6], ids[8]}), queueIds(next));
    EXPECT_EQ(ids[3], next->getPlayingItem()->_id);
}

TEST_F(Queue, SavingSixOfTenSortedByAKeyMarksEveryQueuedSongWithOne) {
    queue({9, 3, 1, 4, 6, 8});
    list->sort(ORDER_TITLE);
    std::vector<int> sorted = queueIds(list);
    list->savePlayintList();
    for (int i = 0; i < 10; ++i) {
        bool queued = i == 9 || i == 3 || i == 1 || i == 4 || i == 6 || i == 8;
        EXPECT_EQ(queued ? 1 : 0, inplayOf(w, ids[size_t(i)])) << i;
    }
    // The key puts them back in order.
    Playlist* next = w.newPlaylist();
    next->startLoading();
    next->waitLoaded();
    EXPECT_EQ(sorted, queueIds(next));
}

TEST_F(Queue, AStoredMostPlayedOrderRestoresByPlayCount) {
    queue({0, 1, 2, 3});
    w.library.exec("update music set cardpath=path", nullptr, nullptr);
    SongStats stats(&w.library);
    for (int n = 0; n < 3; ++n) stats.notePlay(w.row(ids[2]), n);
    stats.notePlay(w.row(ids[1]), 9);
    list->sort(ORDER_MOST_PLAYED);
    list->savePlayintList();
    int value = -1;
    w.settings.query(kSettingPlaylistOrder, &value);
    EXPECT_EQ(ORDER_MOST_PLAYED, value);
    Playlist* next = w.newPlaylist();
    next->startLoading();
    next->waitLoaded();
    std::vector<int> got = queueIds(next);
    EXPECT_EQ((std::vector<int>{ids[2], ids[1], ids[0], ids[3]}), got);
}

TEST_F(Queue, RestoringSkipsMissingFilesAndBadStoredSongs) {
    queue({0, 1, 2});
    list->setCurrent(1);
    list->savePlayintList();
    test::runProgram({"rm", "-f", w.root.at(songPath(1))});
    Playlist* next = w.newPlaylist();
    next->BootMusicInit();
    EXPECT_EQ(0, next->bootSongStandsIn());  // its file is gone
    next->startLoading();
    next->waitLoaded();
    EXPECT_EQ((std::vector<int>{ids[0], ids[2]}), queueIds(next));

    // A stored fingerprint that is not one never reaches the query.
    w.settings.updateSDcard(ids[0], "x' or '1'='1", kSettingPlayPosition);
    Playlist* third = w.newPlaylist();
    third->BootMusicInit();
    EXPECT_EQ(0, third->bootSongStandsIn());
}

TEST_F(Queue, AQueueReplacedWhileTheSavedOneLoadsIsKept) {
    queue({0, 1, 2, 3});
    list->setCurrent(3);
    list->savePlayintList();
    Playlist* next = w.newPlaylist();
    next->BootMusicInit();
    ASSERT_EQ(1, next->bootSongStandsIn());
    MusicArray mine;
    mine.add(song(7));
    mine.add(song(8));
    {
        // The loader cannot read the table until the new queue is in place.
        MutexGuard hold(w.library.lock());
        next->startLoading();
        next->clearItems();
        next->addItems(mine);
        next->playMediaInfo(*mine.get(1));
        EXPECT_EQ(0, next->bootSongStandsIn());
        EXPECT_EQ(1, next->isLoaded());  // the new queue is the whole queue
    }
    next->waitLoaded();
    EXPECT_EQ((std::vector<int>{ids[7], ids[8]}), queueIds(next));
    EXPECT_EQ(1, next->getCurrent());  // not moved to the saved song
    EXPECT_EQ(1, next->isLoaded());
    next->savePlayintList();
    EXPECT_EQ(2, inplayOf(w, ids[8]));
    EXPECT_EQ(0, inplayOf(w, ids[3]));
}

TEST_F(Queue, AnEmptyQueueSavesNoSongAndSavingWhileLoadingKeepsTheStoredQueue) {
    w.settings.updateSDcard(12345, "ABC", kSettingPlayPosition);
    list->savePlayintList();
    int value = -1;
    w.settings.query(kSettingPlayPosition, &value);
    EXPECT_EQ(12345, value);

    queue({4, 5, 6});
    list->savePlayintList();
    // A power-off before loading has finished must not wipe the saved queue.
    Playlist* next = w.newPlaylist();
    {
        // The loader cannot read the table while the save runs.
        MutexGuard hold(w.library.lock());
        next->startLoading();
        next->savePlayintList();
    }
    next->waitLoaded();
    EXPECT_EQ(1, inplayOf(w, ids[4]));
    EXPECT_EQ(3, inplayOf(w, ids[6]));
}

}  // namespace

// A rescan gives the rows it replaces new ids: the queue finds each song again, a cue
// track by its start, and stores itself so that the next start has it.
TEST_F(Queue, AfterARescanTheQueueFollowsItsSongsToTheirNewRows) {
    const std::string cue = "/mnt/firstsd/Music/live.flac";
    test::writeFile(w.root.at(cue), "placeholder audio bytes");
    auto addTracks = [&] {
        std::vector<int> tracks;
        for (int t = 0; t < 3; ++t) {
            SongRow s;
            s.title = "Track " + std::to_string(t + 1);
            s.iscue = 1;
            s.cuestart = t * 60000;
            tracks.push_back(w.addSong(cue, s));
        }
        return tracks;
    };
    std::vector<int> tracks = addTracks();
    MusicArray a;
    a.add(song(3));
    a.add(w.row(tracks[1]));
    a.add(w.row(tracks[0]));
    a.add(song(6));
    list->addItems(a);
    list->setCurrent(1);
    EXPECT_EQ(0, list->rebindToLibrary()) << "nothing moved yet";

    // The scan's replacement: the same files under new rows; song 6's file is gone.
    ASSERT_EQ(0,
              sqlite3_exec(w.library.connection(), "delete from music", nullptr, nullptr, nullptr));
    const std::vector<int> old = ids;
    ids = addTen(w);
    ASSERT_EQ(0, sqlite3_exec(w.library.connection(),
                              ("delete from music where _id=" + std::to_string(ids[6])).c_str(),
                              nullptr, nullptr, nullptr));
    tracks = addTracks();

    EXPECT_EQ(3, list->rebindToLibrary());
    EXPECT_EQ((std::vector<int>{ids[3], tracks[1], tracks[0], old[6]}), queueIds(list));
    EXPECT_EQ(1, list->getCurrent());
    EXPECT_EQ(1, inplayOf(w, ids[3]));
    EXPECT_EQ(2, inplayOf(w, tracks[1]));
    EXPECT_EQ(3, inplayOf(w, tracks[0]));
    EXPECT_EQ(0, inplayOf(w, tracks[2]));
    int value = -1;
    w.settings.query(kSettingPlayPosition, &value);
    EXPECT_EQ(tracks[1], value);
}
