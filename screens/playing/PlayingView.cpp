/*
 * Runs the now-playing screen on top of the shared playing list. Commands, keys, timer ticks,
 * notifications and device changes act on the list, after which refreshSongDisplay(),
 * refreshTimeDisplay() or refreshPlayButton() read it again and update the child widgets, so the
 * widgets follow the list and not the other way round. Cover and stream figures are kept for the
 * path in mShownPath; emptying that path forces them to be loaded again. A held previous or next
 * is shared between the press handlers and tick() through mHold, under mHoldLock. onCreate() must
 * have built the children before a refresh shows anything.
 */
#include "screens/playing/PlayingView.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "app/ViewManager.h"
#include "graphics/WideString.h"
#include "library/AudioTagReader.h"
#include "library/CoverLoader.h"
#include "library/FolderSongs.h"
#include "library/MediaProvider.h"
#include "library/MediaTypes.h"
#include "platform/DevicePath.h"
#include "platform/KeyCodes.h"
#include "playback/MediaPlayerService.h"
#include "resources/ResourceIds.h"
#include "runtime/KernelListener.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/common/Wallpaper.h"
#include "screens/dialogs/MediaScannerView.h"
#include "screens/library/MediaView.h"
#include "screens/playing/CoverView.h"
#include "screens/playing/PlayingLayout.h"
#include "screens/playing/Statusbar.h"
#include "screens/shell/Player.h"
#include "widgets/Button.h"
#include "widgets/StaticView.h"
#include "widgets/TextView.h"
#include "widgets/Trackbar.h"

namespace tavro {

namespace {

// The side asked for when a cover is loaded, equal to the 480 by 480 cover box of kPlayingLayout.
const int kShownCoverSide = 480;
const int kThumbSide = 200;
// Indexed by the play mode, 0 to 3; updatePlayMode() brings other values to 0 before it looks
// here.
const int kPlayModeImages[4] = {IMG_PLAY_MODE_INDICATOR_IN_ORDER,
                                IMG_PLAY_MODE_INDICATOR_REPEAT_ALL, IMG_PLAY_MODE_INDICATOR_SHUFFLE,
                                IMG_PLAY_MODE_INDICATOR_REPEAT_ONE};

// A null text becomes an empty one, and a text too long is cut but still ends in a zero byte.
void copyText(char* out, size_t size, const char* text) {
    snprintf(out, size, "%s", text != nullptr ? text : "");
}

}  // namespace

// Minutes run on past an hour: 3,725,000 ms gives 62 minutes and 3725 % 60 = 5 seconds, "62:05".
// Negative times show as "00:00", and parts of a second are dropped.
void formatPlayTime(int ms, char* out, int size) {
    if (ms < 0) ms = 0;
    int minutes = ms / 60000;
    int seconds = ms / 1000 % 60;
    snprintf(out, size_t(size), "%s%d:%s%d", minutes < 10 ? "0" : "", minutes,
             seconds < 10 ? "0" : "", seconds);
}

PlayingView::PlayingView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                         int state)
    : View(text, parent, rect, style, state) {
    // An existing playing list is reused together with its queue; a new one is made just for the
    // first screen that needs it. The services hold pointers into gPlayer, which must outlive the
    // list.
    if (gPlayinglist == nullptr) {
        PlaybackServices services;
        services.device = &gPlayer.mDeviceManager;
        services.note = &gPlayer.mNote;
        obtainPlayinglist(services);
    }
    // Comes after the block above because it relies on gPlayinglist being set. The destructor
    // takes these registrations back.
    gPlayinglist->setEventView(this);
    gPlayinglist->setObserver(this);
    gMediaProvider.setNotifyTarget(kNotifyNowPlaying, this);
    setTimer(kTimerId, kTimerPeriodMs);
}

// Undoes the constructor's registrations first, so that neither the timer nor the list reaches a
// screen that is going away.
PlayingView::~PlayingView() {
    killTimer(kTimerId);
    if (gPlayinglist != nullptr) {
        gPlayinglist->setEventView(nullptr);
        gPlayinglist->setObserver(nullptr);
    }
    // Clears the target only while it is still this screen, so a registration made since by
    // another view survives.
    if (gMediaProvider.getNotifyTarget(kNotifyNowPlaying) == this)
        gMediaProvider.setNotifyTarget(kNotifyNowPlaying, nullptr);
    // The cover view was given the address of mCoverBitmap, a member of this object, so it has to
    // let go before the members are destroyed.
    if (mCoverView) mCoverView->setBitmap(nullptr);
}

