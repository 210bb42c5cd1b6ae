// The player's show and dismiss operations: the part of the shell that knows the screen
// classes. A screen is created the first time it is shown and kept for reuse; only the
// message box is deleted after use.
#include "app/ViewManager.h"
#include "graphics/Geometry.h"
#include "playback/Playinglist.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "screens/common/Layout.h"
#include "screens/dialogs/LockView.h"
#include "screens/dialogs/MediaScannerView.h"
#include "screens/dialogs/MessageView.h"
#include "screens/dialogs/PowerOffView.h"
#include "screens/dialogs/SDInsertView.h"
#include "screens/dialogs/USBView.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicGroupOption.h"
#include "screens/library/MusicInfoView.h"
#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/playing/DropDownView.h"
#include "screens/playing/PlayingView.h"
#include "screens/playing/VolumeView.h"
#include "screens/playlists/PlaylistOperateView.h"
#include "screens/playlists/PlaylistViewHome.h"
#include "screens/settings/LanguageSelectedView.h"
#include "screens/settings/SettingsFrameView.h"
#include "screens/shell/Player.h"
#include "widgets/View.h"

namespace tavro {

namespace {

// Returned by reference, so each raise and activation below acts on the one stack held by
// gViewManager, not on a copy.
ViewZAxis& stack() {
    return gViewManager.mViewZAxis;
}

// Brings an existing screen to the top, or creates it (name, no parent, rect, style,
// shown) and runs its onCreate. Answers the screen; created tells which happened.
template <class T>
T* bringUp(T*& member, const wchar_t* name, const Rect* rect, uint32_t style,
           bool* created = nullptr) {
    // Taken before the member is assigned: after the new below it is non-null, and a first showing
    // would look like a reuse.
    if (created != nullptr) *created = member == nullptr;
    if (member != nullptr) {
        stack().bringViewToTop(member);
        return member;
    }
    // member is a reference to the Player's own field, so the assignment is what keeps the screen
    // for the next show. It comes before onCreate, so code run from there already finds the field
    // set.
    member = new T(name, nullptr, rect, style, 1);
    member->onCreate();
    return member;
}

const Rect kDialogRect = layout::kDialog.rect();
const Rect kWholeScreen(0, 0, 480, 800);

}  // namespace

// These conversions sit here because Player.h only forward-declares the screens: the compiler must
// see each full class to know that it derives from View. A null pointer converts to a null View.
View* Player::asView(PlayingView* v) {
    return v;
}
View* Player::asView(DropDownView* v) {
    return v;
}
View* Player::asView(USBView* v) {
    return v;
}
View* Player::asView(SDInsertView* v) {
    return v;
}
View* Player::asView(LockView* v) {
    return v;
}
View* Player::asView(VolumeView* v) {
    return v;
}
View* Player::asView(MediaScannerView* v) {
    return v;
}

void Player::showLanguageSelectedView() {
    focus(bringUp(mLanguageSelectedView, L"languageselectview", nullptr, kStyleScreen), true);
}

void Player::showPlayingView() {
    PlayingView* v = bringUp(mPlayingView, L"Playing", nullptr, kStyleScreen);
    // Its play button follows the service before the first frame shows it.
    v->onActivate();
    v->invalidate();
    stack().setActive(v);
}

void Player::showSettingsFrameView() {
    bool created = false;
    SettingsFrameView* v =
        bringUp(mSettingsFrameView, L"Settings", nullptr, kStyleScreen, &created);
    // On the first showing onActivate runs here and again inside focus, so it has to bear being
    // called twice in a row; on reuse only focus asks for it.
    if (created) v->onActivate();
    focus(v, true);
    keepMessageBoxOnTop();
}

// A box's loop takes only the touches meant for the box: a screen that a device event or
// a key opens over it would leave the question unanswerable and the player stuck. The box
// stays on top; the new screen is there once the question is answered.
void Player::keepMessageBoxOnTop() {
    // With no box up this does nothing, so a show operation can call it unconditionally. It has to
    // be the last step there, because the view focused last is the active one.
    if (!mMessageViewShow || mMessageView == nullptr) return;
    stack().bringViewToTop(mMessageView);
    // Passing false redraws the box and makes it active again without asking for its onActivate,
    // as the question is merely continuing.
    focus(mMessageView, false);
}

void Player::showPlaylistOperateView(const PlaylistItem& item) {
    PlaylistOperateView* v = bringUp(mPlaylistOperateView, L"mChosenView", nullptr, 0);
    // A reused screen still holds the playlist of its last showing, so the new one goes in before
    // focus asks for a redraw.
    v->setPlaylist(item);
    focus(v, false);
    keepMessageBoxOnTop();
}

void Player::dismissPlaylistOperateView() {
    dismiss(mPlaylistOperateView);
}

// One song becomes a list of one, and null an empty list, so both overloads share one path. The
// list is local and ends with this call: the screen must not keep a reference to it.
void Player::showPlaylistViewHome(const MediaInfo* song) {
    MusicArray songs;
    if (song != nullptr) songs.add(*song);
    showPlaylistViewHome(songs);
}

void Player::showPlaylistViewHome(const MusicArray& songs) {
    PlaylistViewHome* v = bringUp(mPlaylistViewHome, L"My Playlist", nullptr, kStyleScreen);
    v->setSongs(songs);
    v->reload();
    focus(v, true);
    keepMessageBoxOnTop();
}

void Player::dismissPlaylistViewHome() {
    dismiss(mPlaylistViewHome);
}

void Player::showMusicInfoView(const MediaInfo* song) {
    bool created = false;
    MusicInfoView* v = bringUp(mMusicInfoView, L"MusicInfo", nullptr, kStyleScreen, &created);
    if (created) LOG_INFO("MusicInfo");
    // Null is replaced by a default-constructed MediaInfo, so a reused screen does not go on
    // showing the song from its previous visit.
    v->setMusicInfo(song != nullptr ? *song : MediaInfo());
    v->refresh();
    focus(v, true);
}

void Player::dismissMusicInfoView() {
    dismiss(mMusicInfoView);
}

// Returns the user to where the browser was left: if the frame already existed and has a
// sub-screen open, that sub-screen takes the focus instead of the frame. A frame created just now
// is not asked for one.
void Player::showMyMusiceFrameView() {
    bool created = false;
    MyMusiceFrameView* frame =
        bringUp(mMyMusicFrameView, L"My Music", nullptr, kStyleScreen, &created);
    View* shown = frame;
    View* sub = created ? nullptr : frame->subScreen();
    if (sub != nullptr) {
        if (mLibraryChanged) {
            LOG_INFO("refresh showMyMusiceFrameView");
            // Order matters: the flag tells the painter threads to stop adding rows, the pause
            // gives them time to notice it, and then the rows are read again.
            mstopPaint = 1;
            tavro::sleep(20);
            frame->reloadSubScreen();
            mLibraryChanged = 0;
        }
        // bringUp has already raised the frame, so raising the sub-screen second puts it above its
        // frame.
        stack().bringViewToTop(sub);
        shown = sub;
    }
    focus(shown, true);
}

void Player::showMusicGroupOption(const MusicArray& songs) {
    MusicGroupOption* v = bringUp(mMusicGroupOption, L"My MusicOption", nullptr, kStyleModal);
    v->setSongs(songs);
    focus(v, false);
}

void Player::dismissMusicGroupOption() {
    dismiss(mMusicGroupOption);
}

void Player::showMusicOptionView(const MediaInfo* song, int32_t type, int32_t playlistId,
                                 const MusicArray* queue) {
    MusicOptionView* v = bringUp(mMusicOptionView, L"My MusicOperate", &kWholeScreen, kStyleModal);
    v->setMusicInfo(song != nullptr ? *song : MediaInfo(), type, playlistId);
    // A null queue skips the call; it is not passed on as an empty queue.
    if (queue != nullptr) v->setPlayQueue(*queue);
    focus(v, true);
}

void Player::dismissMusicOptionView() {
    dismiss(mMusicOptionView);
}

void Player::showUSBView() {
    bool created = false;
    USBView* v = bringUp(mUSBView, L"USB", nullptr, kStyleScreen, &created);
    if (created) v->onActivate();
    focus(v, true);
    keepMessageBoxOnTop();
}

void Player::dismissUSBView() {
    dismiss(mUSBView);
}

void Player::showMediaScannerView() {
    // Tested before bringUp fills the field, so the line is logged for a reuse and not for the
    // first creation.
    if (mMediaScannerView != nullptr) LOG_INFO("showMediaScannerView");
    focus(bringUp(mMediaScannerView, L"MediaScannerView", nullptr, 0), true);
}

void Player::dismissMediaScannerView() {
    dismiss(mMediaScannerView);
}

void Player::showVolumeView() {
    focus(bringUp(mVolumeView, L"Volume", nullptr, kStyleModal), true);
}

void Player::dismissVolumeView() {
    dismiss(mVolumeView);
}

void Player::showLockView() {
    // Named like the now-playing screen it stands in front of.
    focus(bringUp(mLockView, L"Playing", nullptr, kStyleScreen), true);
    mLocked = 1;
    keepMessageBoxOnTop();
}

void Player::dismissLockView(int) {
    // Cleared before the dismiss, so code that runs while the lock screen goes away already sees
    // the player as unlocked.
    mLocked = 0;
    dismiss(mLockView);
}

void Player::showSDInsertView(int card) {
    mSDInsertCard = card;
    SDInsertView* v = bringUp(mSDInsertView, L"sdinstertview", &kDialogRect, kStyleModal);
    v->setCard(card);
    // Set before focus and cleared before dismiss, so the flag already has its new value when the
    // dialog is activated or deactivated.
    mSDInsertShow = 1;
    focus(v, true);
    keepMessageBoxOnTop();
}

void Player::dismissSDInsertView() {
    mSDInsertShow = 0;
    dismiss(mSDInsertView);
}

void Player::showDropDownView() {
    focus(bringUp(mDropDownView, L"DropDown", &kWholeScreen, kStyleModal), true);
}

// Answers a plain View, so the caller needs no knowledge of the screen's class. Unlike the show
// operations it does not go through focus: the picture is raised and invalidated, but not made the
// active view here.
View* Player::createPowerOffView() {
    if (mPowerOffView == nullptr) {
        mPowerOffView = new PowerOffView(L"Power off", nullptr, nullptr, kStyleScreen, 1);
        mPowerOffView->onCreate();
    } else {
        stack().bringViewToTop(mPowerOffView);
    }
    mPowerOffView->invalidate();
    return mPowerOffView;
}

// Makes a new box each time and overwrites mMessageView without deleting what it pointed to, so
// each call needs its destroyMessageView before the next one.
View* Player::createMessageView(int textId, uint32_t style, const std::wstring* text) {
    MessageView* box = new MessageView(L"Message", nullptr, &kDialogRect, style, 1);
    box->setMessage(textId, 0, 0);
    // Comes after setMessage so that the finished text replaces the plain string of textId; with
    // null that string stays.
    if (text != nullptr) box->setText(*text);
    mMessageView = box;
    return box;
}

void Player::destroyMessageView(View* box) {
    delete box;
    // keepMessageBoxOnTop tests this pointer, so it must not outlive the deleted box.
    mMessageView = nullptr;
}

// This and the next three operations pass on to the now-playing screen, and do nothing until it
// has been created.
void Player::playingPrevious() {
    if (mPlayingView != nullptr) mPlayingView->prevEventProcess();
}

void Player::playingNext() {
    if (mPlayingView != nullptr) mPlayingView->nextEventProcess();
}

void Player::playingPlayPause() {
    if (mPlayingView != nullptr) mPlayingView->playEventProcess();
}

void Player::notifyPlaying(int code, int value) {
    if (mPlayingView != nullptr) mPlayingView->onNotify(nullptr, code, value);
}

void Player::refreshPlayingSong() {
    if (mPlayingView == nullptr) return;
    mPlayingView->updatePlayMode();
    mPlayingView->refreshSongDisplay();
    mPlayingView->refreshTimeDisplay();
}

int Player::playSongs(const MusicArray& songs, const MediaInfo* current) {
    Playlist* l = gPlayinglist;
    // Checked before anything is touched: an empty list answers -1 and leaves the present queue
    // and playback as they were.
    if (l == nullptr || songs.count() == 0) return -1;
    l->stopPlayback();
    // The old queue is emptied before the new songs are read, so neither songs nor current may
    // refer to the queue's own storage.
    l->clearItems();
    // The song held apart from the queue gives way to the new one.
    l->clearBootInfo();
    l->addItems(songs);
    if (current != nullptr)
        l->playMediaInfo(*current);
    else
        l->setCurrent(0);
    l->play(nullptr);
    refreshPlayingSong();
    return 0;
}

void Player::refreshMusicFrame() {
    // The list the browser shows reads the library again.
    if (MediaView* browser = MediaView::current())
        browser->onNotify(nullptr, MediaView::NOTIFY_REFRESH, 0);
}

// The flag records a reload still owed. With no sub-screen open it stays 1, and the next
// showMyMusiceFrameView that finds one reloads it and clears the flag; with one open the reload
// happens now and nothing is left owing.
void Player::musicLibraryChanged() {
    mLibraryChanged = 1;
    if (mMyMusicFrameView == nullptr || mMyMusicFrameView->subScreen() == nullptr) return;
    mMyMusicFrameView->reloadSubScreen();
    mLibraryChanged = 0;
}

}  // namespace tavro
