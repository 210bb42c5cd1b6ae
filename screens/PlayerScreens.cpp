// The player's show and dismiss operations: the part of the shell that knows the screen
// classes. A screen is created the first time it is shown and kept for reuse.
#include "graphics/Geometry.h"
#include "runtime/Log.h"
#include "runtime/ViewManager.h"
#include "screens/DropDownView.h"
#include "screens/Player.h"
#include "screens/PlayingView.h"
#include "widgets/View.h"

namespace tavro {

namespace {

ViewZAxis& stack() {
    return gViewManager.mViewZAxis;
}

// Brings an existing screen to the top, or creates it (name, no parent, rect, style,
// shown) and runs its onCreate. Answers the screen.
template <class T>
T* bringUp(T*& member, const wchar_t* name, const Rect* rect, uint32_t style, bool* created) {
    *created = member == nullptr;
    if (member != nullptr) {
        stack().bringViewToTop(member);
        return member;
    }
    member = new T(name, nullptr, rect, style, 1);
    member->onCreate();
    return member;
}

}  // namespace

View* Player::asView(PlayingView*) {
    return nullptr;
}
View* Player::asView(DropDownView*) {
    return nullptr;
}
View* Player::asView(USBView*) {
    return nullptr;
}
View* Player::asView(SDInsertView*) {
    return nullptr;
}
View* Player::asView(LockView*) {
    return nullptr;
}
View* Player::asView(VolumeView*) {
    return nullptr;
}
View* Player::asView(MediaScannerView*) {
    return nullptr;
}

void Player::showLanguageSelectedView() {}
void Player::showPlayingView() {
    bool created = false;
    PlayingView* v = bringUp(mPlayingView, L"Playing", nullptr, kStyleScreen, &created);
    // Its play button follows the service before the first frame shows it.
    v->onActivate();
    v->invalidate();
    stack().setActive(v);
}
void Player::showMusicInfoView(const MediaInfo*) {}
void Player::dismissMusicInfoView() {}
void Player::showMyMusiceFrameView() {}
void Player::showMusicGroupOption() {}
void Player::dismissMusicGroupOption() {}
void Player::showPlaylistOperateView(void*) {}
void Player::dismissPlaylistOperateView() {}
void Player::showMusicOptionView(const MediaInfo*) {}
void Player::dismissMusicOptionView() {}
void Player::showPlaylistViewHome(const char*, uint8_t) {}
void Player::dismissPlaylistViewHome() {}
void Player::showSettingsFrameView() {}
void Player::showUSBView() {}
void Player::dismissUSBView() {}
void Player::showMediaScannerView() {}
void Player::dismissMediaScannerView() {}
void Player::showVolumeView() {}
void Player::dismissVolumeView() {}
void Player::showLockView() {}
void Player::dismissLockView(int) {}
void Player::showSDInsertView(int card) {
    mSDInsertCard = card;
}
void Player::dismissSDInsertView() {}
void Player::showDropDownView() {
    bool created = false;
    const Rect rect(0, 0, 480, 800);
    focus(bringUp(mDropDownView, L"DropDown", &rect, kStyleModal, &created), true);
}

View* Player::createPowerOffView() {
    return nullptr;
}
View* Player::createMessageView(int, uint32_t) {
    return nullptr;
}
void Player::destroyMessageView() {}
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
    // With a null source, the screen's onNotify cannot take the code for one from its progress bar
    // and goes by the code alone.
    if (mPlayingView != nullptr) mPlayingView->onNotify(nullptr, code, value);
}

void Player::refreshPlayingSong() {
    if (mPlayingView == nullptr) return;
    mPlayingView->updatePlayMode();
    mPlayingView->refreshSongDisplay();
    mPlayingView->refreshTimeDisplay();
}
void Player::refreshMusicFrame() {}

}  // namespace tavro
