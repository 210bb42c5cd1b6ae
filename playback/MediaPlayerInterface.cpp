/*
 * Supplies the fixed answers a caller gets for any operation that an implementation does not
 * override. None of them reads its arguments or keeps state, so they can be called in any order.
 * The value does not mean the same thing throughout: for most commands of MediaPlayerService 0 is
 * failure, but its seekTo answers 0 for success.
 */
#include "playback/MediaPlayerInterface.h"

namespace kestin {

// Defined here rather than in the header, which on the usual C++ ABIs places the class's virtual
// table in this object file.
MediaPlayerInterface::~MediaPlayerInterface() = default;
int MediaPlayerInterface::setEventCallback(MediaPlayerEventCallback, void*) {
    return 0;
}
int MediaPlayerInterface::reserved() {
    return 0;
}
int MediaPlayerInterface::setDataSource(const char*) {
    return 0;
}
int MediaPlayerInterface::release() {
    return 0;
}
// A plain 0, whereas MediaPlayerService answers -1 when it has no duration to give.
int MediaPlayerInterface::getDuration() {
    return 0;
}
int MediaPlayerInterface::getCurrentPosition() {
    return 0;
}
int MediaPlayerInterface::seekTo(int) {
    return 0;
}
int MediaPlayerInterface::prepare() {
    return 0;
}
int MediaPlayerInterface::start() {
    return 0;
}
int MediaPlayerInterface::stop() {
    return 0;
}
int MediaPlayerInterface::isPlaying() {
    return 0;
}
int MediaPlayerInterface::pause() {
    return 0;
}
int MediaPlayerInterface::setPlayerByteParam(uint8_t) {
    return 0;
}
int MediaPlayerInterface::getPlayerParam() {
    return 0;
}
int MediaPlayerInterface::setEqualizerEnabled(uint8_t) {
    return 0;
}
int MediaPlayerInterface::setEqualizerBand(int, int) {
    return 0;
}
int MediaPlayerInterface::isSpdifCablePlugged() {
    return 0;
}
int MediaPlayerInterface::setUserValue(int32_t) {
    return 0;
}
int MediaPlayerInterface::getUserValue() {
    return 0;
}
int MediaPlayerInterface::setPlayerParams(int, int, int, int, int, int) {
    return 0;
}
int MediaPlayerInterface::setPlayerWordParam(int) {
    return 0;
}
int MediaPlayerInterface::sigTerm() {
    return 0;
}
int MediaPlayerInterface::setNextSongForGapless(const char*) {
    return 0;
}
int MediaPlayerInterface::gaplessPlay(const char*) {
    return 0;
}
int MediaPlayerInterface::setGaplessMode(int) {
    return 0;
}
int MediaPlayerInterface::setPlayerSwitch(int) {
    return 0;
}
// Here -1 cannot be mistaken for a switch position, which in MediaPlayerService is 0 or 1 once
// set.
int MediaPlayerInterface::getPlayerSwitch() {
    return -1;
}
int MediaPlayerInterface::setOutputInterface(int) {
    return -1;
}
int MediaPlayerInterface::setTrackEnd(int) {
    return 0;
}
int MediaPlayerInterface::setNextTrackForGapless(const char*, int, int, int) {
    return 0;
}
int MediaPlayerInterface::setReplayGain(int, int, int, int) {
    return 0;
}
int MediaPlayerInterface::seekToTrack(int, int) {
    return 0;
}
// Reads as no hand-over yet.
int MediaPlayerInterface::successorTaken() {
    return 0;
}

}  // namespace kestin
