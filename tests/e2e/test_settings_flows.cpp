// The settings as a person reaches them: a swipe from now playing to the settings home,
// each page opened by its tile, and every choice checked where it lands (the system store,
// the codec and backlight nodes, what is heard, the screen, the library, the recovery
// hand-over).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/statvfs.h>

#include <map>
#include <memory>
#include <string>

#include "screens/settings/SettingsFrameView.h"
#include "sim/BoardLayout.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

// System page rows.
enum { ROW_LANGUAGE, ROW_BRIGHTNESS, ROW_TIMERS, ROW_RESCAN, ROW_INFORMATION, ROW_RESET };

// Colours equal but for the rounding of a picture's colour conversion.
bool near(uint32_t a, uint32_t b) {
    // Only the low three bytes are compared (shifts 0, 8 and 16); the top byte is left out, as
    // pixelAt returns it just as the screen gives it. A channel of 0x40 matches 0x38 to 0x48.
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

// Each test gets its own temporary root and drives a real player process in it. boot() suits tests
// that take the demo root as it is; a test that must change the cards or the queue first builds
// the root itself and then calls start(). The helpers with ASSERT checks return void because those
// macros need it.
class SettingsFlow : public ::testing::Test {
protected:
    void boot() {
        root = makeDemoRoot(host.path() + "/root");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(usedBefore(root));
        start();
    }
    // Also used to start the player again over the same root. The new PlayerRun is constructed
    // before reset drops the old one, so the former player must have ended first, by quit and
    // waitEnd or by a power cut.
    void start() {
        log = host.path() + "/player.log";
        wav = host.path() + "/heard.wav";
        // Without this, a player that stays silent after a restart would be judged by the sound of
        // the run before.
        std::remove(wav.c_str());
        player.reset(new PlayerRun(root, log, "wav:" + wav));
        ASSERT_TRUE(player->ready()) << player->log();
        ASSERT_TRUE(waitOnTop("PlayingView")) << player->log();
    }
    bool waitOnTop(const std::string& className, int ms = 10000) {
        return eventually([&] { return player->topScreen() == className; }, ms);
    }
    // A leftward swipe over the cover.
    void openSettings() {
        // The swipe starts on now playing, so that screen must be on top when this is called.
        ASSERT_EQ(player->ctl({"swipe", "400", "300", "100", "300", "200"}), 0);
        ASSERT_TRUE(waitOnTop("SettingsFrameView")) << player->log();
        ASSERT_TRUE(player->idle());
    }
    // Waiting for idle after each tap lets tests chain taps: the next one meets the page that the
    // last one opened. Where the player exits or must not settle, tests send the tap through ctl
    // instead.
    void tap(int x, int y) {
        ASSERT_EQ(player->ctl({"tap", S(x), S(y)}), 0);
        ASSERT_TRUE(player->idle());
    }
    void tapTile(int code) {
        // The place comes from the view's own tile table, so a tile that moves needs no change
        // here.
        const FrameTile* t = SettingsFrameView::tileFor(code);
        ASSERT_NE(nullptr, t);
        tap(t->x + t->width / 2, t->y + t->height / 2);
    }
    void tapRow(int row) { tap(240, test::rowCentreY(row)); }
    void back() { tap(40, 36); }
    // Starts from now playing and leaves it to the caller to wait for whatever the row opens,
    // since that differs from row to row.
    void openSystemRow(int row) {
        openSettings();
        tapTile(SettingsFrameView::FN_SYSTEM);
        ASSERT_TRUE(waitOnTop("OptionView"));
        tapRow(row);
    }
    // The panel's pixels in a rectangle.
    std::string shot(const Rect& r) {
        // Gives four bytes a pixel, row by row, with right and bottom exclusive: a 240 by 100
        // rectangle gives 96000 bytes. The rectangle must lie on the panel, as pixels are read
        // without a bounds check. A failed screenshot gives an empty string.
        PixelHolder p;
        if (!player->screenshot(&p)) return "";
        std::string out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                // Alpha is forced to 255 so that two shots differ only where their colours do.
                uint32_t v = p.pixels[y * p.width + x] | 0xFF000000u;
                out.append(reinterpret_cast<const char*>(&v), 4);
            }
        return out;
    }
    uint32_t pixelAt(int x, int y) {
        PixelHolder p;
        if (!player->screenshot(&p)) return 0;
        return p.pixels[y * p.width + x];
    }
    bool heard(const std::string& title) { return hearsSong(root, wav, title); }
    // The namespace is spelled out because this member hides the function of the same name.
    bool silentFor(int ms) { return e2e::silentFor(wav, ms); }

    // Declared first so that it is destroyed last: the player object goes before the directory
    // holding its root, log and sound.
    test::TempDir host;
    std::string root, log, wav;
    std::unique_ptr<PlayerRun> player;
};

}  // namespace

