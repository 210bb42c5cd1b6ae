/*
 * Builds the settings pages as constant tables linked through their subPage pointers, and supplies
 * the callbacks that read and write the settings. OptionView runs a page's initialise callback,
 * which turns the stored value into a row number and selects that row. For a tapped row without a
 * sub-page it runs select, which in the value pages stores the choice and then has the view run
 * initialise again, so the highlighted row follows what the owner of the setting reports and not
 * the tap. The ReplayGain pages share one pair of callbacks and the timer pages another, each
 * finding its values in a small table keyed by page address.
 */
#include "screens/settings/OptionPages.h"

#include "device/Recovery.h"
#include "graphics/GraphicSystem.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "screens/playing/PlayingView.h"
#include "screens/settings/BrightnessView.h"
#include "screens/settings/LanguageSelectedView.h"
#include "screens/settings/SystemInfoView.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

// An entry without text: an empty spacer row.
const int kSpacer = 0;

// The row of STR_USB_MODE_DAC in kUsbRows. usbSelect passes row numbers on as mode numbers, so
// this value has to move together with that row.
const int kUsbAudioMode = 2;

DeviceManager& device() {
    return gPlayer.mDeviceManager;
}

PowerManager& power() {
    return gPlayer.mPowerManager;
}

// The row may be -1, when the stored value is none of the page's choices. The list exists only
// after the view's onCreate; before that the call does nothing.
void select(OptionView* view, int row) {
    if (view->list() != nullptr) view->list()->setSelection(row);
}

// --- gapless ---

void gaplessInit(OptionView* view, const OptionPage*) {
    // A missing playlist counts as off. Row 0 is a spacer, so off is row 1 and on is row 2.
    const bool on = gPlayinglist != nullptr && gPlayinglist->getGapless() > 0;
    select(view, on ? 2 : 1);
}

// The ReplayGain row has a sub-page and so never arrives here, but the spacers do, and they must
// not change the setting. Each other string except STR_GAPLESS_ON switches gapless off, so a
// further choice row would need a case of its own.
void gaplessSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (gPlayinglist != nullptr && entry->string != kSpacer)
        gPlayinglist->setGapless(entry->string == STR_GAPLESS_ON ? kGaplessOn : 0);
    view->showCurrentValue();
}

// --- ReplayGain ---

// Each ReplayGain page: the value of each choice row (from firstRow on) and the part of
// the setting it sets.
struct GainPage {
    // The key: gainPage compares this address with the page on show.
    const OptionPage* page;
    const int* values;
    int count;
    int firstRow;
    // A pointer to member, so that one pair of callbacks can read and write a different part of
    // the setting for each page.
    int ReplayGainSetting::*field;
};

// In the order of kReplayGainModeRows after its spacer: index 2, RG_ALBUM, belongs to row 3.
const int kGainModes[] = {RG_OFF, RG_TRACK, RG_ALBUM, RG_AUTO};
const int kClipChoices[] = {0, 1};

// Each count has to equal the length of its value array, and the choices have to fill the page
// from firstRow on: four modes from row 1 take rows 1 to 4.
const GainPage kGainPages[] = {
    {&kReplayGainModePage, kGainModes, 4, 1, &ReplayGainSetting::mode},
    {&kReplayGainPreampPage, kReplayGainPreampMb, 5, 1, &ReplayGainSetting::preampMb},
    {&kReplayGainUntaggedPage, kReplayGainUntaggedMb, 5, 1, &ReplayGainSetting::untaggedMb},
    {&kReplayGainClipPage, kClipChoices, 2, 1, &ReplayGainSetting::preventClip},
};

// Compares addresses and not contents, so a copy of a page would not be found. The answer is null
// for a page that is not in the table.
const GainPage* gainPage(const OptionPage* page) {
    for (const GainPage& g : kGainPages)
        if (g.page == page) return &g;
    return nullptr;
}

