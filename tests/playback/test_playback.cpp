// Playback control over the real engine: songs chained by play mode with and without
// gapless hand-over, resume positions, pause, previous and next, and stale end events,
// checked on the samples that reach the WAV sink.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/playback/test_playback_control.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The expected output is the four decodes laid end to end, so a sample lost, doubled or inserted
// at a join shifts what follows and fails the comparison.
TEST_F(Control, InOrderGaplessPlaysEverySampleOfTheAlbumAndStopsAfterTheLast) {
    std::vector<int32_t> ref;
    for (int i = 0; i < 4; ++i) {
        std::vector<int32_t> t = decode(albumTrack(i));
        // Checks the fixture before the engine is judged by it: track i spans kCuts[i] to kCuts[i
        // + 1], with two samples to a frame.
        ASSERT_EQ(size_t(kCuts[i + 1] - kCuts[i]) * 2, t.size());
        ref.insert(ref.end(), t.begin(), t.end());
    }
    queue(album());
    std::string out = sink(4);
    test::StartLog shown(list);
    list->setObserver(&shown);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_IN_ORDER);
    list->setCurrent(0);
    list->startPlay();
    ASSERT_TRUE(waitStopped());
    // The observer is a local of this test while the list belongs to the fixture, so it is
    // detached before it goes out of scope.
    list->setObserver(nullptr);
    WavData wav = readWav(out);
    ASSERT_TRUE(wav.ok);
    // Compared apart from the contents because a failure here prints both sizes, while the next
    // check can only say false.
    EXPECT_EQ(ref.size(), wav.samples.size());
    EXPECT_TRUE(ref == wav.samples);
    // Four songs have three joins. The single prepare() shows that the player was not opened again
    // at any of them.
    EXPECT_EQ(3, countLines(log, "gaplessPlay sucess"));
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    // The last song is never armed with a successor.
    EXPECT_EQ(3, countLines(log, "playnextpath==="));
    EXPECT_EQ(3, list->getCurrent());
    // The display followed every hand-over.
    std::vector<int> want = {1, 2, 3};
    // Entries after the third are left out of the comparison, so a further report around the stop
    // does no harm.
    ASSERT_GE(shown.songs.size(), 3u);
    EXPECT_EQ(want, std::vector<int>(shown.songs.begin(), shown.songs.begin() + 3));
}

// Starts on the last entry, so the first hand-over is already the wrap from index 3 to index 0.
TEST_F(Control, RepeatAllArmsTheFirstAfterTheLastAndWrapsWithoutARestart) {
    std::vector<int> ids = album();
    queue(ids);
    std::string out = sink(4);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_REPEAT_ALL);
    list->setCurrent(3);
    list->startPlay();
    EXPECT_EQ(1, list->successorArmed());
    EXPECT_STREQ(w.row(ids[0]).path, list->armedSuccessorPath());
    ASSERT_TRUE(test::pump(list, [&] { return list->getCurrent() == 0; }));
    // The move to index 0 must come from a hand-over; a restart would reach the same index.
    EXPECT_EQ(1, list->gaplessHandOvers());
    EXPECT_EQ(1, list->successorArmed());  // and the second is armed behind it
    list->stopPlayback();
    WavData wav = readWav(out);
    std::vector<int32_t> last = decode(albumTrack(3));
    std::vector<int32_t> first = decode(albumTrack(0));
    int64_t lastFrames = int64_t(last.size()) / 2;
    ASSERT_GT(wav.frames(), lastFrames);
    EXPECT_TRUE(frames(wav.samples, 0, lastFrames) == last);
    std::vector<int32_t> after = frames(wav.samples, lastFrames, wav.frames());
    // The stop comes at no fixed frame: the first song may be cut short, or its successor may have
    // begun. The bound allows for two song lengths, and the comparison covers the part both
    // vectors have.
    ASSERT_LE(after.size(), first.size() * 2);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + std::min(after.size(), first.size()),
                           first.begin()));
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
}

