// Playback control over the real engine: songs chained by play mode with and without
// gapless hand-over, resume positions, pause, previous, cue tracks, output selection
// and the line mute, checked on the samples that reach the WAV sink.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/playback/test_playback_fixture.h"

using namespace tavro;
using tavro::test::audioFixture;
using tavro::test::ffmpegDecode;
using tavro::test::LogCapture;
using tavro::test::QueueWorld;
using tavro::test::readWav;
using tavro::test::SongSpec;
using tavro::test::WavData;

namespace {

const int kRate = 44100;
// Cut points of the album (frames): odd lengths, so a lost or doubled sample shows.
const int kCuts[] = {0, 52001, 105003, 158000, 211007};

std::string albumSource() {
    return audioFixture("pl_album.flac",
                        {"-f", "lavfi", "-i",
                         "aevalsrc=0.4*sin(2*PI*(300+200*t)*t)+0.05*random(0)|0.3*sin(2*PI*500*t):"
                         "s=44100:d=4.9",
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

std::string albumTrack(int i) {
    std::string src = albumSource();
    return audioFixture("pl_track" + std::to_string(i) + ".flac",
                        {"-i", src, "-af",
                         "atrim=start_sample=" + std::to_string(kCuts[i]) +
                             ":end_sample=" + std::to_string(kCuts[i + 1]),
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

std::string longFile() {
    return audioFixture("pl_long8.flac", {"-f", "lavfi", "-i",
                                          "aevalsrc=0.3*sin(2*PI*440*t)+0.02*random(0):s=44100:d=8",
                                          "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
}

std::vector<int32_t> decode(const std::string& host) {
    int channels = 0;
    return ffmpegDecode(host, "s16le", &channels);
}

// frames [from, to) of interleaved stereo samples
std::vector<int32_t> frames(const std::vector<int32_t>& s, int64_t from, int64_t to) {
    from = std::max<int64_t>(0, from) * 2;
    to = std::min<int64_t>(int64_t(s.size()), to * 2);
    if (to <= from) return {};
    return std::vector<int32_t>(s.begin() + from, s.begin() + to);
}

int countLines(LogCapture& log, const std::string& text) {
    int n = 0;
    for (auto& l : log.lines())
        if (l.second.find(text) != std::string::npos) ++n;
    return n;
}

// The mCurrent of every start, in order, from the control's log.
std::vector<int> starts(LogCapture& log) {
    std::vector<int> out;
    for (auto& l : log.lines()) {
        size_t at = l.second.find("mCurrent=======");
        if (at != std::string::npos) out.push_back(atoi(l.second.c_str() + at + 15));
    }
    return out;
}

class Control : public ::testing::Test {
protected:
    void SetUp() override { list = w.newPlaylist(); }
    void TearDown() override {
        w.playlist.reset();
        unsetenv("TAVRO_AUDIO_PACE");
        unsetenv("TAVRO_AUDIO");
    }
    std::string put(const std::string& host, const std::string& name) {
        std::string device = "/mnt/firstsd/Music/" + name;
        EXPECT_TRUE(w.place(host, device));
        return device;
    }
    int song(const std::string& device, SongSpec s = SongSpec()) {
        if (s.title.empty()) s.title = device.substr(device.rfind('/') + 1);
        return w.addSong(device, s);
    }
    void queue(const std::vector<int>& ids) {
        MusicArray a;
        for (int id : ids) a.add(w.row(id));
        list->addItems(a);
    }
    // A fresh WAV sink; pace 0 writes as fast as decoding goes.
    std::string sink(double pace) {
        std::string out = test::sinkFile("pl");
        setenv("TAVRO_AUDIO", ("wav:" + out).c_str(), 1);
        if (pace > 0)
            setenv("TAVRO_AUDIO_PACE", std::to_string(pace).c_str(), 1);
        else
            unsetenv("TAVRO_AUDIO_PACE");
        return out;
    }
    bool waitStopped(int boundMs = 30000) {
        return test::pump(
            list, [&] { return list->service()->isPlaying() == 0; }, boundMs);
    }
    bool waitPosition(int ms) {
        return test::pump(list, [&] { return list->service()->getCurrentPosition() >= ms; });
    }
    std::vector<int> album() {
        std::vector<int> ids;
        for (int i = 0; i < 4; ++i) {
            SongSpec s;
            s.title = "Track " + std::to_string(i);
            s.track = i + 1;
            ids.push_back(song(put(albumTrack(i), "track" + std::to_string(i) + ".flac"), s));
        }
        return ids;
    }

    QueueWorld w;
    Playlist* list = nullptr;
    LogCapture log{"tavro"};
};

TEST_F(Control, InOrderGaplessPlaysEverySampleOfTheAlbumAndStopsAfterTheLast) {
    std::vector<int32_t> ref;
    for (int i = 0; i < 4; ++i) {
        std::vector<int32_t> t = decode(albumTrack(i));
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
    list->setObserver(nullptr);
    WavData wav = readWav(out);
    ASSERT_TRUE(wav.ok);
    EXPECT_EQ(ref.size(), wav.samples.size());
    EXPECT_TRUE(ref == wav.samples);
    EXPECT_EQ(3, countLines(log, "gaplessPlay sucess"));
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    // The last song is never armed with a successor.
    EXPECT_EQ(3, countLines(log, "playnextpath==="));
    EXPECT_EQ(3, list->getCurrent());
    // The display followed every hand-over.
    std::vector<int> want = {1, 2, 3};
    ASSERT_GE(shown.songs.size(), 3u);
    EXPECT_EQ(want, std::vector<int>(shown.songs.begin(), shown.songs.begin() + 3));
}

TEST_F(Control, RepeatAllArmsTheFirstAfterTheLastAndWrapsWithoutARestart) {
    std::vector<int> ids = album();
    queue(ids);
    std::string out = sink(4);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_REPEAT_ALL);
    list->setCurrent(3);
    list->startPlay();
    EXPECT_EQ(1, list->mNeedGapless);
    EXPECT_STREQ(w.row(ids[0]).path, list->mNextPath);
    ASSERT_TRUE(test::pump(list, [&] { return list->getCurrent() == 0; }));
    EXPECT_EQ(1, list->mGaplessPlay);
    EXPECT_EQ(1, list->mNeedGapless);  // and the second is armed behind it
    list->stopPlayback();
    WavData wav = readWav(out);
    std::vector<int32_t> last = decode(albumTrack(3));
    std::vector<int32_t> first = decode(albumTrack(0));
    int64_t lastFrames = int64_t(last.size()) / 2;
    ASSERT_GT(wav.frames(), lastFrames);
    EXPECT_TRUE(frames(wav.samples, 0, lastFrames) == last);
    std::vector<int32_t> after = frames(wav.samples, lastFrames, wav.frames());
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
    list->setCurrent(list->moveRandom(false));
    list->startPlay();
    ASSERT_TRUE(test::pump(list, [&] { return starts(log).size() >= 4; }));
    list->stopPlayback();
    std::vector<int> s = starts(log);
    std::vector<int> firstThree(s.begin(), s.begin() + 3);
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), firstThree);
    EXPECT_EQ(1, countLines(log, "moveRandom getCount() reset"));
    EXPECT_EQ(0, countLines(log, "playnextpath==="));  // never armed in shuffle
}

TEST_F(Control, RepeatOneSeeksToSixtyMillisecondsAtEachEnd) {
    std::string host = albumTrack(1);
    std::vector<int> ids = {song(put(host, "one.flac")), song(put(albumTrack(2), "two.flac"))};
    queue(ids);
    std::string out = sink(0);
    list->setGapless(kGaplessOn);
    list->setPlayMode(PLAY_REPEAT_ONE);
    list->setCurrent(0);
    list->startPlay();
    ASSERT_TRUE(test::pump(list, [&] { return countLines(log, "MEDIA_PLAYER_EOF") >= 2; }));
    list->stopPlayback();
    EXPECT_EQ(0, list->getCurrent());
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    EXPECT_EQ(0, countLines(log, "playnextpath==="));  // nothing may be heard in between
    std::vector<int32_t> ref = decode(host);
    int64_t n = int64_t(ref.size()) / 2;
    int64_t skip = 60 * kRate / 1000;
    WavData wav = readWav(out);
    ASSERT_GE(wav.frames(), 2 * n - skip);
    EXPECT_TRUE(frames(wav.samples, 0, n) == ref);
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
    ASSERT_TRUE(waitPosition(5600));
    list->previousPressed();  // after 5 s: the same song from its start
    EXPECT_EQ(0, list->getCurrent());
    EXPECT_LT(list->service()->getCurrentPosition(), 3000);
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    // Pressing play on the playing song restarts it at 600 ms without reopening.
    ASSERT_TRUE(waitPosition(2000));
    list->play(nullptr);
    int at = list->service()->getCurrentPosition();
    EXPECT_GE(at, 600);
    EXPECT_LT(at, 1900);
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    list->stopPlayback();
}

struct ResumeCase {
    int stored;
    int startFrame;
};

class Resume : public Control, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, StoredPositionDecidesWhereTheSongStarts) {
    std::string host = longFile();
    SongSpec s;
    s.addTime = GetParam().stored;
    int id = song(put(host, "resume.flac"), s);
    queue({id});
    std::string out = sink(0);
    list->startPlay();
    // Only a position beyond the first second is used, and then cleared.
    int left = GetParam().stored > 1000 ? 0 : GetParam().stored;
    EXPECT_EQ(left, list->getPlayingItem()->add_time);
    EXPECT_EQ(left, w.row(id).add_time);
    ASSERT_TRUE(waitStopped());
    std::vector<int32_t> ref = decode(host);
    WavData wav = readWav(out);
    EXPECT_TRUE(wav.samples == frames(ref, GetParam().startFrame, int64_t(ref.size()) / 2));
}

INSTANTIATE_TEST_SUITE_P(Positions, Resume,
                         ::testing::Values(ResumeCase{800, 0},
                                           ResumeCase{5000, 5000 * kRate / 1000}));

TEST_F(Control, PauseResumeAndTheWakeLock) {
    queue({song(put(longFile(), "p.flac"))});
    sink(4);
    EXPECT_EQ(1, list->playPauseOrStart());
    EXPECT_EQ(1, list->isWakeLock);
    EXPECT_EQ(0u, test::readFile(w.root.at("/sys/power/wake_lock")).find("playerlock"));
    ASSERT_TRUE(waitPosition(2100));
    EXPECT_EQ(2, list->playPauseOrStart());
    EXPECT_EQ(0, list->service()->isPlaying());
    EXPECT_EQ(1, list->mPaused);
    EXPECT_EQ(0, list->isWakeLock);
    int shown = list->getTimeDisplay().elapsed;
    EXPECT_GE(shown, 2000);
    EXPECT_EQ(3, list->playPauseOrStart());
    EXPECT_EQ(1, list->service()->isPlaying());
    EXPECT_EQ(0, list->mPaused);
    EXPECT_EQ(1, list->isWakeLock);
    int at = list->service()->getCurrentPosition();
    EXPECT_GE(at, shown / 1000 * 1000 + 500);
    // Seeking steps.
    int before = list->service()->getCurrentPosition();
    list->fastForward();
    EXPECT_GE(list->service()->getCurrentPosition(), before + 2990);  // ms to frames
    list->fastForward();
    list->fastForward();  // never beyond the end
    EXPECT_LE(list->service()->getCurrentPosition(), list->service()->getDuration());
    list->stopPlayback();
    EXPECT_EQ(0, list->isWakeLock);
    EXPECT_EQ(0u, test::readFile(w.root.at("/sys/power/wake_unlock")).find("playerlock"));
}

TEST_F(Control, SavedPositionResumesInANewObject) {
    std::string host = longFile();
    SongSpec s;
    s.duration = 8000;
    std::vector<int> ids = {song(put(host, "s0.flac"), s), song(put(host, "s1.flac"), s)};
    queue(ids);
    sink(4);
    list->setCurrent(1);
    list->startPlay();
    ASSERT_TRUE(waitPosition(3000));
    list->savePlayintList();
    int stored = w.row(ids[1]).add_time;
    EXPECT_GE(stored, 3000);
    list->stopPlayback();
    list = w.newPlaylist();
    list->BootMusicInit();
    list->startLoading();
    list->waitLoaded();
    ASSERT_EQ(1, list->getCurrent());
    EXPECT_EQ(stored, list->getTimeDisplay().elapsed);  // shown before it starts
    list->startPlay();
    EXPECT_GE(list->service()->getCurrentPosition(), stored);
    EXPECT_EQ(0, w.row(ids[1]).add_time);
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
    ASSERT_EQ(1, list->mNeedGapless);
    list->nextPressed();
    EXPECT_EQ(1, list->getCurrent());
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    EXPECT_LT(list->service()->getCurrentPosition(), 1000);
    EXPECT_EQ(0, countLines(log, "gaplessPlay sucess"));
    list->stopPlayback();
}

// --- cue tracks ---

std::string cueFile() {
    return audioFixture("pl_cue.flac",
                        {"-f", "lavfi", "-i",
                         "aevalsrc=0.4*sin(2*PI*(200+100*t)*t)+0.03*random(0)|0.2*sin(2*PI*700*t):"
                         "s=44100:d=6",
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

class Cue : public Control {
protected:
    // Three consecutive tracks; each stored length ends 1000 ms before the next start.
    std::vector<int> tracks() {
        std::string device = put(cueFile(), "album.flac");
        std::vector<int> ids;
        const int starts[] = {0, 2000, 4000};
        const int lengths[] = {1000, 1000, 2000};
        for (int i = 0; i < 3; ++i) {
            SongSpec s;
            s.title = "Cue " + std::to_string(i);
            s.track = i + 1;
            s.iscue = 1;
            s.cuestart = starts[i];
            s.duration = lengths[i];
            ids.push_back(song(device, s));
        }
        return ids;
    }
};

TEST_F(Cue, ATrackStartsAtItsCueStartSilencedForASecond) {
    std::vector<int> ids = tracks();
    queue(ids);
    w.device.mVolume = 200;
    std::string out = sink(2);
    list->setCurrent(1);
    list->startPlay();
    EXPECT_EQ(0, w.nodeValue(node::kCodecVolume));  // silent at the start
    EXPECT_EQ(2000, list->mCurrentCueStart);
    EXPECT_EQ(0, list->mNeedGapless);
    ASSERT_TRUE(test::pump(list, [&] { return w.nodeValue(node::kCodecVolume) != 0; }));
    list->stopPlayback();
    std::vector<int32_t> ref = decode(cueFile());
    WavData wav = readWav(out);
    ASSERT_GT(wav.frames(), 1000);
    int64_t from = 2000 * kRate / 1000;
    EXPECT_TRUE(wav.samples == frames(ref, from, from + wav.frames()));
}

TEST_F(Cue, ConsecutiveTracksPlayThroughWithoutASkippedOrRepeatedSample) {
    queue(tracks());
    std::string out = sink(2);
    test::StartLog shown(list);
    list->setObserver(&shown);
    list->setPlayMode(PLAY_IN_ORDER);
    list->setCurrent(0);
    list->startPlay();
    std::vector<int> elapsedSeen;
    ASSERT_TRUE(test::pump(list, [&] {
        TimeDisplay t = list->getTimeDisplay();
        EXPECT_GE(t.elapsed, 0);
        EXPECT_LE(t.elapsed, t.total);
        return list->service()->isPlaying() == 0;
    }));
    list->setObserver(nullptr);
    EXPECT_EQ(2, list->getCurrent());
    EXPECT_EQ(2, countLines(log, "cue playing"));
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    std::vector<int32_t> ref = decode(cueFile());
    WavData wav = readWav(out);
    EXPECT_EQ(ref.size(), wav.samples.size());
    EXPECT_TRUE(ref == wav.samples);
}

TEST_F(Cue, AnotherTrackFarAwaySeeksAndAnotherFileReopens) {
    std::vector<int> ids = tracks();
    int other = song(put(longFile(), "other.flac"));
    ids.push_back(other);
    queue(ids);
    sink(2);
    list->setCurrent(0);
    list->startPlay();
    list->setCurrent(2);
    list->playNext();  // far from track 3's start: seek
    int at = list->service()->getCurrentPosition();
    EXPECT_GE(at, 4000);
    EXPECT_LT(at, 5500);
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    list->setCurrent(3);
    list->playNext();
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    EXPECT_EQ(0, list->mCurrentIsCue);
    list->stopPlayback();
}

// --- output selection and line mute ---

// A DSD stream file of silence pattern, 0.1 s, stereo, 2.8224 MHz.
std::string writeDsf(QueueWorld& w, const std::string& device) {
    const uint32_t blocks = 9, blockSize = 4096, channels = 2;
    const uint64_t samples = 282240;
    const uint64_t dataBytes = uint64_t(blocks) * blockSize * channels;
    std::string f;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u64 = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) f.push_back(char((v >> (8 * i)) & 0xff));
    };
    f += "DSD ";
    u64(28);
    u64(28 + 52 + 12 + dataBytes);
    u64(0);
    f += "fmt ";
    u64(52);
    u32(1);  // version
    u32(0);  // DSD raw
    u32(2);  // stereo
    u32(channels);
    u32(2822400);
    u32(1);
    u64(samples);
    u32(blockSize);
    u32(0);
    f += "data";
    u64(12 + dataBytes);
    f += std::string(size_t(dataBytes), char(0x69));
    test::makeDirs(w.root.at("/mnt/firstsd/Music"));
    test::writeFile(w.root.at(device), f);
    return device;
}

TEST_F(Control, DsdSelectsOutputTwoAndSwitchesTheEqualiserOff) {
    w.setNode(node::kUsbAudioDevice, "");
    w.settings.update(kSettingEqOpen, 1);
    int dsd = song(writeDsf(w, "/mnt/firstsd/Music/tone.dsf"));
    int pcm = song(put(albumTrack(0), "pcm.flac"));
    queue({dsd, pcm});
    sink(0);
    list->startPlay();
    EXPECT_EQ(1, list->mIsDsd);
    EXPECT_EQ(2, w.nodeValue(node::kCodecMode));
    EXPECT_EQ(0, list->getEqOpen());
    EXPECT_EQ(1, countLines(log, "output interface 2"));
    list->setCurrent(1);
    list->startPlay();
    EXPECT_EQ(0, list->mIsDsd);
    EXPECT_EQ(1, w.nodeValue(node::kCodecMode));
    EXPECT_EQ(1, list->getEqOpen());
    EXPECT_EQ(1, countLines(log, "output interface 0"));
    list->stopPlayback();
}

std::string zeroWav(int totalBytes) {
    int data = totalBytes - 44;
    std::string h;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        h.push_back(char(v & 0xff));
        h.push_back(char(v >> 8));
    };
    h += "RIFF";
    u32(uint32_t(totalBytes - 8));
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    h += "data";
    u32(uint32_t(data));
    return h + std::string(size_t(data), '\0');
}

struct MuteCase {
    const char* name;
    std::string content;
    bool muted;
};

TEST_F(Control, LineMuteFollowsTheSampledBlocks) {
    std::string noise(100000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) & 0xff);
    std::vector<MuteCase> cases = {
        {"silent.wav", zeroWav(100000), true},
        {"small.wav", zeroWav(60000), false},
        {"noise.wav", zeroWav(44) + noise, false},
        {"frames.mp3", std::string(100000, char(0xFF)), true},
        {"silent.flac", zeroWav(100000), false},
        {"huge.wav", zeroWav(6291457), false},
    };
    test::makeDirs(w.root.at("/mnt/firstsd/Music"));
    for (const MuteCase& c : cases) {
        std::string device = std::string("/mnt/firstsd/Music/") + c.name;
        test::writeFile(w.root.at(device), c.content);
        EXPECT_EQ(c.muted, lineMuteTest(device.c_str())) << c.name;
    }
    // Played through the queue, the line output follows.
    queue({song("/mnt/firstsd/Music/silent.wav"), song("/mnt/firstsd/Music/small.wav")});
    sink(0);
    list->startPlay();
    EXPECT_EQ(1, w.nodeValue(node::kLineMute));
    list->setCurrent(1);
    list->startPlay();
    EXPECT_EQ(0, w.nodeValue(node::kLineMute));
    list->stopPlayback();
}

TEST_F(Control, MissingOrTinyFilesAnswerMinusThree) {
    test::makeDirs(w.root.at("/mnt/firstsd/Music"));
    test::writeFile(w.root.at("/mnt/firstsd/Music/tiny.flac"), "123456789");
    queue({song("/mnt/firstsd/Music/tiny.flac"), song("/mnt/firstsd/Music/gone.flac")});
    EXPECT_EQ(-3, list->play(nullptr));
    list->setCurrent(1);
    EXPECT_EQ(-3, list->play(nullptr));
    EXPECT_EQ(0, list->service()->isPlaying());
}

}  // namespace

namespace {

struct OutputCase {
    const char* name;
    void (*board)(QueueWorld&);
    const char* interfaceLine;
    int volume;  // 0 the user's, 1 the line output's fixed maximum, 2 left as it was
};

class Output : public Control, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(Output, ThePathFollowsTheBoard) {
    const OutputCase& c = GetParam();
    c.board(w);
    w.device.mVolume = 150;
    queue({song(put(albumTrack(0), "out.flac"))});
    sink(0);
    int before = w.nodeValue(node::kCodecVolume);
    list->startPlay();
    EXPECT_EQ(1, countLines(log, c.interfaceLine));
    int written = w.nodeValue(node::kCodecVolume);
    list->stopPlayback();
    if (c.volume == 2) {
        EXPECT_EQ(before, written);  // a USB audio device gets the stream and nothing else
        return;
    }
    if (c.volume == 1)
        w.device.setOutputLevel(255);
    else
        w.device._setVolume();
    EXPECT_EQ(w.nodeValue(node::kCodecVolume), written);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Output,
    ::testing::Values(OutputCase{"analogue", [](QueueWorld&) {}, "output interface 0", 0},
                      OutputCase{"spdif", [](QueueWorld& w) { w.setNode(node::kCodecSpdif, "1"); },
                                 "output interface 1", 0},
                      OutputCase{"usb_audio",
                                 [](QueueWorld& w) { w.device.setPresent(PRESENT_USB_AUDIO, 1); },
                                 "output interface 2", 2},
                      OutputCase{"line_out",
                                 [](QueueWorld& w) { w.setNode(node::kHeadsetSwitch, "2"); },
                                 "output interface 0", 1}),
    [](const ::testing::TestParamInfo<OutputCase>& i) { return std::string(i.param.name); });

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
    test::pump(
        list, [&] { return gMessageQueue.count() == 0; }, 2000);
    EXPECT_EQ(1, list->getCurrent());
    EXPECT_EQ(1, countLines(log, "stale player event 2 dropped"));

    int bits = 0, rate = 0;
    EXPECT_EQ(1, list->getAudioInfo(&bits, &rate, nullptr, nullptr));
    EXPECT_EQ(16, bits);
    EXPECT_EQ(kRate, rate);

    list->fastRewind();  // at 3000 ms or less: nothing
    EXPECT_EQ(0, countLines(log, "cur="));
    EXPECT_LT(list->service()->getCurrentPosition(), 3000);

    list->stopForSdcardEject();
    EXPECT_EQ(0, list->service()->isPlaying());
    EXPECT_EQ(0, list->isWakeLock);
    EXPECT_EQ(1, countLines(log, "info->path = /mnt/firstsd/Music/e1.flac"));
    list->stopForSdcardEject();  // idle: nothing more
    EXPECT_EQ(1, countLines(log, "info->path ="));
}

}  // namespace