// Looks the stored value up among the page's choices and adds firstRow. A preamp of 300 is at
// index 3 of kReplayGainPreampMb, so row 1 + 3 = 4, "+3 dB", is selected.
void replayGainInit(OptionView* view, const OptionPage* page) {
    const GainPage* g = gainPage(page);
    if (g == nullptr || gPlayinglist == nullptr) return;
    const int value = gPlayinglist->getReplayGain().*(g->field);
    // Stays -1 when the stored value is none of the choices, such as a preamp of 100.
    int row = -1;
    for (int i = 0; i < g->count; ++i)
        if (g->values[i] == value) row = g->firstRow + i;
    select(view, row);
}

void replayGainSelect(OptionView* view, const OptionPage* page, const OptionEntry* entry) {
    const GainPage* g = gainPage(page);
    // The reverse of the sum in replayGainInit. The spacer, row 0, gives -1 and fails the range
    // check below; row 5 of the untagged page gives 4, which stands for -1200.
    const int choice = entry->index - (g != nullptr ? g->firstRow : 0);
    if (g != nullptr && gPlayinglist != nullptr && choice >= 0 && choice < g->count) {
        // One field is changed in a copy and the whole setting is handed back, so the values
        // chosen on the other ReplayGain pages are kept.
        ReplayGainSetting setting = gPlayinglist->getReplayGain();
        setting.*(g->field) = g->values[choice];
        gPlayinglist->setReplayGain(setting);
    }
    view->showCurrentValue();
}

// --- USB mode ---

void usbInit(OptionView* view, const OptionPage*) {
    // The mode number serves as the row number; the spacer in row 0 makes modes 1 to 3 fall on
    // rows 1 to 3.
    select(view, device().getUsbMode());
}

void usbSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    const int mode = entry->index;
    // Keeps a tap on the spacer, row 0, from being set as a mode.
    if (mode >= 1 && mode <= 3) {
        device().setUSBComputerConnectionMode(mode);
        device()._setVolume();
        // For the DAC row only: playback is ended before the USB screen is brought up.
        if (mode == kUsbAudioMode) {
            if (gPlayinglist != nullptr) gPlayinglist->stopPlayback();
            gPlayer.showUSBView();
        }
    }
    view->showCurrentValue();
}

// --- play mode ---

void playModeInit(OptionView* view, const OptionPage*) {
    // This page has no spacer, so the play mode is the row number itself: mode 2 is the shuffle
    // row. Without a playlist the first row is selected.
    select(view, gPlayinglist != nullptr ? gPlayinglist->getPlayMode() : 0);
}

void playModeSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (gPlayinglist != nullptr) gPlayinglist->setPlayMode(entry->index);
    // The playing screen need not exist at this point; when it does, it is told at once and does
    // not have to find the change by itself.
    if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->updatePlayMode();
    view->showCurrentValue();
}

// --- digital filter and gain ---

void filterInit(OptionView* view, const OptionPage*) {
    // Any value other than 0 counts as on. After the spacer come off in row 1 and on in row 2.
    select(view, device().getDigitalFilter() != 0 ? 2 : 1);
}

// Goes by string id and not by row, so a spacer matches neither case and changes nothing.
// filterInit does rely on the row order, so moving the rows means changing it too.
void filterSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (entry->string == STR_DIGITAL_FILTER_OFF) device().setDigitalFilter(0);
    if (entry->string == STR_DIGITAL_FILTER_ON) device().setDigitalFilter(1);
    view->showCurrentValue();
}

void gainInit(OptionView* view, const OptionPage*) {
    // The other way round from the filter page: high gain is the value 1 but comes first in the
    // list, so a value other than 0 selects row 1 and 0 selects row 2.
    select(view, device().getGainFilter() != 0 ? 1 : 2);
}

void gainSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    if (entry->string == STR_GAIN_HIGH) device().setGainFilter(1);
    if (entry->string == STR_GAIN_LOW) device().setGainFilter(0);
    view->showCurrentValue();
}

// --- language ---

void languageInit(OptionView* view, const OptionPage*) {
    // The language number is the row number, since the page has no spacer and lists the names in
    // language order.
    select(view, gGraphicSystem.getLanguage());
}