TEST_F(Control, ShufflePlaysEachEntryOnceBeforeAnyRepeats) {
    std::string host = albumTrack(0);
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(song(put(host, "shuffle" + std::to_string(i) + ".flac")));
    queue(ids);
    sink(0);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_SHUFFLE);
    // The opening song is drawn by the shuffle too, so that it belongs to the round whose entries
    // must all differ.
    list->setCurrent(list->moveRandom(false));
    list->startPlay();
    // With three entries the fourth start has to belong to a new round, which is what the single
    // reset line below stands for.
    ASSERT_TRUE(test::pump(list, [&] { return starts(log).size() >= 4; }));
    list->stopPlayback();
    std::vector<int> s = starts(log);
    std::vector<int> firstThree(s.begin(), s.begin() + 3);
    // The order is random, so the starts are sorted to check that each entry came up once.
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), firstThree);
    EXPECT_EQ(1, countLines(log, "moveRandom getCount() reset"));
    EXPECT_EQ(0, countLines(log, "playnextpath==="));  // never armed in shuffle
}

TEST_F(Control, RepeatOneSeeksToSixtyMillisecondsAtEachEnd) {
    std::string host = albumTrack(1);
    // The second entry is there so that moving on, or arming a successor, would show in the index,
    // the log or the samples.
    std::vector<int> ids = {song(put(host, "one.flac")), song(put(albumTrack(2), "two.flac"))};
    queue(ids);
    std::string out = sink(0);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_REPEAT_ONE);
    list->setCurrent(0);
    list->startPlay();
    // The first end closes a full pass, the second a pass that began at 60 ms. The song is opened
    // once, as the repeat is a seek.
    ASSERT_TRUE(test::pump(list, [&] { return countLines(log, "MEDIA_PLAYER_EOF") >= 2; }));
    list->stopPlayback();
    EXPECT_EQ(0, list->getCurrent());
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    EXPECT_EQ(0, countLines(log, "playnextpath==="));  // nothing may be heard in between
    std::vector<int32_t> ref = decode(host);
    int64_t n = int64_t(ref.size()) / 2;
    // 60 ms as frames; at 44,100 Hz that would be 2646.
    int64_t skip = 60 * kRate / 1000;
    WavData wav = readWav(out);
    // Two passes less the skipped start. More may follow, since the stop comes some time after the
    // second end.
    ASSERT_GE(wav.frames(), 2 * n - skip);
    EXPECT_TRUE(frames(wav.samples, 0, n) == ref);
    // The second pass begins right at frame n and holds the song from skip to its end, with no gap
    // between the passes.
    EXPECT_TRUE(frames(wav.samples, n, 2 * n - skip) == frames(ref, skip, n));
}

TEST_F(Control, PreviousGoesBackEarlyAndRestartsTheSongAfterFiveSeconds) {
    std::string host = longFile();
    queue({song(put(host, "a.flac")), song(put(host, "b.flac"))});
    sink(4);
    list->setCurrent(1);
    list->startPlay();
    list->previousPressed();  // within 5 s: the previous song
    EXPECT_EQ(0, list->getCurrent());
    EXPECT_EQ(1, list->service()->isPlaying());
    // Waits well past the five-second limit, so the next press falls clearly on its other side.
    ASSERT_TRUE(waitPosition(5600));
    list->previousPressed();  // after 5 s: the same song from its start
    EXPECT_EQ(0, list->getCurrent());
    EXPECT_LT(list->service()->getCurrentPosition(), 3000);
    // One prepare() for each of the two songs: the restart of the song went back within the open
    // file.
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    // Pressing play on the playing song restarts it at 600 ms without reopening.
    ASSERT_TRUE(waitPosition(2000));
    list->play(nullptr);
    int at = list->service()->getCurrentPosition();
    EXPECT_GE(at, 600);
    // The position had reached 2000 ms, so a value below 1900 can only come from going back.
    EXPECT_LT(at, 1900);
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    list->stopPlayback();
}

// stored is in milliseconds, as the song's row keeps it; startFrame is the frame of the decode
// that the output must begin with.
struct ResumeCase {
    int stored;
    int startFrame;
};