int PlayingView::onCreate() {
    Rect r;
    r = kPlayingLayout.cover.rect();
    mCoverView.reset(new CoverView(L"cover", this, &r, 0, 1));
    mCoverView->setImage(IMG_DEFAULT_COVER_NOW_PLAYING);
    r = kPlayingLayout.statusbar.rect();
    mStatusbar.reset(new Statusbar(L"statusbar", this, &r, 0, 1));

    // With state 0 the button starts hidden; a pressed image of 0 names no picture for the press.
    auto button = [this](int id, const wchar_t* name, Rect rect, int normal, int pressed,
                         int state) {
        Button* b = new Button(id, name, this, &rect, Button::STYLE_NO_FILL, state);
        b->setImage(normal);
        b->setPressedImage(pressed);
        return b;
    };
    auto label = [this](int id, const wchar_t* name, Rect rect, uint32_t colour, int size,
                        int align, int state) {
        TextView* t = new TextView(id, name, this, &rect, 0, state);
        t->setBackgroundAlpha(0);
        t->setRedrawOnPress(0);
        t->setTextColor(colour);
        t->setFontSize(size);
        t->setAlignment(align);
        return t;
    };
    auto line = [this](const wchar_t* name, Rect rect, uint32_t colour, int size) {
        StaticView* s = new StaticView(name, this, &rect, 0, 1);
        s->setText(nullptr);
        s->setTextColor(colour);
        s->setFontSize(size);
        return s;
    };

    // These three and the song count below start hidden and appear together through
    // showActionButtons() on a tap on the cover.
    mMediaInfoViewButton.reset(button(CMD_MUSIC_INFO, L"mMediaInfoViewButton",
                                      kPlayingLayout.songInformation.rect(),
                                      IMG_NOW_PLAYING_ACTION_SONG_INFORMATION,
                                      IMG_NOW_PLAYING_ACTION_SONG_INFORMATION_PRESSED, 0));
    mPlaylistAddButton.reset(button(
        CMD_PLAYLIST_ADD, L"mPlaylistAddButton", kPlayingLayout.addToPlaylist.rect(),
        IMG_NOW_PLAYING_ACTION_ADD_TO_PLAYLIST, IMG_NOW_PLAYING_ACTION_ADD_TO_PLAYLIST_PRESSED, 0));
    mDeleteButton.reset(button(CMD_DELETE, L"mDeleteButton", kPlayingLayout.deleteSong.rect(),
                               IMG_NOW_PLAYING_ACTION_DELETE, IMG_NOW_PLAYING_ACTION_DELETE_PRESSED,
                               0));
    mMusicCount.reset(label(CMD_MUSIC_COUNT, L"mMusicCount", kPlayingLayout.songCount.rect(),
                            theme::kText, theme::kSizeRow, TextView::ALIGN_CENTER, 0));
    mMusicName.reset(line(L"mMusicName", kPlayingLayout.title.rect(), theme::kTextPlayingTitle,
                          theme::kSizePlayingTitle));
    mPlayModeButton.reset(button(CMD_PLAY_MODE, L"mPlayModeButton", kPlayingLayout.playMode.rect(),
                                 kPlayModeImages[0], 0, 1));
    mArtist.reset(line(L"mArtist", kPlayingLayout.artist.rect(), theme::kTextPlayingDetail,
                       theme::kSizePlayingDetail));
    mAlbumNameStatic.reset(line(L"mAlbumNameStatic", kPlayingLayout.album.rect(),
                                theme::kTextPlayingDetail, theme::kSizePlayingDetail));

    r = kPlayingLayout.progress.rect();
    mProgressBar.reset(new Trackbar(CMD_PROGRESS, L"progress", this, &r, 0, 1));
    TrackbarImages images;
    images.ids[0] = IMG_PROGRESS_BAR_TRACK;
    images.ids[1] = IMG_PROGRESS_BAR_KNOB;
    images.ids[2] = IMG_PROGRESS_BAR_FILLED_PART;
    images.ids[3] = IMG_PROGRESS_BAR_KNOB_PRESSED;
    images.thumb.set(23, 45);
    mProgressBar->setImages(images);
    mProgressBar->setRange(0, 100);
    mProgressBar->setValue(0);
    // Must mirror the bar's range: refreshTimeDisplay() sets a new range only when the maximum
    // differs from this, and tick() takes the song's end from it.
    mBarMaximum = 100;

    mAudioInfo.reset(label(CMD_MUSIC_COUNT, L"mAudioInfo", kPlayingLayout.streamFigures.rect(),
                           theme::kText, theme::kSizeTime, TextView::ALIGN_CENTER, 1));
    mPlayTime.reset(label(0, L"playtime", kPlayingLayout.playTime.rect(), theme::kText,
                          theme::kSizeTime, TextView::ALIGN_LEFT, 1));
    // The scan percentage and the seek time share one box over the cover, and both stay hidden
    // until a notification or a drag shows them.
    mScanPCTText.reset(label(0, L"mScanPCTText", kPlayingLayout.scanPercent.rect(),
                             theme::kTextFigure, theme::kSizeSeek, TextView::ALIGN_CENTER, 0));
    mShowPlayTimeText.reset(label(0, L"showplaytimetext", kPlayingLayout.seekTime.rect(),
                                  theme::kText, theme::kSizeSeek, TextView::ALIGN_CENTER, 0));
    mTotalTime.reset(label(0, L"totaltime", kPlayingLayout.totalTime.rect(), theme::kText,
                           theme::kSizeTime, TextView::ALIGN_RIGHT, 1));
    mPrevButton.reset(button(CMD_PREV, L"mPrevButton", kPlayingLayout.previous.rect(), IMG_PREVIOUS,
                             IMG_PREVIOUS_PRESSED, 1));
    mPlayButton.reset(button(CMD_PLAY, L"mPlayButton", kPlayingLayout.play.rect(), IMG_PLAY,
                             IMG_PLAY_PRESSED, 1));
    mNextButton.reset(button(CMD_NEXT, L"mNextButton", kPlayingLayout.next.rect(), IMG_NEXT,
                             IMG_NEXT_PRESSED, 1));

    // The children's onCreate() is called here by hand, once they all exist. A widget added above
    // needs a place in this list as well.
    for (View* child : std::initializer_list<View*>{
             mCoverView.get(), mStatusbar.get(), mMediaInfoViewButton.get(),
             mPlaylistAddButton.get(), mDeleteButton.get(), mMusicCount.get(), mMusicName.get(),
             mPlayModeButton.get(), mArtist.get(), mAlbumNameStatic.get(), mProgressBar.get(),
             mAudioInfo.get(), mPlayTime.get(), mScanPCTText.get(), mShowPlayTimeText.get(),
             mTotalTime.get(), mPrevButton.get(), mPlayButton.get(), mNextButton.get()})
        child->onCreate();

    // Has to wait for the whole set of children: the refresh tests mCoverView for null but uses
    // the text widgets without asking.
    refreshSongDisplay();
    refreshTimeDisplay();
    invalidate();
    return 0;
}

