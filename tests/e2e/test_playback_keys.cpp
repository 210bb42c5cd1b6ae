// Playing music with the hardware keys and the on-screen buttons: what the sink receives
// is compared with the songs themselves, so "the right song" and "where in it" are what
// a listener would hear.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "sim/BoardLayout.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

// A person who chose a language earlier, with the demo card in and its songs queued.
class DemoPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeDemoRoot(host.path() + "/root");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(usedBefore(root));
        log = host.path() + "/player.log";
        wav = host.path() + "/heard.wav";
        start();
    }
    void start() {
        player.reset();
        // A run rewrites the file only when it first plays; until then the last run's
        // samples would be taken for its own.
        std::remove(wav.c_str());
        player.reset(new PlayerRun(root, log, "wav:" + wav));
        ASSERT_TRUE(player->ready()) << player->log();
        ASSERT_TRUE(eventually([&] { return player->activeView() == "Playing"; }, 10000));
    }
    // Where in the song the sink is, once it plays that song (-1 when it never does).
    int heardIn(const std::string& title, int ms = 8000) {
        std::string file = songFile(root, title);
        if (file.empty()) return -1;
        int at = -1;
        eventually([&] { return (at = heardAt(wav, file)) >= 0; }, ms);
        return at;
    }
    bool silentFor(int ms) { return e2e::silentFor(wav, ms); }
    bool titleBecomes(const std::string& title) {
        return eventually([&] { return player->shownTitle() == title; }, 8000);
    }
    std::string otherTitleThan(const std::string& title) {
        std::string now;
        eventually([&] { return !(now = player->shownTitle()).empty() && now != title; }, 8000);
        return now;
    }

    test::TempDir host;
    std::string root, log, wav;
    std::unique_ptr<PlayerRun> player;
};

const int kPlayX = 240, kPlayY = 748, kNextX = 391, kPrevX = 88, kButtonY = 744;

}  // namespace

TEST_F(DemoPlayer, KeysPlayPauseSkipAndRestart) {
    std::string first = player->shownTitle();
    ASSERT_FALSE(first.empty());

    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    EXPECT_GE(heardIn(first), 0) << "play starts the song shown";
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(silentFor(600)) << "pause stops the sink";
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    EXPECT_GE(heardIn(first), 0) << "play again resumes";

    ASSERT_EQ(player->ctl({"key", "next", "tap"}), 0);
    std::string second = otherTitleThan(first);
    ASSERT_FALSE(second.empty());
    EXPECT_GE(heardIn(second), 0) << "next plays the next song";

    // Early in a song, previous goes back a song; after 5 s it starts the song again.
    ASSERT_EQ(player->ctl({"key", "prev", "tap"}), 0);
    ASSERT_TRUE(titleBecomes(first));
    EXPECT_GE(heardIn(first), 0);
    int at = -1;
    ASSERT_TRUE(eventually([&] { return (at = heardIn(first, 100)) > 6000; }, 12000)) << at;
    ASSERT_EQ(player->ctl({"key", "prev", "tap"}), 0);
    EXPECT_TRUE(eventually(
        [&] {
            int now = heardIn(first, 100);
            return now >= 0 && now < 3000;
        },
        8000));
    EXPECT_EQ(player->shownTitle(), first);
}

TEST_F(DemoPlayer, ButtonsPlayPauseAndSkip) {
    std::string first = player->shownTitle();
    ASSERT_EQ(player->ctl({"tap", std::to_string(kPlayX), std::to_string(kPlayY)}), 0);
    EXPECT_GE(heardIn(first), 0);
    ASSERT_EQ(player->ctl({"tap", std::to_string(kPlayX), std::to_string(kPlayY)}), 0);
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(silentFor(600));
    ASSERT_EQ(player->ctl({"tap", std::to_string(kPlayX), std::to_string(kPlayY)}), 0);
    EXPECT_GE(heardIn(first), 0);

    ASSERT_EQ(player->ctl({"tap", std::to_string(kNextX), std::to_string(kButtonY)}), 0);
    std::string second = otherTitleThan(first);
    EXPECT_GE(heardIn(second), 0);
    ASSERT_EQ(player->ctl({"tap", std::to_string(kPrevX), std::to_string(kButtonY)}), 0);
    EXPECT_TRUE(titleBecomes(first));
    EXPECT_GE(heardIn(first), 0);
}