class Resume : public Control, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, StoredPositionDecidesWhereTheSongStarts) {
    std::string host = longFile();
    SongRow s;
    s.addTime = GetParam().stored;
    int id = song(put(host, "resume.flac"), s);
    queue({id});
    std::string out = sink(0);
    list->startPlay();
    // Only a position beyond the first second is used, and then cleared.
    int left = GetParam().stored > 1000 ? 0 : GetParam().stored;
    EXPECT_EQ(left, list->getPlayingItem()->add_time);
    // The database row has to be cleared along with the item in memory, or a later load would
    // resume at the same place again.
    EXPECT_EQ(left, w.row(id).add_time);
    ASSERT_TRUE(waitStopped());
    std::vector<int32_t> ref = decode(host);
    WavData wav = readWav(out);
    // The output must equal the rest of the decode from that frame on, so a start that is off by
    // one frame fails.
    EXPECT_TRUE(wav.samples == frames(ref, GetParam().startFrame, int64_t(ref.size()) / 2));
}

// One case on each side of the limit: 800 ms starts at frame 0, while 5000 ms at 44,100 Hz would
// start at frame 220,500.
INSTANTIATE_TEST_SUITE_P(Positions, Resume,
                         ::testing::Values(ResumeCase{800, 0},
                                           ResumeCase{5000, 5000 * kRate / 1000}));

TEST_F(Control, PauseResumeAndTheWakeLock) {
    queue({song(put(longFile(), "p.flac"))});
    sink(4);
    // The answer tells what the press did: 1 started a song, 2 paused it, 3 resumed it.
    EXPECT_EQ(1, list->playPauseOrStart());
    EXPECT_EQ(1, list->holdsWakeLock());
    // find() giving 0 means that the file begins with the lock's name. The path lies under the
    // test's own root, not in the machine's /sys.
    EXPECT_EQ(0u, test::readFile(w.root.at("/sys/power/wake_lock")).find("playerlock"));
    ASSERT_TRUE(waitPosition(2100));
    EXPECT_EQ(2, list->playPauseOrStart());
    EXPECT_EQ(0, list->service()->isPlaying());
    EXPECT_EQ(1, list->isPaused());
    EXPECT_EQ(0, list->holdsWakeLock());
    int shown = list->getTimeDisplay().elapsed;
    EXPECT_GE(shown, 2000);
    EXPECT_EQ(3, list->playPauseOrStart());
    EXPECT_EQ(1, list->service()->isPlaying());
    EXPECT_EQ(0, list->isPaused());
    EXPECT_EQ(1, list->holdsWakeLock());
    int at = list->service()->getCurrentPosition();
    // Resuming goes to the half second after the full second shown: with 2130 on display the
    // position must be at least 2500.
    EXPECT_GE(at, shown / 1000 * 1000 + 500);
    // Seeking steps.
    int before = list->service()->getCurrentPosition();
    list->fastForward();
    // A step is three seconds. The 10 ms of slack cover the rounding when a position is turned
    // into frames and back.
    EXPECT_GE(list->service()->getCurrentPosition(), before + 2990);  // ms to frames
    list->fastForward();
    list->fastForward();  // never beyond the end
    // The song has reached at least 5.5 s here, so two more steps would pass the end of the
    // eight-second file if nothing held them back.
    EXPECT_LE(list->service()->getCurrentPosition(), list->service()->getDuration());
    list->stopPlayback();
    EXPECT_EQ(0, list->holdsWakeLock());
    // The lock is given back by writing its name to a second file, which is checked in the same
    // way.
    EXPECT_EQ(0u, test::readFile(w.root.at("/sys/power/wake_unlock")).find("playerlock"));
}

