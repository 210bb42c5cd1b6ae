#include "screens/shell/Player.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "app/ViewManager.h"
#include "device/SettingProvider.h"
#include "graphics/BitmapFactory.h"
#include "graphics/GraphicSystem.h"
#include "library/MediaProvider.h"
#include "platform/BoardHooks.h"
#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "runtime/Shell.h"
#include "runtime/Thread.h"
#include "widgets/View.h"

namespace tavro {

Player gPlayer;

const int Player::kChoosableWallpapers[kChoosableWallpaperCount] = {
    IMG_BUILT_IN_WALLPAPER_1, IMG_BUILT_IN_WALLPAPER_2, IMG_BUILT_IN_WALLPAPER_3};

namespace {

// The pictures a person can choose as the background; the first is the default.

const int kScreenWidth = 480;
const int kScreenHeight = 800;

// The card's own wallpaper, decoded at start-up and again when the brightness screen
// finds a new file; empty when no card has one.
PixelHolder gWallpaper;
// Which file the picture came from, so an unchanged file is not decoded again.
struct WallpaperFile {
    char path[64] = {0};
    int64_t size = -1;
    int64_t mtime = -1;
};
WallpaperFile gWallpaperFile;

const char* const kCardMount[3] = {nullptr, "/mnt/firstsd", "/mnt/external_sd"};

ViewZAxis& stack() {
    return gViewManager.mViewZAxis;
}

}  // namespace

Player::Player() = default;
Player::~Player() = default;

// ---------------------------------------------------------------------------------------
// Start-up

int Player::main() {
    LOG_INFO("main");
    LOG_INFO("main#####################");
    mStartTime = Time::getMillisecond();
    // The audio path is prepared with both outputs silent, so it cannot click. This board
    // needs no preparation program, so there is nothing to wait for while muted.
    mDeviceManager.setMute(1, 1);
    mDeviceManager.setMute(0, 0);

    wakeLock("tavro");
    init();

    mDeviceManager.start(&mNote, &gViewManager.mTimingTaskManager);
    mPowerManager.start(&mNote, &gViewManager.mTimingTaskManager);

    gMediaProvider.initialize();
    gSettingProvider.initialize();
    gMediaProvider.setScanStateStore(&gSettingProvider);

    PlaybackServices services;
    services.device = &mDeviceManager;
    services.note = &mNote;
    services.library = &gMediaProvider;
    services.settings = &gSettingProvider;
    static Playlist* playlist = new Playlist(services);  // lives for the whole run
    gPlayinglist = playlist;
    gPlayinglist->BootMusicInit();
    gPlayinglist->startLoading();

    int gapless = 0;
    if (!getNoteInt("system_gapless", &gapless)) gapless = 0;
    gPlayinglist->setGapless(gapless);

    gMediaProvider.fileCheck(kCardMount[1]);
    gMediaProvider.fileCheck(kCardMount[2]);

    int headset = mDeviceManager.getHeadsetState();
    if (headset == 2 || headset == 3) mDeviceManager.setOutputLevel(255);

    loadWallpaper();

    int wallpaper = kChoosableWallpapers[0];
    if (!getNoteInt("system_wallper_id", &wallpaper)) wallpaper = kChoosableWallpapers[0];
    setWallpaperId(wallpaper);

    int language = 0;
    if (getNoteInt("system_language_id", &language)) {
        setLanguageId(language);
        showPlayingView();
    } else {
        setLanguageId(0);
        showLanguageSelectedView();
    }
    // An empty or damaged library was replaced by an empty one: fill it from the cards.
    // Otherwise a scan the power cut short is finished. Started once the first screen is
    // there, so that it shows the scan from its start.
    char scanPath[mediaprovider::kStartPathMax + 1];
    int replaceUpTo = -1;
    if (gMediaProvider.madeAnew())
        gMediaProvider.startVolumeScan("null");
    else if (gSettingProvider.scanState(scanPath, sizeof scanPath, &replaceUpTo))
        gMediaProvider.resumeVolumeScan(scanPath, replaceUpTo);
    int result = messageAndRenderLoop(nullptr);
    // Only the host ends the loop (the simulator's window closed, tavroctl quit): keep the
    // queue and the place for the next start, as a power-off would.
    // A forced exit may be saving already (the loop ended just after its grace).
    if (gPlayinglist != nullptr) gPlayinglist->saveForExit(3000);
    return result;
}

bool Player::loadWallpaper() {
    const char* const files[2] = {"/mnt/external_sd/wallpaper.png", "/mnt/firstsd/wallpaper.png"};
    for (const char* file : files) {
        struct stat st;
        if (sysStat(file, &st) != 0) continue;
        // The same file as last time: the picture in memory is still right.
        if (!gWallpaper.isEmpty() && strcmp(gWallpaperFile.path, file) == 0 &&
            gWallpaperFile.size == int64_t(st.st_size) &&
            gWallpaperFile.mtime == int64_t(st.st_mtime))
            return true;
        gWallpaperFile = WallpaperFile();
        if (BitmapFactory::decodeFile(&gWallpaper, file, kScreenWidth, kScreenHeight) == 1) {
            snprintf(gWallpaperFile.path, sizeof gWallpaperFile.path, "%s", file);
            gWallpaperFile.size = int64_t(st.st_size);
            gWallpaperFile.mtime = int64_t(st.st_mtime);
            return true;
        }
        LOG_ERROR("can't decode %s", file);
        break;
    }
    gWallpaper.empty();
    gWallpaperFile = WallpaperFile();
    return false;
}

const PixelHolder& Player::cardWallpaper() const {
    return gWallpaper;
}

// ---------------------------------------------------------------------------------------
// Messages

int Player::dispatchMessage(Message* message) {
    int code = message->message;
    if (code == VM_KEY || code == VM_TOUCHDOWN || code == VM_TOUCHUP) mPowerManager.userActivity();
    return Party::dispatchMessage(message);
}

int Player::defaultMessageProcess(Message* message) {
    LOG_INFO("defaultMessageProcess=%d############", message->message);
    switch (message->message) {
        case VM_TOUCHDOWN:
            mTouchDownY = touchPointY(message->param1);
            return 0;
        case VM_TOUCHUP:
            mTouchDownY = kNoTouch;
            return 0;
        case VM_TOUCHMOVE: {
            int y = touchPointY(message->param1);
            if (y > 80 && mTouchDownY < 56 && canPullDown()) {
                setTransition(3);
                showDropDownView();
            }
            return 0;
        }
        case VM_DEVICECHANGE:
            return deviceChange(message->param1, message->param2);
        case VM_POWEROFF:
            // The power timers and a long power press may both ask: one sequence only.
            if (!mPowerOffStarted) {
                mPowerOffStarted = 1;
                powerOff();
            }
            return 0;
        case VM_BACKLIGHTOFF:
            mGraphicSystem->setScreenBlank(1);
            return 0;
        default:
            return 0;
    }
}

bool Player::canPullDown() {
    View* top = stack().getTopRoot();
    if (top != nullptr && top == asView(mDropDownView)) return false;
    if (mMessageViewShow || mLocked) return false;
    if (top != nullptr && top == asView(mUSBView) && mDeviceManager.getUsbMode() == 1) return false;
    return true;
}

View* Player::getTransitionView() {
    return asView(mDropDownView);
}

void Player::onLoopPass() {
    runLoopPassHook();
}

// ---------------------------------------------------------------------------------------
// Power

int Player::powerOff() {
    if (mGraphicSystem->getScreenBlank()) {
        mGraphicSystem->setScreenBlank(0);
        mDeviceManager.turnOnBacklight();
    }
    View* view = createPowerOffView();
    if (view != nullptr) stack().setActive(view);
    renderNow();
    if (gPlayinglist != nullptr) {
        gPlayinglist->savePlayintList();
        gPlayinglist->pause();
    }
    tavro::sleep(1000);
    mPowerManager.stop();
    mDeviceManager.setMute(-1, 1);
    mDeviceManager.setCodecPower(0);
    callShell("sync");
    callShell("reboot -p");
    return 0;
}

// ---------------------------------------------------------------------------------------
// Keys

int Player::defaultKeyProcess(int32_t key, int32_t keyParameter, int viewResult) {
    LOG_INFO("defaultKeyProcess=%d ##########", key);
    const bool held = (keyParameter & 1) != 0;
    const bool shortPress = !held && keyParameter < 1000;
    const bool heldLong = held && keyParameter > 2000;
    switch (key) {
        case KEY_CODE_VOLUME_DOWN:
        case KEY_CODE_VOLUME_UP:
            if (viewResult != 0 && !mLocked) showVolumeView();
            break;
        case KEY_CODE_POWER:
            LOG_INFO("power test\n");
            if (!held && keyParameter < 2100) {
                if (mGraphicSystem->getScreenBlank()) {
                    mGraphicSystem->setScreenBlank(0);
                    mDeviceManager.turnOnBacklight();
                } else {
                    mGraphicSystem->setScreenBlank(1);
                }
            } else if (!held || keyParameter > 2000) {
                if (!mPowerOffStarted) {
                    mPowerOffStarted = 1;
                    powerOff();
                }
            }
            break;
        case KEY_CODE_PREVIOUS:
        case KEY_CODE_NEXT:
            if (key == KEY_CODE_PREVIOUS)
                LOG_INFO("keyIsPressed(flag)=%d keyPressedTime(flag)=%d", keyParameter & 1,
                         keyParameter);
            if (shortPress && !mLocked) {
                if (key == KEY_CODE_PREVIOUS) {
                    LOG_INFO("gPlayer.mPlayingView->prevEventProcess();");
                    playingPrevious();
                } else {
                    playingNext();
                }
            } else if (heldLong && !mLocked) {
                if (gPlayinglist != nullptr) {
                    if (key == KEY_CODE_PREVIOUS)
                        gPlayinglist->fastRewind();
                    else
                        gPlayinglist->fastForward();
                }
            } else {
                notifyPlaying(kNotifySeekEnded, 0);
            }
            break;
        case KEY_CODE_PLAY_PAUSE:
            if (shortPress && !mLocked)
                playingPlayPause();
            else if (heldLong && !mLocked)
                showLockView();
            break;
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Device changes

int Player::deviceChange(int32_t id, int32_t parameter) {
    LOG_INFO("deviceChange id=%d", id);
    switch (id) {
        case DBT_SDCARD_ARRIVAL:
            cardArrived(parameter);
            break;
        case DBT_SDCARD_REMOVE:
            cardRemoved(parameter);
            break;
        case DBT_CHANGE_HEADSET: {
            int state = mDeviceManager.getHeadsetState();
            LOG_INFO("DBT_CHANGE_HEADSET paramter2=%d\n", state);
            if (state == 2 || state == 3)
                mDeviceManager.setOutputLevel(255);
            else
                mDeviceManager._setVolume();
            stack().broadcast(VM_DEVICEBROADCAST, id, state);
            break;
        }
        case DBT_OTG_STORAGE_ARRIVAL:
            LOG_INFO("DBT_OTG_STORAGE_ARRIVAL");
            mountUsbStorage();
            mDeviceManager.setPresent(PRESENT_USB_STORAGE, 1);
            stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
            break;
        case DBT_OTG_STORAGE_REMOVE:
            LOG_INFO("DBT_OTG_STORAGE_REMOVE");
            callShell("umount /mnt/usb_storage");
            mDeviceManager.setPresent(PRESENT_USB_STORAGE, 0);
            stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
            break;
        case DBT_BATTERY_CHANGE:
            LOG_INFO("DBT_BATTERY_CHANGE");
            stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
            break;
        case DBT_ANDROID_USB_CHANGE:
            usbCableChanged(id, parameter);
            break;
        case DBT_OTG_AUDIO_ARRIVAL:
            LOG_INFO("***************88DBT_OTG_AUDIO_ARRIVAL");
            mDeviceManager.setPresent(PRESENT_USB_AUDIO, 1);
            mDeviceManager.setCpuFreq(1320000, 1320000);
            stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
            break;
        case DBT_OTG_AUDIO_REMOVE:
            LOG_INFO("USB audio removed");
            mDeviceManager.setPresent(PRESENT_USB_AUDIO, 0);
            stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
            mDeviceManager.setCpuFreq(408000, 408000);
            break;
        case DBT_SPIF_ARRIVAL:
        case DBT_SPIF_REMOVE:
            LOG_INFO("S/PDIF cable %s", id == DBT_SPIF_ARRIVAL ? "in" : "out");
            mDeviceManager.setPresent(PRESENT_SPDIF, id == DBT_SPIF_ARRIVAL ? 1 : 0);
            stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
            break;
        default:
            break;
    }
    return 0;
}

void Player::cardArrived(int32_t parameter) {
    tavro::sleep(100);
    int before1 = mDeviceManager.isPresent(PRESENT_CARD1);
    int before2 = mDeviceManager.isPresent(PRESENT_CARD2);
    mDeviceManager.initHotplugDeviceStatus();
    // A card announces itself twice (disk, then partition): the second finds nothing new.
    if (before1 == mDeviceManager.isPresent(PRESENT_CARD1) &&
        before2 == mDeviceManager.isPresent(PRESENT_CARD2))
        return;
    LOG_INFO("sdcard arrive");
    stack().broadcast(VM_DEVICEBROADCAST, DBT_SDCARD_ARRIVAL, parameter);
    int card = (uint32_t(parameter) >> 8) & 0xFF;
    // The device numbers the slot whose state changed; a caller that left it out still
    // gets the dialog for the card that came.
    if (card != 1 && card != 2) card = before1 != mDeviceManager.isPresent(PRESENT_CARD1) ? 1 : 2;
    showSDInsertView(card);
    // stopPlayback, not the bare service stop: the play button follows and the
    // playing wake lock goes with the music.
    if (gPlayinglist != nullptr && isPlaying()) gPlayinglist->stopPlayback();
}

void Player::cardRemoved(int32_t parameter) {
    LOG_INFO("##################################");
    LOG_INFO("Time::getMillisecond()=%d mStartTime=%d", int(Time::getMillisecond()),
             int(mStartTime));
    int card = (uint32_t(parameter) >> 8) & 0xFF;
    if (card != 1 && card != 2) return;
    const char* mount = kCardMount[card];
    char command[64];
    snprintf(command, sizeof command, "umount %s", mount);
    callShell(command);
    mDeviceManager.setPresent(card == 1 ? PRESENT_CARD1 : PRESENT_CARD2, 0);
    stack().broadcast(VM_DEVICEBROADCAST, DBT_SDCARD_REMOVE, parameter);
    gCardRemoved = 1;
    // The queue and its place are stored while the player still knows the position: the
    // card's rows keep them while it is away.
    if (gPlayinglist != nullptr && gPlayinglist->getCount() > 0) gPlayinglist->savePlayintList();
    if (gPlayinglist != nullptr) gPlayinglist->stopForSdcardEject();
    mstopPaint = 1;
    mLibraryChanged = 1;
    gMediaProvider.stopMediaScanner();
    gMediaProvider.parkCard(mount);
    refreshMusicFrame();
    if (gPlayinglist != nullptr) gPlayinglist->clearItems();
    refreshPlayingSong();
    if (mSDInsertShow && mSDInsertCard == card) {
        mSDInsertShow = 0;
        View* dialog = asView(mSDInsertView);
        if (dialog != nullptr) {
            dialog->onInactivate();
            stack().pushViewToBottom(dialog);
        }
    }
}

void Player::mountUsbStorage() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) tavro::sleep(1000);
        if (sysExists("/dev/block/sda1")) {
            LOG_INFO("ccc***********/dev/block/sda1");
            callMount("/dev/block/sda1", "/mnt/usb_storage");
            return;
        }
        if (sysExists("/dev/block/sda")) {
            LOG_INFO("eee/dev/block/sda");
            callMount("/dev/block/sda", "/mnt/usb_storage");
            return;
        }
    }
}