TEST_F(SettingsFlow, GaplessOnIsStoredAndTheNextSongFollowsWithoutAGap) {
    // The queue has to be in the root before the player starts, so boot() does not fit here.
    root = makeDemoRoot(host.path() + "/root");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(usedBefore(root));
    ASSERT_TRUE(queueSongs(root, {"Seamless I", "Seamless II", "Seamless III"}));
    start();
    openSettings();
    tapTile(SettingsFrameView::FN_GAPLESS);
    ASSERT_TRUE(waitOnTop("OptionView"));
    // Row 2 turns gapless on, stored as 5000; row 1, tapped at the end, turns it off.
    tapRow(2);
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_gapless") == "5000"; }, 5000));
    back();
    ASSERT_TRUE(waitOnTop("SettingsFrameView"));
    tap(40, 40);
    ASSERT_TRUE(waitOnTop("PlayingView"));
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    // Play began on the first queued song, so hearing the second means the change of song has
    // taken place; the log line then tells that it went the gapless way.
    EXPECT_TRUE(heard("Seamless II"));
    EXPECT_TRUE(player->logShows("gaplessPlay sucess", 8000)) << player->log();

    // Off again: stored as 0.
    openSettings();
    tapTile(SettingsFrameView::FN_GAPLESS);
    tapRow(1);
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_gapless") == "0"; }, 5000));
}

TEST_F(SettingsFlow, ReplayGainAlbumModeIsReachedFromGaplessAndKeptOverARestart) {
    const int kReplayGainRow = 4, kModeRow = 0, kAlbumRow = 3;
    // From the top of the album row to the top of the next, so a change in any other row cannot
    // alter the comparison.
    const Rect albumRow(0, test::rowTop(kAlbumRow), 480, test::rowTop(kAlbumRow + 1));
    boot();
    EXPECT_EQ("", noteValue(root, "system_replaygain_mode")) << "off, never stored";
    openSettings();
    tapTile(SettingsFrameView::FN_GAPLESS);
    ASSERT_TRUE(waitOnTop("OptionView"));
    tapRow(kReplayGainRow);
    tapRow(kModeRow);
    // Taken before the choice, on the same page, as the picture the chosen row must differ from.
    const std::string unchosen = shot(albumRow);
    tapRow(kAlbumRow);
    // The stored value is not the row number: row 3 stores 2.
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_replaygain_mode") == "2"; }, 5000));
    const std::string chosen = shot(albumRow);
    EXPECT_NE(unchosen, chosen) << "the album row shows it is in force";
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000));
    // Read once the process has ended, so the value is known to have outlived it.
    EXPECT_EQ("2", noteValue(root, "system_replaygain_mode"));

    start();
    openSettings();
    tapTile(SettingsFrameView::FN_GAPLESS);
    ASSERT_TRUE(waitOnTop("OptionView"));
    tapRow(kReplayGainRow);
    tapRow(kModeRow);
    // Compared with the picture from before the quit, which shows that the page reads the stored
    // mode back and does not merely keep it in the store.
    EXPECT_EQ(chosen, shot(albumRow)) << "album still in force after the restart";
    EXPECT_EQ("2", noteValue(root, "system_replaygain_mode"));
}