TEST_F(Control, SavedPositionResumesInANewObject) {
    std::string host = longFile();
    SongRow s;
    s.duration = 8000;
    std::vector<int> ids = {song(put(host, "s0.flac"), s), song(put(host, "s1.flac"), s)};
    queue(ids);
    sink(4);
    list->setCurrent(1);
    list->startPlay();
    ASSERT_TRUE(waitPosition(3000));
    list->savePlayintList();
    // Read from the database and not from the list, because the row is what a new object will
    // find.
    int stored = w.row(ids[1]).add_time;
    EXPECT_GE(stored, 3000);
    list->stopPlayback();
    // A second Playlist over the same library plays the part of a restart. The boot song comes
    // first, then the load of the queue, which has to be waited for before the index is checked.
    list = w.newPlaylist();
    list->BootMusicInit();
    list->startLoading();
    list->waitLoaded();
    ASSERT_EQ(1, list->getCurrent());
    EXPECT_EQ(stored, list->getTimeDisplay().elapsed);  // shown before it starts
    list->startPlay();
    EXPECT_GE(list->service()->getCurrentPosition(), stored);
    // Starting has used up the position, so the next start of this song would be from its
    // beginning.
    EXPECT_EQ(0, w.row(ids[1]).add_time);
    list->stopPlayback();
}

TEST_F(Control, TheBootSongsResumePositionIsUsedOnlyOnce) {
    SongRow s;
    s.addTime = 5000;
    int id = song(put(longFile(), "boot.flac"), s);
    queue({id});
    list->savePlayintList();
    list = w.newPlaylist();
    list->BootMusicInit();
    // At this point a single song stands in for the queue, and the start below must work with that
    // alone.
    ASSERT_EQ(1, list->bootSongStandsIn());
    sink(4);
    list->startPlay();  // before the queue has come in
    EXPECT_GE(list->service()->getCurrentPosition(), 5000);
    // The loader read the row before that start used the position.
    w.library.updateAddTime(5000, id);
    // The row holds 5000 again, as if it had been read too early. Loading must not give the
    // queue's item this used position, which the second start below would jump to.
    list->startLoading();
    list->waitLoaded();
    ASSERT_EQ(0, list->bootSongStandsIn());
    EXPECT_EQ(0, list->getPlayingItem()->add_time);
    list->stopPlayback();
    list->startPlay();
    // The song now starts from its beginning; 1500 ms leaves time for the call and is far below
    // 5000.
    EXPECT_LT(list->service()->getCurrentPosition(), 1500);
    list->stopPlayback();
}

TEST_F(Control, NextWhileASuccessorIsArmedStartsTheNextSongAtOnce) {
    std::string host = longFile();
    queue({song(put(host, "n0.flac")), song(put(host, "n1.flac")), song(put(host, "n2.flac"))});
    sink(2);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_REPEAT_ALL);
    list->startPlay();
    ASSERT_TRUE(waitPosition(1500));
    // Without an armed successor this would be an ordinary skip and the checks below would show
    // nothing new.
    ASSERT_EQ(1, list->successorArmed());
    list->nextPressed();
    EXPECT_EQ(1, list->getCurrent());
    // The skip opens the next song itself instead of waiting for the hand-over, hence a second
    // prepare() and no gapless line in the log.
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    // The first song was past 1500 ms, so a smaller value is the new song's own position.
    EXPECT_LT(list->service()->getCurrentPosition(), 1000);
    EXPECT_EQ(0, countLines(log, "gaplessPlay sucess"));
    list->stopPlayback();
}

// Shuffle picks the next song only at the end, and gapless off plays none: either switch
// takes back a successor already handed to the service.
TEST_F(Control, ShuffleOrGaplessOffTakesBackTheArmedSuccessor) {
    std::string host = longFile();
    queue({song(put(host, "a0.flac")), song(put(host, "a1.flac"))});
    sink(2);
    const struct {
        const char* name;
        void (*apply)(Playlist*);
    } cases[] = {
        {"shuffle", [](Playlist* l) { l->setPlayMode(PLAY_SHUFFLE); }},
        {"gapless off", [](Playlist* l) { l->setGapless(0); }},
    };
    for (const auto& c : cases) {
        // Both settings are made anew in each round because the case before has changed one of
        // them.
        list->setGapless(kGaplessOn);
        list->setPlayMode(PLAY_REPEAT_ALL);
        list->setCurrent(0);
        list->startPlay();
        // The successor has to be armed first, or the zero after the switch would prove nothing.
        ASSERT_EQ(1, list->successorArmed()) << c.name;
        c.apply(list);
        // Looked at right after the switch, while the song still plays: the successor must be
        // taken back at once, not at the end of the song.
        EXPECT_EQ(0, list->successorArmed()) << c.name;
        list->stopPlayback();
    }
}

