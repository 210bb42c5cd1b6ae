// The now-playing screen: cover, title, artist, album and stream format of the current
// song, elapsed and total time on a progress bar, previous / play-pause / next, the
// play-mode button and three action buttons. It receives the playback events (message
// 31), keeps the time display running on its 500 ms timer, seeks while previous or
// next is held, and shows the scanner's progress. Application thread throughout.
#pragma once

#include <stdint.h>

#include <memory>

#include "graphics/BitmapFactory.h"
#include "playback/Playinglist.h"
#include "runtime/Mutex.h"
#include "widgets/View.h"

namespace tavro {

class Button;
class CoverView;
class StaticView;
class Statusbar;
class TextView;
class Trackbar;

class PlayingView : public View, public PlaybackObserver {
public:
    enum { kTimerId = 13, kTimerPeriodMs = 500 };
    enum Command {
        CMD_NEXT = 10,
        CMD_PREV = 11,
        CMD_PLAY = 12,
        CMD_PROGRESS = 13,
        CMD_COVER_TAP = 14,
        CMD_MUSIC_COUNT = 15,
        CMD_PLAY_MODE = 16,
        CMD_MUSIC_INFO = 17,
        CMD_PLAYLIST_ADD = 18,
        CMD_DELETE = 19,
        CMD_SWIPE = 4096,
    };
    // Notification codes others send (onNotify without a source, or VM_NOTIFY).
    enum Notify {
        NOTIFY_TICK = 8,
        NOTIFY_SEEK_TIME = 9,
        NOTIFY_SCAN_START = 14,
        NOTIFY_SCAN_END = 15,
        NOTIFY_SEEK_END = 19,
        NOTIFY_SCAN_PROGRESS = 26,
        NOTIFY_FILE_SCAN_END = 28,
        NOTIFY_FILE_SCAN_START = 29,
        NOTIFY_IMPORT_END = 30,
    };
    // A previous press this far into the song starts it again.
    static constexpr int kRestartAfterMs = 5000;
    static constexpr int kPathMax = 1024;

    // Application thread, as View's constructor. Creates the playing list when there is
    // none yet (over the application's device manager and store), takes its events and
    // the scanner's notifications, and starts timer 13.
    PlayingView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~PlayingView() override;

    int onCreate() override;
    int onDestroy() override;
    int onActivate() override;
    int onKeyDown(int32_t key, int32_t param2) override;
    int onKeyUp(int32_t key, int32_t param2) override;
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onCommand(int id, int code, View* source) override;
    int onTimer(int32_t timerId) override;
    int onDraw() override;
    int onDeviceChange(int32_t event, int32_t param2) override;
    int onMessage(int32_t message, int32_t param1, int32_t param2) override;

    // --- operations other screens and the shell call (application thread) ---
    // Play and play-mode images, the status bar, "n/m", title, artist, album, stream
    // figures and cover of the current entry (or the empty state). Blocks on reading the
    // file's header and picture when the song changed.
    void refreshSongDisplay();
    // Elapsed and total time and the progress bar, from the service and the entry.
    void refreshTimeDisplay();
    // The play button's images by the service's play state.
    void refreshPlayButton();
    void updatePlayMode();
    // Plays the pending path once the library knows its folder (see setNeedPlayPath).
    void addPlayinglist();
    // A file chosen outside the library screens, played when its folder scan has ended
    // (null or "" clears it).
    void setNeedPlayPath(const char* path);
    const char* getNeedPlayPath() const { return mNeedPlayPath; }
    // The hardware keys' short presses (the shell's key table).
    void prevEventProcess();
    void nextEventProcess();
    void playEventProcess();

    // --- the playing list's observer ---
    void showPlayButton() override { refreshPlayButton(); }
    void showSeekTime() override;
    void refreshSong() override { refreshSongDisplay(); }
    void refreshTime() override { refreshTimeDisplay(); }
    void currentMoved() override;

    // Children, in creation order (null before onCreate and after onDestroy's removals).
    std::unique_ptr<CoverView> mCoverView;
    std::unique_ptr<Statusbar> mStatusbar;
    std::unique_ptr<Button> mMediaInfoViewButton;
    std::unique_ptr<Button> mPlaylistAddButton;
    std::unique_ptr<Button> mDeleteButton;
    std::unique_ptr<TextView> mMusicCount;
    std::unique_ptr<StaticView> mMusicName;
    std::unique_ptr<Button> mPlayModeButton;
    std::unique_ptr<StaticView> mArtist;
    std::unique_ptr<StaticView> mAlbumNameStatic;
    std::unique_ptr<Trackbar> mProgressBar;
    std::unique_ptr<TextView> mAudioInfo;
    std::unique_ptr<TextView> mPlayTime;
    std::unique_ptr<TextView> mScanPCTText;
    std::unique_ptr<TextView> mShowPlayTimeText;
    std::unique_ptr<TextView> mTotalTime;
    std::unique_ptr<Button> mPrevButton;
    std::unique_ptr<Button> mPlayButton;
    std::unique_ptr<Button> mNextButton;

    int32_t mCoverclick = 0;
    int32_t mPlayModeShown = -1;
    int32_t mDragging = 0;
    int32_t mMoved = 0;
    int32_t mBarMaximum = 100;  // the progress bar's range end, in seconds
    char mNeedPlayPath[kPathMax] = {0};

    // What the text children and the play button show now (they keep theirs privately).
    const char* audioInfoText() const { return mShownInfo; }
    const char* elapsedText() const { return mElapsedText; }
    const char* totalText() const { return mTotalText; }
    const char* countText() const { return mCountText; }
    const char* scanText() const { return mScanText; }
    const char* seekText() const { return mSeekText; }
    int playButtonImage() const { return mPlayImage; }

    // The held previous / next key or button; key events and timer ticks both touch it.
    struct KeyHold {
        int32_t key = 0;
        int32_t held = 0;
        int32_t ticks = 0;
        int32_t repeating = 0;
    };
    KeyHold holdState();

private:
    Playlist* list() const { return gPlayinglist; }
    int isPlaying();
    void startHold(int key);
    // Clears the hold; answers whether its repeat had become active.
    bool endHold();
    void buttonHold(int key, bool* buttonDown);
    void shortNext();
    void shortPrevious();
    void tick();
    void showActionButtons(bool show);
    void setVisibleIfChanged(View* view, bool show);
    void setTimeText(TextView* view, char* shown, int ms);
    void showStreamAndCover(const MediaInfo& entry);
    void showDefaultCover();
    void deleteCurrent();
    void swipe(int code);
    void onProgressNotify(int32_t code, int32_t value);

    Mutex mHoldLock;
    KeyHold mHold;
    bool mNextButtonDown = false;
    bool mPrevButtonDown = false;
    PixelHolder mCoverBitmap;
    // What the song display last read from a file, so that a refresh of the same file
    // (another cue track, a repeated event) does not open and decode it again.
    char mShownPath[kPathMax] = {0};
    char mShownInfo[64] = {0};
    bool mShownCover = false;
    char mShownPicture[kPathMax] = {0};  // the folder picture in mCoverBitmap, if any
    char mElapsedText[16] = {0};
    char mTotalText[16] = {0};
    char mCountText[32] = {0};
    char mScanText[16] = {0};
    char mSeekText[16] = {0};
    int mPlayImage = 0;
};

// Minutes and seconds of a time in ms: "03:07", "125:00". out holds at least 16 bytes.
void formatPlayTime(int ms, char* out, int size);

}  // namespace tavro