// Previous and next go now and the other children with the object, so from here on mPrevButton and
// mNextButton are null.
int PlayingView::onDestroy() {
    mPrevButton.reset();
    mNextButton.reset();
    return View::onDestroy();
}

int PlayingView::onActivate() {
    if (mPlayButton)
        mPlayButton->setPressedImage(isPlaying() ? IMG_PLAY_PRESSED
                                                 : IMG_PLAY_PRESSED_AFTER_ACTIVATION);
    return 0;
}

int PlayingView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    endDraw(bitmap);
    return 0;
}

// A true answer also means that the list and its service exist, which is why callers use
// l->service() after it without a test of their own.
int PlayingView::isPlaying() {
    Playlist* l = list();
    return l != nullptr && l->service() != nullptr && l->service()->isPlaying() == 1;
}

// --- song and time display ---

void PlayingView::setVisibleIfChanged(View* view, bool show) {
    // Calls setVisible() just when the state differs, so repeated refreshes cost nothing. A null
    // view is ignored.
    if (view != nullptr && (view->mState == 1) != show) view->setVisible(show ? 1 : 0);
}

// The caller's shown buffer must hold 16 bytes, the size the copy below is allowed to fill.
void PlayingView::setTimeText(TextView* view, char* shown, int ms) {
    char text[16];
    formatPlayTime(ms, text, sizeof text);
    // Every tick writes the time; only a changed text is drawn again.
    if (strcmp(text, shown) == 0) return;
    copyText(shown, 16, text);
    view->setTextBytes(text);
}

void PlayingView::showActionButtons(bool show) {
    setVisibleIfChanged(mMediaInfoViewButton.get(), show);
    setVisibleIfChanged(mPlaylistAddButton.get(), show);
    setVisibleIfChanged(mDeleteButton.get(), show);
    setVisibleIfChanged(mMusicCount.get(), show);
}

void PlayingView::refreshPlayButton() {
    if (!mPlayButton) return;
    if (isPlaying()) {
        mPlayImage = IMG_PAUSE;
        mPlayButton->setImage(IMG_PAUSE);
        mPlayButton->setPressedImage(IMG_PAUSE_PRESSED);
    } else {
        mPlayImage = IMG_PLAY;
        mPlayButton->setImage(IMG_PLAY);
        mPlayButton->setPressedImage(IMG_PLAY_PRESSED);
    }
}

// Reads the mode back from the list, so it is to be called after each change of mode; without a
// list the first picture stands.
void PlayingView::updatePlayMode() {
    Playlist* l = list();
    int mode = l != nullptr ? l->getPlayMode() : 0;
    if (mode < 0 || mode > 3) mode = 0;
    mPlayModeShown = mode;
    if (mPlayModeButton) mPlayModeButton->setImage(kPlayModeImages[mode]);
}

// Leaves mShownPath alone on purpose of the cache: for a song without a cover the path stays
// recorded and the file is not searched again at the next refresh. A caller that wants a fresh
// load empties the path itself.
void PlayingView::showDefaultCover() {
    mCoverBitmap.empty();
    mShownCover = false;
    mShownPicture[0] = '\0';
    if (!mCoverView) return;
    mCoverView->setBitmap(nullptr);
    mCoverView->setImage(IMG_DEFAULT_COVER_NOW_PLAYING);
}