void Player::usbCableChanged(int32_t id, int32_t parameter) {
    int connected = mDeviceManager.isUsbConnected();
    LOG_INFO("DBT_ANDROID_USB_CHANGE=%d", connected);
    int mode = mDeviceManager.getUsbMode();
    if (connected && mode != 3) {
        if (gPlayinglist != nullptr) gPlayinglist->stopPlayback();
        showUSBView();
        if (mode == 1) mDeviceManager.initUsbComputerLun();
    } else {
        LOG_INFO("DBT_ANDROID_USB_CHANGE");
        if (mode == 1) mDeviceManager.exitUsbComputerLun();
    }
    stack().broadcast(VM_DEVICEBROADCAST, id, parameter);
}

bool Player::isPlaying() {
    return gPlayinglist != nullptr && gPlayinglist->service() != nullptr &&
           gPlayinglist->service()->isPlaying() == 1;
}

// ---------------------------------------------------------------------------------------
// Show and dismiss

void Player::focus(View* view, bool activate) {
    if (view == nullptr) return;
    view->invalidate();
    if (activate) view->onActivate();
    stack().setActive(view);
}

void Player::dismiss(View* view) {
    if (view == nullptr) return;
    view->onInactivate();
    stack().pushViewToBottom(view);
}

void Player::dismissView(View* view) {
    if (view == nullptr) return;
    LOG_INFO("dismissView\n");
    stack().pushViewToBottom(view);
    View* top = stack().getTopRoot();
    if (top != nullptr) {
        top->invalidate();
        stack().setActive(top);
    }
}