void languageSelect(OptionView* view, const OptionPage* page, const OptionEntry* entry) {
    // The page's own row count is the upper limit, so the check follows the table when a language
    // is added.
    if (entry->index >= 0 && entry->index < page->count) gPlayer.setLanguageId(entry->index);
    view->showCurrentValue();
}

// --- timers ---

// Each timer page: its choices in seconds and the power manager's getter and setter.
struct TimerPage {
    const OptionPage* page;
    const int* seconds;
    int count;
    // Answers in milliseconds, or -1 for off, which is the form timerRow compares with.
    int (PowerManager::*get)() const;
    // Takes seconds, unlike the getter, or -1 for off.
    void (PowerManager::*set)(int seconds);
};

// Each count has to match both the seconds array and the rows of the page: the sleep timer has
// four choices, the other two have five.
const TimerPage kTimerPages[] = {
    {&kBacklightPage, kBacklightSeconds, 5, &PowerManager::getBacklightOffTime,
     &PowerManager::setBacklightOffTime},
    {&kIdlePowerOffPage, kIdlePowerOffSeconds, 5, &PowerManager::getAutoPowerOffTime,
     &PowerManager::setAutoPowerOffTime},
    {&kSleepTimerPage, kSleepTimerSeconds, 4, &PowerManager::getForcePowerOffTime,
     &PowerManager::setForcePowerOffTime},
};

// Finds the timer by page address, as gainPage does, and answers null for a page without one.
const TimerPage* timerPage(const OptionPage* page) {
    for (const TimerPage& t : kTimerPages)
        if (t.page == page) return &t;
    return nullptr;
}

void timerInit(OptionView* view, const OptionPage* page) {
    const TimerPage* t = timerPage(page);
    // A stored 180000 ms on the backlight page equals 180 * 1000 at index 2, so the three minute
    // row is selected.
    if (t != nullptr) select(view, timerRow(t->seconds, t->count, (power().*t->get)()));
}

void timerSelect(OptionView* view, const OptionPage* page, const OptionEntry* entry) {
    const TimerPage* t = timerPage(page);
    // Row and choice share one index: on the idle page row 3 sets 1800 seconds, and row 4 sets -1,
    // which is never.
    if (t != nullptr && entry->index >= 0 && entry->index < t->count)
        (power().*t->set)(t->seconds[entry->index]);
    view->showCurrentValue();
}

// --- rescan ---

void rescanSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    const char* path = nullptr;
    if (entry->string == STR_SCAN_SD_CARD_1) path = "/mnt/firstsd";
    if (entry->string == STR_SCAN_SD_CARD_2) path = "/mnt/external_sd";
    if (entry->string == STR_SCAN_ALL_CARDS) path = "null";  // empty the library, both cards
    // The path "null" is a text and passes this check; only a row with some other string id leaves
    // the pointer itself null, and then nothing is started or closed.
    if (path == nullptr) return;
    // Scans run one after another: a running one is asked to stop and given its second.
    const bool running = gMediaProvider.isVolumeScanRunning() != 0;
    // Whether a scan was running had to be read before this request, because afterwards the answer
    // could already be no and the wait below would be left out.
    gMediaProvider.stopMediaScanner();
    LOG_INFO("RescanLibrarySelected");
    // Blocks the application thread for one second, so the screen does not react meanwhile. The
    // wait is left out when no scan was running.
    if (running) tavro::sleep(1000);
    gMediaProvider.startVolumeScan(path);
    gPlayer.mLibraryChanged = 1;
    gPlayer.showPlayingView();
    // Closes the whole option screen and not just this page. The message is posted because this
    // callback runs inside the view's own onNotify, which still has to return before the view can
    // be deleted.
    view->postMessage(view, VM_DESTROY, 0, 0);
}

// --- system ---

bool updateImagePresent() {
    // Looks at the path on every call and keeps no result, since the card can come or go at any
    // time.
    return sysExists(kUpdateImage);
}