void PlayingView::showStreamAndCover(const MediaInfo& entry) {
    // Opening the file and decoding the cover is done once per path. Later refreshes of the same
    // song, or of another cue track in the same file, use the kept figures and bitmap.
    if (strcmp(mShownPath, entry.path) != 0) {
        AudioTagReader reader;
        reader.open(entry.path);
        // A depth of 16 and a rate of 44100 give "16bit / 44.1khz".
        snprintf(mShownInfo, sizeof mShownInfo, "%dbit / %.1fkhz", int(reader.bitDepth),
                 reader.sampleRate / 1000.0);
        // The present picture's path is handed over only while mCoverBitmap really holds a cover;
        // otherwise null goes in.
        bool shown = loadSongCover(entry, &reader, kShownCoverSide, kThumbSide,
                                   mShownCover ? mShownPicture : nullptr, &mCoverBitmap);
        reader.close();
        // Recorded even when no cover was found, so the failed search is not repeated.
        copyText(mShownPath, sizeof mShownPath, entry.path);
        mShownCover = shown;
        // Stays empty for a cover that came without a picture path in the entry, so that no older
        // path is taken for the bitmap's source.
        mShownPicture[0] = '\0';
        if (shown && hasText(entry.coverimg_path))
            copyText(mShownPicture, sizeof mShownPicture, entry.coverimg_path);
        if (!shown) mCoverBitmap.empty();
    }
    mAudioInfo->setTextBytes(mShownInfo);
    setVisibleIfChanged(mAudioInfo.get(), true);
    if (mShownCover) {
        // The fixed image is taken away before the bitmap is set; showDefaultCover() makes the
        // opposite change.
        mCoverView->setImage(0);
        mCoverView->setBitmap(&mCoverBitmap);
    } else {
        showDefaultCover();
    }
}

// The full refresh for a song change: play button, mode, status bar, texts, cover. It does not
// touch the times, so callers that change the song call refreshTimeDisplay() as well.
void PlayingView::refreshSongDisplay() {
    if (!mCoverView) return;
    refreshPlayButton();
    updatePlayMode();
    if (mStatusbar) {
        mStatusbar->refreshEqLabel();
        mStatusbar->refreshVolume();
    }
    Playlist* l = list();
    const bool loaded = l != nullptr && l->isLoaded();
    // Without a loaded queue the taps on the cover start over: the buttons hide, the status bar
    // returns and mCoverclick goes to 0, so the counter agrees with what is visible.
    if (!loaded) {
        showActionButtons(false);
        setVisibleIfChanged(mStatusbar.get(), true);
        mCoverclick = 0;
    }
    MediaInfo* current = l != nullptr ? l->getPlayingItem() : nullptr;
    if (current == nullptr || !hasText(current->path)) {
        mMusicName->setTextId(STR_NO_SONG);
        mArtist->setTextBytes(nullptr);
        mAlbumNameStatic->setTextBytes(nullptr);
        setVisibleIfChanged(mAudioInfo.get(), false);
        showActionButtons(false);
        setVisibleIfChanged(mStatusbar.get(), true);
        mCoverclick = 0;
        // Forgetting the path makes the next song load its cover and figures even if it is the one
        // shown before.
        mShownPath[0] = '\0';
        showDefaultCover();
        return;
    }
    const MediaInfo entry = *current;  // the queue may change under later calls
    if (loaded) {
        // getCurrent() counts from 0: index 4 in a queue of 12 shows "5/12".
        snprintf(mCountText, sizeof mCountText, "%d/%d", l->getCurrent() + 1, l->getCount());
        mMusicCount->setTextBytes(mCountText);
    }
    // Songs without a title go by their name, while a missing artist or album leaves its line
    // empty.
    mMusicName->setTextBytes(hasText(entry.title) ? entry.title : entry.name);
    mArtist->setTextBytes(hasText(entry.artist) ? entry.artist : nullptr);
    mAlbumNameStatic->setTextBytes(hasText(entry.album) ? entry.album : nullptr);
    if (sysExists(entry.path)) {
        showStreamAndCover(entry);
    } else {
        // A vanished file keeps its texts but shows no figures of another song.
        setVisibleIfChanged(mAudioInfo.get(), false);
        mShownPath[0] = '\0';
        showDefaultCover();
    }
}

// The bar works in whole seconds, the list in milliseconds: a total of 245,300 ms gives a range of
// 0 to 245, and 61,900 ms elapsed puts the thumb at 61 with "01:01" beside it.
void PlayingView::refreshTimeDisplay() {
    Playlist* l = list();
    if (l == nullptr || !mProgressBar) return;
    TimeDisplay t = l->getTimeDisplay();
    int maximum = t.total / 1000;
    // The range is set before the value, so the new position is measured against the new song's
    // length.
    if (maximum != mBarMaximum) {
        mBarMaximum = maximum;
        mProgressBar->setRange(0, maximum);
    }
    mProgressBar->setValue(t.elapsed / 1000);
    setTimeText(mTotalTime.get(), mTotalText, t.total);
    setTimeText(mPlayTime.get(), mElapsedText, t.elapsed);
}