TEST_F(Control, AnEndEventOfAReplacedSongIsDroppedAndCardEjectStops) {
    std::string host = longFile();
    queue({song(put(host, "e0.flac")), song(put(host, "e1.flac")), song(put(host, "e2.flac"))});
    sink(2);
    list->setPlayMode(PLAY_REPEAT_ALL);
    list->startPlay();
    // The first song's end is reported, then the user skips before it is handled.
    Playlist::MediaPlayerEventCallback(list, 2, 0, 0);
    list->nextPressed();
    ASSERT_EQ(1, list->getCurrent());
    // Runs the list until its messages are used up, so the old end event has been handled by then.
    // Had it been acted on, the index would have moved on to 2.
    test::pump(
        list, [&] { return gMessageQueue.count() == 0; }, 2000);
    EXPECT_EQ(1, list->getCurrent());
    EXPECT_EQ(1, countLines(log, "stale player event 2 dropped"));

    int bits = 0, rate = 0;
    // The last two results are not wanted here, and the call accepts null for them.
    EXPECT_EQ(1, list->getAudioInfo(&bits, &rate, nullptr, nullptr));
    EXPECT_EQ(16, bits);
    EXPECT_EQ(kRate, rate);

    list->fastRewind();  // at 3000 ms or less: nothing
    EXPECT_EQ(0, countLines(log, "cur="));
    EXPECT_LT(list->service()->getCurrentPosition(), 3000);

    list->stopForSdcardEject();
    EXPECT_EQ(0, list->service()->isPlaying());
    EXPECT_EQ(0, list->holdsWakeLock());
    // The log names the song that was playing at the eject, the one at index 1.
    EXPECT_EQ(1, countLines(log, "info->path = /mnt/firstsd/Music/e1.flac"));
    list->stopForSdcardEject();  // idle: nothing more
    EXPECT_EQ(1, countLines(log, "info->path ="));
}

}  // namespace

namespace {

// Songs shorter than the time a start takes: their end events overtake the starts.
class ShortSongs : public Control, public ::testing::WithParamInterface<double> {};

TEST_P(ShortSongs, ChainedGaplesslyStillPlayInOrderAndStop) {
    std::string src = albumSource();
    std::vector<int> ids;
    std::vector<int32_t> ref;
    for (int i = 0; i < 4; ++i) {
        // Song i has 2205 + i frames, about 50 ms at 44,100 Hz. The lengths 2205 to 2208 differ,
        // so the joins do not fall on multiples of one size.
        std::string host = audioFixture("pl_short" + std::to_string(i) + ".flac",
                                        {"-i", src, "-af",
                                         "atrim=start_sample=" + std::to_string(i * 2205) +
                                             ":end_sample=" + std::to_string(i * 2205 + 2205 + i),
                                         "-c:a", "flac", "-sample_fmt", "s16"});
        std::vector<int32_t> t = decode(host);
        ref.insert(ref.end(), t.begin(), t.end());
        ids.push_back(song(put(host, "short" + std::to_string(i) + ".flac")));
    }
    queue(ids);
    std::string out = sink(GetParam());
    test::StartLog shown(list);
    list->setObserver(&shown);
    list->setGapless(kGaplessOn);
    list->setCurrent(0);
    list->startPlay();
    // A stop (the play button shown) at the last song, not a moment between two songs
    // that a loaded machine stretches.
    ASSERT_TRUE(test::pump(list,
                           [&] {
                               // A stop report or an idle service alone can also occur between two
                               // short songs; together with the last index they mean the real end.
                               return !shown.stops.empty() && list->getCurrent() == 3 &&
                                      list->service()->isPlaying() == 0;
                           }))
        << "current " << list->getCurrent() << ", stops " << shown.stops.size();
    list->setObserver(nullptr);
    WavData wav = readWav(out);
    EXPECT_TRUE(ref == wav.samples)
        << ref.size() << " samples expected, " << wav.samples.size() << " heard";
}

// One run takes the samples as fast as they come, the other is paced, so end events and starts
// meet in different orders.
INSTANTIATE_TEST_SUITE_P(Paces, ShortSongs, ::testing::Values(0.0, 1.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                             // The pace is cut to a whole number for the test's name, so a pace of
                             // 0.5 would get the same name as 0.
                             return "pace" + std::to_string(int(i.param));
                         });

}  // namespace