// Language, timers and rescan have sub-pages, which the view opens by itself, so those rows never
// arrive here.
void systemSelect(OptionView* view, const OptionPage*, const OptionEntry* entry) {
    switch (entry->string) {
        case STR_BRIGHTNESS:
            // openChild takes ownership of the new screen, so nothing is deleted here.
            view->openChild(
                new BrightnessView(L"Brightness", view, nullptr, View::STYLE_SCREEN, 1));
            break;
        case STR_SYSTEM_INFORMATION:
            view->openChild(
                new SystemInfoView(L"SystemInfo", view, nullptr, View::STYLE_SCREEN, 1));
            break;
        case STR_FACTORY_RESET:
            // Only the answer 2 goes ahead; with any other the reset is not started.
            if (gPlayer.messageView(STR_FACTORY_RESET_QUESTION, 1) == 2) recovery();
            // Still here (no, or the command file could not be written): the page again.
            view->setActive(view);
            break;
        case STR_FIRMWARE_UPDATE:
            if (gPlayer.messageView(STR_FIRMWARE_UPDATE_QUESTION, 1) == 2) {
                // The card may have gone while the question waited.
                if (updateImagePresent())
                    install();
                else
                    LOG_ERROR("no update image at %s", kUpdateImage);
            }
            // Reached after a refusal, after a missing image and also when install() returns, so
            // in each case the page gets the input back.
            view->setActive(view);
            break;
        default:
            break;
    }
}

// --- the tables ---

const OptionEntry kGaplessRows[] = {
    {0, 0, kSpacer, 1, nullptr},
    {1, 0, STR_GAPLESS_OFF, 1, nullptr},
    {2, 0, STR_GAPLESS_ON, 1, nullptr},
    {3, 0, kSpacer, 1, nullptr},
    {4, 0, STR_REPLAYGAIN, 1, &kReplayGainPage},
};

// Each row opens a page of its own, so none of them needs a value here and kReplayGainPage has no
// callbacks.
const OptionEntry kReplayGainRows[] = {
    {0, 0, STR_REPLAYGAIN_MODE, 0, &kReplayGainModePage},
    {1, 0, STR_REPLAYGAIN_PREAMP, 0, &kReplayGainPreampPage},
    {2, 0, STR_REPLAYGAIN_UNTAGGED, 0, &kReplayGainUntaggedPage},
    {3, 0, STR_REPLAYGAIN_CLIP, 0, &kReplayGainClipPage},
};

// The choices begin at row 1, which is the firstRow in kGainPages. A row added here also needs its
// value in kGainModes and a higher count there.
const OptionEntry kReplayGainModeRows[] = {
    {0, 0, kSpacer, 1, nullptr},
    {1, 0, STR_REPLAYGAIN_OFF, 1, nullptr},
    {2, 0, STR_REPLAYGAIN_TRACK, 1, nullptr},
    {3, 0, STR_REPLAYGAIN_ALBUM, 1, nullptr},
    {4, 0, STR_REPLAYGAIN_AUTO, 1, nullptr},
};

// Numbers read the same in every language.
const OptionEntry kReplayGainPreampRows[] = {
    {0, 0, kSpacer, 1, nullptr},           {1, 0, kSpacer, 1, nullptr, L"-6 dB"},
    {2, 0, kSpacer, 1, nullptr, L"-3 dB"}, {3, 0, kSpacer, 1, nullptr, L"0 dB"},
    {4, 0, kSpacer, 1, nullptr, L"+3 dB"}, {5, 0, kSpacer, 1, nullptr, L"+6 dB"},
};

// Has to stay in the order of kReplayGainUntaggedMb: row 5, "-12 dB", is index 4 of that array,
// -1200.
const OptionEntry kReplayGainUntaggedRows[] = {
    {0, 0, kSpacer, 1, nullptr},           {1, 0, kSpacer, 1, nullptr, L"0 dB"},
    {2, 0, kSpacer, 1, nullptr, L"-3 dB"}, {3, 0, kSpacer, 1, nullptr, L"-6 dB"},
    {4, 0, kSpacer, 1, nullptr, L"-9 dB"}, {5, 0, kSpacer, 1, nullptr, L"-12 dB"},
};