void PlayingView::showSeekTime() {
    Playlist* l = list();
    if (l == nullptr || !mProgressBar) return;
    // The bar follows the new position at once, not only at the next tick.
    int elapsed = l->getTimeDisplay().elapsed;
    // During a drag the thumb belongs to the finger and is left where it is.
    if (!mDragging) mProgressBar->setValue(elapsed / 1000);
    // Both texts are made from the bar's own value and therefore agree with the thumb, whether it
    // came from the list or from a drag.
    formatPlayTime(mProgressBar->getValue() * 1000, mSeekText, sizeof mSeekText);
    setTimeText(mPlayTime.get(), mElapsedText, mProgressBar->getValue() * 1000);
    mShowPlayTimeText->setTextBytes(mSeekText);
    setVisibleIfChanged(mShowPlayTimeText.get(), true);
}

void PlayingView::currentMoved() {
    if (MediaView* browser = MediaView::current())
        browser->onNotify(nullptr, MediaView::NOTIFY_PLAYING_MOVED, 0);
}

// --- key hold ---

PlayingView::KeyHold PlayingView::holdState() {
    // Hands out a copy, so the caller can read the fields after the lock is released.
    MutexGuard guard(mHoldLock);
    return mHold;
}

// Starts the tick count afresh; tick() needs two ticks before it treats the press as a hold.
void PlayingView::startHold(int key) {
    MutexGuard guard(mHoldLock);
    mHold.key = key;
    mHold.held = 1;
    mHold.ticks = 0;
    mHold.repeating = 0;
}

// Reading the repeat flag and clearing the hold happen under one lock, so a tick cannot start a
// repeat between the two.
bool PlayingView::endHold() {
    MutexGuard guard(mHoldLock);
    bool repeating = mHold.repeating != 0;
    mHold = KeyHold();
    return repeating;
}

void PlayingView::buttonHold(int key, bool* buttonDown) {
    // The button posts its command at the press and again at the release.
    if (!*buttonDown) {
        *buttonDown = true;
        // The first call only notes the press. If the release comes before two ticks, endHold()
        // answers false and the song changes; if tick() has begun to seek, the release just hides
        // the seek time.
        startHold(key);
        return;
    }
    *buttonDown = false;
    bool repeating = endHold();
    setVisibleIfChanged(mShowPlayTimeText.get(), false);
    // A hold that has already moved within the song must not also leave it.
    if (repeating) return;
    if (key == KEY_CODE_NEXT)
        shortNext();
    else
        shortPrevious();
}

int PlayingView::onKeyDown(int32_t key, int32_t) {
    // Back is noted as held too, but tick() seeks for previous and next alone.
    if (key == KEY_CODE_BACK || key == KEY_CODE_PREVIOUS || key == KEY_CODE_NEXT) startHold(key);
    return 0;
}

int PlayingView::onKeyUp(int32_t key, int32_t) {
    if (key != KEY_CODE_PREVIOUS && key != KEY_CODE_NEXT) return 0;
    bool repeating = endHold();
    setVisibleIfChanged(mShowPlayTimeText.get(), false);
    // A short press is posted as a command, and onCommand() then makes the change of song; a press
    // that repeated posts nothing.
    if (!repeating) postMessage(this, VM_COMMAND, key == KEY_CODE_NEXT ? CMD_NEXT : CMD_PREV, 0);
    return 0;
}

// --- next, previous, play ---

void PlayingView::shortNext() {
    Playlist* l = list();
    if (l == nullptr) return;
    // The list moves first and the displays read it afterwards. An open library list is told last,
    // and only if there is a loaded queue to point at.
    l->nextPressed();
    refreshSongDisplay();
    refreshTimeDisplay();
    if (l->isLoaded()) currentMoved();
}

void PlayingView::shortPrevious() {
    Playlist* l = list();
    if (l == nullptr) return;
    l->previousPressed();
    refreshSongDisplay();
    refreshTimeDisplay();
    if (l->isLoaded()) currentMoved();
}

void PlayingView::nextEventProcess() {
    shortNext();
}

void PlayingView::prevEventProcess() {
    shortPrevious();
}

void PlayingView::playEventProcess() {
    LOG_INFO("playEventProcess \n");
    Playlist* l = list();
    if (l == nullptr) return;
    // Comes before the refreshes, since refreshPlayButton() picks play or pause by asking whether
    // music is playing now.
    l->playPauseOrStart();
    refreshPlayButton();
    refreshTimeDisplay();
}

// --- timer ---