void Player::closeScreen(View* view) {
    if (view == nullptr) return;
    if (view->getParent() == nullptr) {
        dismissView(view);
        return;
    }
    view->onInactivate();
    stack().pushViewToBottom(view);
    view->postMessage(view, VM_DESTROY, 0, 0);
}

int Player::messageView(int textId, uint32_t style) {
    return runMessageView(textId, style, nullptr);
}

void Player::tellUser(int textId, const std::vector<std::pair<std::wstring, std::wstring>>& fills) {
    wchar_t loaded[Canvas::kStringResourceChars + 1];
    if (mGraphicSystem->resource().loadString(textId, loaded, Canvas::kStringResourceChars) <= 0)
        return;
    std::wstring text = loaded;
    for (const auto& fill : fills) {
        size_t at = text.find(fill.first);
        if (at != std::wstring::npos) text.replace(at, fill.first.size(), fill.second);
    }
    std::string shown;
    // One log line: a line break shows as a space.
    for (wchar_t ch : text) shown += ch == L'\n' ? ' ' : ch < 0x80 ? char(ch) : '?';
    LOG_INFO("told the user: %s", shown.c_str());
    runMessageView(textId, 0, &text);
}

int Player::runMessageView(int textId, uint32_t style, const std::wstring* text) {
    // A box may open while another one waits (a card pulled during a question): each
    // call owns its own box, so the outer one is still deleted when its loop ends.
    MessageView* outer = mMessageView;
    View* box = createMessageView(textId, style, text);
    if (box == nullptr) return 0;
    box->invalidate();
    box->onCreate();
    box->onActivate();
    stack().setActive(box);
    mMessageViewShow = 1;
    int result = messageAndRenderLoop(box);
    LOG_INFO("messageAndRenderLoop result messageViesShow=%d reuslt=%d", mMessageViewShow, result);
    destroyMessageView(box);
    mMessageView = outer;
    mMessageViewShow = outer != nullptr ? 1 : 0;
    // A card dialog that came up during the question is still waiting for its answer.
    if (stack().getTopRoot() != asView(mSDInsertView)) mSDInsertShow = 0;
    View* top = stack().getTopRoot();
    if (top != nullptr) {
        top->invalidate();
        stack().setActive(top);
    }
    return result;
}

bool Player::hasCardWallpaper() const {
    return !gWallpaper.isEmpty();
}

void Player::setWallpaperId(int id) {
    mWallpaperId = id;
    setNoteInt("system_wallper_id", id);
    redrawAll();
}

void Player::setLanguageId(int id) {
    mGraphicSystem->setLanguage(id);
    gMediaProvider.setSortLanguage(id);
    setNoteInt("system_language_id", id);
    // As redrawAll: collected first, told outside the walk.
    std::vector<View*> views;
    stack().forEach([&](View* v) { views.push_back(v); });
    for (View* v : views) v->onLanguageChanged();
}

void Player::redrawAll() {
    // Invalidating takes the stack's lock: collect first, then invalidate outside the walk.
    std::vector<View*> views;
    stack().forEach([&](View* v) { views.push_back(v); });
    for (View* v : views) v->invalidate();
}

}  // namespace tavro
