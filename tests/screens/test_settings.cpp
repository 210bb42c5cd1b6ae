// The settings home, the option pages of the settings tree and the brightness and system
// information screens in the now-playing tests' world: the real touch reader, dispatch
// and repaint on the offscreen display, the device and power managers on the root's board
// nodes and the real key-value store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/BoardLayout.h"
#include "tests/screens/test_playing_fixture.h"
#include "tests/support/ListRows.h"
// After the shell's header: linux/input.h names its keys as macros.
#include "device/DeviceManager.h"
#include "device/PowerManager.h"
#include "graphics/GraphicSystem.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/AppServices.h"
#include "runtime/Note.h"
#include "screens/common/TitleView.h"
#include "screens/library/MusicInfoView.h"
#include "screens/playing/BalanceView.h"
#include "screens/playing/EqView.h"
#include "screens/settings/BrightnessView.h"
#include "screens/settings/OptionPages.h"
#include "screens/settings/OptionView.h"
#include "screens/settings/SettingsFrameView.h"
#include "screens/settings/SystemInfoView.h"
#include "screens/settings/WallPaperListAdapter.h"
#include "widgets/ListView.h"
#include "widgets/TextView.h"
#include "widgets/Trackbar.h"

namespace tavro {
namespace test {
namespace {

// Works the settings screens by touch and checks that a choice reaches the object it governs, the
// stored notes and the row shown as selected. SetUp opens the settings home in English over the
// first built-in wallpaper; from there a tile opens a screen or an option page, and option() gives
// that page while it is open and null afterwards. Several tests are tables run in sequence on one
// device and playing list, so a case can start from what the one before it left. Some settings
// outlive a test, which is why several tests put them back at the end.
class Settings : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        gGraphicSystem.setLanguage(0);
        gPlayer.mWallpaperId = IMG_BUILT_IN_WALLPAPER_1;
        gPlayer.showSettingsFrameView();
        idle();
        home = gPlayer.mSettingsFrameView;
        ASSERT_NE(nullptr, home);
    }
    void TearDown() override {
        // The home is deleted before the base takes its world down, and the player's pointer is
        // cleared so that nothing reaches the deleted view. The language is reset here too because
        // a test may have stopped halfway.
        delete gPlayer.mSettingsFrameView;
        gPlayer.mSettingsFrameView = nullptr;
        home = nullptr;
        gGraphicSystem.setLanguage(0);
        PlayingTest::TearDown();
    }
    void tapTile(int code) {
        const FrameTile* t = SettingsFrameView::tileFor(code);
        ASSERT_NE(nullptr, t);
        tap(t->x + t->width / 2, t->y + t->height / 2);
    }
    // Takes the list as unscrolled: the y depends on the row number alone.
    void tapRow(int row) { tap(240, rowCentreY(row)); }
    void tapBack() { tap(40, 36); }
    View* top() { return gViewManager.mViewZAxis.getBaseView(); }
    OptionView* option() { return home->optionView(); }
    // -1 stands both for no option page and for a page with no selected row. The number is the
    // param of the selected record.
    int selectedRow() {
        ListItem* r = option() != nullptr ? option()->list()->getSelectedRecord() : nullptr;
        return r != nullptr ? r->param : -1;
    }
    // The pixels of a rectangle of the panel, row by row.
    std::vector<uint32_t> capture(const Rect& r) {
        // Lets pending repaints finish first, otherwise the old picture could be read. Right and
        // bottom are exclusive: 19 to 461 by 380 to 420 gives 442 x 40 = 17680 pixels.
        idle();
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(pixel(x, y));
        return out;
    }
    void writeDeviceFile(const std::string& devicePath, const std::string& bytes) {
        std::string host = world.root.at(devicePath);
        makeDirs(host.substr(0, host.rfind('/')));
        ASSERT_TRUE(writeFile(host, bytes));
    }
    void removeDeviceFile(const std::string& devicePath) { sysUnlink(devicePath.c_str()); }