namespace {

// A queued file deleted while it waits (say over USB) is passed over at the end of the
// song before it.
struct MissingCase {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no spaces.
    const char* name;
    int mode;
    // One flag for each queue entry. The first is the song that plays, so it is true in each case.
    std::vector<bool> present;
    int next;     // the entry that plays on, -1: playback stops
    int skipped;  // entries logged as missing
};

class Missing : public Control, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(Missing, AGoneFileIsPassedOverAtTheEndOfTheSongBefore) {
    const MissingCase& c = GetParam();
    std::vector<int> ids;
    std::vector<std::string> devices;
    for (size_t i = 0; i < c.present.size(); ++i) {
        devices.push_back(put(albumTrack(int(i)), "m" + std::to_string(i) + ".flac"));
        ids.push_back(song(devices.back()));
    }
    queue(ids);
    // The files are deleted after the queue has been built, so the list still holds entries for
    // them and learns of the loss when it gets there.
    for (size_t i = 0; i < c.present.size(); ++i) {
        if (c.present[i]) continue;
        ASSERT_EQ(0, unlink(w.root.at(devices[i]).c_str()));
    }
    sink(0);
    list->setPlayMode(c.mode);
    list->setCurrent(0);
    list->startPlay();
    ASSERT_TRUE(test::pump(list, [&] {
        // The index would not do as a sign: in the wrapping case song 0 follows itself and the
        // index is 0 from the start. A second prepare() shows that a song was opened again.
        if (c.next >= 0) return countLines(log, "prepare() success!") == 2;
        return list->service()->isPlaying() == 0;
    }));
    EXPECT_EQ(c.skipped, countLines(log, "file missing: skipped"));
    if (c.next >= 0) {
        EXPECT_EQ(c.next, list->getCurrent());
        // Passing over the missing files must not give up the lock that the next song needs; when
        // nothing is left to play it has to be released.
        EXPECT_EQ(1, list->holdsWakeLock());
        list->stopPlayback();
    } else {
        EXPECT_EQ(0, list->holdsWakeLock());
    }
}

// In the wrapping case entries 1 and 2 are gone, so two are logged and entry 0 plays again. In
// order, the missing last entry has nothing behind it, so playback stops after one.
INSTANTIATE_TEST_SUITE_P(
    Gone, Missing,
    ::testing::Values(MissingCase{"repeat_all", PLAY_REPEAT_ALL, {true, false, true}, 2, 1},
                      MissingCase{"wraps_to_first", PLAY_REPEAT_ALL, {true, false, false}, 0, 2},
                      MissingCase{"in_order_last", PLAY_IN_ORDER, {true, true, false}, -1, 1}),
    [](const ::testing::TestParamInfo<MissingCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Files the player cannot open, placed under the given name.
std::string unplayable(QueueWorld& w, const std::string& name, int kind) {
    // This is the path as the player sees it, and it is what the caller gets back; the bytes are
    // written to its counterpart under the test's root.
    std::string device = "/mnt/firstsd/Music/" + name;
    std::string bytes;
    if (kind == 0) {
        bytes = "this is a text file, not a song at all\n";
    } else {
        // A PCM WAV whose header claims a rate of 0.
        auto le = [&](uint64_t v, int n) {
            // Appends the lowest n bytes of v, lowest first, as RIFF stores its numbers.
            for (int i = 0; i < n; ++i) bytes += char((v >> (8 * i)) & 0xff);
        };
        std::string data(4000, '\x01');
        bytes = "RIFF";
        // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
        // data header make 36, so 4036 with the samples.
        le(36 + data.size(), 4);
        bytes += "WAVEfmt ";
        le(16, 4);
        le(1, 2);  // PCM
        le(2, 2);  // channels
        le(0, 4);  // rate
        le(0, 4);  // bytes a second
        // The rest of the header agrees with itself, two channels of 2 bytes making 4 to a frame,
        // so the zero rate is what the file is refused for.
        le(4, 2);
        le(16, 2);
        bytes += "data";
        le(data.size(), 4);
        bytes += data;
    }
    test::makeDirs(w.root.at("/mnt/firstsd/Music"));
    EXPECT_TRUE(test::writeFile(w.root.at(device), bytes));
    return device;
}

TEST_F(Control, UnplayableSongsArePassedOverLikeMissingOnes) {
    struct Case {
        const char* name;
        int mode;
        bool byEnd;  // reached at the end of the song before, else by a start
    } cases[] = {
        {"in order, at the end of a song", PLAY_IN_ORDER, true},
        {"repeat all, started", PLAY_REPEAT_ALL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = w.newPlaylist();
        // The log runs on through both cases, so each one counts only the lines it adds itself.
        int before = countLines(log, "not playable: skipped");
        // The mode goes into the file names, which gives each case its own set of files.
        std::string p = std::to_string(c.mode);
        std::vector<int> ids = {
            song(put(albumTrack(0), p + "good0.flac")), song(unplayable(w, p + "text.mp3", 0)),
            song(unplayable(w, p + "rate0.wav", 1)), song(put(albumTrack(1), p + "good3.flac"))};
        queue(ids);
        sink(0);
        list->setPlayMode(c.mode);
        // Entry 0 plays through and reaches the two bad files at its end; entry 1 is itself bad
        // and fails at the start. Both ways lead to entry 3 after two skips.
        list->setCurrent(c.byEnd ? 0 : 1);
        list->startPlay();
        ASSERT_TRUE(test::pump(list, [&] { return list->getCurrent() == 3; }));
        EXPECT_EQ(1, list->service()->isPlaying());
        EXPECT_EQ(2, countLines(log, "not playable: skipped") - before);
        EXPECT_EQ(1, list->holdsWakeLock());
        list->stopPlayback();
    }
}

TEST_F(Control, AQueueOfNothingPlayableStopsCleanly) {
    queue({song(unplayable(w, "a.mp3", 0)), song(unplayable(w, "b.wav", 1))});
    sink(0);
    for (int mode : {PLAY_IN_ORDER, PLAY_REPEAT_ALL, PLAY_SHUFFLE}) {
        SCOPED_TRACE(mode);
        list->setPlayMode(mode);
        list->setCurrent(0);
        list->startPlay();
        // Checked without running any messages: startPlay() must itself give up once nothing
        // plays, also in repeat all and shuffle, where the search has no natural end.
        EXPECT_EQ(0, list->service()->isPlaying());
        EXPECT_EQ(0, list->holdsWakeLock());
        EXPECT_EQ(0, list->isPaused());
        // A press of next has to end the same way, without leaving the lock held.
        list->nextPressed();
        EXPECT_EQ(0, list->service()->isPlaying());
        EXPECT_EQ(0, list->holdsWakeLock());
    }
}

TEST_F(Control, APlayPressAfterAStopWhilePausedStartsTheSong) {
    // An output jack changing while paused stops the player.
    queue({song(put(longFile(), "p.flac"))});
    sink(4);
    EXPECT_EQ(1, list->playPauseOrStart());
    ASSERT_TRUE(waitPosition(500));
    EXPECT_EQ(2, list->playPauseOrStart());
    list->stop();
    // A paused state left over from before the stop would make the next press resume a player that
    // has nothing open.
    EXPECT_EQ(0, list->isPaused());
    // The answer must be 1 for a start, not 3 for a resume.
    EXPECT_EQ(1, list->playPauseOrStart());
    EXPECT_EQ(1, list->service()->isPlaying());
    EXPECT_EQ(1, list->holdsWakeLock());
    list->stopPlayback();
}

}  // namespace