TEST_F(SettingsFlow, PlayModeFilterAndGainLandWhereTheyAct) {
    boot();
    const Rect modeButton(400, 567, 473, 613);
    // Taken before the settings open, while now playing still shows the old mode.
    const std::string inOrder = shot(modeButton);
    openSettings();
    tapTile(SettingsFrameView::FN_PLAY_MODE);
    tapRow(2);  // shuffle
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_play_mode") == "2"; }, 5000));
    back();
    tap(40, 40);
    ASSERT_TRUE(waitOnTop("PlayingView"));
    EXPECT_NE(inOrder, shot(modeButton)) << "now playing shows the new mode";

    openSettings();
    struct Case {
        const char* what;
        int tile, row;
        const char* node;
        const char* want;
    } cases[] = {
        {"filter on", SettingsFrameView::FN_FILTER, 2, board::kCodecFilter, "1"},
        {"filter off", SettingsFrameView::FN_FILTER, 1, board::kCodecFilter, "0"},
    };
    // On comes before off, so the 0 read last has to replace a 1 seen just before. The back at the
    // end of each round returns to the home, where the next tile is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapTile(c.tile);
        tapRow(c.row);
        EXPECT_TRUE(eventually([&] { return readNode(root, c.node) == c.want; }, 5000))
            << readNode(root, c.node);
        back();
    }
    // Gain low takes 12 steps off the level the codec is given; high gives them back.
    const std::string high = readNode(root, board::kCodecVolume);
    tapTile(SettingsFrameView::FN_GAIN);
    tapRow(2);
    // The stored value shows that the choice was taken before the codec node is read.
    EXPECT_TRUE(
        eventually([&] { return noteValue(root, "system_gaingital_filter") == "0"; }, 5000));
    const std::string low = readNode(root, board::kCodecVolume);
    EXPECT_NE(high, low);
    // The level is the node's number modulo 1000. If high gain read 2060, the level would be 60
    // and low gain would have to read 48 in its last three digits.
    const int level = atoi(high.c_str()) % 1000;
    EXPECT_EQ(atoi(low.c_str()) % 1000, level - 12) << high << " -> " << low;
    // The whole node text must return to what it was, the digits above the level included.
    tapRow(1);
    EXPECT_TRUE(eventually([&] { return readNode(root, board::kCodecVolume) == high; }, 5000));
}

TEST_F(SettingsFlow, UsbAudioStopsPlaybackAndShowsTheUsbScreen) {
    boot();
    const std::string title = player->shownTitle();
    ASSERT_EQ(player->ctl({"key", "play", "tap"}), 0);
    // Sound is required first, so that the silence checked later means playback stopped, not that
    // it never began.
    ASSERT_TRUE(heard(title));
    openSettings();
    tapTile(SettingsFrameView::FN_USB_MODE);
    tapRow(2);
    EXPECT_TRUE(waitOnTop("USBView")) << player->log();
    EXPECT_TRUE(silentFor(1000)) << "playback stopped";
    EXPECT_EQ(readNode(root, board::kCodecMode), "3");
    // Back to the player: the USB page shows mass storage again.
    tap(240, 650);
    EXPECT_TRUE(waitOnTop("OptionView")) << player->log();
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_usb_mode") == "1"; }, 5000));
}

TEST_F(SettingsFlow, JapaneseTurnsTheSettingsIntoJapaneseGlyphsAndBack) {
    boot();
    openSettings();
    const Rect title(0, 0, 240, 100);
    const Rect labels(19, 380, 461, 420);
    // The English pictures are kept to tell that the other languages differ and that the last
    // choice brings back exactly the same pixels.
    const std::string english = shot(title);
    const std::string englishLabels = shot(labels);
    tapTile(SettingsFrameView::FN_SYSTEM);
    tapRow(ROW_LANGUAGE);
    ASSERT_TRUE(waitOnTop("OptionView"));
    // On this page the row number and the stored id are the same.
    struct Case {
        int row;
        const char* id;
    } cases[] = {{3, "3"}, {4, "4"}};  // Japanese, Korean
    std::string shots[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].id);
        tapRow(cases[i].row);
        EXPECT_TRUE(
            eventually([&] { return noteValue(root, "system_language_id") == cases[i].id; }, 5000));
        // Two steps: from the languages to the system page, then to the settings home.
        back();
        back();
        ASSERT_TRUE(waitOnTop("SettingsFrameView"));
        shots[i] = shot(title);
        EXPECT_NE(english, shots[i]);
        EXPECT_NE(englishLabels, shot(labels)) << "the tiles too";
        // Opens the language page again, where the next round, and after the loop the return to
        // row 0, expect to be.
        tapTile(SettingsFrameView::FN_SYSTEM);
        tapRow(ROW_LANGUAGE);
    }
    // Missing glyphs would all be the same box: two scripts drawing alike would be boxes.
    EXPECT_NE(shots[0], shots[1]);
    tapRow(0);
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_language_id") == "0"; }, 5000));
    back();
    back();
    ASSERT_TRUE(waitOnTop("SettingsFrameView"));
    EXPECT_EQ(english, shot(title));
    EXPECT_EQ(englishLabels, shot(labels));
}

