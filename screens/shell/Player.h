// The music-player application: start-up, the default handlers (device changes, the
// pull-down gesture, power and backlight requests, the hardware keys), the power-off
// sequence, and the show / dismiss operations the screens use to open one another.
// Everything here runs on the application thread.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "app/Party.h"
#include "device/DeviceManager.h"
#include "device/PowerManager.h"
#include "platform/KeyCodes.h"

namespace tavro {

class View;
class PlayingView;
class MusicInfoView;
class PlaylistViewHome;
class MyMusiceFrameView;
class SettingsFrameView;
class VolumeView;
class USBView;
class MessageView;
class DropDownView;
class MusicGroupOption;
class MusicOptionView;
class SDInsertView;
class LockView;
class MediaScannerView;
class PlaylistOperateView;
class LanguageSelectedView;
class PowerOffView;
class MediaInfo;
class MusicArray;
struct PlaylistItem;
struct PixelHolder;

// The now-playing screen's notification for "a seek by key has ended".
const int kNotifySeekEnded = 19;

// What the song option screen was opened on: a song of the library (deleting removes
// its file) or a member of a user playlist (deleting removes the membership only).
enum MusicOperateType : int32_t {
    OPERATE_TYPE_MUSIC = 0xF00C0,
    OPERATE_TYPE_MUSIC_PLAYLIST = 0xF00C1,
};

// Style bits of the top-level screens.
enum PlayerViewStyle : uint32_t {
    kStyleScreen = 0x10000000,
    kStyleModal = 0x08000000,
};

class Player : public Party {
public:
    Player();
    ~Player() override;

    // Process entry, once, on the thread that becomes the application thread: the
    // start-up sequence, then the main loop. Blocks for the life of the program; answers
    // the loop's result (only a quit from the control channel ends it).
    virtual int main();

    // Application thread. Keys and touch presses count as user activity first.
    int dispatchMessage(Message* message) override;
    // Application thread. Touches outside every view, device changes, power-off and
    // backlight-off requests. Answers 0 (device changes: deviceChange's result).
    int defaultMessageProcess(Message* message) override;
    // Application thread, after the active view's onKey. Answers 0.
    int defaultKeyProcess(int32_t key, int32_t keyParameter, int viewResult) override;
    // Application thread. The drop-down panel (null before it was first shown) slides for
    // transitions 3 and 4.
    View* getTransitionView() override;
    // Application thread; blocks for mounts and shell commands. Answers 0.
    virtual int deviceChange(int32_t id, int32_t parameter);
    // Application thread, once per loop pass: runs the control channel's waiting
    // requests; never blocks otherwise.
    void onLoopPass() override;

    // Application thread; blocks about a second. Shows the power-off picture, saves the
    // queue, stops the timers, powers the codec down and ends through "reboot -p".
    // Answers 0 only when the reboot returned (a board that could not power off).
    int powerOff();

    // Show / dismiss operations (application thread; they do not block). A show creates
    // the screen the first time, then reuses it; a dismiss keeps the object. The music
    // library, option, playlist and settings screens come later: until they exist their
    // operations do nothing.
    void showLanguageSelectedView();
    void showPlayingView();
    void showMusicInfoView(const MediaInfo* song);
    void dismissMusicInfoView();
    void showMyMusiceFrameView();
    // The options of a group of songs (an album, artist or genre): the screen keeps its
    // own copy of the songs.
    void showMusicGroupOption(const MusicArray& songs);
    void dismissMusicGroupOption();
    // The operation screen (play, export, delete) of one playlist.
    void showPlaylistOperateView(const PlaylistItem& item);
    void dismissPlaylistOperateView();
    // The options of one song (copied); a playlist member comes with its playlist's id.
    // With queue (copied), "Play" makes it the queue with the song current.
    void showMusicOptionView(const MediaInfo* song, int32_t type = OPERATE_TYPE_MUSIC,
                             int32_t playlistId = -1, const MusicArray* queue = nullptr);
    void dismissMusicOptionView();
    // "My Playlist", to add the song, or the songs in order, to the playlist tapped there.
    void showPlaylistViewHome(const MediaInfo* song);
    void showPlaylistViewHome(const MusicArray& songs);
    void dismissPlaylistViewHome();
    void showSettingsFrameView();
    void showUSBView();
    void dismissUSBView();
    void showMediaScannerView();
    void dismissMediaScannerView();
    void showVolumeView();
    void dismissVolumeView();
    void showLockView();
    // reason: why it unlocks (the lock screen itself needs none).
    void dismissLockView(int reason = 0);
    void showSDInsertView(int card);
    void dismissSDInsertView();
    void showDropDownView();
    // Generic: moves a non-null view to the bottom and focuses the new top.
    void dismissView(View* view);
    // The now-playing screen, when it exists, shows the current song, play mode and time.
    void refreshPlayingSong();
    // Application thread; blocks for the start. The queue becomes songs, in order, with
    // current (null: the first song) playing, and the now-playing screen shows it.
    // Answers 0, or -1 when there is nothing to play.
    int playSongs(const MusicArray& songs, const MediaInfo* current);
    // A screen closing itself: one that belongs to another screen ends (message 2, and
    // its owner deletes it); a top-level one is dismissed and kept for reuse.
    void closeScreen(View* view);