void PlayingView::tick() {
    Playlist* l = list();
    if (l == nullptr) return;
    int seek = 0;
    {
        // The key is copied out under the lock and the seek itself runs after it, so the key
        // handlers do not wait for the player.
        MutexGuard guard(mHoldLock);
        if (mHold.held && (mHold.key == KEY_CODE_PREVIOUS || mHold.key == KEY_CODE_NEXT)) {
            // The first tick of a press passes without effect; the second starts the seek, and
            // each tick after that repeats it until endHold().
            if (++mHold.ticks >= 2) {
                mHold.repeating = 1;
                seek = mHold.key;
            }
        }
    }
    if (seek == KEY_CODE_PREVIOUS) l->fastRewind();
    if (seek == KEY_CODE_NEXT) l->fastForward();

    if (isPlaying()) {
        MediaInfo* entry = l->getPlayingItem();
        int elapsed = l->service()->getCurrentPosition();
        // The player reports a position in the file, the screen shows one in the track: at 200,000
        // ms in the file, a cue track starting at 180,000 shows 20 seconds. A position before the
        // track's start counts as 0.
        if (entry != nullptr && entry->iscue == 1) elapsed -= entry->cuestart;
        if (elapsed < 0) elapsed = 0;
        const int end = mBarMaximum * 1000;
        // A position beyond the bar's end is left out, and the last time and thumb stay.
        if (elapsed <= end) {
            setTimeText(mPlayTime.get(), mElapsedText, elapsed);
            // The last second goes to the full bar, because the maximum was rounded down to
            // seconds. With a maximum of 245, an elapsed 244,000 leaves 1000 and gives 245, while
            // 243,999 leaves 1001 and gives 243. During a drag the thumb is not moved.
            if (!mDragging)
                mProgressBar->setValue(end - elapsed < 1001 ? mBarMaximum : elapsed / 1000);
        }
        // Music counts as use, so the automatic power-off task is reset at each tick that finds it
        // playing.
        gPlayer.mPowerManager.mAutoPowerOffTask.reset();
    }
    DeviceManager& device = gPlayer.mDeviceManager;
    // A connection in one of these two USB modes also resets the task, with or without music.
    if (device.isUsbConnected() && (device.getUsbMode() == 1 || device.getUsbMode() == 2))
        gPlayer.mPowerManager.mAutoPowerOffTask.reset();
}

int PlayingView::onTimer(int32_t timerId) {
    if (timerId != kTimerId) return 0;
    tick();
    Playlist* l = list();
    // A cue track ends inside its file: move on when its end has been passed.
    if (l != nullptr && l->checkCueEnd()) refreshTimeDisplay();
    return 0;
}

// --- notifications ---

void PlayingView::onProgressNotify(int32_t code, int32_t value) {
    // A move brings its new value along; for a touch near the thumb the bar's present value is
    // shown instead.
    if (code == Trackbar::NOTIFY_VALUE || code == Trackbar::NOTIFY_NEAR_THUMB) {
        // Keeps tick() from pulling the thumb back to the playing position while the finger holds
        // it.
        mDragging = 1;
        mMoved = 1;
        int seconds = code == Trackbar::NOTIFY_VALUE ? value : mProgressBar->getValue();
        formatPlayTime(seconds * 1000, mSeekText, sizeof mSeekText);
        mShowPlayTimeText->setTextBytes(mSeekText);
        setVisibleIfChanged(mShowPlayTimeText.get(), true);
        return;
    }
    if (code != Trackbar::NOTIFY_RELEASED) return;
    setVisibleIfChanged(mShowPlayTimeText.get(), false);
    // Cleared before the early returns below, so the thumb follows the song again even when no
    // seek is made.
    mDragging = 0;
    mMoved = 0;
    Playlist* l = list();
    if (l == nullptr) return;
    // Without a seek the thumb goes back to where the song is, not where it was let go.
    if (!isPlaying()) {
        refreshTimeDisplay();
        return;
    }
    MediaInfo* entry = l->getPlayingItem();
    // Bar seconds to milliseconds: 61 becomes 61,000.
    const int target = mProgressBar->getValue() * 1000;
    if (entry != nullptr && entry->iscue == 1) {
        // The target is moved into the file and must lie before the track's end. With a start of
        // 180,000 and a duration of 60,000, a target of 45,000 seeks to 225,000, whereas a target
        // of 60,000 is the end itself and seeks nowhere.
        if (entry->cuestart + target < entry->cuestart + entry->duration)
            l->service()->seekTo(entry->cuestart + target);
    } else {
        l->service()->seekTo(target);
    }
    refreshTimeDisplay();
}

