// Cue tracks, output selection and the line mute over the real engine: where tracks
// start, consecutive tracks of one file played through, DSD and PCM paths, S/PDIF, USB
// audio, the line output and the sampled-block mute test.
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

// --- cue tracks ---

std::string cueFile() {
    // The left channel is a rising tone with noise on top, the right a steady one, so no stretch
    // looks like another and a start that is off by a few samples fails the exact comparisons
    // below.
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
        // Starts and lengths are milliseconds in the shared file. The third track runs from 4000
        // to 6000, the file's very end, while the other two leave a gap that no row covers.
        const int starts[] = {0, 2000, 4000};
        const int lengths[] = {1000, 1000, 2000};
        for (int i = 0; i < 3; ++i) {
            SongRow s;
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
    // A volume other than 0 is needed here: the test tells the end of the silence by the codec
    // node leaving 0.
    w.device.mVolume = 200;
    std::string out = sink(2);
    list->setCurrent(1);
    list->startPlay();
    EXPECT_EQ(0, w.nodeValue(node::kCodecVolume));  // silent at the start
    EXPECT_EQ(2000, list->playingCueStart());
    EXPECT_EQ(1, list->successorArmed());  // the next track of the file follows on
    // The silence ends while the pump runs, so the wait must come before the stop and before the
    // samples are read back.
    ASSERT_TRUE(test::pump(list, [&] { return w.nodeValue(node::kCodecVolume) != 0; }));
    list->stopPlayback();
    std::vector<int32_t> ref = decode(cueFile());
    WavData wav = readWav(out);
    ASSERT_GT(wav.frames(), 1000);
    // Milliseconds become frames, multiplied before dividing so that nothing is rounded away: at
    // 44100 Hz, 2000 ms is frame 88200.
    int64_t from = 2000 * kRate / 1000;
    // How much was played before the stop varies from run to run, so the reference is cut to the
    // number of frames that arrived. The samples must match exactly, which also shows that the
    // silence is made by the codec volume and not in the stream.
    EXPECT_TRUE(wav.samples == frames(ref, from, from + wav.frames()));
}

TEST_F(Cue, AStoredPositionInsideATrackResumesThereOnce) {
    std::vector<int> ids = tracks();
    // The stored position counts from the start of the file, not of the track: 2500 less the cue
    // start of 2000 is the 500 expected below.
    w.library.updateAddTime(2500, ids[1]);
    queue(ids);
    std::string out = sink(0);
    list->setCurrent(1);
    EXPECT_EQ(500, list->getTimeDisplay().elapsed);  // shown within the track
    list->startPlay();
    // Starting uses the stored position up. With the row back at 0, a later start has nothing left
    // to resume from.
    EXPECT_EQ(0, w.row(ids[1]).add_time);
    // Something must reach the sink before the stop, however fast the machine.
    ASSERT_TRUE(test::pump(list, [&] { return list->service()->getCurrentPosition() > 2600; }));
    list->stopPlayback();
    std::vector<int32_t> ref = decode(cueFile());
    WavData wav = readWav(out);
    ASSERT_GT(wav.frames(), 0);
    int64_t from = 2500 * kRate / 1000;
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
    // The shown time is checked on each poll, so a value outside the track at either join fails
    // the test. The loop ends when the service stops by itself after the last track.
    ASSERT_TRUE(test::pump(list, [&] {
        TimeDisplay t = list->getTimeDisplay();
        EXPECT_GE(t.elapsed, 0);
        EXPECT_LE(t.elapsed, t.total);
        return list->service()->isPlaying() == 0;
    }));
    // The observer is a local object while the list belongs to the fixture, so it is detached
    // before it goes out of scope.
    list->setObserver(nullptr);
    EXPECT_EQ(2, list->getCurrent());
    // Three tracks have two joins, and the single prepare() below shows that the file stayed open
    // across both.
    EXPECT_EQ(2, countLines(log, "cue track follows on"));
    EXPECT_EQ(0, countLines(log, "cue playing"));  // never a seek
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    std::vector<int32_t> ref = decode(cueFile());
    WavData wav = readWav(out);
    // The sizes are compared first because a failure then prints both counts. Equality with the
    // whole file includes the seconds from 1000 to 2000 ms and from 3000 to 4000 ms, which the
    // stored lengths leave out.
    EXPECT_EQ(ref.size(), wav.samples.size());
    EXPECT_TRUE(ref == wav.samples);
}

// Tracks of the cue file laid out by each test, and a wait that leaves out the screen's
// cue check, as when its timer is held up.
class CueLayout : public Cue {
protected:
    // Only the start, length and stored position of each spec count: title, track number and cue
    // mark are overwritten here. All rows share one file, and the ids come back in the order of
    // the specs.
    std::vector<int> layout(const std::vector<SongRow>& specs) {
        std::string device = put(cueFile(), "layout.flac");
        std::vector<int> ids;
        for (size_t i = 0; i < specs.size(); ++i) {
            SongRow s = specs[i];
            s.title = "Layout " + std::to_string(i);
            s.track = int(i) + 1;
            s.iscue = 1;
            ids.push_back(song(device, s));
        }
        return ids;
    }
    // Sleeps instead of pumping, so work queued for the application thread stays pending while the
    // engine plays on. Gives up after 3000 waits of 10 ms, about 30 seconds, and answers false.
    bool waitUnchecked(int ms) {
        for (int i = 0; i < 3000; ++i) {
            if (list->service()->getCurrentPosition() >= ms) return true;
            usleep(10000);
        }
        return false;
    }
    static SongRow track(int start, int length, int addTime = 0) {
        SongRow s;
        s.cuestart = start;
        s.duration = length;
        s.addTime = addTime;
        return s;
    }
};

// The engine holds the track's end: the screen's check finds nothing to do, and a join
// handled late (the application thread busy) plays on inside the following track.
TEST_F(CueLayout, ALateJoinPlaysOnInsideTheFollowingTrack) {
    queue(layout({track(0, 500), track(1500, 4000)}));
    sink(1);
    list->setCurrent(0);
    list->startPlay();
    ASSERT_TRUE(waitUnchecked(1800));  // inside the second track already
    // Taken before the pump handles the join. It is at least 1800, so a seek back to 1500 would
    // show up as a smaller position afterwards.
    int before = list->service()->getCurrentPosition();
    EXPECT_EQ(0, list->checkCueEnd());
    ASSERT_TRUE(test::pump(list, [&] { return list->getCurrent() == 1; }));
    EXPECT_EQ(1, countLines(log, "cue track follows on"));
    EXPECT_GE(list->service()->getCurrentPosition(), before);  // no seek back to 1500
    EXPECT_EQ(1500, list->playingCueStart());
    TimeDisplay t = list->getTimeDisplay();
    EXPECT_GE(t.elapsed, before - 1500);
    // The stored length of 4000 would end the track at 5500; the total shown is 4500 instead.
    EXPECT_EQ(6000 - 1500, t.total);  // to the file's end, the track being the last
    list->stopPlayback();
}

TEST_F(CueLayout, AResumePositionInTheFirstSecondDoesNotHoldTheShownTime) {
    queue(layout({track(0, 5000, 700)}));
    sink(1);
    EXPECT_EQ(700, list->getTimeDisplay().elapsed);  // shown before the start
    list->startPlay();
    ASSERT_TRUE(waitUnchecked(2200));
    // The track starts at 0, so shown time and file position are the same number, and a display
    // stuck at the stored 700 fails here.
    EXPECT_GE(list->getTimeDisplay().elapsed, 2200);
    EXPECT_EQ(2, list->playPauseOrStart());
    EXPECT_GE(list->getTimeDisplay().elapsed, 2200);
    EXPECT_EQ(3, list->playPauseOrStart());  // resumes where the bar stands
    EXPECT_GE(list->service()->getCurrentPosition(), 2500);
    list->stopPlayback();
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
    // The upper bound leaves 1500 ms for playback to move on between the seek and the reading.
    EXPECT_GE(at, 4000);
    EXPECT_LT(at, 5500);
    EXPECT_EQ(1, countLines(log, "prepare() success!"));
    list->setCurrent(3);
    list->playNext();
    EXPECT_EQ(2, countLines(log, "prepare() success!"));
    EXPECT_EQ(-1, list->playingCueStart());
    list->stopPlayback();
}

// --- output selection and line mute ---

// A DSD stream file of silence pattern, 0.1 s, stereo, 2.8224 MHz.
std::string writeDsf(QueueWorld& w, const std::string& device) {
    // 282240 one-bit samples are 35280 bytes per channel, which takes nine blocks of 4096 with the
    // last one partly padding. Both channels together give 73728 data bytes.
    const uint32_t blocks = 9, blockSize = 4096, channels = 2;
    const uint64_t samples = 282240;
    const uint64_t dataBytes = uint64_t(blocks) * blockSize * channels;
    std::string f;
    // Writes the lowest byte first, as the format requires, whatever the byte order of the host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u64 = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) f.push_back(char((v >> (8 * i)) & 0xff));
    };
    f += "DSD ";
    u64(28);
    // The file size covers the three chunk headers as well: 28 + 52 + 12 + 73728 = 73820.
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
    // A chunk's size includes its own 12-byte header.
    u64(12 + dataBytes);
    // 0x69 has four of its eight bits set, and an even share of ones and zeros is the zero level
    // in DSD.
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
    EXPECT_EQ(1, list->playingIsDsd());
    EXPECT_EQ(2, w.nodeValue(node::kCodecMode));
    EXPECT_EQ(0, list->getEqOpen());
    EXPECT_EQ(1, countLines(log, "output interface 2"));
    list->setCurrent(1);
    list->startPlay();
    EXPECT_EQ(0, list->playingIsDsd());
    EXPECT_EQ(1, w.nodeValue(node::kCodecMode));
    // The user's equaliser setting comes back with the PCM song, without the test setting it
    // again.
    EXPECT_EQ(1, list->getEqOpen());
    EXPECT_EQ(1, countLines(log, "output interface 0"));
    list->stopPlayback();
}

