/*
 * Defines the one global player that other screens reach directly, and its main, which initialises
 * and then stays in the message and render loop until that returns. The handlers answer 0 or null,
 * and messages go on to the Party base class. Wallpaper and language are set by id.
 */
#include "screens/Player.h"

namespace tavro {

Player gPlayer;

Player::Player() = default;
Player::~Player() = default;

int Player::main() {
    // Must come before the loop; its result plays no part in what main returns.
    init();
    return messageAndRenderLoop(nullptr);
}

int Player::dispatchMessage(Message* message) {
    // The qualified name calls the base version; an unqualified call would come back here without
    // end.
    return Party::dispatchMessage(message);
}
int Player::defaultMessageProcess(Message*) {
    return 0;
}
int Player::defaultKeyProcess(int32_t, int32_t, int) {
    return 0;
}
View* Player::getTransitionView() {
    return nullptr;
}
int Player::deviceChange(int32_t, int32_t) {
    return 0;
}
void Player::onLoopPass() {}
int Player::powerOff() {
    return 0;
}

void Player::showLanguageSelectedView() {}
void Player::showPlayingView() {}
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
void Player::showSDInsertView(int) {}
void Player::dismissSDInsertView() {}
void Player::showDropDownView() {}
void Player::dismissView(View*) {}
// The system page acts on answer 2 alone, so 0 starts neither a reset nor an update.
int Player::messageView(int, uint32_t) {
    return 0;
}
void Player::drawWallpaper(Canvas*) {}
void Player::setWallpaperId(int id) {
    mWallpaperId = id;
}
void Player::setLanguageId(int) {}

}  // namespace tavro
