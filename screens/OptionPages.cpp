/*
 * Describes the option screens as constant tables and supplies the functions behind them. A page
 * holds its title, its rows, an init function that selects the row of the current setting, and a
 * select function that acts on the chosen row; either may be null. The settings themselves live in
 * the device and power managers, the playing list and the graphics system, so init reads them from
 * there and select writes them back, then has the view show the current value. Rescan and system
 * rows start actions instead. currentSystemPage chooses between two system pages that share one
 * row table.
 */
#include "screens/OptionPages.h"

#include <sys/stat.h>

#include "device/Recovery.h"
#include "graphics/GraphicSystem.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "screens/BrightnessView.h"
#include "screens/Player.h"
#include "screens/PlayingView.h"
#include "screens/SystemInfoView.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

// Row texts (resource string ids).
enum RowString {
    STR_SPACER = 0,
    // The play mode table also uses the three ids after this one, by adding 1 to 3.
    STR_PLAY_IN_ORDER = 13,
    STR_GAPLESS_OFF = 17,
    STR_GAPLESS_ON = 18,
    STR_LANGUAGE = 31,
    STR_BRIGHTNESS = 32,
    STR_TIMERS = 33,
    STR_SYSTEM_INFO = 34,
    STR_BACKLIGHT = 35,
    STR_IDLE_POWER_OFF = 41,
    STR_FACTORY_RESET = 97,
    STR_FACTORY_RESET_ASK = 98,
    STR_FIRMWARE_UPDATE = 101,
    STR_FIRMWARE_UPDATE_ASK = 102,
    STR_SLEEP_TIMER = 112,
    STR_RESCAN = 118,
    // The USB table adds 1 and 2 to this id for its other modes, so the three texts must stay
    // consecutive.
    STR_USB_STORAGE = 121,
    STR_FILTER_ON = 125,
    STR_FILTER_OFF = 126,
    STR_RESCAN_CARD1 = 134,
    STR_RESCAN_CARD2 = 135,
    STR_RESCAN_ALL = 136,
    STR_GAIN_LOW = 140,
    STR_GAIN_HIGH = 141,
};

// Page titles.
const int kGaplessTitle = 10;
const int kUsbModeTitle = 120;
const int kPlayModeTitle = 9;
const int kFilterTitle = 124;
const int kGainTitle = 133;
const int kSystemTitle = 12;

// Equals the index of the third row in kUsbRows, since a row's index is the mode sent to the
// device.
const int kUsbAudioMode = 2;

DeviceManager& device() {
    return gPlayer.mDeviceManager;
}

PowerManager& power() {
    return gPlayer.mPowerManager;
}

void select(OptionView* view, int row) {
    // Does nothing while the view has no list. The row is passed on unchecked, including the -1
    // that timerRow answers for a value without a row.
    if (view->list() != nullptr) view->list()->setSelection(row);
}

// --- gapless ---

void gaplessInit(OptionView* view, const OptionPage*) {
    // Row 0 is the spacer, so off is row 1 and on is row 2. Without a playing list the page shows
    // off.
    const bool on = gPlayinglist != nullptr && gPlayinglist->getGapless() > 0;
    select(view, on ? 2 : 1);
}

void gaplessSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    // Every text but the "on" one means off here, so the spacer has to be kept out or choosing it
    // would turn gapless off.
    if (gPlayinglist != nullptr && entry->string != STR_SPACER)
        gPlayinglist->setGapless(entry->string == STR_GAPLESS_ON ? kGaplessOn : 0);
    view->showCurrentValue();
}

// --- USB mode ---

void usbInit(OptionView* view, const OptionPage*) {
    // The spacer at row 0 makes row numbers equal to modes 1 to 3, so no translation is needed.
    select(view, device().getUsbMode());
}

void usbSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    const int mode = entry->index;
    // Leaves out the spacer, whose index 0 is not a mode this page sets.
    if (mode >= 1 && mode <= 3) {
        device().setUSBComputerConnectionMode(mode);
        device()._setVolume();
        // Only this mode stops playback and opens the USB view; the other two just change the
        // connection.
        if (mode == kUsbAudioMode) {
            if (gPlayinglist != nullptr) gPlayinglist->stopPlayback();
            gPlayer.showUSBView();
        }
    }
    view->showCurrentValue();
}

// --- play mode ---

void playModeInit(OptionView* view, const OptionPage*) {
    select(view, gPlayinglist != nullptr ? gPlayinglist->getPlayMode() : 0);
}

void playModeSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (gPlayinglist != nullptr) gPlayinglist->setPlayMode(entry->index);
    // The playing view shows the mode too and is told of the change, if it exists.
    if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->updatePlayMode();
    view->showCurrentValue();
}

// --- digital filter and gain ---

void filterInit(OptionView* view, const OptionPage*) {
    select(view, device().getDigitalFilter() != 0 ? 2 : 1);
}

void filterSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    // Matched by text, because row numbers and values differ: "on" is row 2 but is stored as 1.
    // The spacer matches neither test and changes nothing.
    if (entry->string == STR_FILTER_OFF) device().setDigitalFilter(0);
    if (entry->string == STR_FILTER_ON) device().setDigitalFilter(1);
    view->showCurrentValue();
}

void gainInit(OptionView* view, const OptionPage*) {
    // The rows run high, then low, the reverse of the filter page's off and on, so a nonzero
    // setting selects row 1 here.
    select(view, device().getGainFilter() != 0 ? 1 : 2);
}

void gainSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (entry->string == STR_GAIN_HIGH) device().setGainFilter(1);
    if (entry->string == STR_GAIN_LOW) device().setGainFilter(0);
    view->showCurrentValue();
}

// --- language ---

void languageInit(OptionView* view, const OptionPage*) {
    select(view, gGraphicSystem.getLanguage());
}

void languageSelect(OptionView* view, const OptionPage* page, const OptionEntry* entry) {
    // A row's index is the language id. The page's own count is the limit, so with fourteen rows
    // ids 0 to 13 pass.
    if (entry->index >= 0 && entry->index < page->count) gPlayer.setLanguageId(entry->index);
    view->showCurrentValue();
}

// --- timers ---

void backlightInit(OptionView* view, const OptionPage*) {
    // The table is in seconds and the power manager's answer in milliseconds; timerRow bridges the
    // two.
    select(view, timerRow(kBacklightSeconds, 5, power().getBacklightOffTime()));
}

void backlightSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    // The index picks from kBacklightSeconds, so this limit, the array's length and the row table
    // must change together.
    if (entry->index >= 0 && entry->index < 5)
        power().setBacklightOffTime(kBacklightSeconds[entry->index]);
    view->showCurrentValue();
}

void idleInit(OptionView* view, const OptionPage*) {
    select(view, timerRow(kIdlePowerOffSeconds, 5, power().getAutoPowerOffTime()));
}

void idleSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (entry->index >= 0 && entry->index < 5)
        power().setAutoPowerOffTime(kIdlePowerOffSeconds[entry->index]);
    view->showCurrentValue();
}

void sleepInit(OptionView* view, const OptionPage*) {
    select(view, timerRow(kSleepTimerSeconds, 4, power().getForcePowerOffTime()));
}

void sleepSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    // Four entries here, not five as in the other two timers; row 0 sends -1.
    if (entry->index >= 0 && entry->index < 4)
        power().setForcePowerOffTime(kSleepTimerSeconds[entry->index]);
    view->showCurrentValue();
}

// --- rescan ---

void rescanSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    const char* path = nullptr;
    if (entry->string == STR_RESCAN_CARD1) path = "/mnt/firstsd";
    if (entry->string == STR_RESCAN_CARD2) path = "/mnt/external_sd";
    // A real string and not a null pointer, so it passes the check below and reaches
    // startVolumeScan.
    if (entry->string == STR_RESCAN_ALL) path = "null";  // empty the library, both cards
    if (path == nullptr) return;
    // Scans run one after another: a running one is asked to stop and given its second.
    const bool running = gMediaProvider.isVolumeScanRunning() != 0;
    // The running state was read before this call, since afterwards it could no longer tell
    // whether a scan had to be interrupted.
    gMediaProvider.stopMediaScanner();
    LOG_INFO("RescanLibrarySelected");
    // Holds up the calling thread for a full second, but only when a scan was under way.
    if (running) tavro::sleep(1000);
    gMediaProvider.startVolumeScan(path);
    gPlayer.mLibraryChanged = 1;
    gPlayer.showPlayingView();
    view->postMessage(view, VM_DESTROY, 0, 0);
}

// --- system ---

bool updateImagePresent() {
    struct stat st;
    // A failed stat counts as no image, and so does a directory or other non-regular file of that
    // name.
    return sysStat(kUpdateImage, &st) == 0 && S_ISREG(st.st_mode);
}

void systemSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    // Handles the rows that carry no page of their own. Language, timers and rescan have a page
    // pointer in kSystemRows and no case here.
    switch (entry->string) {
        case STR_BRIGHTNESS:
            view->openChild(
                new BrightnessView(L"Brightness", view, nullptr, View::STYLE_SCREEN, 1));
            break;
        case STR_SYSTEM_INFO:
            view->openChild(
                new SystemInfoView(L"SystemInfo", view, nullptr, View::STYLE_SCREEN, 1));
            break;
        case STR_FACTORY_RESET:
            // Only answer 2 goes ahead; any other leaves the device as it is.
            if (gPlayer.messageView(STR_FACTORY_RESET_ASK, 1) == 2) recovery();
            break;
        case STR_FIRMWARE_UPDATE:
            if (gPlayer.messageView(STR_FIRMWARE_UPDATE_ASK, 1) != 2) break;
            // The card may have gone while the question waited.
            if (updateImagePresent())
                install();
            else
                LOG_ERROR("no update image at %s", kUpdateImage);
            break;
        default:
            break;
    }
}

// --- the tables ---

const OptionEntry kGaplessRows[] = {
    {0, 0, STR_SPACER, 1, nullptr},
    {1, 0, STR_GAPLESS_OFF, 1, nullptr},
    {2, 0, STR_GAPLESS_ON, 1, nullptr},
};

const OptionEntry kUsbRows[] = {
    {0, 0, STR_SPACER, 1, nullptr},
    {1, 0, STR_USB_STORAGE, 1, nullptr},
    {2, 0, STR_USB_STORAGE + 1, 1, nullptr},
    {3, 0, STR_USB_STORAGE + 2, 1, nullptr},
};

const OptionEntry kPlayModeRows[] = {
    {0, 2297, STR_PLAY_IN_ORDER, 0, nullptr},
    {1, 2296, STR_PLAY_IN_ORDER + 1, 0, nullptr},
    {2, 2299, STR_PLAY_IN_ORDER + 2, 0, nullptr},
    {3, 2298, STR_PLAY_IN_ORDER + 3, 0, nullptr},
};

const OptionEntry kFilterRows[] = {
    {0, 0, STR_SPACER, 1, nullptr},
    {1, 0, STR_FILTER_OFF, 1, nullptr},
    {2, 0, STR_FILTER_ON, 1, nullptr},
};

const OptionEntry kGainRows[] = {
    {0, 0, STR_SPACER, 1, nullptr},
    {1, 0, STR_GAIN_HIGH, 1, nullptr},
    {2, 0, STR_GAIN_LOW, 1, nullptr},
};

// The index is the language id, while the text ids follow no order (48 comes before 47). Sorting
// the rows by text would break the match with languageInit and languageSelect.
const OptionEntry kLanguageRows[] = {
    {0, 0, 48, 0, nullptr},   {1, 0, 47, 0, nullptr},   {2, 0, 49, 0, nullptr},
    {3, 0, 50, 0, nullptr},   {4, 0, 51, 0, nullptr},   {5, 0, 52, 0, nullptr},
    {6, 0, 53, 0, nullptr},   {7, 0, 54, 0, nullptr},   {8, 0, 55, 0, nullptr},
    {9, 0, 110, 0, nullptr},  {10, 0, 111, 0, nullptr}, {11, 0, 117, 0, nullptr},
    {12, 0, 127, 0, nullptr}, {13, 0, 129, 0, nullptr},
};

// Row i stands for kBacklightSeconds[i], so both must keep the same order.
const OptionEntry kBacklightRows[] = {
    {0, 0, 36, 0, nullptr}, {1, 0, 37, 0, nullptr}, {2, 0, 38, 0, nullptr},
    {3, 0, 39, 0, nullptr}, {4, 0, 40, 0, nullptr},
};

const OptionEntry kIdlePowerOffRows[] = {
    {0, 0, 42, 0, nullptr}, {1, 0, 43, 0, nullptr}, {2, 0, 44, 0, nullptr},
    {3, 0, 45, 0, nullptr}, {4, 0, 46, 0, nullptr},
};

const OptionEntry kSleepTimerRows[] = {
    {0, 0, 113, 0, nullptr},
    {1, 0, 114, 0, nullptr},
    {2, 0, 115, 0, nullptr},
    {3, 0, 116, 0, nullptr},
};

// Only the addresses of the pages are stored, so it does not matter that they are defined further
// down.
const OptionEntry kTimerRows[] = {
    {0, 0, STR_BACKLIGHT, 0, &kBacklightPage},
    {1, 0, STR_IDLE_POWER_OFF, 0, &kIdlePowerOffPage},
    {2, 0, STR_SLEEP_TIMER, 0, &kSleepTimerPage},
};

