// The player's shell as a person meets it: the first start, cards coming and going, the
// volume keys, the lock screen and the drop-down panel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "sim/BoardLayout.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

class Shell : public ::testing::Test {
protected:
    // demo: the demo root with a language chosen earlier; else an empty first start.
    void boot(bool demo) {
        // The roots differ in what the player finds: usedBefore() is applied only to the demo
        // root, so the empty one leads to the language question.
        root = demo ? makeDemoRoot(host.path() + "/root") : makeEmptyRoot(host.path() + "/root");
        ASSERT_FALSE(root.empty());
        if (demo) {
            ASSERT_TRUE(usedBefore(root));
        }
        log = host.path() + "/player.log";
        wav = host.path() + "/heard.wav";
        player.reset(new PlayerRun(root, log, "wav:" + wav));
        // Waits for the player to be ready but not for a particular screen, since a first start
        // shows the language list and a later one now playing.
        ASSERT_TRUE(player->ready()) << player->log();
    }
    // Finds a view by name whether or not it is shown; ViewLine's shown flag is not looked at. A
    // false result therefore means the view is gone, not just hidden.
    bool hasView(const std::string& name) {
        for (const ViewLine& v : player->views())
            if (v.name == name) return true;
        return false;
    }
    bool onTopIs(const std::string& className) { return player->topScreen() == className; }
    bool waitOnTop(const std::string& className, int ms = 10000) {
        return eventually([&] { return onTopIs(className); }, ms);
    }
    bool playing(const std::string& title) { return hearsSong(root, wav, title); }
    // The e2e:: picks the function; the plain name would find this member, which hides it.
    bool silentFor(int ms) { return e2e::silentFor(wav, ms); }

    // Declared before player and so destroyed after it: the directory outlives the process object
    // that uses it.
    test::TempDir host;
    std::string root, log, wav;
    std::unique_ptr<PlayerRun> player;
};

}  // namespace

TEST_F(Shell, FirstStartAsksForTheLanguage) {
    boot(false);
    ASSERT_TRUE(waitOnTop("LanguageSelectedView")) << player->log();
    EXPECT_EQ(player->activeView(), "languageselectview");
    // These values are in the store while the language question is still open, before the user has
    // chosen anything.
    EXPECT_EQ(noteValue(root, "system_wallper_id"), "2503");
    EXPECT_EQ(noteValue(root, "system_language_id"), "0") << "language 0 until one is chosen";
    EXPECT_EQ(noteValue(root, "system_gapless"), "0");

    // The second row: language 1.
    ASSERT_EQ(player->ctl({"tap", "240", S(72 + 110 + 55)}), 0);
    ASSERT_TRUE(waitOnTop("PlayingView")) << player->log();
    EXPECT_EQ(player->activeView(), "Playing");
    EXPECT_EQ(noteValue(root, "system_language_id"), "1");
    // Choosing a language must leave the other defaults alone.
    EXPECT_EQ(noteValue(root, "system_wallper_id"), "2503");
}

TEST_F(Shell, AnEmptiedLibraryIsFilledFromTheCardsAtStart) {
    // boot() is not used, since the library has to be emptied after the root is made and before
    // the player starts.
    root = makeDemoRoot(host.path() + "/root");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(usedBefore(root));
    // There must be songs to begin with, or finding some later would say little about the refill.
    ASSERT_GT(musicRows(root), 0);
    // The library file comes back empty (a write cut short, a full disk).
    ASSERT_EQ(0, truncate((root + "/data/tavro.db").c_str(), 0));
    // SQLite keeps recent writes in the -wal file and could bring them back into the emptied
    // database, so both side files go too. They may not exist, so the results are ignored.
    unlink((root + "/data/tavro.db-wal").c_str());
    unlink((root + "/data/tavro.db-shm").c_str());
    log = host.path() + "/player.log";
    // No sound is recorded, as this test listens to nothing.
    player.reset(new PlayerRun(root, log, "null"));
    ASSERT_TRUE(player->ready()) << player->log();
    EXPECT_TRUE(player->logShows("is empty: a new library is made", 5000)) << player->log();
    EXPECT_TRUE(
        eventually([&] { return musicRows(root, "where path like '/mnt/firstsd/%'") > 0; }, 30000))
        << player->log();
}