TEST_F(SettingsFlow, ABacklightTimeOfThirtySecondsBlanksAfterThirtySecondsOfItsClock) {
    boot();
    openSystemRow(ROW_TIMERS);
    // The first tap opens the backlight page, the second picks its first choice.
    tapRow(0);  // backlight
    tapRow(0);  // 30 seconds
    EXPECT_TRUE(
        eventually([&] { return noteValue(root, "system_backlight_off_time") == "30000"; }, 5000));
    const Rect all(0, 0, 480, 800);
    const std::string black(480 * 800 * 4, '\0');
    // Looks at the three colour bytes of each pixel and skips the fourth, which shot sets to 255
    // and which would never be zero.
    auto blank = [&] {
        std::string s = shot(all);
        for (size_t i = 0; i < s.size(); i += 4)
            if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 0) return false;
        return true;
    };
    // The player's clock is moved on rather than waited for: 25000 ms stays under the 30000
    // chosen, and 6000 more makes 31000, just past it.
    ASSERT_EQ(player->ctl({"clock", "advance", "25000"}), 0);
    // Something that must not happen cannot be polled for, so the player gets a little time in
    // which it could wrongly blank.
    for (int i = 0; i < 10; ++i) pause20();
    EXPECT_FALSE(blank()) << "25 seconds are not enough";
    ASSERT_EQ(player->ctl({"clock", "advance", "6000"}), 0);
    EXPECT_TRUE(eventually(blank, 5000)) << player->log();

    // The idle power-off page stores its choice in milliseconds, "never" as -1.
    ASSERT_EQ(player->ctl({"key", "power", "tap"}), 0);
    EXPECT_TRUE(eventually([&] { return !blank(); }, 5000));
    // Back to the timers page, whose row 1 is the idle power-off; its row 4 is "never".
    back();
    tapRow(1);
    tapRow(4);
    EXPECT_TRUE(
        eventually([&] { return noteValue(root, "system_auto_power_off_time") == "-1"; }, 5000));
    back();
    // The third timer, forced power-off: its row 1 is 30 minutes, stored as 1800000 ms.
    tapRow(2);
    tapRow(1);
    EXPECT_TRUE(eventually(
        [&] { return noteValue(root, "system_force_power_off_time") == "1800000"; }, 5000));
}

TEST_F(SettingsFlow, RescanOfTheFirstCardShowsTheScannerAndRefillsTheLibrary) {
    boot();
    const long long songs = musicRows(root);
    ASSERT_GT(songs, 0);
    const std::string db = root + "/data/tavro.db";
    // All row ids in order as one text. A song removed and added again under a new id would leave
    // the count alone but change this.
    const std::string idsSql = "select group_concat(_id) from (select _id from music order by _id)";
    const std::string ids = queryText(db, idsSql);
    const std::vector<std::string> queue = savedQueue(root);
    ASSERT_GT(queue.size(), 2u);
    openSystemRow(ROW_RESCAN);
    tapRow(0);
    EXPECT_TRUE(player->logShows("RescanLibrarySelected", 5000));
    // The scan shows its progress on now playing, which comes back at once.
    EXPECT_TRUE(waitOnTop("PlayingView")) << player->log();
    EXPECT_TRUE(player->logShows("MEDIA_SCANNER_END", 30000)) << player->log();
    EXPECT_EQ(musicRows(root), songs) << "refilled";
    // Nothing on the card changed: every song keeps its row.
    EXPECT_EQ(ids, queryText(db, idsSql));
    // The queue is as it was, stored at once and at the quit.
    EXPECT_TRUE(eventually([&] { return savedQueue(root) == queue; }, 5000));
    EXPECT_FALSE(player->logShows("mOptionView not NULL", 1)) << "the page closed";
    // The settings open again on a new option page.
    openSettings();
    tapTile(SettingsFrameView::FN_SYSTEM);
    EXPECT_TRUE(waitOnTop("OptionView"));
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000));
    EXPECT_EQ(queue, savedQueue(root));
}