TEST_F(DemoPlayer, HoldingNextSeeksAfterTwoSeconds) {
    std::string first = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_GE(heardIn(first), 0);
    // A hold shorter than 2 s does not seek, and its release is no skip either.
    int before = heardIn(first);
    ASSERT_EQ(player->ctl({"key", "next", "hold", "1500"}), 0);
    ASSERT_TRUE(player->idle());
    int after = heardIn(first);
    EXPECT_GE(after, 0) << "still the same song";
    EXPECT_LT(after - before, 1500 + 2500) << "no seek within the first 2 s";
    EXPECT_EQ(player->shownTitle(), first);

    // 2.35 s: repeats at 2.1, 2.2 and 2.3 s seek 3 s each.
    before = heardIn(first);
    ASSERT_EQ(player->ctl({"key", "next", "hold", "2350"}), 0);
    ASSERT_TRUE(player->idle());
    after = heardIn(first);
    ASSERT_GE(after, 0);
    EXPECT_GE(after - before, 2350 + 6000) << before << " -> " << after;
    EXPECT_EQ(player->shownTitle(), first);
}

TEST_F(DemoPlayer, HeadsetUnplugPausesAndPowerOffKeepsThePlace) {
    std::string first = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_GE(heardIn(first), 0);
    ASSERT_EQ(player->ctl({"headset", "in"}), 0);
    ASSERT_TRUE(player->idle());
    ASSERT_EQ(player->ctl({"headset", "out"}), 0);
    ASSERT_TRUE(player->logShows("DBT_CHANGE_HEADSET", 5000));
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(silentFor(600)) << "unplugging pauses";

    ASSERT_EQ(player->ctl({"key", "next", "tap"}), 0);
    std::string second = otherTitleThan(first);
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    int at = -1;
    ASSERT_TRUE(eventually([&] { return (at = heardIn(second, 100)) > 3000; }, 12000));

    // A long press powers off once: the queue and the place are saved, the board's
    // "reboot -p" ends the program with status 0.
    ASSERT_EQ(player->ctl({"key", "power", "hold", "2600"}), 0);
    EXPECT_EQ(player->waitEnd(20000), 0) << player->log();
    std::string text = player->log();
    EXPECT_EQ(player->logCount("callShell: reboot -p"), 1);
    EXPECT_NE(text.find("callShell: sync"), std::string::npos);
    EXPECT_EQ(readNode(root, board::kCodecPower), "0");

    // The next start shows the same song and resumes where it was.
    start();
    EXPECT_EQ(player->shownTitle(), second);
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    int resumed = heardIn(second);
    EXPECT_GE(resumed, at - 1000) << "resumes near " << at;
}