// A change of output stops the music (the headset pulled pauses it): the playing wake
// lock goes with it, as with every other stop. The S/PDIF cable is polled each second: a
// case waits until the player has seen its output come back, or that late change would
// stop the next case's music.
TEST_F(Shell, AnOutputChangeStopsTheMusicAndReleasesTheWakeLock) {
    boot(true);
    struct Case {
        const char* name;
        std::vector<std::string> before, change, after;
        const char* afterSeen;  // the player's log line once it has taken the after
    } cases[] = {
        {"S/PDIF plugged", {}, {"spdif", "in"}, {"spdif", "out"}, "S/PDIF cable out"},
        {"USB DAC plugged",
         {},
         {"usb-audio", "insert"},
         {"usb-audio", "remove"},
         "USB audio removed"},
        {"headset pulled", {"headset", "in"}, {"headset", "out"}, {}, nullptr},
    };
    // Other locks come and go through the same files: the player's log tells this one.
    const std::string taken = "setWakeLock isWakeLock=0", released = "releaseWakeLock isWakeLock=1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before.empty()) {
            ASSERT_EQ(player->ctl(c.before), 0);
        }
        ASSERT_TRUE(player->idle());
        int takes = player->logCount(taken);
        ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
        ASSERT_TRUE(eventually([&] { return player->logCount(taken) > takes; }, 10000));
        ASSERT_TRUE(player->idle());
        int releases = player->logCount(released);
        ASSERT_EQ(player->ctl(c.change), 0);
        ASSERT_TRUE(player->idle());
        EXPECT_TRUE(eventually([&] { return player->logCount(released) > releases; }, 10000));
        if (!c.after.empty()) {
            int seen = player->logCount(c.afterSeen);
            ASSERT_EQ(player->ctl(c.after), 0);
            ASSERT_TRUE(eventually([&] { return player->logCount(c.afterSeen) > seen; }, 10000));
            ASSERT_TRUE(player->idle());
        }
    }
}

// A card full of music and no library file yet: the first start scans the cards as for a
// library made anew.
TEST_F(Shell, AFirstStartWithoutALibraryFileScansTheCards) {
    const std::string music = host.path() + "/music";
    ASSERT_TRUE(songCopies(music, 5));
    root = host.path() + "/root";
    ASSERT_EQ(0, test::runProgram({binaryDir() + "/tavro-mkroot", "--out", root, "--card1", music,
                                   "--link-system"}));
    ASSERT_NE(0, access((root + "/data/tavro.db").c_str(), F_OK)) << "no library file yet";
    log = host.path() + "/player.log";
    player.reset(new PlayerRun(root, log, "null"));
    ASSERT_TRUE(player->ready()) << player->log();
    EXPECT_TRUE(eventually([&] { return musicRows(root) == 5; }, 30000)) << player->log();
}

// A first start and an ordinary one log no error: no song stored yet and no framebuffer
// headless are what is expected.
TEST_F(Shell, AnOrdinaryStartLogsNoError) {
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "the demo card, used before" : "a first start");
        const std::string where = host.path() + (demo ? "/demo" : "/first");
        root = demo ? makeDemoRoot(where) : makeEmptyRoot(where);
        ASSERT_FALSE(root.empty());
        log = where + ".log";
        player.reset(new PlayerRun(root, log, "null"));
        ASSERT_TRUE(player->ready()) << player->log();
        ASSERT_TRUE(player->idle());
        EXPECT_EQ(player->logCount(" : error : "), 0) << player->log();
        player.reset();
    }
}

TEST_F(Shell, SecondCardIsOfferedOnceAndScanned) {
    boot(true);
    long long before = musicRows(root, "where path like '/mnt/external_sd/%'");
    EXPECT_EQ(before, 0);
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(playing(kNoiseSuite[0]));
    ASSERT_EQ(player->ctl({"card", "insert", "2"}), 0);
    ASSERT_TRUE(waitOnTop("SDInsertView")) << player->log();
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(silentFor(600)) << "a new card stops the music";
    EXPECT_EQ(readNode(root, board::kWakeUnlock).find("playerlock"), 0u);
    // Whole disk and partition: two arrivals, one dialog.
    EXPECT_EQ(player->logCount("sdcard arrive"), 1);
    EXPECT_EQ(player->logCount("deviceChange id=1"), 2);

    // "Yes" (the left answer cell of the dialog at 32, 200).
    ASSERT_EQ(player->ctl({"tap", S(32 + 100), S(200 + 300 - 40)}), 0);
    ASSERT_TRUE(eventually(
        [&] { return musicRows(root, "where path like '/mnt/external_sd/%'") == 2; }, 30000))
        << player->log();
    // The scan's progress is shown on now playing until the scan ends.
    EXPECT_TRUE(player->logShows("MEDIA_SCANNER_END", 10000));
    EXPECT_TRUE(player->idle());
    for (const ViewLine& v : player->views())
        if (v.name == "mScanPCTText") {
            EXPECT_FALSE(v.shown);
        }
    EXPECT_FALSE(onTopIs("SDInsertView"));
}