TEST_F(SettingsFlow, AFullRescanThePowerCutShortKeepsTheLibraryAndIsFinishedAtTheNextStart) {
    // The copies must be on the second card before it is inserted, so the root is built by hand.
    root = makeDemoRoot(host.path() + "/root");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(usedBefore(root));
    // The copies give the second card's scan enough work to be cut in the middle; a scan that
    // still ended first is caught by the log check after the cut.
    ASSERT_TRUE(songCopies(root + "/cards/sd2/Copies", 40));
    start();
    // The second card joins the library by its dialog.
    ASSERT_EQ(player->ctl({"card", "insert", "2"}), 0);
    ASSERT_TRUE(waitOnTop("SDInsertView")) << player->log();
    // The dialog's left button, at (132, 460), accepts; the right one, at (332, 460), declines.
    tap(32 + 100, 200 + 300 - 40);
    ASSERT_TRUE(player->logShows("MEDIA_SCANNER_END", 30000)) << player->log();
    // The 40 copies and two other songs on that card.
    ASSERT_EQ(42, musicRows(root, "where path like '/mnt/external_sd/%'"));
    // A song of the first card is deleted from it by a computer.
    const std::string gone = songFile(root, kNoiseSuite[2]);
    ASSERT_FALSE(gone.empty());
    ASSERT_EQ(0, std::remove(gone.c_str()));
    // Read from the library, not the card, so the song just deleted is still in it.
    std::map<std::string, std::string> before = songValues(root);
    ASSERT_GT(before.size(), 45u);

    // All cards, cut while the second card is scanned: the first one is done by then.
    openSystemRow(ROW_RESCAN);
    // Taken after the page is open and before the tap, so that searches from here see only what
    // the rescan logs.
    const size_t rescanLog = player->log().size();
    // Tapped without waiting for the screen to settle: the scan starts at once.
    ASSERT_EQ(player->ctl({"tap", "240", S(test::rowCentreY(2))}), 0);
    // The card's scan at its insertion logged the same line: only the rescan's counts.
    ASSERT_TRUE(
        player->cutPowerWhenLogShows("path=/mnt/external_sd##############", 30000, rescanLog))
        << player->log();
    // The scanner's closing line must be absent, or the power was cut after the scan had finished
    // and the test would prove nothing.
    ASSERT_EQ(std::string::npos,
              player->log().find("sendMsgEnd:dismissView MediaScannerView", rescanLog))
        << player->log().substr(rescanLog);
    // The library as the cut left it. The deleted song is passed over, since either state is right
    // for it at this point; every other song must still have its row.
    std::map<std::string, std::string> cut = songValues(root);
    for (const auto& song : before)
        if (song.first.find(kNoiseSuite[2]) == std::string::npos) {
            EXPECT_EQ(1u, cut.count(song.first)) << song.first << " was lost";
        }

    // The first run logged MEDIA_SCANNER_END too; with the old log gone, the line found below can
    // only come from the new run, which takes up the scan without a tap.
    std::remove(log.c_str());
    start();
    EXPECT_TRUE(player->logShows("the scan of null was cut short", 5000)) << player->log();
    EXPECT_TRUE(player->logShows("MEDIA_SCANNER_END", 60000)) << player->log();
    std::map<std::string, std::string> after = songValues(root);
    EXPECT_EQ(before.size() - 1, after.size());
    for (const auto& song : before) {
        if (song.first.find(kNoiseSuite[2]) != std::string::npos) {
            EXPECT_EQ(0u, after.count(song.first)) << "the deleted song is gone";
            continue;
        }
        // The index operator adds an empty entry for a song that is missing, which is why the
        // sizes are compared before this loop.
        EXPECT_EQ(song.second, after[song.first]) << song.first;
    }
}