// As closing the simulator's window does; a service manager's stop (SIGTERM) and Ctrl-C
// (SIGINT) are quits too.
TEST_F(DemoPlayer, QuittingOnTheHostKeepsTheSongAndThePlace) {
    struct Case {
        const char* name;
        int sig;  // 0: tavroctl quit
    } cases[] = {{"quit", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first = player->shownTitle();
        ASSERT_EQ(player->ctl({"key", "next", "tap"}), 0);
        std::string second = otherTitleThan(first);
        ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
        int at = -1;
        ASSERT_TRUE(eventually([&] { return (at = heardIn(second, 100)) > 3000; }, 12000));
        if (c.sig == 0)
            ASSERT_EQ(player->ctl({"quit"}), 0);
        else
            ASSERT_TRUE(player->sendSignal(c.sig));
        EXPECT_EQ(player->waitEnd(20000), 0) << player->log();

        start();
        EXPECT_EQ(player->shownTitle(), second);
        ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
        EXPECT_GE(heardIn(second), at - 1000) << "resumes near " << at;
        ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    }
}

// A question open: the signal answers it with nothing confirmed, then quits and saves.
TEST_F(DemoPlayer, AStopSignalWithAQuestionOpenConfirmsNothingAndSaves) {
    std::string first = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "next", "tap"}), 0);
    std::string second = otherTitleThan(first);
    const std::string file = songFile(root, second);
    // The cover's action buttons; the third asks before deleting the song.
    ASSERT_EQ(player->ctl({"tap", "240", "300"}), 0);
    ASSERT_TRUE(player->idle());
    ASSERT_EQ(player->ctl({"tap", "400", "92"}), 0);
    ASSERT_TRUE(eventually([&] { return player->topScreen() == "MessageView"; }, 5000));
    ASSERT_TRUE(player->sendSignal(SIGTERM));
    EXPECT_EQ(player->waitEnd(20000), 0) << player->log();
    EXPECT_FALSE(test::readFile(file).empty()) << "the song was not deleted";
    start();
    EXPECT_EQ(player->shownTitle(), second);
}

TEST_F(DemoPlayer, ShortPowerBlanksAndUnblanksAndAnEmptyBatteryPowersOff) {
    ASSERT_EQ(player->ctl({"key", "power", "tap"}), 0);
    ASSERT_TRUE(player->logShows("setScreenBlank\xA1\xA1powerdown", 5000));
    ASSERT_EQ(player->ctl({"key", "power", "tap"}), 0);
    ASSERT_TRUE(player->logShows("setScreenBlank\xA1\xA1unblank", 5000));
    ASSERT_TRUE(player->idle());
    EXPECT_NE(readNode(root, board::kBacklight), "0");
    EXPECT_TRUE(player->running());
    EXPECT_EQ(player->logCount("callShell: reboot -p"), 0);

    // The battery runs empty: the status bar's request powers the player off, once.
    ASSERT_EQ(player->ctl({"battery", "0", "discharging"}), 0);
    EXPECT_EQ(player->waitEnd(20000), 0) << player->log();
    EXPECT_FALSE(player->running());
    EXPECT_EQ(player->logCount("callShell: reboot -p"), 1);
    EXPECT_EQ(readNode(root, board::kCodecPower), "0");
}

TEST_F(DemoPlayer, AnEqualiserPresetShapesWhatIsHeard) {
    // Flat: the sink receives the song's own samples.
    std::string first = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_GE(heardIn(first), 0);
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(player->idle());
    player.reset();

    // The bass preset (3), switched on: the same song no longer comes out unchanged.
    ASSERT_TRUE(storeSetting(root, 5, 3));
    ASSERT_TRUE(storeSetting(root, 6, 1));
    start();
    ASSERT_TRUE(player->logShows("eqOpen====1", 5000));
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(eventually([&] { return wavData(wav).size() > 4 * 44100; }, 10000));
    EXPECT_EQ(heardIn(first, 500), -1) << "the equaliser changed nothing";
}

TEST_F(DemoPlayer, IdlePowerOffWaitsForTheMusicToStop) {
    player.reset();
    // Long enough that a loaded machine's slow screen pass cannot pass for idleness.
    ASSERT_TRUE(storeNote(root, "system_auto_power_off_time", 4000));
    start();
    std::string first = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_GE(heardIn(first), 0);
    // Playing keeps the idle timer from firing.
    int at = -1;
    ASSERT_TRUE(eventually([&] { return (at = heardIn(first, 100)) > 9000; }, 15000));
    EXPECT_TRUE(player->running());
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    // Paused and left alone: the timer powers off, once, keeping the place.
    EXPECT_EQ(player->waitEnd(15000), 0) << player->log();
    EXPECT_EQ(player->logCount("callShell: reboot -p"), 1);
    start();
    EXPECT_EQ(player->shownTitle(), first);
}
