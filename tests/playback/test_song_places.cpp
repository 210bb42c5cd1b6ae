// Long songs' own places over the real engine: which songs keep one, each way of leaving
// one writes it, a start begins 5 s before it whatever played between and in a new
// object, a song heard out starts afresh, "from the start" forgets it, and a rescan that
// gives the song under way a new row does not lose it.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library/SongStats.h"
#include "playback/SongPlaces.h"
#include "runtime/Thread.h"
#include "tests/playback/test_playback_control.h"

using namespace tavro;
using namespace tavro::test;

namespace {

TEST(SongPlaces, LongSongsAndSongsInSpokenFoldersKeepTheirOwnPlace) {
    struct Case {
        const char* path;
        int durationMs;
        int iscue;
        bool keeps;
    };
    const Case cases[] = {
        {"/mnt/firstsd/Audiobooks/Dune/01.mp3", 60000, 0, true},
        {"/mnt/firstsd/Media/podcasts/Show/ep1.mp3", 60000, 0, true},
        {"/mnt/external_sd/BOOKS/x.flac", 60000, 0, true},
        {"/mnt/firstsd/My Books/x.flac", 60000, 0, false},
        {"/mnt/firstsd/Music/Books.flac", 60000, 0, false},
        {"/mnt/firstsd/Music/mix.flac", kLongSongMs, 0, false},
        {"/mnt/firstsd/Music/mix.flac", kLongSongMs + 1, 0, true},
        // A cue sheet's file plays on through its tracks.
        {"/mnt/firstsd/Audiobooks/whole.flac", kLongSongMs + 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MediaInfo song;
        song.setText(&MediaInfo::path, c.path);
        song.duration = c.durationMs;
        song.iscue = c.iscue;
        EXPECT_EQ(c.keeps, keepsOwnPlace(song));
    }
}

// The program's clock, moved on by the test: the every-30-s write comes due at once.
std::atomic<uint32_t> gAhead{0};

uint32_t aheadClock() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return uint32_t((uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec)) / 1000u) +
           gAhead.load();
}

// Two 24-s chapters of a book (and a song that keeps no place), each with a card identity.
class Places : public Control {
protected:
    void SetUp() override {
        gAhead = 0;
        Time::setClock(aheadClock);
        Control::SetUp();
        SongRow s;
        s.duration = kChapterMs;
        for (const char* name : {"Audiobooks/Book/a.flac", "Audiobooks/Book/b.flac"})
            chapters.push_back(song(put(file24(), name), s));
        s.duration = 8000;
        plain = song(put(longFile(), "plain.flac"), s);
        w.library.exec("update music set cardpath='1A2B-3C4D:'||path", nullptr, nullptr);
        queueAll();
        sink(8);
    }
    // The queue as the library holds the songs now.
    void queueAll() {
        MusicArray a;
        for (int id : chapters) a.add(w.row(id));
        a.add(w.row(plain));
        list->clearItems();
        list->addItems(a);
    }
    void TearDown() override {
        Control::TearDown();
        Time::setClock(nullptr);
    }
    int placeOf(int id) {
        SongFigures f;
        return SongStats(&w.library).figuresOf(w.row(id), &f) == 1 ? f.place : -1;
    }
    void setPlace(int id, int ms) { ASSERT_EQ(0, SongStats(&w.library).setPlace(w.row(id), ms)); }
    // The entry at index started afresh, as a tap starts it.
    void start(int index) {
        list->setCurrent(index);
        list->startPlay();
    }
    int position() { return list->service()->getCurrentPosition(); }

    static const int kChapterMs = 24000;
    std::vector<int> chapters;
    int plain = 0;
};