TEST_F(SettingsFlow, TheBrightnessSliderWritesTheBacklightNode) {
    boot();
    openSystemRow(ROW_BRIGHTNESS);
    ASSERT_TRUE(waitOnTop("BrightnessView")) << player->log();
    const char* node = board::kBacklight;
    // Near the slider's right end, then near its left. The node is held to a bound, not an exact
    // level, so a pixel more or less does not matter.
    tap(448, 355);
    EXPECT_TRUE(eventually([&] { return atoi(readNode(root, node).c_str()) >= 190; }, 5000))
        << readNode(root, node);
    tap(27, 355);
    EXPECT_TRUE(eventually([&] { return atoi(readNode(root, node).c_str()) <= 40; }, 5000))
        << readNode(root, node);
    EXPECT_TRUE(eventually([&] { return !noteValue(root, "system_bright").empty(); }, 5000));
    back();
    EXPECT_TRUE(waitOnTop("OptionView"));
}

TEST_F(SettingsFlow, ACardWallpaperIsTheFourthRowAndChosenTheBackgroundOfTheHome) {
    root = makeDemoRoot(host.path() + "/root");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(usedBefore(root));
    ASSERT_TRUE(test::ffmpeg({"-f", "lavfi", "-i", "color=c=0x40C040:s=480x800", "-frames:v", "1"},
                             root + "/cards/sd2/wallpaper.png"));
    start();
    // The second card comes in; its songs are not wanted now.
    ASSERT_EQ(player->ctl({"card", "insert", "2"}), 0);
    ASSERT_TRUE(waitOnTop("SDInsertView")) << player->log();
    // The right button, which declines the scan.
    tap(32 + 300, 200 + 300 - 40);
    ASSERT_TRUE(waitOnTop("PlayingView"));

    openSystemRow(ROW_BRIGHTNESS);
    ASSERT_TRUE(waitOnTop("BrightnessView")) << player->log();
    EXPECT_TRUE(player->logShows("count=4%", 5000)) << "the fourth row";
    // The strip is dragged left to show its end, then its last row is chosen.
    ASSERT_EQ(player->ctl({"swipe", "400", "630", "60", "630", "400"}), 0);
    ASSERT_TRUE(player->idle());
    // With the strip at its end, the last wallpaper lies at the right edge; index=3 in the log is
    // the fourth, counted from 0.
    tap(470, 630);
    EXPECT_TRUE(player->logShows("index=3", 5000)) << player->log();
    // The card's picture is stored as 0, not as its index in the strip.
    EXPECT_TRUE(eventually([&] { return noteValue(root, "system_wallper_id") == "0"; }, 5000));
    back();
    back();
    ASSERT_TRUE(waitOnTop("SettingsFrameView"));
    // The picture is one flat colour, so a single pixel of bare background is enough. It is
    // compared with near because decoding may shift a channel slightly: 0x3E for 0x40 still
    // passes.
    EXPECT_TRUE(near(0xFF40C040u, pixelAt(100, 200))) << std::hex << pixelAt(100, 200);
}