// The size given is that of the whole file, so it must be at least 44, the length of the header;
// exactly 44 gives a header with no data.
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
    // The factor is odd, so every run of 256 bytes holds each byte value once.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) & 0xff);
    // Content alone does not decide. The same zero bytes mute as silent.wav but not as
    // silent.flac, and a silent WAV of 60000 bytes or one byte over 6 MiB is not muted either. The
    // MP3 case mutes on 0xFF bytes, not zeros.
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
    // The first song has a file of nine bytes, the second a row but no file; both get the same
    // answer and nothing starts playing.
    queue({song("/mnt/firstsd/Music/tiny.flac"), song("/mnt/firstsd/Music/gone.flac")});
    EXPECT_EQ(-3, list->play(nullptr));
    list->setCurrent(1);
    EXPECT_EQ(-3, list->play(nullptr));
    EXPECT_EQ(0, list->service()->isPlaying());
}

struct OutputCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and get the world as an
    // argument.
    void (*board)(QueueWorld&);
    const char* interfaceLine;
    int volume;  // 0 the user's, 1 the line output's fixed maximum, 2 left as it was
};

class Output : public Control, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(Output, ThePathFollowsTheBoard) {
    const OutputCase& c = GetParam();
    // The board is set up before the start, which is where the output is chosen.
    c.board(w);
    w.device.mVolume = 150;
    queue({song(put(albumTrack(0), "out.flac"))});
    sink(0);
    int before = w.nodeValue(node::kCodecVolume);
    list->startPlay();
    EXPECT_EQ(1, countLines(log, c.interfaceLine));
    // Read before the stop, so that it is the value playback wrote.
    int written = w.nodeValue(node::kCodecVolume);
    list->stopPlayback();
    // This case must return here, as the calls below write the volume node themselves.
    if (c.volume == 2) {
        EXPECT_EQ(before, written);  // a USB audio device gets the stream and nothing else
        return;
    }
    if (c.volume == 1)
        w.device.setOutputLevel(255);
    else
        w.device._setVolume();
    // The expected value is not spelled out: the device writes the level again by the route the
    // case names, and the node must then hold what playback had left there.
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

}  // namespace
