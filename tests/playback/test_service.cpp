// The media player service's own contract: answers without a player, stored settings
// re-applied to each new player, the creation logs, the S/PDIF probe and sigTerm.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/LogSink.h"
#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"
#include "tests/support/TestEnv.h"

using namespace tavro::test;

namespace {

// One second of two steady tones, 1 kHz on the left and 1.5 kHz on the right. The length gives the
// 1000 ms duration checked below, and both tones lie close enough to the 2 kHz band for a cut
// there to lower them.
std::string tone() {
    return audioFixture(
        "service-tone.flac",
        {"-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*1000*t)|0.2*sin(2*PI*1500*t):s=44100:d=1",
         "-c:a", "flac", "-sample_fmt", "s16"});
}

}  // namespace

// With no player, positions, duration and seeking answer -1 and the playing calls 0, but stop and
// release still answer 1, so a caller may tear down without asking first whether a player exists.
TEST(Service, AnswersWithoutAPlayer) {
    kestin::MediaPlayerService service;
    EXPECT_EQ(-1, service.getDuration());
    EXPECT_EQ(-1, service.getCurrentPosition());
    EXPECT_EQ(-1, service.seekTo(100));
    EXPECT_EQ(0, service.start());
    EXPECT_EQ(0, service.isPlaying());
    EXPECT_EQ(0, service.pause());
    EXPECT_EQ(1, service.stop());
    EXPECT_EQ(1, service.release());
    EXPECT_EQ(0, service.setEqualizerEnabled(1));
    EXPECT_EQ(0, service.setNextSongForGapless("/x.flac"));
    EXPECT_EQ(0, service.gaplessPlay("/x.flac"));
    EXPECT_EQ(0, service.setGaplessMode(-5));
    EXPECT_EQ(0, service.getPlayerParam());
    EXPECT_EQ(0, service.reserved());
    // Switch: 0 or 1 only.
    EXPECT_EQ(0, service.setPlayerSwitch(2));
    // The refused 2 has left the switch at its earlier value.
    EXPECT_EQ(0, service.getPlayerSwitch());
    EXPECT_EQ(1, service.setPlayerSwitch(1));
    EXPECT_EQ(1, service.getPlayerSwitch());
    // The output interface answers the previous number.
    EXPECT_EQ(0, service.setOutputInterface(2));
    // The 2 is the number set by the call before, so a 0 from this method means the previous
    // interface was 0 and not that the call failed.
    EXPECT_EQ(2, service.setOutputInterface(1));
    EXPECT_EQ(1, service.setUserValue(77));
    EXPECT_EQ(77, service.getUserValue());
    // The base interface's answers.
    kestin::MediaPlayerInterface base;
    // The base class tells unsupported calls apart by value: 0 for prepare, -1 for the switch and
    // the output interface.
    EXPECT_EQ(0, base.prepare());
    EXPECT_EQ(-1, base.getPlayerSwitch());
    EXPECT_EQ(-1, base.setOutputInterface(1));
}

TEST(Service, LongPathIsRefusedAndTheOldOneKept) {
    EngineRun run("null");
    kestin::MediaPlayerService& service = run.service;
    // kPathSize counts the terminating zero, so kPathSize - 1 characters is the longest path
    // taken. No such file exists, which shows that the path is only stored here and not opened
    // until prepare.
    EXPECT_EQ(1, service.setDataSource(
                     std::string(kestin::MediaPlayerService::kPathSize - 1, 'b').c_str()));
    ASSERT_EQ(1, service.setDataSource(tone().c_str()));
    std::string longPath(kestin::MediaPlayerService::kPathSize, 'a');
    EXPECT_EQ(0, service.setDataSource(longPath.c_str()));
    // Preparing succeeds with the tone's length, so the refused path has neither replaced nor cut
    // short the stored one.
    EXPECT_EQ(1, service.prepare());
    EXPECT_EQ(1000, service.getDuration());
    service.release();
}

TEST(Service, CreationLogsAndTeardown) {
    EngineRun run("null");
    kestin::MediaPlayerService& service = run.service;
    service.setDataSource(tone().c_str());
    // The capture begins after the data source is set, so the list below holds only what prepare,
    // stop and the refused start log.
    LogCapture log("KestinMedia");
    ASSERT_EQ(1, service.prepare());
    EXPECT_EQ(1, service.stop());
    EXPECT_EQ(0, service.start());  // stopped: there is no player until the next prepare
    // The first Enter and Leave pair comes from prepare, which tears down before it creates even
    // when there is no player yet; the last pair comes from stop. The whole list is compared, so
    // order and priority count, and the start after the stop must log nothing.
    std::vector<std::pair<int, std::string>> expected = {
        {tavro::LOG_PRIO_INFO, "MediaPlayerService::mediaDeinit Enter"},
        {tavro::LOG_PRIO_INFO, "MediaPlayerService::mediaDeinit Leave"},
        {tavro::LOG_PRIO_VERBOSE, "creating engine."},
        {tavro::LOG_PRIO_VERBOSE, "Realizing engine."},
        {tavro::LOG_PRIO_VERBOSE, "creating media player."},
        {tavro::LOG_PRIO_VERBOSE, "realizing player."},
        {tavro::LOG_PRIO_VERBOSE, "Register callback."},
        {tavro::LOG_PRIO_VERBOSE, "Set callback event mask."},
        {tavro::LOG_PRIO_VERBOSE, "Get seek interface."},
        {tavro::LOG_PRIO_INFO, "MediaPlayerService::mediaDeinit Enter"},
        {tavro::LOG_PRIO_INFO, "MediaPlayerService::mediaDeinit Leave"},
    };
    EXPECT_EQ(expected, log.lines());
    char name[32] = {0};
    // The name is read from the test's own thread, so it is the calling thread that gets renamed.
    pthread_getname_np(pthread_self(), name, sizeof name);
    EXPECT_STREQ("MediaPlayer Mai", name);  // the kernel keeps 15 characters
}