int PlayingView::onNotify(View* source, int32_t code, int32_t value) {
    // The bar's codes are numbered by Trackbar and the cases below by this screen, so the bar's
    // must be taken out before the switch.
    if (source != nullptr && source == mProgressBar.get()) {
        onProgressNotify(code, value);
        return 0;
    }
    switch (code) {
        case NOTIFY_TICK: {
            tick();
            Playlist* l = list();
            // When a cue track has run out the list is on another entry, so song, times and the
            // open library list are all brought up to date.
            if (l != nullptr && l->checkCueEnd()) {
                LOG_INFO("next cue update");
                refreshSongDisplay();
                refreshTimeDisplay();
                if (l->isLoaded()) currentMoved();
            }
            break;
        }
        case NOTIFY_SEEK_TIME:
            showSeekTime();
            break;
        case NOTIFY_SCAN_START:
            // Gives the label a figure at once, before the first progress notification arrives.
            copyText(mScanText, sizeof mScanText, "1%");
            mScanPCTText->setTextBytes(mScanText);
            setVisibleIfChanged(mScanPCTText.get(), true);
            break;
        case NOTIFY_SCAN_END:
            LOG_INFO("MEDIA_SCANNER_END");
            setVisibleIfChanged(mScanPCTText.get(), false);
            // The scan gave the songs it replaced new rows; the queue follows them. A queue
            // a card took away comes back with it, and the screen shows its song again.
            if (gPlayinglist != nullptr && gPlayinglist->rebindToLibrary() > 0) {
                refreshSongDisplay();
                refreshTimeDisplay();
            }
            // Whoever started it (the settings, the card dialog, the start-up): an open
            // list of the library shows what the scan found.
            gPlayer.musicLibraryChanged();
            break;
        case NOTIFY_SEEK_END:
            setVisibleIfChanged(mShowPlayTimeText.get(), false);
            break;
        case NOTIFY_SCAN_PROGRESS:
            // The value is already a percentage: 37 shows as "37%".
            snprintf(mScanText, sizeof mScanText, "%d%%", value);
            mScanPCTText->setTextBytes(mScanText);
            setVisibleIfChanged(mScanPCTText.get(), true);
            break;
        case NOTIFY_FILE_SCAN_END:
            gPlayer.dismissMediaScannerView();
            // The next folder scan starts from an empty bar, not this one's last figure.
            if (gPlayer.mMediaScannerView != nullptr) gPlayer.mMediaScannerView->reset();
            gPlayer.musicLibraryChanged();
            // Runs after the scanner screen is dismissed, because it may bring up the playing
            // screen with the file that was waiting for this scan.
            addPlayinglist();
            break;
        case NOTIFY_FILE_SCAN_START:
            gPlayer.showMediaScannerView();
            break;
        case NOTIFY_IMPORT_END:
            // A stop on the scanner screen was the user's own: nothing to tell.
            if (value == kImportStopped) break;
            // After a stop has been ruled out, a negative value is a refusal and others are the
            // number of songs added. One has a text of its own; 0 takes the plural.
            if (value < 0) {
                gPlayer.tellUser(STR_IMPORT_REFUSED);
            } else {
                std::string name = gMediaProvider.importedPlaylistName();
                wchar_t wide[kPathMax];
                toWideAuto(name.c_str(), -1, wide, kPathMax);
                gPlayer.tellUser(value == 1 ? STR_ONE_SONG_ADDED_TO : STR_SONGS_ADDED_TO,
                                 {{L"{n}", std::to_wstring(value)}, {L"{name}", wide}});
            }
            break;
        default:
            break;
    }
    return 0;
}

// --- commands ---

void PlayingView::swipe(int code) {
    // Must come before the next screen is shown, since the transition needs a picture of this one.
    startTransition(code);
    // A right swipe opens the music lists; other codes open the settings.
    if (code == CoverView::SWIPE_RIGHT)
        gPlayer.showMyMusiceFrameView();
    else
        gPlayer.showSettingsFrameView();
    // No screen came up: drop the captured picture rather than slide into the same one.
    if (gViewManager.mViewZAxis.getTopRoot() == this && gApplication != nullptr)
        gApplication->setTransition(0);
}

void PlayingView::deleteCurrent() {
    Playlist* l = list();
    MediaInfo* asked = l != nullptr ? l->getPlayingItem() : nullptr;
    if (asked == nullptr || !hasText(asked->path)) return;
    // The box runs a loop of its own: a key or the song's end may move the queue on
    // meanwhile, and the answer is about the song that was shown when asking.
    const MediaInfo victim = *asked;
    LOG_INFO("delete the current song?");
    // An answer of 2 goes ahead; with others the song stays.
    if (gPlayer.messageView(STR_DELETE_QUESTION, 1) != 2) return;
    // Works by the copied path, not by the queue's present position. Unless the answer is 1, the
    // screen is left as it is.
    if (l->deleteSongFile(victim.path) != 1) return;
    gPlayer.musicLibraryChanged();
    mShownPath[0] = '\0';
    refreshSongDisplay();
    refreshTimeDisplay();
}

