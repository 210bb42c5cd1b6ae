// Shared by the playback-control tests: the album, cue and long fixtures made with
// ffmpeg, sample helpers, log counters, and the gtest fixture with a WAV sink.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/playback/test_playback_fixture.h"

namespace tavro {
namespace test {

const int kRate = 44100;
// Cut points of the album (frames): odd lengths, so a lost or doubled sample shows.
const int kCuts[] = {0, 52001, 105003, 158000, 211007};

inline std::string albumSource() {
    return audioFixture("pl_album.flac",
                        {"-f", "lavfi", "-i",
                         "aevalsrc=0.4*sin(2*PI*(300+200*t)*t)+0.05*random(0)|0.3*sin(2*PI*500*t):"
                         "s=44100:d=4.9",
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

inline std::string albumTrack(int i) {
    std::string src = albumSource();
    return audioFixture("pl_track" + std::to_string(i) + ".flac",
                        {"-i", src, "-af",
                         "atrim=start_sample=" + std::to_string(kCuts[i]) +
                             ":end_sample=" + std::to_string(kCuts[i + 1]),
                         "-c:a", "flac", "-sample_fmt", "s16"});
}

inline std::string longFile() {
    return audioFixture("pl_long8.flac", {"-f", "lavfi", "-i",
                                          "aevalsrc=0.3*sin(2*PI*440*t)+0.02*random(0):s=44100:d=8",
                                          "-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
}

// 24 s of a tone in noise: long enough to leave halfway and past a resume's 5 s.
inline std::string file24() {
    return audioFixture(
        "pl_chapter24.flac",
        {"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*330*t)+0.02*random(0):s=44100:d=24", "-ac",
         "2", "-c:a", "flac", "-sample_fmt", "s16"});
}

inline std::vector<int32_t> decode(const std::string& host) {
    int channels = 0;
    return ffmpegDecode(host, "s16le", &channels);
}

// frames [from, to) of interleaved stereo samples
inline std::vector<int32_t> frames(const std::vector<int32_t>& s, int64_t from, int64_t to) {
    from = std::max<int64_t>(0, from) * 2;
    to = std::min<int64_t>(int64_t(s.size()), to * 2);
    if (to <= from) return {};
    return std::vector<int32_t>(s.begin() + from, s.begin() + to);
}

inline int countLines(LogCapture& log, const std::string& text) {
    int n = 0;
    for (auto& l : log.lines())
        if (l.second.find(text) != std::string::npos) ++n;
    return n;
}

// The mCurrent of every start, in order, from the control's log.
inline std::vector<int> starts(LogCapture& log) {
    std::vector<int> out;
    for (auto& l : log.lines()) {
        size_t at = l.second.find("mCurrent=======");
        if (at != std::string::npos) out.push_back(atoi(l.second.c_str() + at + 15));
    }
    return out;
}

class Control : public ::testing::Test {
protected:
    // The engine's sink for the test (sink() chooses it), passed in rather than set in the
    // environment.
    std::optional<test::SinkChoice> mSink;
    void SetUp() override { list = w.newPlaylist(); }
    void TearDown() override {
        w.playlist.reset();
        mSink.reset();
    }
    std::string put(const std::string& host, const std::string& name) {
        std::string device = "/mnt/firstsd/Music/" + name;
        EXPECT_TRUE(w.place(host, device));
        return device;
    }
    int song(const std::string& device, SongRow s = SongRow()) {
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
        mSink.reset();
        mSink.emplace("wav:" + out, pace);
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
            SongRow s;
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

}  // namespace test
}  // namespace tavro