const OptionEntry kRescanRows[] = {
    {0, 0, STR_RESCAN_CARD1, 0, nullptr},
    {1, 0, STR_RESCAN_CARD2, 0, nullptr},
    {2, 0, STR_RESCAN_ALL, 0, nullptr},
};

// The firmware update row must stay last: kSystemPage hides it by counting one row fewer. A new
// row belongs before it.
const OptionEntry kSystemRows[] = {
    {0, 2325, STR_LANGUAGE, 0, &kLanguagePage}, {1, 2322, STR_BRIGHTNESS, 0, nullptr},
    {2, 2327, STR_TIMERS, 0, &kTimersPage},     {3, 2328, STR_RESCAN, 0, &kRescanPage},
    {4, 2329, STR_SYSTEM_INFO, 0, nullptr},     {5, 2324, STR_FACTORY_RESET, 0, nullptr},
    {6, 2323, STR_FIRMWARE_UPDATE, 0, nullptr},
};

// Takes the length from the array's type at compile time, so a page's count follows its table. A
// plain pointer would not compile.
template <size_t N>
constexpr int32_t rows(const OptionEntry (&)[N]) {
    return int32_t(N);
}

}  // namespace

const int kBacklightSeconds[5] = {30, 60, 180, 300, 600};
const int kIdlePowerOffSeconds[5] = {300, 600, 1200, 1800, -1};
const int kSleepTimerSeconds[4] = {-1, 1800, 3600, 7200};

// Finds the row whose time equals the stored one. For kBacklightSeconds, 180000 matches 180 * 1000
// and gives row 2; 45000 matches nothing and gives -1.
int timerRow(const int* seconds, int count, int storedMs) {
    for (int i = 0; i < count; ++i) {
        // A negative entry stands for -1 itself and must not be scaled: -1000 would never equal a
        // stored -1.
        const int ms = seconds[i] < 0 ? -1 : seconds[i] * 1000;
        if (ms == storedMs) return i;
    }
    return -1;
}

const OptionPage kGaplessPage = {0,           kGaplessTitle, rows(kGaplessRows), kGaplessRows,
                                 gaplessInit, gaplessSelect};
const OptionPage kUsbModePage = {0, kUsbModeTitle, rows(kUsbRows), kUsbRows, usbInit, usbSelect};
const OptionPage kPlayModePage = {
    0, kPlayModeTitle, rows(kPlayModeRows), kPlayModeRows, playModeInit, playModeSelect};
const OptionPage kFilterPage = {0,           kFilterTitle, rows(kFilterRows),
                                kFilterRows, filterInit,   filterSelect};
const OptionPage kGainPage = {0, kGainTitle, rows(kGainRows), kGainRows, gainInit, gainSelect};
// Without the firmware update row: the first six.
const OptionPage kSystemPage = {0,           kSystemTitle, rows(kSystemRows) - 1,
                                kSystemRows, nullptr,      systemSelect};
const OptionPage kSystemPageWithUpdate = {0,           kSystemTitle, rows(kSystemRows),
                                          kSystemRows, nullptr,      systemSelect};
const OptionPage kLanguagePage = {
    0, STR_LANGUAGE, rows(kLanguageRows), kLanguageRows, languageInit, languageSelect};
// Needs neither function: its rows only lead to the three timer pages, and there is no value to
// select.
const OptionPage kTimersPage = {0, STR_TIMERS, rows(kTimerRows), kTimerRows, nullptr, nullptr};
const OptionPage kBacklightPage = {
    0, STR_BACKLIGHT, rows(kBacklightRows), kBacklightRows, backlightInit, backlightSelect};
const OptionPage kIdlePowerOffPage = {
    0, STR_IDLE_POWER_OFF, rows(kIdlePowerOffRows), kIdlePowerOffRows, idleInit, idleSelect};
const OptionPage kSleepTimerPage = {
    0, STR_SLEEP_TIMER, rows(kSleepTimerRows), kSleepTimerRows, sleepInit, sleepSelect};
// No init function, because a rescan is an action and has no current setting to mark.
const OptionPage kRescanPage = {0,           STR_RESCAN, rows(kRescanRows),
                                kRescanRows, nullptr,    rescanSelect};

const OptionPage* currentSystemPage() {
    // Looks at the file system on every call, so a page fetched earlier does not change when the
    // image appears or goes. systemSelect therefore checks again before installing.
    return updateImagePresent() ? &kSystemPageWithUpdate : &kSystemPage;
}

}  // namespace tavro