TEST_F(Shell, AScanThePowerCutShortIsFinishedAtTheNextStart) {
    root = makeDemoRoot(host.path() + "/root");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(usedBefore(root));
    ASSERT_TRUE(songCopies(root + "/cards/sd2/Copies", 60));
    log = host.path() + "/player.log";
    player.reset(new PlayerRun(root, log, "null"));
    ASSERT_TRUE(player->ready()) << player->log();
    ASSERT_EQ(player->ctl({"card", "insert", "2"}), 0);
    ASSERT_TRUE(waitOnTop("SDInsertView")) << player->log();
    ASSERT_TRUE(player->idle());
    ASSERT_EQ(player->ctl({"tap", S(32 + 100), S(200 + 300 - 40)}), 0);
    ASSERT_TRUE(player->cutPowerWhenLogShows("path=/mnt/external_sd##############"))
        << player->log();
    ASSERT_EQ(std::string::npos, player->log().find("sendMsgEnd:dismissView MediaScannerView"))
        << "cut before the scan's end";

    // The card stays in; the player comes back and finishes the scan on its own.
    log = host.path() + "/player-again.log";
    player.reset(new PlayerRun(root, log, "null"));
    ASSERT_TRUE(player->ready()) << player->log();
    EXPECT_TRUE(player->logShows("the scan of /mnt/external_sd was cut short", 5000))
        << player->log();
    EXPECT_TRUE(player->logShows("MEDIA_SCANNER_END", 60000)) << player->log();
    EXPECT_EQ(62, musicRows(root, "where path like '/mnt/external_sd/%'"));
    EXPECT_EQ("0",
              queryText(root + "/data/tavrosetting.db", "select value from settings where _id=11"))
        << "finished, so forgotten";
}

TEST_F(Shell, RemovingThePlayingCardStopsAndForgetsIt) {
    boot(true);
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_TRUE(playing(kNoiseSuite[0]));
    // Rows must exist before the card is taken out, or the zero below would hold without any work
    // done.
    ASSERT_GT(musicRows(root, "where path like '/mnt/firstsd/%'"), 0);
    ASSERT_EQ(player->ctl({"card", "remove", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return musicRows(root, "where path like '/mnt/firstsd/%'") == 0; },
                           10000));
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(silentFor(600));
    // Losing the card that is being played from must not end the player.
    EXPECT_TRUE(player->running());
}

TEST_F(Shell, VolumeKeysStepTheCodec) {
    boot(true);
    const std::string node = board::kCodecVolume;
    ASSERT_EQ(readNode(root, node), "165165");
    ASSERT_EQ(player->ctl({"key", "volup", "tap"}), 0);
    ASSERT_TRUE(waitOnTop("VolumeView"));
    ASSERT_TRUE(eventually([&] { return readNode(root, node) == "166166"; }, 5000))
        << readNode(root, node);
    PixelHolder at166;
    ASSERT_TRUE(player->screenshot(&at166));
    // Each tap while the display is up is one step.
    ASSERT_EQ(player->ctl({"key", "voldown", "tap"}), 0);
    ASSERT_EQ(player->ctl({"key", "voldown", "tap"}), 0);
    ASSERT_TRUE(eventually([&] { return readNode(root, node) == "164164"; }, 5000))
        << readNode(root, node);
    ASSERT_TRUE(player->idle());
    PixelHolder at164;
    ASSERT_TRUE(player->screenshot(&at164));
    int differing = 0;
    for (int i = 0; i < 480 * 800; ++i) differing += at166.pixels[i] != at164.pixels[i];
    EXPECT_GT(differing, 50) << "the level shown follows the volume";
    EXPECT_EQ(noteValue(root, "system_volume"), "164");
    // The display goes after its 2 seconds.
    EXPECT_TRUE(waitOnTop("PlayingView", 10000));
}