// prepare while playing pauses, replaces the player, and the new one gets the stored
// equaliser, output interface and gapless mode without their being set again.
TEST(Service, StoredSettingsReachTheNextPlayer) {
    std::string file = tone();
    std::vector<int32_t> ref = ffmpegDecode(file, "s16le", nullptr);
    std::string out = sinkFile("settings");
    EngineRun run("wav:" + out);
    kestin::MediaPlayerService& service = run.service;
    EventLog& events = run.events;
    service.setDataSource(file.c_str());
    ASSERT_EQ(1, service.prepare());
    EXPECT_EQ(1, service.setEqualizerEnabled(1));
    EXPECT_EQ(1, service.setEqualizerBand(6, -12));
    EXPECT_EQ(0, service.setEqualizerBand(10, 5));  // reaches the platform, which refuses it
    EXPECT_EQ(1, service.setGaplessMode(5000));
    service.setOutputInterface(2);
    ASSERT_EQ(1, service.start());
    // Opened only after the first player is running, so the interface line found below must come
    // from the second prepare.
    LogCapture log("tavro");
    ASSERT_EQ(1, service.prepare());  // the same file again, on a new player
    EXPECT_TRUE(log.contains("output interface 2: DSD path"));
    EXPECT_EQ(0, service.isPlaying());
    // The gapless mode came along: a successor armed now is handed over.
    ASSERT_EQ(1, service.setNextSongForGapless(file.c_str()));
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(2, events.take());
    // The first event 2 arrives with a successor armed, and this call goes on into it. Gapless
    // mode is then switched off, so the end of the second pass gives event 2 followed by event 3.
    EXPECT_EQ(1, service.gaplessPlay(file.c_str()));
    EXPECT_EQ(1, service.setGaplessMode(0));
    EXPECT_EQ(2, events.take());
    EXPECT_EQ(3, events.take());
    service.release();
    WavData w = readWav(out);
    ASSERT_TRUE(w.ok);
    // The second player equalised without being told again: band 6 (2 kHz) at -12 dB
    // takes the 1 and 1.5 kHz tones down.
    ASSERT_GE(w.samples.size(), ref.size() * 2);
    // The last ref.size() samples are the second pass over the file. The size check above
    // guarantees two full passes, so the start of this range cannot fall before the beginning of
    // the buffer.
    std::vector<int32_t> tail(w.samples.end() - ref.size(), w.samples.end());
    EXPECT_FALSE(tail == ref);
    double in = 0, outE = 0;
    // Leaves out the first 0.1 s of the pass, 4410 frames of two samples each, and sums the energy
    // of the rest.
    for (size_t i = 4410 * 2; i < ref.size(); ++i) {
        in += double(ref[i]) * ref[i];
        outE += double(tail[i]) * tail[i];
    }
    // A loose bound: energy under 90 percent means an amplitude under about 95 percent, enough to
    // prove the cut without fixing the filter's exact response.
    EXPECT_LT(outE, in * 0.9);
}

TEST(Service, SpdifCableStateFromSysfs) {
    TempRoot root;
    kestin::MediaPlayerService service;
    {
        LogCapture log("KestinMedia");
        EXPECT_EQ(0, service.isSpdifCablePlugged());
        EXPECT_TRUE(log.contains("can't open /sys/class/switch/spdif_cable/state"));
        // A state file that cannot be opened answers 0, the same as an unplugged cable, so only
        // this error line tells the two apart.
        ASSERT_EQ(tavro::LOG_PRIO_ERROR, log.lines().back().first);
    }
    makeDirs(root.at("/sys/class/switch/spdif_cable"));
    // The log prints the code of the first character, not the digit: "1\n" gives 49, "0\n" gives
    // 48 and an empty file 0.
    for (auto c : std::vector<std::pair<std::string, int>>{{"1\n", 1}, {"0\n", 0}, {"", 0}}) {
        writeFile(root.at("/sys/class/switch/spdif_cable/state"), c.first);
        // A new capture for each case, so that a line from the case before cannot satisfy the
        // check.
        LogCapture log("KestinMedia");
        EXPECT_EQ(c.second, service.isSpdifCablePlugged()) << c.first;
        EXPECT_TRUE(log.contains("SpdifCablePlugIn " +
                                 std::to_string(c.first.empty() ? 0 : int(c.first[0]))));
    }
}

TEST(Service, SigTermStopsAndReportsTermination) {
    EngineRun run("null");
    kestin::MediaPlayerService& service = run.service;
    EventLog events;
    service.setDataSource(tone().c_str());
    ASSERT_EQ(1, service.prepare());
    ASSERT_EQ(1, service.start());
    EXPECT_EQ(1, service.sigTerm());  // no callback yet: only stops
    EXPECT_EQ(0, service.isPlaying());
    service.setEventCallback(&EventLog::callback, &events);
    LogCapture log("KestinMedia");
    // The player is already stopped, yet the termination is still reported now that a callback is
    // set.
    EXPECT_EQ(1, service.sigTerm());
    EXPECT_EQ(1, events.take());
    EXPECT_TRUE(log.contains("MediaPlayerService::callbackFunction eventId = 1"));
    // This line comes after the callback's own, so the callback has run before sigTerm finishes.
    EXPECT_EQ("sigTerm", log.lines().back().second);
}