int PlayingView::onCommand(int id, int code, View* source) {
    Playlist* l = list();
    switch (id) {
        case CMD_NEXT:
            // The on-screen button reports both press and release, so it goes through
            // buttonHold(); from another source one command is one step. The null test matters
            // because mNextButton is itself null after onDestroy().
            if (source != nullptr && source == mNextButton.get())
                buttonHold(KEY_CODE_NEXT, &mNextButtonDown);
            else
                shortNext();
            break;
        case CMD_PREV:
            if (source != nullptr && source == mPrevButton.get())
                buttonHold(KEY_CODE_PREVIOUS, &mPrevButtonDown);
            else
                shortPrevious();
            break;
        case CMD_PLAY:
            playEventProcess();
            break;
        case CMD_COVER_TAP:
            // Without a loaded queue the tap is not counted, in keeping with refreshSongDisplay(),
            // which resets the counter in that case.
            if (l == nullptr || l->getPlayingItem() == nullptr || !l->isLoaded()) break;
            ++mCoverclick;
            LOG_INFO("mCoverclick==%d", mCoverclick);
            // Three taps make a round: the first shows the action buttons, the second hides them
            // and the status bar, the third brings the status bar back and returns the counter to
            // 0.
            if (mCoverclick == 1) {
                showActionButtons(true);
            } else if (mCoverclick == 2) {
                showActionButtons(false);
                setVisibleIfChanged(mStatusbar.get(), false);
                updatePlayMode();
            } else {
                showActionButtons(false);
                setVisibleIfChanged(mStatusbar.get(), true);
                mCoverclick = 0;
            }
            break;
        case CMD_PLAY_MODE:
            if (l == nullptr) break;
            // Steps through 0, 1, 2, 3 and back to 0, since (3 + 1) % 4 is 0.
            l->setPlayMode((l->getPlayMode() + 1) % 4);
            updatePlayMode();
            break;
        case CMD_MUSIC_INFO:
            if (l != nullptr && l->getPlayingItem() != nullptr) {
                // A copy, so the song handed to the other screen does not depend on the queue's
                // entry staying in place.
                const MediaInfo song = *l->getPlayingItem();
                gPlayer.showMusicInfoView(&song);
            }
            break;
        case CMD_PLAYLIST_ADD:
            if (l != nullptr && l->getPlayingItem() != nullptr) {
                const MediaInfo song = *l->getPlayingItem();
                gPlayer.showPlaylistViewHome(&song);
            }
            break;
        case CMD_DELETE:
            deleteCurrent();
            break;
        case CMD_SWIPE:
            swipe(code);
            break;
        default:
            break;
    }
    return 0;
}

// --- device changes and playback events ---

int PlayingView::onDeviceChange(int32_t event, int32_t param2) {
    Playlist* l = list();
    if (l == nullptr) return 0;
    switch (event) {
        case DBT_CHANGE_HEADSET:
            // The call below toggles, so it must be reached only while music plays; otherwise a
            // headset change would start the music.
            if (param2 != 0 || !isPlaying()) return 0;
            printf("onDeviceChange\n");
            fflush(stdout);
            // As the play key pauses: the playing wake lock goes with the music.
            l->playPauseOrStart();
            break;
        // stopPlayback, not the bare service stop: the playing wake lock goes too.
        case DBT_OTG_AUDIO_ARRIVAL:
            // An arrival with nothing playing returns early and skips the button refresh; the
            // removal below stops playback without asking.
            if (!isPlaying()) return 0;
            l->stopPlayback();
            break;
        case DBT_OTG_AUDIO_REMOVE:
            l->stopPlayback();
            break;
        case DBT_SPIF_ARRIVAL:
        case DBT_SPIF_REMOVE:
            LOG_INFO("DBT_SPIF_ARRIVAL");
            l->stopPlayback();
            break;
        default:
            return 0;
    }
    // Reached by the events that paused or stopped the music, to turn the button back to play.
    refreshPlayButton();
    return 0;
}

int PlayingView::onMessage(int32_t message, int32_t param1, int32_t param2) {
    // The list's player events come in as messages to this view and are handed on with both
    // parameters unchanged; other messages are not handled here.
    if (message != VM_PLAYEREVENT) return 0;
    Playlist* l = list();
    if (l != nullptr) l->playlistEventCallback(param1, param2);
    return 0;
}

// --- a file chosen outside the library ---

void PlayingView::setNeedPlayPath(const char* path) {
    // Keeps the path until addPlayinglist() uses it; a null path clears the request.
    copyText(mNeedPlayPath, sizeof mNeedPlayPath, path);
}

void PlayingView::addPlayinglist() {
    Playlist* l = list();
    if (mNeedPlayPath[0] == '\0' || l == nullptr) {
        LOG_INFO("mNeedPlayPath");
        return;
    }
    mediaprovider& library = gMediaProvider;
    // Returns with mNeedPlayPath still set, so the request is tried again when
    // NOTIFY_FILE_SCAN_END arrives.
    if (!library.folderScanEnded()) return;  // its folder is still being scanned
    std::string path = mNeedPlayPath;
    MusicArray found;
    queryMusicByPath(library, path.c_str(), &found);
    if (found.count() > 0) {
        MusicArray sorted;
        // The queue becomes the file's whole folder: "/a/b/song.mp3" is cut at its last slash and
        // asks for "/a/b".
        queryFolderSongs(library, path.substr(0, path.rfind('/')).c_str(), &sorted);
        sortFolderOrder(&sorted);
        // Playback stops before the queue is emptied, and the new items are in place before one of
        // them is chosen to play.
        l->stopPlayback();
        l->clearItems();
        l->addItems(sorted);
        // The path may match more than one row; the first is the one played.
        l->playMediaInfo(*found.get(0));
        l->clearBootInfo();
        l->play(nullptr);
        // Makes the refresh read cover and figures again, even when the chosen file was already on
        // show.
        mShownPath[0] = '\0';
        refreshSongDisplay();
        refreshTimeDisplay();
        gPlayer.showPlayingView();
    } else {
        LOG_ERROR("%s is not in the library", path.c_str());
    }
    // Done whether or not the file was found, so a later scan does not start the same request
    // again.
    mNeedPlayPath[0] = '\0';
    library.forgetFolderScanEnd();
}

}  // namespace tavro