TEST_F(Shell, LongPlayLocksAndOnlyALeftSlideUnlocks) {
    boot(true);
    std::string title = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "play", "hold", "2300"}), 0);
    ASSERT_TRUE(waitOnTop("LockView")) << player->log();
    // Locked: the playback and volume keys do nothing, and the panel stays shut.
    const std::string volume = readNode(root, board::kCodecVolume);
    ASSERT_EQ(player->ctl({"key", "next", "tap"}), 0);
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    ASSERT_EQ(player->ctl({"key", "volup", "tap"}), 0);
    ASSERT_EQ(player->ctl({"swipe", "240", "30", "240", "400", "300"}), 0);
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(silentFor(400));
    EXPECT_EQ(player->shownTitle(), title);
    EXPECT_EQ(readNode(root, board::kCodecVolume), volume);
    EXPECT_TRUE(onTopIs("LockView"));
    EXPECT_FALSE(hasView("DropDown"));
    // A slide that starts right of the thumb snaps back.
    ASSERT_EQ(player->ctl({"swipe", "250", "617", "470", "617", "400"}), 0);
    ASSERT_TRUE(player->idle());
    EXPECT_TRUE(onTopIs("LockView"));
    // Grabbing the thumb at the left and sliding to the end unlocks.
    ASSERT_EQ(player->ctl({"swipe", "60", "617", "478", "617", "600"}), 0);
    ASSERT_TRUE(waitOnTop("PlayingView")) << player->log();
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    EXPECT_TRUE(playing(title));
}

TEST_F(Shell, DropDownPanelChangesTheSettings) {
    boot(true);
    // A drag down from the status band opens the panel.
    ASSERT_EQ(player->ctl({"swipe", "240", "30", "240", "400", "300"}), 0);
    ASSERT_TRUE(waitOnTop("DropDownView")) << player->log();
    ASSERT_TRUE(player->idle());

    struct Case {
        const char* what;
        int x, y;
        const char* key;   // system store key ("" when a codec node tells)
        const char* node;  // codec node, or null
        const char* want;
    };
    const Case cases[] = {
        {"gapless on", 230, 46, "system_gapless", nullptr, "5000"},
        {"gapless off", 440, 46, "system_gapless", nullptr, "0"},
        {"gain low", 230, 138, "system_gaingital_filter", nullptr, "0"},
        {"filter switch", 356, 230, "", board::kCodecFilter, nullptr},
        {"shuffle", 300, 424, "system_play_mode", nullptr, "2"},
        {"repeat one", 420, 424, "system_play_mode", nullptr, "3"},
    };
    for (const Case& c : cases) {
        std::string before = c.node ? readNode(root, c.node) : "";
        ASSERT_EQ(player->ctl({"tap", S(c.x), S(c.y)}), 0) << c.what;
        ASSERT_TRUE(player->idle()) << c.what;
        if (c.node != nullptr)
            EXPECT_TRUE(eventually([&] { return readNode(root, c.node) != before; }, 5000))
                << c.what;
        else
            EXPECT_TRUE(eventually([&] { return noteValue(root, c.key) == c.want; }, 5000))
                << c.what << ": " << noteValue(root, c.key);
        EXPECT_TRUE(onTopIs("DropDownView")) << c.what;
    }
    // USB mode 3 (debugging), then back to mass storage.
    ASSERT_EQ(player->ctl({"tap", "400", "320"}), 0);
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_usb_mode") == "3"; }, 5000));
    ASSERT_EQ(player->ctl({"tap", "78", "320"}), 0);
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_usb_mode") == "1"; }, 5000));

    // Pushed up, it closes.
    ASSERT_EQ(player->ctl({"swipe", "240", "700", "240", "300", "300"}), 0);
    EXPECT_TRUE(waitOnTop("PlayingView")) << player->log();
}