// Row 1 stores 0 and row 2 stores 1, through kClipChoices.
const OptionEntry kReplayGainClipRows[] = {
    {0, 0, kSpacer, 1, nullptr},
    {1, 0, STR_REPLAYGAIN_OFF, 1, nullptr},
    {2, 0, STR_REPLAYGAIN_ON, 1, nullptr},
};

// The row numbers are the mode numbers given to the device, so these rows cannot be reordered or
// lose their spacer without changing usbInit and usbSelect.
const OptionEntry kUsbRows[] = {
    {0, 0, kSpacer, 1, nullptr},
    {1, 0, STR_USB_MODE_MASS_STORAGE, 1, nullptr},
    {2, 0, STR_USB_MODE_DAC, 1, nullptr},
    {3, 0, STR_USB_MODE_ADB, 1, nullptr},
};

// The index of a row is the play mode that playModeSelect stores, so the order is fixed by the
// playlist's mode numbers.
const OptionEntry kPlayModeRows[] = {
    {0, IMG_PLAY_MODE_ROW_IN_ORDER, STR_PLAY_MODE_IN_ORDER, 0, nullptr},
    {1, IMG_PLAY_MODE_ROW_REPEAT_ALL, STR_PLAY_MODE_REPEAT_ALL, 0, nullptr},
    {2, IMG_PLAY_MODE_ROW_SHUFFLE, STR_PLAY_MODE_SHUFFLE, 0, nullptr},
    {3, IMG_PLAY_MODE_ROW_REPEAT_ONE, STR_PLAY_MODE_REPEAT_ONE, 0, nullptr},
};

const OptionEntry kFilterRows[] = {
    {0, 0, kSpacer, 1, nullptr},
    {1, 0, STR_DIGITAL_FILTER_OFF, 1, nullptr},
    {2, 0, STR_DIGITAL_FILTER_ON, 1, nullptr},
};

const OptionEntry kGainRows[] = {
    {0, 0, kSpacer, 1, nullptr},
    {1, 0, STR_GAIN_HIGH, 1, nullptr},
    {2, 0, STR_GAIN_LOW, 1, nullptr},
};

// The index is the language number passed to setLanguageId, so the rows have to keep the order of
// kLanguageNames and cover all fourteen.
const OptionEntry kLanguageRows[] = {
    {0, 0, LanguageSelectedView::kLanguageNames[0], 0, nullptr},
    {1, 0, LanguageSelectedView::kLanguageNames[1], 0, nullptr},
    {2, 0, LanguageSelectedView::kLanguageNames[2], 0, nullptr},
    {3, 0, LanguageSelectedView::kLanguageNames[3], 0, nullptr},
    {4, 0, LanguageSelectedView::kLanguageNames[4], 0, nullptr},
    {5, 0, LanguageSelectedView::kLanguageNames[5], 0, nullptr},
    {6, 0, LanguageSelectedView::kLanguageNames[6], 0, nullptr},
    {7, 0, LanguageSelectedView::kLanguageNames[7], 0, nullptr},
    {8, 0, LanguageSelectedView::kLanguageNames[8], 0, nullptr},
    {9, 0, LanguageSelectedView::kLanguageNames[9], 0, nullptr},
    {10, 0, LanguageSelectedView::kLanguageNames[10], 0, nullptr},
    {11, 0, LanguageSelectedView::kLanguageNames[11], 0, nullptr},
    {12, 0, LanguageSelectedView::kLanguageNames[12], 0, nullptr},
    {13, 0, LanguageSelectedView::kLanguageNames[13], 0, nullptr},
};

// Row by row the labels of kBacklightSeconds: row 1, one minute, goes with 60. A change in one
// table needs the same change in the other.
const OptionEntry kBacklightRows[] = {
    {0, 0, STR_BACKLIGHT_30_SECONDS, 0, nullptr}, {1, 0, STR_BACKLIGHT_1_MINUTE, 0, nullptr},
    {2, 0, STR_BACKLIGHT_3_MINUTES, 0, nullptr},  {3, 0, STR_BACKLIGHT_5_MINUTES, 0, nullptr},
    {4, 0, STR_BACKLIGHT_10_MINUTES, 0, nullptr},
};