    SettingsFrameView* home = nullptr;
};

TEST_F(Settings, EveryTileOpensItsScreenOrPageAndBackReturnsHome) {
    struct Case {
        int tile;
        const wchar_t* screen;   // the name of the screen on top
        const OptionPage* page;  // for the option page
    } cases[] = {
        {SettingsFrameView::FN_EQUALISER, L"EqView", nullptr},
        {SettingsFrameView::FN_BALANCE, L"BalanceView", nullptr},
        {SettingsFrameView::FN_GAPLESS, L"OptionView", &kGaplessPage},
        {SettingsFrameView::FN_GAIN, L"OptionView", &kGainPage},
        {SettingsFrameView::FN_USB_MODE, L"OptionView", &kUsbModePage},
        {SettingsFrameView::FN_PLAY_MODE, L"OptionView", &kPlayModePage},
        {SettingsFrameView::FN_FILTER, L"OptionView", &kFilterPage},
        {SettingsFrameView::FN_SYSTEM, L"OptionView", &kSystemPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        SCOPED_TRACE(c.tile);
        tapTile(c.tile);
        View* shown = top();
        ASSERT_NE(nullptr, shown);
        EXPECT_STREQ(c.screen, shown->getText());
        EXPECT_EQ(shown, gViewManager.mViewZAxis.getActive());
        if (c.page != nullptr) {
            ASSERT_NE(nullptr, option());
            EXPECT_EQ(c.page, option()->currentPage());
            EXPECT_EQ(c.page->title, option()->titleBar()->title());
            EXPECT_EQ(c.page->count, option()->list()->getItemCount());
        }
        tapBack();
        EXPECT_EQ(home, top()) << "the screen closed and was deleted";
        EXPECT_EQ(home, gViewManager.mViewZAxis.getActive());
        // The home must drop its pointers along with the closed screen, or these getters would
        // hand out a deleted view.
        EXPECT_EQ(nullptr, home->eqView());
        EXPECT_EQ(nullptr, home->balanceView());
        EXPECT_EQ(nullptr, option());
    }
    // The music information tile: the playing song's information, closed back home.
    tapTile(SettingsFrameView::FN_MUSIC_INFO);
    ASSERT_NE(nullptr, home->musicInfoView());
    EXPECT_EQ(static_cast<View*>(home->musicInfoView()), top());
    tapBack();
    EXPECT_EQ(home, top());
    EXPECT_EQ(nullptr, home->musicInfoView());
}

TEST_F(Settings, BackReturnsPageByPageAndClosesAtTheFirstPage) {
    tapTile(SettingsFrameView::FN_SYSTEM);
    ASSERT_NE(nullptr, option());
    tapRow(2);  // timers
    EXPECT_EQ(&kTimersPage, option()->currentPage());
    // Depth counts the pages left behind: 0 on the system page, 1 on the timers, 2 on the
    // backlight. Back takes one off, and at 0 it closes the screen.
    EXPECT_EQ(1, option()->depth());
    tapRow(0);  // backlight
    EXPECT_EQ(&kBacklightPage, option()->currentPage());
    EXPECT_EQ(2, option()->depth());
    EXPECT_EQ(STR_BACKLIGHT_OFF, option()->titleBar()->title());

    tapBack();
    EXPECT_EQ(&kTimersPage, option()->currentPage());
    tapBack();
    EXPECT_EQ(&kSystemPage, option()->currentPage());
    EXPECT_EQ(0, option()->depth());
    EXPECT_EQ(STR_SYSTEM, option()->titleBar()->title());
    tapBack();
    EXPECT_EQ(nullptr, option());
    EXPECT_EQ(home, top());

    // The back corner of the home goes on to now playing.
    tap(40, 40);
    EXPECT_EQ(static_cast<View*>(view), top());
}

TEST_F(Settings, TheFirmwareUpdateRowIsThereOnlyWithAnUpdateImage) {
    // An image left on the card would add the row from the start and spoil the first count.
    removeDeviceFile("/mnt/external_sd/update.img");
    tapTile(SettingsFrameView::FN_SYSTEM);
    ASSERT_NE(nullptr, option());
    EXPECT_EQ(6, option()->list()->getItemCount());
    tapBack();

    writeDeviceFile("/mnt/external_sd/update.img", "image");
    tapTile(SettingsFrameView::FN_SYSTEM);
    ASSERT_NE(nullptr, option());
    EXPECT_EQ(7, option()->list()->getItemCount());
    tapBack();
    removeDeviceFile("/mnt/external_sd/update.img");
}

TEST_F(Settings, ChoicesApplyAndTheSelectionShowsTheValueInForce) {
    DeviceManager& device = gPlayer.mDeviceManager;
    Playlist* list = gPlayinglist;
    // The sequence matters: the spacer case taps row 0 and expects the kGaplessOn and row 2 that
    // the case before it set. Off follows on for gapless and filter, so that the 0 read back is a
    // change and not the value already there.
    struct Case {
        const char* what;
        int tile;
        int row;
        std::function<int()> value;
        int expected;
        int selected;
    } cases[] = {
        {"gapless on", SettingsFrameView::FN_GAPLESS, 2, [&] { return list->getGapless(); },
         kGaplessOn, 2},
        {"gapless spacer", SettingsFrameView::FN_GAPLESS, 0, [&] { return list->getGapless(); },
         kGaplessOn, 2},
        {"gapless off", SettingsFrameView::FN_GAPLESS, 1, [&] { return list->getGapless(); }, 0, 1},
        {"filter on", SettingsFrameView::FN_FILTER, 2,
         [&] { return world.nodeValue(board::kCodecFilter); }, 1, 2},
        {"filter off", SettingsFrameView::FN_FILTER, 1,
         [&] { return world.nodeValue(board::kCodecFilter); }, 0, 1},
        {"gain low", SettingsFrameView::FN_GAIN, 2, [&] { return device.getGainFilter(); }, 0, 2},
        {"gain high", SettingsFrameView::FN_GAIN, 1, [&] { return device.getGainFilter(); }, 1, 1},
        {"shuffle", SettingsFrameView::FN_PLAY_MODE, 2, [&] { return list->getPlayMode(); },
         PLAY_SHUFFLE, 2},
        {"in order", SettingsFrameView::FN_PLAY_MODE, 0, [&] { return list->getPlayMode(); },
         PLAY_IN_ORDER, 0},
        {"usb debugging", SettingsFrameView::FN_USB_MODE, 3, [&] { return device.getUsbMode(); }, 3,
         3},
        {"usb storage", SettingsFrameView::FN_USB_MODE, 1, [&] { return device.getUsbMode(); }, 1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapTile(c.tile);
        ASSERT_NE(nullptr, option());
        tapRow(c.row);
        // Asks the object or the board node that holds the value, then the page, so a selection
        // that moved without effect fails.
        EXPECT_EQ(c.expected, c.value());
        EXPECT_EQ(c.selected, selectedRow()) << "the row of the value in force";
        tapBack();
        // Opened again, the page starts on the same row.
        tapTile(c.tile);
        EXPECT_EQ(c.selected, selectedRow());
        tapBack();
    }
}

TEST_F(Settings, ReplayGainChoicesAreStoredAndThePlayingListAppliesThem) {
    enum { ROW_MODE, ROW_PREAMP, ROW_UNTAGGED, ROW_CLIP };
    const int kReplayGainRow = 4;  // on the gapless page
    Playlist* list = gPlayinglist;
    ASSERT_EQ(RG_OFF, list->getReplayGain().mode) << "off until chosen";
    // Levels are in hundredths of a decibel: +3 dB is 300, -6 dB is -600. Track comes last among
    // the modes and -6 dB last among the preamps; the checks after the loop expect just those
    // values.
    struct Case {
        const char* what;
        int page;  // row on the ReplayGain page
        int row;
        const char* key;
        std::function<int()> value;
        int expected;
    } cases[] = {
        {"album", ROW_MODE, 3, "system_replaygain_mode", [&] { return list->getReplayGain().mode; },
         RG_ALBUM},
        {"auto", ROW_MODE, 4, "system_replaygain_mode", [&] { return list->getReplayGain().mode; },
         RG_AUTO},
        {"track", ROW_MODE, 2, "system_replaygain_mode", [&] { return list->getReplayGain().mode; },
         RG_TRACK},
        {"preamp +3 dB", ROW_PREAMP, 4, "system_replaygain_preamp",
         [&] { return list->getReplayGain().preampMb; }, 300},
        {"preamp -6 dB", ROW_PREAMP, 1, "system_replaygain_preamp",
         [&] { return list->getReplayGain().preampMb; }, -600},
        {"untagged -9 dB", ROW_UNTAGGED, 4, "system_replaygain_untagged",
         [&] { return list->getReplayGain().untaggedMb; }, -900},
        {"clip prevention off", ROW_CLIP, 1, "system_replaygain_clip",
         [&] { return list->getReplayGain().preventClip; }, 0},
        {"clip prevention on", ROW_CLIP, 2, "system_replaygain_clip",
         [&] { return list->getReplayGain().preventClip; }, 1},
    };
    tapTile(SettingsFrameView::FN_GAPLESS);
    tapRow(kReplayGainRow);
    ASSERT_EQ(&kReplayGainPage, option()->currentPage());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapRow(c.page);
        tapRow(c.row);
        EXPECT_EQ(c.expected, c.value());
        // A value none of the cases expects, so a key that was not read cannot pass by chance.
        int stored = -12345;
        EXPECT_EQ(1, gAppServices->note()->getInt(c.key, &stored));
        EXPECT_EQ(c.expected, stored);
        EXPECT_EQ(c.row, selectedRow()) << "the row of the value in force";
        // Back to the ReplayGain page and in again: the selection must come from the setting, not
        // from the tap just made.
        tapBack();
        tapRow(c.page);
        EXPECT_EQ(c.row, selectedRow()) << "reopened on the stored choice";
        tapBack();
    }
    // The other parts are kept by each choice.
    const ReplayGainSetting& now = list->getReplayGain();
    EXPECT_EQ(RG_TRACK, now.mode);
    EXPECT_EQ(-600, now.preampMb);
    EXPECT_EQ(-900, now.untaggedMb);
    // The spacer changes nothing; a value not offered selects no row.
    tapRow(ROW_PREAMP);
    tapRow(0);
    EXPECT_EQ(-600, list->getReplayGain().preampMb);
    tapBack();
    // A copy with one part changed; 150 is +1.5 dB, which the page has no row for.
    ReplayGainSetting odd = now;
    odd.preampMb = 150;
    list->setReplayGain(odd);
    tapRow(ROW_PREAMP);
    EXPECT_EQ(-1, selectedRow());
    // The playing list is global, so the odd preamp would otherwise go on into later tests.
    list->setReplayGain(ReplayGainSetting());
}

TEST_F(Settings, TimerRowsStoreMillisecondsAndOpenOnTheStoredChoice) {
    PowerManager& power = gPlayer.mPowerManager;
    // The getters give milliseconds: a backlight time of 30 seconds reads as 30000, two hours of
    // sleep timer as 7200000. -1 is passed on unscaled. Each timer gets two different values, so
    // its second choice is a real change. The setters at the end take seconds, 30 for the same
    // 30000.
    struct Case {
        int timer;  // row on the timers page
        int row;
        const char* what;
        std::function<int()> stored;
        int ms;
    } cases[] = {
        {0, 0, "backlight", [&] { return power.getBacklightOffTime(); }, 30000},
        {0, 4, "backlight", [&] { return power.getBacklightOffTime(); }, 600000},
        {1, 4, "idle power-off", [&] { return power.getAutoPowerOffTime(); }, -1},
        {1, 2, "idle power-off", [&] { return power.getAutoPowerOffTime(); }, 1200000},
        {2, 3, "sleep timer", [&] { return power.getForcePowerOffTime(); }, 7200000},
        {2, 0, "sleep timer", [&] { return power.getForcePowerOffTime(); }, -1},
    };
    tapTile(SettingsFrameView::FN_SYSTEM);
    tapRow(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " row " << c.row);
        tapRow(c.timer);
        tapRow(c.row);
        EXPECT_EQ(c.ms, c.stored());
        EXPECT_EQ(c.row, selectedRow());
        tapBack();
        tapRow(c.timer);
        EXPECT_EQ(c.row, selectedRow()) << "reopened on the stored choice";
        tapBack();
    }
    power.setBacklightOffTime(30);
    power.setAutoPowerOffTime(1200);
    power.setForcePowerOffTime(-1);
}

TEST_F(Settings, ATimeNotInTheTableSelectsNoRow) {
    // 45000 ms is 45 s, which the table lacks; 30000 is its first entry. -1 is itself an entry of
    // the idle table, at row 4, while 0 matches nothing in the sleep table. As a result, -1 means
    // no row.
    EXPECT_EQ(-1, timerRow(kBacklightSeconds, 5, 45000));
    EXPECT_EQ(0, timerRow(kBacklightSeconds, 5, 30000));
    EXPECT_EQ(4, timerRow(kIdlePowerOffSeconds, 5, -1));
    EXPECT_EQ(-1, timerRow(kSleepTimerSeconds, 4, 0));
}

TEST_F(Settings, ALanguageSwitchRedrawsEveryScreenOnTheStack) {
    // Part of the home's tiles and, below, the first three rows of the system page: text that a
    // language switch must change.
    const Rect tileLabels(19, 380, 461, 420);
    const std::vector<uint32_t> englishHome = capture(tileLabels);
    tapTile(SettingsFrameView::FN_SYSTEM);
    const Rect rows(0, rowTop(0), 480, rowTop(3));
    const std::vector<uint32_t> englishRows = capture(rows);
    tapRow(0);
    ASSERT_EQ(&kLanguagePage, option()->currentPage());
    EXPECT_EQ(0, selectedRow());
    tapRow(3);  // Japanese
    EXPECT_EQ(3, gGraphicSystem.getLanguage());
    EXPECT_EQ(3, selectedRow());
    int note = -1;
    EXPECT_TRUE(gPlayer.getNoteInt("system_language_id", &note));
    EXPECT_EQ(3, note);
    tapBack();
    // The system page was open under the language page and is not opened again, so a difference
    // proves it was redrawn where it stood.
    EXPECT_NE(englishRows, capture(rows)) << "the system page's rows in Japanese";
    tapBack();
    EXPECT_NE(englishHome, capture(tileLabels)) << "the home's tiles in Japanese";

    tapTile(SettingsFrameView::FN_SYSTEM);
    tapRow(0);
    tapRow(0);  // English
    EXPECT_EQ(0, gGraphicSystem.getLanguage());
    tapBack();
    // Equal to the pixel after the return to English: nothing of the Japanese text may stay
    // behind.
    EXPECT_EQ(englishRows, capture(rows));
    tapBack();
    EXPECT_EQ(englishHome, capture(tileLabels));
}

TEST_F(Settings, TheBrightnessSliderWritesTheBacklight) {
    // 149 is the level that belongs to 70 per cent: 30 + 171 * 70 / 100 = 30 + 119 in whole
    // numbers. The test sets 70 again at its end.
    world.setNode(board::kBacklight, "149");
    tapTile(SettingsFrameView::FN_SYSTEM);
    tapRow(1);
    ASSERT_NE(nullptr, option()->child());
    BrightnessView* screen = static_cast<BrightnessView*>(option()->child());
    EXPECT_EQ(screen, top());
    Trackbar* slider = screen->slider();
    EXPECT_EQ(gPlayer.mDeviceManager.getBrightness(), slider->getValue());
    // Dragged to the right end and to the left end.
    for (int x : {448, 27}) {
        SCOPED_TRACE(x);
        // Starts 10 pixels into the thumb at its present place; the second drag begins where the
        // first ended, so a fixed start would miss it.
        drag(slider->mRect.left + slider->thumbPosition().x + 10, 355, x, 355, 20);
        const int value = slider->getValue();
        EXPECT_EQ(value, gPlayer.mDeviceManager.getBrightness());
        // The percentage maps to 30 to 201: 0 per cent still writes 30, and 100 writes 30 + 171.
        EXPECT_EQ(30 + 171 * value / 100, world.nodeValue(board::kBacklight));
    }
    tapBack();
    EXPECT_EQ(nullptr, option()->child()) << "closed and deleted";
    EXPECT_EQ(static_cast<View*>(option()), top());
    gPlayer.mDeviceManager.setBrightness(70);
}

// Colours equal but for the rounding of a picture's colour conversion.
bool near(uint32_t a, uint32_t b) {
    // Goes over the low three bytes and leaves the alpha alone. Up to 8 apart passes: 0x40 against
    // 0x48 counts as equal, against 0x49 it does not.
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

// PNG bytes whose header claims a size (the pixels are garbage).
std::string pngClaiming(uint32_t width, uint32_t height) {
    // PNG numbers are big-endian: 60000 is written 00 00 EA 60.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is mixed in without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The length counts the data alone, while the checksum covers type and data. It has to be
        // right, or a decoder could refuse the chunk for its checksum before it came to the size.
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    // The explicit 5 is needed because the literal holds zero bytes, at which a plain string would
    // end. With it the header data comes to 4 + 4 + 5 = 13 bytes.
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
           chunk("IEND", "");
}

TEST_F(Settings, TheWallpaperStripOffersTheCardPictureOnlyWhenItDecodes) {
    // Two plain colours, so that the thumbnail tells which card's picture was taken.
    const std::string green = audioFixture(
        "wall-green.png", {"-f", "lavfi", "-i", "color=c=0x40C040:s=480x800", "-frames:v", "1"});
    const std::string red = audioFixture(
        "wall-magenta.png", {"-f", "lavfi", "-i", "color=c=0xC020C0:s=480x800", "-frames:v", "1"});
    const std::string greenBytes = readFile(green);
    const std::string redBytes = readFile(red);
    const std::string good = greenBytes;
    // Three rows are the built-in pictures, a fourth the card's. The external card wins when both
    // have one. The bad files fail in different ways: cut to a third, not an image, and a header
    // asking for 60000 x 60000 pixels, 14.4 billion bytes at four bytes each.
    struct Case {
        const char* what;
        std::string external, first;  // "" none
        int rows;
        uint32_t colour;  // of the picture, when there is one
    } cases[] = {
        {"no file", "", "", 3, 0},
        {"the external card's", greenBytes, "", 4, 0xFF40C040u},
        {"the external card first", greenBytes, redBytes, 4, 0xFF40C040u},
        {"only the first card's", "", redBytes, 4, 0xFFC020C0u},
        {"truncated", greenBytes.substr(0, greenBytes.size() / 3), "", 3, 0},
        {"not a picture", "wallpaper", "", 3, 0},
        {"a header claiming 60000 x 60000", pngClaiming(60000, 60000), "", 3, 0},
    };
    tapTile(SettingsFrameView::FN_SYSTEM);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both go before each case, or the file of the last one could still be offered.
        removeDeviceFile("/mnt/external_sd/wallpaper.png");
        removeDeviceFile("/mnt/firstsd/wallpaper.png");
        if (!c.external.empty()) writeDeviceFile("/mnt/external_sd/wallpaper.png", c.external);
        if (!c.first.empty()) writeDeviceFile("/mnt/firstsd/wallpaper.png", c.first);
        // The brightness screen is opened afresh in each pass, after the files are in place, so
        // the strip reflects them.
        tapRow(1);
        BrightnessView* screen = static_cast<BrightnessView*>(option()->child());
        ASSERT_NE(nullptr, screen);
        EXPECT_EQ(c.rows, screen->strip()->getItemCount());
        EXPECT_EQ(c.rows == 4, !gPlayer.cardWallpaper().isEmpty());
        if (c.rows == 4) {
            const PixelHolder& thumb = screen->adapter()->thumbnail();
            ASSERT_FALSE(thumb.isEmpty());
            EXPECT_EQ(WallPaperListAdapter::kItemWidth, thumb.width);
            EXPECT_EQ(WallPaperListAdapter::kItemHeight, thumb.height);
            // The pixel at column 100 of row 100, inside the picture; decoding and scaling may
            // shift its colour a little, hence near().
            EXPECT_TRUE(near(c.colour, thumb.pixels[thumb.width * 100 + 100]))
                << std::hex << thumb.pixels[thumb.width * 100 + 100];
        }
        tapBack();
    }
    removeDeviceFile("/mnt/external_sd/wallpaper.png");
    removeDeviceFile("/mnt/firstsd/wallpaper.png");
    // Loads again with the files gone, so the player does not keep a picture that the card no
    // longer has.
    gPlayer.loadWallpaper();
}

TEST_F(Settings, ChoosingTheCardPictureMakesItTheBackgroundOfTheHome) {
    const std::string green = audioFixture(
        "wall-green.png", {"-f", "lavfi", "-i", "color=c=0x40C040:s=480x800", "-frames:v", "1"});
    writeDeviceFile("/mnt/external_sd/wallpaper.png", readFile(green));
    tapTile(SettingsFrameView::FN_SYSTEM);
    tapRow(1);
    BrightnessView* screen = static_cast<BrightnessView*>(option()->child());
    ASSERT_NE(nullptr, screen);
    ASSERT_EQ(4, screen->strip()->getItemCount());
    // Rows 0-2 choose the built-in pictures, row 3 the card's.
    for (int row : {1, 3}) {
        SCOPED_TRACE(row);
        // Row 1 goes first, so that the step to row 3 is a change from another chosen picture. The
        // handler is called directly, without a touch on the strip.
        screen->onNotify(screen->strip(), ListView::NOTIFY_TAP, row);
        EXPECT_EQ(WallPaperListAdapter::rowWallpaper(row), gPlayer.mWallpaperId);
        int note = -1;
        EXPECT_TRUE(gPlayer.getNoteInt("system_wallper_id", &note));
        EXPECT_EQ(gPlayer.mWallpaperId, note);
    }
    // 0 is the id that stands for the card's picture; the loop ended on its row.
    EXPECT_EQ(0, gPlayer.mWallpaperId);
    tapBack();
    tapBack();
    ASSERT_EQ(home, top());
    idle();
    // Between the title and the tiles only the wallpaper shows.
    EXPECT_TRUE(near(0xFF40C040u, pixel(100, 200))) << std::hex << pixel(100, 200);
    // The counter-check: with a built-in picture the same point must lose the green, so the match
    // above came from the card's file.
    gPlayer.setWallpaperId(IMG_BUILT_IN_WALLPAPER_1);
    idle();
    EXPECT_FALSE(near(0xFF40C040u, pixel(100, 200)));
    removeDeviceFile("/mnt/external_sd/wallpaper.png");
    gPlayer.loadWallpaper();
}

TEST_F(Settings, CardSpaceIsShownInGigabytesFromSixtyFourBitSizes) {
    // Sizes are in kilobytes and 1048576 of them make a G: 7864320 gives 7.50. 244140625 blocks of
    // 4096 bytes are 976562500 KB, or 931.32.
    struct Case {
        uint64_t availableKb, totalKb;
        const char* text;
    } cases[] = {
        {7864320, 15728640, "7.50G left/15.00G"},
        {0, 0, "0.00G left/0.00G"},
        {SystemInfoView::kilobytes(244140625, 4096), SystemInfoView::kilobytes(268435456, 4096),
         "931.32G left/1024.00G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[80];
        SystemInfoView::formatSpace(c.availableKb, c.totalKb, text, sizeof text);
        EXPECT_STREQ(c.text, text);
    }
    // A 1 TB card of 4 KB blocks: 2^28 blocks, whose product passes 32 bits.
    EXPECT_EQ(uint64_t(1) << 30, SystemInfoView::kilobytes(uint64_t(1) << 28, 4096));
}

TEST_F(Settings, SystemInformationShowsModelVersionAndBothCards) {
    tapTile(SettingsFrameView::FN_SYSTEM);
    tapRow(4);
    SystemInfoView* screen = static_cast<SystemInfoView*>(option()->child());
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(screen, top());
    EXPECT_STREQ("KT30", screen->row(0)->getValue());
    EXPECT_STREQ("V1.4.2", screen->row(1)->getValue());
    // Card 1 is on row 2 and card 2 on row 3, after model and version. The expected text is worked
    // out with the screen's own functions, as the sizes depend on the storage the test runs on.
    for (int card = 1; card <= 2; ++card) {
        SCOPED_TRACE(card);
        uint64_t available = 0, total = 0;
        SystemInfoView::cardSpace(card, &available, &total);
        char text[80];
        SystemInfoView::formatSpace(available, total, text, sizeof text);
        EXPECT_STREQ(text, screen->row(1 + card)->getValue());
    }
    tapBack();
    EXPECT_EQ(nullptr, option()->child());
}

}  // namespace
}  // namespace test
}  // namespace tavro