TEST_F(Shell, DeleteAsksFirstAndOnlyYesDeletes) {
    boot(true);
    const std::string title = player->shownTitle();
    // Looked up while the song is still in the library; the path is needed after its row is gone.
    const std::string file = songFile(root, title);
    ASSERT_FALSE(file.empty());
    // A tap on the cover shows the action buttons; the third deletes after asking.
    ASSERT_EQ(player->ctl({"tap", "240", "300"}), 0);
    ASSERT_TRUE(player->idle());
    ASSERT_EQ(player->ctl({"tap", "400", "92"}), 0);
    ASSERT_TRUE(waitOnTop("MessageView")) << player->log();
    EXPECT_EQ(player->activeView(), "Message");
    // "No" (the right answer cell): the box goes, the song stays.
    ASSERT_EQ(player->ctl({"tap", S(32 + 300), S(200 + 300 - 40)}), 0);
    ASSERT_TRUE(waitOnTop("PlayingView")) << player->log();
    // The views are searched by name, so a box that was only hidden would be found and fail here.
    EXPECT_FALSE(hasView("Message")) << "the box is deleted after use";
    EXPECT_TRUE(test::readFile(file).size() > 0);

    // The action buttons are still up after "No", so the cover is not tapped again.
    ASSERT_EQ(player->ctl({"tap", "400", "92"}), 0);
    ASSERT_TRUE(waitOnTop("MessageView"));
    ASSERT_EQ(player->ctl({"tap", S(32 + 100), S(200 + 300 - 40)}), 0);
    ASSERT_TRUE(waitOnTop("PlayingView")) << player->log();
    // The row and the file are checked separately, since deleting one does not imply the other.
    EXPECT_TRUE(
        eventually([&] { return musicRows(root, "where title='" + title + "'") == 0; }, 5000));
    // An empty result stands for a missing file; the same read gave content after "No".
    EXPECT_TRUE(test::readFile(file).empty()) << "the file is gone from the card";
    EXPECT_TRUE(player->logShows("messageAndRenderLoop result messageViesShow=1 reuslt=2", 1000));
}

TEST_F(Shell, QuitWhileAQuestionIsOpenEndsAtOnceAndConfirmsNothing) {
    boot(true);
    const std::string file = songFile(root, player->shownTitle());
    ASSERT_EQ(player->ctl({"tap", "240", "300"}), 0);
    ASSERT_TRUE(player->idle());
    ASSERT_EQ(player->ctl({"tap", "400", "92"}), 0);
    ASSERT_TRUE(waitOnTop("MessageView")) << player->log();
    ASSERT_EQ(player->ctl({"quit"}), 0);
    // The question is still open when quit is sent, so the player has to leave it to end with
    // status 0.
    EXPECT_EQ(player->waitEnd(20000), 0);
    // A line with this text would mean that the watchdog ended the player, not that it came out of
    // the question by itself.
    EXPECT_EQ(player->logCount("did not end within"), 0) << "ended by the watchdog";
    EXPECT_FALSE(test::readFile(file).empty()) << "the question was not answered yes";
}

TEST_F(Shell, UsbAndOtgDevicesReachTheBoard) {
    boot(true);
    const std::string minFreq = board::kCpuMinFreq;
    const std::string lun = board::kLun0File;

    // A computer on the cable in mass-storage mode: the USB screen, the card exported.
    ASSERT_EQ(player->ctl({"usb-cable", "connect"}), 0);
    ASSERT_TRUE(waitOnTop("USBView")) << player->log();
    auto exported = [&] { return readNode(root, lun).find("/dev/block/") != std::string::npos; };
    EXPECT_TRUE(eventually(exported, 5000)) << readNode(root, lun);
    ASSERT_EQ(player->ctl({"usb-cable", "disconnect"}), 0);
    EXPECT_TRUE(waitOnTop("PlayingView")) << player->log();
    EXPECT_TRUE(eventually([&] { return !exported(); }, 5000)) << readNode(root, lun);

    // USB storage on the OTG port is mounted and unmounted.
    ASSERT_EQ(player->ctl({"usb-storage", "insert"}), 0);
    auto mounted = [&] {
        struct stat st;
        return lstat((root + "/mnt/usb_storage").c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    EXPECT_TRUE(eventually(mounted, 5000));
    ASSERT_EQ(player->ctl({"usb-storage", "remove"}), 0);
    EXPECT_TRUE(eventually([&] { return !mounted(); }, 5000));

    // A USB DAC raises the CPU floor while it is there.
    ASSERT_EQ(player->ctl({"usb-audio", "insert"}), 0);
    EXPECT_TRUE(eventually([&] { return readNode(root, minFreq) == "1320000"; }, 5000))
        << readNode(root, minFreq);
    ASSERT_EQ(player->ctl({"usb-audio", "remove"}), 0);
    EXPECT_TRUE(eventually([&] { return readNode(root, minFreq) == "408000"; }, 5000))
        << readNode(root, minFreq);
    EXPECT_TRUE(player->idle());
    EXPECT_TRUE(player->running());
}