const OptionEntry kIdlePowerOffRows[] = {
    {0, 0, STR_AUTO_POWER_OFF_5_MINUTES, 0, nullptr},
    {1, 0, STR_AUTO_POWER_OFF_10_MINUTES, 0, nullptr},
    {2, 0, STR_AUTO_POWER_OFF_20_MINUTES, 0, nullptr},
    {3, 0, STR_AUTO_POWER_OFF_30_MINUTES, 0, nullptr},
    {4, 0, STR_AUTO_POWER_OFF_NEVER, 0, nullptr},
};

// Off comes first here, while the idle page has never as its last row; each follows the place of
// -1 in its own seconds array.
const OptionEntry kSleepTimerRows[] = {
    {0, 0, STR_SLEEP_TIMER_OFF, 0, nullptr},
    {1, 0, STR_SLEEP_TIMER_30_MINUTES, 0, nullptr},
    {2, 0, STR_SLEEP_TIMER_1_HOUR, 0, nullptr},
    {3, 0, STR_SLEEP_TIMER_2_HOURS, 0, nullptr},
};

const OptionEntry kTimerRows[] = {
    {0, 0, STR_BACKLIGHT_OFF, 0, &kBacklightPage},
    {1, 0, STR_AUTO_POWER_OFF, 0, &kIdlePowerOffPage},
    {2, 0, STR_SLEEP_TIMER, 0, &kSleepTimerPage},
};

// rescanSelect goes by string id, so the order of these rows is free.
const OptionEntry kRescanRows[] = {
    {0, 0, STR_SCAN_SD_CARD_1, 0, nullptr},
    {1, 0, STR_SCAN_SD_CARD_2, 0, nullptr},
    {2, 0, STR_SCAN_ALL_CARDS, 0, nullptr},
};

// The firmware update row has to stay last, because kSystemPage hides it by showing one row fewer.
const OptionEntry kSystemRows[] = {
    {0, IMG_SYSTEM_ROW_LANGUAGE, STR_LANGUAGE, 0, &kLanguagePage},
    {1, IMG_SYSTEM_ROW_BRIGHTNESS_AND_WALLPAPER, STR_BRIGHTNESS, 0, nullptr},
    {2, IMG_SYSTEM_ROW_TIMERS, STR_TIMERS, 0, &kTimersPage},
    {3, IMG_SYSTEM_ROW_RESCAN_LIBRARY, STR_RESCAN_LIBRARY, 0, &kRescanPage},
    {4, IMG_SYSTEM_ROW_SYSTEM_INFORMATION, STR_SYSTEM_INFORMATION, 0, nullptr},
    {5, IMG_SYSTEM_ROW_FACTORY_RESET, STR_FACTORY_RESET, 0, nullptr},
    {6, IMG_SYSTEM_ROW_FIRMWARE_UPDATE, STR_FIRMWARE_UPDATE, 0, nullptr},
};

// Takes the number of rows from the array's type at compile time, so a page's count cannot differ
// from its table. A plain pointer is not accepted.
template <size_t N>
constexpr int32_t rows(const OptionEntry (&)[N]) {
    return int32_t(N);
}

}  // namespace

const int kBacklightSeconds[5] = {30, 60, 180, 300, 600};
// The -1 reaches the setter as it is, and timerRow keeps it unscaled.
const int kIdlePowerOffSeconds[5] = {300, 600, 1200, 1800, -1};
const int kSleepTimerSeconds[4] = {-1, 1800, 3600, 7200};
const int kReplayGainPreampMb[5] = {-600, -300, 0, 300, 600};
const int kReplayGainUntaggedMb[5] = {0, -300, -600, -900, -1200};

int timerRow(const int* seconds, int count, int storedMs) {
    for (int i = 0; i < count; ++i) {
        // Off is -1 in both units. Scaled like the others it would become -1000 and never match a
        // stored -1. The longest choice, 7200 seconds, gives 7200000 ms, which fits an int.
        const int ms = seconds[i] < 0 ? -1 : seconds[i] * 1000;
        if (ms == storedMs) return i;
    }
    return -1;
}