TEST_F(SettingsFlow, SystemInformationShowsWhatTheCardsFileSystemsGive) {
    boot();
    struct statvfs st;
    ASSERT_EQ(0, statvfs((root + "/mnt/firstsd/").c_str(), &st));
    // Kilobytes in a gigabyte, as the sizes below are first brought to kilobytes.
    const double gb = 1024.0 * 1024.0;
    // Widened before multiplying, as the byte count may not fit 32 bits: 7864320 blocks of 4096
    // bytes are 32212254720 bytes, or 31457280 KB, shown as "left/30.00G".
    const double totalKb = double(uint64_t(st.f_blocks) * st.f_frsize / 1024);
    char total[32];
    snprintf(total, sizeof total, "left/%.2fG", totalKb / gb);
    openSystemRow(ROW_INFORMATION);
    ASSERT_TRUE(waitOnTop("SystemInfoView")) << player->log();
    ASSERT_TRUE(player->logShows("card 1: ", 5000));
    const std::string all = player->log();
    const size_t at = all.find("card 1: ");
    // Just the first card's line, so that the total cannot be matched in the second card's.
    const std::string line = all.substr(at, all.find('\n', at) - at);
    EXPECT_NE(line.find(total), std::string::npos) << line << " wants " << total;
    // Free space moves with other programs' files: near what statvfs says now.
    ASSERT_EQ(0, statvfs((root + "/mnt/firstsd/").c_str(), &st));
    const double freeGb = double(uint64_t(st.f_bavail) * st.f_frsize / 1024) / gb;
    // atof stops at the first character that is not part of a number, so "12.34G left/30.00G"
    // gives the free space, 12.34.
    const double shown = atof(line.c_str() + strlen("card 1: "));
    EXPECT_NEAR(freeGb, shown, 0.5) << line;
    EXPECT_TRUE(player->logShows("card 2: 0.00G left/0.00G", 1000)) << "no second card";
    back();
    EXPECT_TRUE(waitOnTop("OptionView"));
}

TEST_F(SettingsFlow, FactoryResetAnsweredYesHandsOverToRecovery) {
    boot();
    openSystemRow(ROW_RESET);
    ASSERT_TRUE(waitOnTop("MessageView")) << player->log();
    // No first: the page stays.
    tap(32 + 300, 200 + 300 - 40);
    ASSERT_TRUE(waitOnTop("OptionView"));
    // Declining must leave no command for recovery.
    EXPECT_TRUE(test::readFile(root + "/cache/recovery/command").empty());
    tapRow(ROW_RESET);
    ASSERT_TRUE(waitOnTop("MessageView"));
    // Sent through ctl because the player exits on this answer, and tap() would then ask an ended
    // player whether it is idle.
    ASSERT_EQ(player->ctl({"tap", S(32 + 100), S(200 + 300 - 40)}), 0);
    EXPECT_EQ(player->waitEnd(20000), 0);
    // Read after the player has ended, so the command is complete by then.
    EXPECT_EQ(test::readFile(root + "/cache/recovery/command"), "--wipe_all");
    EXPECT_TRUE(player->logShows("board exit 2", 1000)) << "rebooted into recovery";
}

TEST_F(SettingsFlow, BackFromEveryDepthReturnsPageByPageToNowPlaying) {
    boot();
    openSystemRow(ROW_TIMERS);
    tapRow(0);  // backlight, depth 2
    // Pages at each depth share the class name OptionView, so the top screen cannot tell that the
    // deeper page opened; the log can.
    ASSERT_TRUE(player->logShows("mOptionView oncreate", 1000));
    // The first back leaves the backlight choices for the timers, the second leaves the timers for
    // the system page.
    back();
    back();
    EXPECT_TRUE(waitOnTop("OptionView")) << "the system page";
    back();
    EXPECT_TRUE(waitOnTop("SettingsFrameView"));
    // The equaliser, balance and music information screens close back to the home too.
    struct Case {
        int tile;
        const char* screen;
    } cases[] = {{SettingsFrameView::FN_EQUALISER, "EqView"},
                 {SettingsFrameView::FN_BALANCE, "BalanceView"},
                 {SettingsFrameView::FN_MUSIC_INFO, "MusicInfoView"}};
    // Each round starts and ends on the settings home, where the next tile is tapped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        tapTile(c.tile);
        EXPECT_TRUE(waitOnTop(c.screen)) << player->topScreen();
        back();
        EXPECT_TRUE(waitOnTop("SettingsFrameView"));
    }
    // A swipe to the right goes back to now playing; so does the back corner.
    ASSERT_EQ(player->ctl({"swipe", "100", "420", "400", "420", "200"}), 0);
    EXPECT_TRUE(waitOnTop("PlayingView")) << player->log();
    // The swipe has left the settings, so they are opened again to try the back corner.
    openSettings();
    tap(40, 40);
    EXPECT_TRUE(waitOnTop("PlayingView"));
}