    // Application thread; blocks on SQLite. The library changed (songs deleted): the
    // browser's list on screen reads its rows again, and every list does when shown.
    void musicLibraryChanged();

    // Application thread; blocks in a nested loop (messages keep flowing) until the box
    // answers. Style bit 0x1 gives it yes / no buttons. Answers 2 yes, 3 no or none.
    int messageView(int textId, uint32_t style);
    // Application thread; blocks as messageView until a tap closes the box. Says what an
    // operation did: the string textId with each {key} of fills put in (logged as told).
    void tellUser(int textId, const std::vector<std::pair<std::wstring, std::wstring>>& fills = {});

    // Application thread; block on the key-value store. Keep the value and store it;
    // every screen redraws with the new wallpaper or in the new language.
    void setWallpaperId(int id);
    void setLanguageId(int id);
    // Application thread. Every view on the stack is drawn again at the next pass.
    void redrawAll();
    // Application thread; reads the card (a stat, and a decode when the file is new or
    // changed). The card's wallpaper.png, the external card's first, into the picture the
    // screens draw; a file that does not decode is refused with a log line and leaves no
    // picture. Answers whether there is a picture.
    bool loadWallpaper();
    // The card's picture (empty when there is none).
    const PixelHolder& cardWallpaper() const;
    // The built-in pictures a person can choose as the background; the first is the
    // default.
    static constexpr int kChoosableWallpaperCount = 3;
    static const int kChoosableWallpapers[kChoosableWallpaperCount];

    DeviceManager mDeviceManager;
    PowerManager mPowerManager;

    PlayingView* mPlayingView = nullptr;
    MusicInfoView* mMusicInfoView = nullptr;
    PlaylistViewHome* mPlaylistViewHome = nullptr;
    MyMusiceFrameView* mMyMusicFrameView = nullptr;
    SettingsFrameView* mSettingsFrameView = nullptr;
    VolumeView* mVolumeView = nullptr;
    USBView* mUSBView = nullptr;
    MessageView* mMessageView = nullptr;
    DropDownView* mDropDownView = nullptr;
    MusicGroupOption* mMusicGroupOption = nullptr;
    MusicOptionView* mMusicOptionView = nullptr;
    SDInsertView* mSDInsertView = nullptr;
    LockView* mLockView = nullptr;
    MediaScannerView* mMediaScannerView = nullptr;
    PlaylistOperateView* mPlaylistOperateView = nullptr;
    LanguageSelectedView* mLanguageSelectedView = nullptr;
    PowerOffView* mPowerOffView = nullptr;

    int32_t mMessageViewShow = 0;
    int32_t mSDInsertShow = 0;
    int32_t mLocked = 0;
    int32_t mPowerOffStarted = 0;
    // Where the touch in progress began; none between touches (a stray move after a
    // finished touch must not read as a pull from the status band).
    static constexpr int32_t kNoTouch = 0x7FFFFFFF;
    int32_t mTouchDownY = kNoTouch;
    int32_t mWallpaperId = 0;
    // The library lists' painter threads stop adding rows once it is set (any thread).
    std::atomic<uint8_t> mstopPaint{0};
    uint8_t mLibraryChanged = 0;
    // The library browser's chosen sort (0 title, 1 album, 2 artist, 3 addition).
    int32_t mSortKey = 0;
    // Which card the card-inserted dialog shows (1 or 2).
    int32_t mSDInsertCard = 0;
    uint32_t mStartTime = 0;

    // True when a card carries its own wallpaper picture.
    bool hasCardWallpaper() const;

    // The screens as plain views (null when not created); defined with the screens.
    static View* asView(PlayingView* v);
    static View* asView(DropDownView* v);
    static View* asView(USBView* v);
    static View* asView(SDInsertView* v);
    static View* asView(LockView* v);
    static View* asView(VolumeView* v);
    static View* asView(MediaScannerView* v);

private:
    bool canPullDown();
    void cardArrived(int32_t parameter);
    void cardRemoved(int32_t parameter);
    void mountUsbStorage();
    void usbCableChanged(int32_t id, int32_t parameter);
    bool isPlaying();
    // A running message box back on top and active (see PlayerScreens.cpp).
    void keepMessageBoxOnTop();
    // invalidate, optionally onActivate, then make it the active view.
    void focus(View* view, bool activate);
    // onInactivate, then to the bottom of the stack.
    void dismiss(View* view);

    // The parts that know the screen classes (PlayerScreens.cpp).
    View* createPowerOffView();
    View* createMessageView(int textId, uint32_t style, const std::wstring* text = nullptr);
    int runMessageView(int textId, uint32_t style, const std::wstring* text);
    void destroyMessageView(View* box);
    void playingPrevious();
    void playingNext();
    void playingPlayPause();
    void notifyPlaying(int code, int value);
    void refreshMusicFrame();
};

extern Player gPlayer;

}  // namespace tavro
