// The playing list over the real engine: a sheet of short cue tracks played from its
// first track is the file's samples once each, in order, joined without a seek or a new
// start; a file before a cue album and one after it join gaplessly; and ReplayGain
// follows the stored setting.
#include <math.h>

#include "tests/playback/test_playback_control.h"

using namespace tavro;
using namespace tavro::test;

namespace {

const int kStarts[] = {0, 750, 990, 3990, 13990};  // 750 ms, 240 ms, 3 s, 10 s, the rest
const int kSheetMs = 16000;

std::string sheetFile() {
    return audioFixture("pl_sheet.flac",
                        {"-f", "lavfi", "-i",
                         "aevalsrc=0.4*sin(2*PI*(150+30*t)*t)+0.02*random(0)|0.3*sin(2*PI*(400+"
                         "9*t)*t):s=44100:d=16",
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

class CueJoins : public Control {
protected:
    // The sheet's rows as the scanner writes them: each stored length 1 s short of the
    // next start when the gap allows, the last one to the file's end.
    std::vector<int> sheet() {
        std::string device = put(sheetFile(), "sheet.flac");
        std::vector<int> ids;
        for (int i = 0; i < 5; ++i) {
            int next = i + 1 < 5 ? kStarts[i + 1] : kSheetMs;
            int length = next - kStarts[i];
            if (i + 1 < 5 && length > 1000) length -= 1000;
            SongRow s;
            s.title = "Sheet " + std::to_string(i);
            s.album = "sheet";
            s.track = i + 1;
            s.iscue = 1;
            s.cuestart = kStarts[i];
            s.duration = length;
            ids.push_back(song(device, s));
        }
        return ids;
    }
    WavData playAll(double pace) {
        std::string out = sink(pace);
        list->setCurrent(0);
        list->startPlay();
        EXPECT_TRUE(waitStopped(60000));
        list->stopPlayback();
        return readWav(out);
    }
};

}  // namespace

TEST_F(CueJoins, AShortTrackSheetIsTheFilesSamplesOnceAtAnySinkSpeed) {
    queue(sheet());
    list->setPlayMode(PLAY_IN_ORDER);
    list->setGapless(kGaplessOn);
    std::vector<int32_t> want = decode(sheetFile());
    const double paces[] = {4, 0};  // 0: unpaced
    int run = 0;
    for (double pace : paces) {
        SCOPED_TRACE(pace > 0 ? "paced" : "unpaced");
        WavData wav = playAll(pace);
        ++run;
        EXPECT_EQ(want.size(), wav.samples.size());
        EXPECT_TRUE(want == wav.samples);
        EXPECT_EQ(4, list->getCurrent());
        EXPECT_EQ(run, countLines(log, "prepare() success!"));  // one start, no restart
    }
}

TEST_F(CueJoins, AFileBeforeAndAFileAfterACueAlbumJoinGaplessly) {
    int before = song(put(albumTrack(0), "before.flac"));
    std::vector<int> ids = {before};
    for (int id : sheet()) ids.push_back(id);
    ids.push_back(song(put(albumTrack(1), "after.flac")));
    queue(ids);
    list->setPlayMode(PLAY_IN_ORDER);
    list->setGapless(kGaplessOn);
    std::vector<int32_t> want = decode(albumTrack(0));
    for (const std::string& f : {sheetFile(), albumTrack(1)}) {
        std::vector<int32_t> s = decode(f);
        want.insert(want.end(), s.begin(), s.end());
    }
    const double paces[] = {4, 0};
    for (double pace : paces) {
        SCOPED_TRACE(pace > 0 ? "paced" : "unpaced");
        WavData wav = playAll(pace);
        EXPECT_EQ(want.size(), wav.samples.size());
        EXPECT_TRUE(want == wav.samples);
        // Unpaced, a file armed after its predecessor was heard out starts afresh (from
        // its first sample, so the stream is the same).
        if (pace > 0) {
            EXPECT_EQ(1, countLines(log, "prepare() success!"));
        }
    }
}

TEST_F(CueJoins, ReplayGainFollowsTheStoredSetting) {
    EXPECT_EQ(RG_OFF, list->getReplayGain().mode);  // the default: bit-perfect
    std::string tagged = audioFixture(
        "pl_rg.flac", {"-f", "lavfi", "-i", "aevalsrc=0.1*sin(2*PI*997*t):s=44100:d=1", "-ac", "2",
                       "-c:a", "flac", "-sample_fmt", "s16", "-metadata",
                       "REPLAYGAIN_TRACK_GAIN=-3.50 dB", "-metadata", "REPLAYGAIN_TRACK_PEAK=0.1"});
    queue({song(put(tagged, "tagged.flac"))});
    auto level = [&](WavData w) {
        double sum = 0;
        for (int32_t s : w.samples) sum += double(s) * s;
        return sqrt(sum / double(w.samples.size() ? w.samples.size() : 1));
    };
    WavData off = playAll(0);
    EXPECT_TRUE(decode(tagged) == off.samples);
    ReplayGainSetting s;
    s.mode = RG_AUTO;  // one song of its album: track gain
    s.preampMb = 150;
    list->setReplayGain(s);
    WavData on = playAll(0);
    EXPECT_NEAR(-2.0, 20 * log10(level(on) / level(off)), 0.1);
    // A new playing list reads it back from the store.
    list = w.newPlaylist();
    EXPECT_EQ(RG_AUTO, list->getReplayGain().mode);
    EXPECT_EQ(150, list->getReplayGain().preampMb);
}