TEST_F(Places, EachWayOfLeavingALongSongWritesWhereItStands) {
    struct Case {
        const char* what;
        std::function<void(Playlist*)> leave;
    };
    const Case cases[] = {
        {"pause", [](Playlist* l) { l->playPauseOrStart(); }},
        {"next pressed", [](Playlist* l) { l->nextPressed(); }},
        // A tap in the library stops what plays before the queue is filled anew.
        {"another song picked",
         [](Playlist* l) {
             l->stopPlayback();
             l->setCurrent(1);
             l->play();
         }},
        // Exit, power-off and card removal store the queue.
        {"the queue stored", [](Playlist* l) { l->savePlayintList(); }},
        {"the card taken out", [](Playlist* l) { l->stopForSdcardEject(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPlace(chapters[0], 0);
        start(0);
        ASSERT_TRUE(waitPosition(12000));
        EXPECT_EQ(0, placeOf(chapters[0])) << "nothing written before 30 s";
        int at = position();
        c.leave(list);
        int kept = placeOf(chapters[0]);
        EXPECT_GE(kept, at);
        EXPECT_LT(kept, at + 1500);
        list->stopPlayback();
    }
}

TEST_F(Places, WhileOnePlaysItsPlaceIsWrittenEveryThirtySeconds) {
    start(0);
    ASSERT_TRUE(waitPosition(6000));
    EXPECT_LE(placeOf(chapters[0]), 0);
    gAhead += kPlaceEveryMs;
    int at = position();
    list->checkCueEnd();
    int kept = placeOf(chapters[0]);
    EXPECT_GE(kept, at);
    EXPECT_LT(kept, at + 1500);
    // The next write is 30 s after that one.
    ASSERT_TRUE(waitPosition(kept + 4000));
    list->checkCueEnd();
    EXPECT_EQ(kept, placeOf(chapters[0]));
    list->stopPlayback();
}

TEST_F(Places, AStartBeginsFiveSecondsBeforeThePlaceWhateverPlayedBetweenAndInANewObject) {
    setPlace(chapters[0], 15000);
    // The queue's stored position (an earlier exit's) gives way to the newer place.
    w.library.updateAddTime(3000, chapters[0]);
    queueAll();
    auto startsBeforeThePlace = [&] {
        start(0);
        EXPECT_GE(position(), 10000);
        EXPECT_LT(position(), 11500);
    };
    startsBeforeThePlace();
    EXPECT_EQ(0, w.row(chapters[0]).add_time);
    // Left within the five seconds heard again: the place stays where it was.
    list->nextPressed();
    EXPECT_EQ(15000, placeOf(chapters[0]));
    ASSERT_TRUE(waitPosition(2000));
    startsBeforeThePlace();
    list->stopPlayback();
    EXPECT_EQ(15000, placeOf(chapters[0]));

    list = w.newPlaylist();
    queueAll();
    startsBeforeThePlace();
    // Past the place, the place follows.
    ASSERT_TRUE(waitPosition(16000));
    int at = position();
    list->stopPlayback();
    EXPECT_GE(placeOf(chapters[0]), at);
}

TEST_F(Places, AChapterHeardOutStartsFromItsBeginningNextTime) {
    setPlace(chapters[0], 17000);
    start(0);
    ASSERT_TRUE(test::pump(list, [&] { return list->getCurrent() == 1; }));
    EXPECT_EQ(0, placeOf(chapters[0]));
    list->stopPlayback();
    start(0);
    EXPECT_LT(position(), 1500);
    list->stopPlayback();
}

TEST_F(Places, FromTheStartForgetsThePlaceWhetherTheSongWaitsOrPlays) {
    setPlace(chapters[0], 15000);
    EXPECT_TRUE(list->resumesInside(w.row(chapters[0])));
    EXPECT_FALSE(list->resumesInside(w.row(chapters[1])));
    EXPECT_FALSE(list->resumesInside(w.row(plain)));
    list->startFromBeginning(w.row(chapters[0]));
    start(0);
    EXPECT_LT(position(), 1500);
    EXPECT_EQ(0, placeOf(chapters[0]));

    // Under way: "play" goes on, "from the start" begins again.
    ASSERT_TRUE(waitPosition(6000));
    EXPECT_TRUE(list->playsOwnPlace(w.row(chapters[0])));
    EXPECT_TRUE(list->resumesInside(w.row(chapters[0])));
    list->startFromBeginning(w.row(chapters[0]));
    list->playMediaInfo(w.row(chapters[0]));
    list->play();
    EXPECT_LT(position(), 2000);
    EXPECT_EQ(0, placeOf(chapters[0]));
    list->stopPlayback();
}

TEST_F(Places, ARescanThatGivesTheSongUnderWayANewRowKeepsItsPlace) {
    start(0);
    ASSERT_TRUE(waitPosition(8000));
    // The row made anew, as a scan of a changed file does; the queue follows it.
    w.library.exec(
        ("update music set _id=_id+100 where _id=" + std::to_string(chapters[0])).c_str(), nullptr,
        nullptr);
    EXPECT_GE(list->rebindToLibrary(), 1);
    int at = position();
    list->playPauseOrStart();
    EXPECT_GE(placeOf(chapters[0] + 100), at);
    list->stopPlayback();
}

TEST_F(Places, ASongThatKeepsNoPlaceWritesNone) {
    start(2);
    ASSERT_TRUE(waitPosition(3000));
    list->playPauseOrStart();
    list->stopPlayback();
    EXPECT_LE(placeOf(plain), 0);
}

}  // namespace