// The header declares the pages extern, which is why these const objects are visible to other
// sources and why the tables above can point to pages defined only here.
const OptionPage kGaplessPage = {0,           STR_GAPLESS,  rows(kGaplessRows), kGaplessRows,
                                 gaplessInit, gaplessSelect};
const OptionPage kReplayGainPage = {0,       STR_REPLAYGAIN, rows(kReplayGainRows), kReplayGainRows,
                                    nullptr, nullptr};
const OptionPage kReplayGainModePage = {0,
                                        STR_REPLAYGAIN_MODE,
                                        rows(kReplayGainModeRows),
                                        kReplayGainModeRows,
                                        replayGainInit,
                                        replayGainSelect};
const OptionPage kReplayGainPreampPage = {0,
                                          STR_REPLAYGAIN_PREAMP,
                                          rows(kReplayGainPreampRows),
                                          kReplayGainPreampRows,
                                          replayGainInit,
                                          replayGainSelect};
const OptionPage kReplayGainUntaggedPage = {0,
                                            STR_REPLAYGAIN_UNTAGGED,
                                            rows(kReplayGainUntaggedRows),
                                            kReplayGainUntaggedRows,
                                            replayGainInit,
                                            replayGainSelect};
const OptionPage kReplayGainClipPage = {0,
                                        STR_REPLAYGAIN_CLIP,
                                        rows(kReplayGainClipRows),
                                        kReplayGainClipRows,
                                        replayGainInit,
                                        replayGainSelect};
const OptionPage kUsbModePage = {0, STR_USB_MODE, rows(kUsbRows), kUsbRows, usbInit, usbSelect};
const OptionPage kPlayModePage = {
    0, STR_PLAY_MODE, rows(kPlayModeRows), kPlayModeRows, playModeInit, playModeSelect};
const OptionPage kFilterPage = {0,           STR_DIGITAL_FILTER, rows(kFilterRows),
                                kFilterRows, filterInit,         filterSelect};
const OptionPage kGainPage = {0, STR_GAIN, rows(kGainRows), kGainRows, gainInit, gainSelect};
// Without the firmware update row: the first six.
const OptionPage kSystemPage = {0,           STR_SYSTEM, rows(kSystemRows) - 1,
                                kSystemRows, nullptr,    systemSelect};
// Shares the row table and the callback with the shorter page, so a row behaves the same on both.
const OptionPage kSystemPageWithUpdate = {0,           STR_SYSTEM, rows(kSystemRows),
                                          kSystemRows, nullptr,    systemSelect};
const OptionPage kLanguagePage = {
    0, STR_LANGUAGE, rows(kLanguageRows), kLanguageRows, languageInit, languageSelect};
const OptionPage kTimersPage = {0, STR_TIMERS, rows(kTimerRows), kTimerRows, nullptr, nullptr};
const OptionPage kBacklightPage = {
    0, STR_BACKLIGHT_OFF, rows(kBacklightRows), kBacklightRows, timerInit, timerSelect};
const OptionPage kIdlePowerOffPage = {
    0, STR_AUTO_POWER_OFF, rows(kIdlePowerOffRows), kIdlePowerOffRows, timerInit, timerSelect};
const OptionPage kSleepTimerPage = {
    0, STR_SLEEP_TIMER, rows(kSleepTimerRows), kSleepTimerRows, timerInit, timerSelect};
// Has no initialise callback: a rescan is an action, so no row stands for a current value.
const OptionPage kRescanPage = {0,       STR_RESCAN_LIBRARY, rows(kRescanRows), kRescanRows,
                                nullptr, rescanSelect};

// Decided when called, so an image that turns up while the page is open gets its row only at the
// next opening. systemSelect looks again before it installs.
const OptionPage* currentSystemPage() {
    return updateImagePresent() ? &kSystemPageWithUpdate : &kSystemPage;
}

}  // namespace tavro
