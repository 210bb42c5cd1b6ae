/*
 * Drives one platform player and its engine for the application and turns platform results into
 * the interface's 1 or 0. Settings are stored in the object as well as sent to a live player,
 * because prepare destroys the old player and createPlayerLocked gives the stored values to the
 * new one. The usual order is setDataSource, prepare, start; stop and release both discard the
 * player, so prepare must follow before another start. Methods ending in Locked expect mMutex to
 * be held already. Platform events arrive through platformCallback, which passes two of them on to
 * the registered callback.
 */
#include "playback/MediaPlayerService.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/DevicePath.h"
#include "platform/LogSink.h"
#include "runtime/Mutex.h"

using namespace omxal;

namespace kestin {

MediaPlayerService* gKestinplayer = nullptr;

namespace {

const char kTag[] = "KestinMedia";
void* gSharedBlock = nullptr;  // one per process, never freed

// A static inside the function is built on first use, so logging works even from another file's
// static initialiser.
tavro::Mutex& logMutex() {
    static tavro::Mutex m;
    return m;
}

// Declared separately to carry the attribute, which GCC does not accept after the parameter list
// of a definition. It lets the compiler check arguments from the third on against the format.
void logAt(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logAt(int priority, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters. Formatting happens before the lock is taken, so
    // only the write itself is serialised.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    tavro::MutexGuard guard(logMutex());
    tavro::writePlatformLog(priority, kTag, text);
}

#define KLOGV(...) logAt(tavro::LOG_PRIO_VERBOSE, __VA_ARGS__)
#define KLOGI(...) logAt(tavro::LOG_PRIO_INFO, __VA_ARGS__)
#define KLOGE(...) logAt(tavro::LOG_PRIO_ERROR, __VA_ARGS__)

// Zeroes the first two 32-bit words of the block, at offsets 0 and 4. The relaxed stores keep a
// concurrent reader from seeing a half-written word, but they order no other memory.
void clearSharedWords() {
    if (gSharedBlock == nullptr) return;
    uint32_t* words = static_cast<uint32_t*>(gSharedBlock);
    __atomic_store_n(&words[0], 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&words[1], 0u, __ATOMIC_RELAXED);
}

}  // namespace

MediaPlayerService::MediaPlayerService() {
    memset(mPath, 0, sizeof mPath);
    memset(mEqBands, 0, sizeof mEqBands);
    // The first service allocates the block and later ones share it. If the allocation gave null,
    // clearSharedWords does nothing and createPlayerLocked leaves out the tail.
    if (gSharedBlock == nullptr) gSharedBlock = kestin_malloc(kSharedBlockSize);
}

MediaPlayerService::~MediaPlayerService() = default;

void* MediaPlayerService::sharedBlock() {
    return gSharedBlock;
}

// The other methods take null here to mean that there is no player to talk to.
const XAPlayerObjectItf_* MediaPlayerService::extension() const {
    return playerExtension(mPlayer);
}

// Not locked. Answers 1.
int MediaPlayerService::setEventCallback(MediaPlayerEventCallback callback, void* user) {
    mCallback = callback;
    mUser = user;
    return 1;
}

// Not locked; only the next prepare uses the path. Answers 0 (old path kept) for a path
// of kPathSize bytes or more.
int MediaPlayerService::setDataSource(const char* path) {
    if (path == nullptr) return 0;
    // The search stops at kPathSize, so an unterminated or overlong path is not read beyond that.
    size_t length = strnlen(path, kPathSize);
    if (length >= size_t(kPathSize)) return 0;
    // The extra byte copies the terminator, which fits because length is below kPathSize.
    memcpy(mPath, path, length + 1);
    return 1;
}

// Does the same as stop and may be repeated, since teardownLocked skips handles that are already
// null.
int MediaPlayerService::release() {
    Mutex::Autolock lock(mMutex);
    teardownLocked();
    return 1;
}

int MediaPlayerService::getDuration() {
    Mutex::Autolock lock(mMutex);
    if (mPlay == nullptr) return -1;
    XAmillisecond ms = XA_TIME_UNKNOWN;
    // A failed call and an unknown duration both give -1, so a caller cannot tell them apart.
    if ((*mPlay)->GetDuration(mPlay, &ms) != XA_RESULT_SUCCESS || ms == XA_TIME_UNKNOWN) return -1;
    return int(ms);
}

int MediaPlayerService::getCurrentPosition() {
    Mutex::Autolock lock(mMutex);
    if (mPlay == nullptr) return -1;
    XAmillisecond ms = 0;
    if ((*mPlay)->GetPosition(mPlay, &ms) != XA_RESULT_SUCCESS) return -1;
    return int(ms);
}

// Answers the platform's raw result (0 success), -1 without a seek interface.
int MediaPlayerService::seekTo(int ms) {
    Mutex::Autolock lock(mMutex);
    if (mSeek == nullptr) return -1;
    // Negative positions become 0; cast to the unsigned type, -1 would otherwise turn into the
    // largest time.
    return int((*mSeek)->SetPosition(mSeek, XAmillisecond(ms < 0 ? 0 : ms), 0));
}

// Needs mMutex held. No player or a failed query gives 0, which matches none of the platform's
// play states because those start at 1.
int MediaPlayerService::playStateLocked() {
    if (mPlay == nullptr) return 0;
    XAuint32 state = 0;
    if ((*mPlay)->GetPlayState(mPlay, &state) != XA_RESULT_SUCCESS) return 0;
    return int(state);
}

// Answers 1 when the player is realised and the seek interface obtained; the player is
// then stopped until start.
int MediaPlayerService::prepare() {
    Mutex::Autolock lock(mMutex);
    // A playing stream is paused first; teardownLocked then stops and destroys it. The old player
    // is gone before the new one is created, even if that creation fails.
    if (playStateLocked() == int(XA_PLAYSTATE_PLAYING))
        (*mPlay)->SetPlayState(mPlay, XA_PLAYSTATE_PAUSED);
    teardownLocked();
    return createPlayerLocked();
}

// Needs mMutex held and the old handles torn down, since it overwrites them. Each step that fails
// breaks out of the one-pass loop to a single cleanup, so a half-built player never remains.
int MediaPlayerService::createPlayerLocked() {
    // This renames the thread that called prepare.
    Thread::setCurrentName("MediaPlayer Main");
    char uri[1024];
    // The locator below points into this local copy, so it has to last until CreateMediaPlayer has
    // run.
    snprintf(uri, sizeof uri, "%s", mPath);
    clearSharedWords();

    XAresult r;
    bool ok = false;
    do {
        KLOGV("creating engine.");
        XAEngineOption option = {XA_ENGINEOPTION_THREADSAFE, XA_BOOLEAN_TRUE};
        if ((r = createEngine(&mEngine, 1, &option, 0, nullptr, nullptr)) != XA_RESULT_SUCCESS)
            break;
        KLOGV("Realizing engine.");
        // False asks for a synchronous Realize, so the object is ready for use when the call
        // returns.
        if ((r = (*mEngine)->Realize(mEngine, XA_BOOLEAN_FALSE)) != XA_RESULT_SUCCESS) break;
        XAEngineItf engine = nullptr;
        if ((r = (*mEngine)->GetInterface(mEngine, XA_IID_ENGINE, &engine)) != XA_RESULT_SUCCESS)
            break;

        XADataLocator_URI locator = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>(uri)};
        // The same MIME type is given for any path, so it says nothing about the actual file.
        XADataFormat_MIME mime = {XA_DATAFORMAT_MIME, reinterpret_cast<const XAchar*>("audio/ogg"),
                                  XA_CONTAINERTYPE_OGG};
        XADataSource source = {&locator, &mime};
        XADataLocator_OutputMix mix = {XA_DATALOCATOR_OUTPUTMIX, mOutputMix};
        XADataSink sink = {&mix, nullptr};
        // The interface count passed below is 0; these arrays only fill the parameters.
        XAInterfaceID ids[1] = {XA_IID_NULL};
        XAboolean required[1] = {XA_BOOLEAN_FALSE};

        KLOGV("creating media player.");
        if ((r = (*engine)->CreateMediaPlayer(engine, &mPlayer, &source, nullptr, &sink, nullptr,
                                              nullptr, nullptr, 0, ids, required)) !=
            XA_RESULT_SUCCESS)
            break;
        const XAPlayerObjectItf_* ext = extension();
        if (ext == nullptr) {
            r = XA_RESULT_INTERNAL_ERROR;
            break;
        }
        // The stored settings, in the platform's order.
        if ((r = ext->setByteParam(mPlayer, mByteParam)) != XA_RESULT_SUCCESS) break;
        // The parts of the block go to the platform separately: the tail from byte 8 here, then
        // the start of the block and the word at byte 4 further down.
        if (gSharedBlock != nullptr &&
            (r = ext->setSharedBlockTail(mPlayer, static_cast<char*>(gSharedBlock) + 8)) !=
                XA_RESULT_SUCCESS)
            break;
        if ((r = ext->setEqualizerEnabled(mPlayer, mEqEnabled)) != XA_RESULT_SUCCESS) break;
        // The loop ends at the first band the platform refuses, and the check after it leaves the
        // sequence.
        for (int band = 0; band < kBands && r == XA_RESULT_SUCCESS; ++band)
            r = ext->setEqualizerBand(mPlayer, band, mEqBands[band]);
        if (r != XA_RESULT_SUCCESS) break;
        // The word parameter, gapless mode and switch are sent only when they differ from zero in
        // the tested way, so a new player otherwise keeps its own defaults. A stored word
        // parameter of -3, for instance, is not sent.
        if (mWordParam > 0 && (r = ext->setWordParam(mPlayer, mWordParam)) != XA_RESULT_SUCCESS)
            break;
        if (mGaplessMode > 0 &&
            (r = ext->setGaplessMode(mPlayer, mGaplessMode)) != XA_RESULT_SUCCESS)
            break;
        if (mSwitch != 0 && (r = ext->setSwitch(mPlayer, mSwitch)) != XA_RESULT_SUCCESS) break;
        if ((r = ext->setOutputInterface(mPlayer, mOutputInterface)) != XA_RESULT_SUCCESS) break;
        if ((r = ext->setReplayGain(mPlayer, mGainMode, mGainPreamp, mGainUntagged,
                                    mGainPreventClip)) != XA_RESULT_SUCCESS)
            break;
        if ((r = ext->setSharedBlock(mPlayer, gSharedBlock)) != XA_RESULT_SUCCESS) break;
        if ((r = ext->setSharedBlockWord(mPlayer, gSharedBlock != nullptr
                                                      ? static_cast<char*>(gSharedBlock) + 4
                                                      : nullptr)) != XA_RESULT_SUCCESS)
            break;

        KLOGV("realizing player.");
        // Realize comes after the settings above, so they are in place before the player is
        // realised. The play and seek interfaces are fetched only afterwards.
        if ((r = (*mPlayer)->Realize(mPlayer, XA_BOOLEAN_FALSE)) != XA_RESULT_SUCCESS) break;
        KLOGV("Register callback.");
        if ((r = (*mPlayer)->GetInterface(mPlayer, XA_IID_PLAY, &mPlay)) != XA_RESULT_SUCCESS)
            break;
        // The platform keeps this pointer as context, so the service must outlive the player.
        if ((r = (*mPlay)->RegisterCallback(mPlay, &MediaPlayerService::platformCallback, this)) !=
            XA_RESULT_SUCCESS)
            break;
        KLOGV("Set callback event mask.");
        if ((r = (*mPlay)->SetCallbackEventsMask(mPlay, XA_PLAYEVENT_HEADATEND)) !=
            XA_RESULT_SUCCESS)
            break;
        KLOGV("Get seek interface.");
        if ((r = (*mPlayer)->GetInterface(mPlayer, XA_IID_SEEK, &mSeek)) != XA_RESULT_SUCCESS)
            break;
        ok = true;
    } while (false);
    if (ok) return 1;
    // Also copes with a partly built state, such as an engine without a player or a player without
    // its play interface.
    teardownLocked();
    KLOGE("Can't decode file");
    return 0;
}

// Needs mMutex held. The player is stopped and destroyed before the engine that created it, as the
// platform requires.
void MediaPlayerService::teardownLocked() {
    KLOGI("MediaPlayerService::mediaDeinit Enter");
    if (mPlayer != nullptr) {
        if (mPlay != nullptr) (*mPlay)->SetPlayState(mPlay, XA_PLAYSTATE_STOPPED);
        (*mPlayer)->Destroy(mPlayer);
    }
    if (mEngine != nullptr) (*mEngine)->Destroy(mEngine);
    mPlayer = nullptr;
    mEngine = nullptr;
    // These interfaces belong to the destroyed player and are not released themselves; null makes
    // the other methods see that no player exists.
    mPlay = nullptr;
    mSeek = nullptr;
    clearSharedWords();
    KLOGI("MediaPlayerService::mediaDeinit Leave");
}

// Answers 0 before a successful prepare, because mPlay is null until then.
int MediaPlayerService::start() {
    Mutex::Autolock lock(mMutex);
    if (mPlay == nullptr) return 0;
    return (*mPlay)->SetPlayState(mPlay, XA_PLAYSTATE_PLAYING) == XA_RESULT_SUCCESS ? 1 : 0;
}

// The player and engine go: a stopped file must be prepared again.
int MediaPlayerService::stop() {
    Mutex::Autolock lock(mMutex);
    teardownLocked();
    return 1;
}

// A paused player counts as not playing.
int MediaPlayerService::isPlaying() {
    Mutex::Autolock lock(mMutex);
    return playStateLocked() == int(XA_PLAYSTATE_PLAYING) ? 1 : 0;
}

// Answers 1 whenever a player exists.
int MediaPlayerService::pause() {
    Mutex::Autolock lock(mMutex);
    if (mPlay == nullptr) return 0;
    // A player that is stopped or already paused is left in its state.
    if (playStateLocked() == int(XA_PLAYSTATE_PLAYING))
        (*mPlay)->SetPlayState(mPlay, XA_PLAYSTATE_PAUSED);
    return 1;
}

// The value is stored before the player is looked up. An answer of 0 without a player therefore
// still leaves it in force for the next prepare.
int MediaPlayerService::setPlayerByteParam(uint8_t value) {
    Mutex::Autolock lock(mMutex);
    mByteParam = value;
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    return ext->setByteParam(mPlayer, value) == XA_RESULT_SUCCESS ? 1 : 0;
}

// Here 0 can be the parameter itself or mean that there is no player.
int MediaPlayerService::getPlayerParam() {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    return ext == nullptr ? 0 : ext->getParam(mPlayer);
}

// Stored first in the same way, so it can be set before prepare.
int MediaPlayerService::setEqualizerEnabled(uint8_t enabled) {
    Mutex::Autolock lock(mMutex);
    mEqEnabled = enabled;
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    return ext->setEqualizerEnabled(mPlayer, enabled) == XA_RESULT_SUCCESS ? 1 : 0;
}

// Bands 0..9 are stored for the next player; any index reaches the platform.
int MediaPlayerService::setEqualizerBand(int band, int value) {
    Mutex::Autolock lock(mMutex);
    // The range check protects only the array; the platform judges the index for itself.
    if (band >= 0 && band < kBands) mEqBands[band] = value;
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    return ext->setEqualizerBand(mPlayer, band, value) == XA_RESULT_SUCCESS ? 1 : 0;
}

// Not locked.
int MediaPlayerService::isSpdifCablePlugged() {
    static const char kPath[] = "/sys/class/switch/spdif_cable/state";
    int fd = tavro::sysOpen(kPath, O_RDONLY);
    if (fd < 0) {
        KLOGE("can't open %s", kPath);
        return 0;
    }
    char buf[32];
    // With the buffer zeroed, an empty or failed read leaves buf[0] at 0 and the answer is 0.
    memset(buf, 0, sizeof buf);
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n < 0) n = 0;
    // Logs the character code, so a plugged cable shows as 49, the code of '1'.
    KLOGI("SpdifCablePlugIn %d", int(buf[0]));
    return buf[0] == '1' ? 1 : 0;
}

// The value is only kept in this object for getUserValue; the platform does not receive it.
int MediaPlayerService::setUserValue(int32_t value) {
    mUserValue = value;
    return 1;
}

int MediaPlayerService::getUserValue() {
    return mUserValue;
}

// These six values are not stored. They need a live player and have to be set again after each
// prepare.
int MediaPlayerService::setPlayerParams(int a, int b, int c, int d, int e, int f) {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    return ext->setParams(mPlayer, a, b, c, d, e, f) == XA_RESULT_SUCCESS ? 1 : 0;
}

// Answers 1 whatever the platform says. A zero or negative value reaches a live player but is not
// repeated for the next one.
int MediaPlayerService::setPlayerWordParam(int value) {
    Mutex::Autolock lock(mMutex);
    mWordParam = value;
    const XAPlayerObjectItf_* ext = extension();
    if (ext != nullptr) ext->setWordParam(mPlayer, value);
    return 1;
}

// stop has released mMutex by the time it returns, so the callback runs unlocked and may call the
// service's locking methods.
int MediaPlayerService::sigTerm() {
    stop();
    if (mCallback != nullptr) {
        KLOGI("MediaPlayerService::callbackFunction eventId = %d", 1);
        mCallback(mUser, 1, 100, 0);
    }
    KLOGI("sigTerm");
    return 1;
}

// Nothing is stored: without a player the path is dropped and the answer is 0.
int MediaPlayerService::setNextSongForGapless(const char* path) {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    int answer = 0;
    if (ext != nullptr && path != nullptr)
        answer = ext->setNextSongForGapless(mPlayer, path) == XA_RESULT_SUCCESS ? 1 : 0;
    KLOGI("MediaPlayerService::setNextSongForGapless ret = %d", answer);
    return answer;
}

int MediaPlayerService::gaplessPlay(const char* path) {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr || path == nullptr) return 0;
    return ext->gaplessPlay(mPlayer, path) == XA_RESULT_SUCCESS ? 1 : 0;
}

int MediaPlayerService::setGaplessMode(int mode) {
    Mutex::Autolock lock(mMutex);
    // A negative mode counts as off: -1 is stored and sent as 0.
    mGaplessMode = mode < 0 ? 0 : mode;
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    return ext->setGaplessMode(mPlayer, mGaplessMode) == XA_RESULT_SUCCESS ? 1 : 0;
}

int MediaPlayerService::setPlayerSwitch(int value) {
    // Other values are refused before the lock, leaving the stored switch alone.
    if (value != 0 && value != 1) return 0;
    Mutex::Autolock lock(mMutex);
    int answer = 1;
    const XAPlayerObjectItf_* ext = extension();
    // An unchanged value is not sent again. That case, and a service without a player, both answer
    // 1.
    if (value != mSwitch && ext != nullptr)
        answer = ext->setSwitch(mPlayer, value) == XA_RESULT_SUCCESS ? 1 : 0;
    mSwitch = value;
    return answer;
}

int MediaPlayerService::getPlayerSwitch() {
    return mSwitch;
}

// Not locked; the next player gets the number. Answers the previous one.
int MediaPlayerService::setOutputInterface(int number) {
    int previous = mOutputInterface;
    mOutputInterface = number;
    return previous;
}

int MediaPlayerService::setTrackEnd(int endMs) {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    // A negative end means none, while 0 is passed on as a real time.
    XAmillisecond end = endMs < 0 ? XA_TIME_UNKNOWN : XAmillisecond(endMs);
    return ext->setTrackEnd(mPlayer, end) == XA_RESULT_SUCCESS ? 1 : 0;
}

int MediaPlayerService::setNextTrackForGapless(const char* path, int startMs, int endMs,
                                               int gainMode) {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    int answer = 0;
    if (ext != nullptr && path != nullptr) {
        // The two negatives differ: -1 as start becomes 0, the beginning of the file, and -1 as
        // end becomes XA_TIME_UNKNOWN.
        XAmillisecond start = startMs < 0 ? 0 : XAmillisecond(startMs);
        XAmillisecond end = endMs < 0 ? XA_TIME_UNKNOWN : XAmillisecond(endMs);
        answer =
            ext->setNextTrackForGapless(mPlayer, path, start, end, gainMode) == XA_RESULT_SUCCESS
                ? 1
                : 0;
    }
    // Logs the caller's values, before negatives were replaced.
    KLOGI("MediaPlayerService::setNextTrackForGapless %d..%d ret = %d", startMs, endMs, answer);
    return answer;
}

// Both bounds go to the platform in one call, with negatives replaced as in
// setNextTrackForGapless.
int MediaPlayerService::seekToTrack(int startMs, int endMs) {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    if (ext == nullptr) return 0;
    XAmillisecond start = startMs < 0 ? 0 : XAmillisecond(startMs);
    XAmillisecond end = endMs < 0 ? XA_TIME_UNKNOWN : XAmillisecond(endMs);
    return ext->seekTrack(mPlayer, start, end) == XA_RESULT_SUCCESS ? 1 : 0;
}

// Without a player the answer is 0, the same as for a successor not yet reached.
int MediaPlayerService::successorTaken() {
    Mutex::Autolock lock(mMutex);
    const XAPlayerObjectItf_* ext = extension();
    return ext != nullptr && ext->successorTaken(mPlayer) == 1 ? 1 : 0;
}

int MediaPlayerService::setReplayGain(int mode, int preampMb, int untaggedMb, int preventClip) {
    Mutex::Autolock lock(mMutex);
    mGainMode = mode;
    mGainPreamp = preampMb;
    mGainUntagged = untaggedMb;
    mGainPreventClip = preventClip != 0 ? 1 : 0;
    const XAPlayerObjectItf_* ext = extension();
    // Unlike most setters, this answers 1 without a player, since storing the settings is enough
    // until prepare sends them.
    if (ext == nullptr) return 1;
    return ext->setReplayGain(mPlayer, mode, preampMb, untaggedMb, mGainPreventClip) ==
                   XA_RESULT_SUCCESS
               ? 1
               : 0;
}

// Registered as a plain function, so the service arrives as the context. It takes no lock and can
// therefore run while another thread is inside a locked method.
void MediaPlayerService::platformCallback(XAPlayItf, void* context, XAuint32 event) {
    MediaPlayerService* self = static_cast<MediaPlayerService*>(context);
    // Stays 0 for events that are only logged; just the end of the stream (2) and the end of a
    // gapless chain (3) reach the application.
    int appEvent = 0;
    switch (event) {
        case XA_PLAYEVENT_HEADATEND:
            KLOGI("playback2222 End");
            appEvent = 2;
            break;
        case XA_PLAYEVENT_HEADATMARKER:
            KLOGI("playback hit the marker.");
            break;
        case XA_PLAYEVENT_HEADATNEWPOS:
            KLOGI("playback at new position.");
            break;
        case XA_PLAYEVENT_HEADMOVING:
            KLOGI("playback is active.");
            break;
        case XA_PLAYEVENT_HEADSTALLED:
            KLOGI("playback stalled.");
            break;
        case XA_PLAYEVENT_GAPLESSEND:
            KLOGI("playback gapless headatend.");
            appEvent = 3;
            break;
        default:
            KLOGI("bogus callback event : %d", int(event));
            break;
    }
    if (appEvent == 0 || self == nullptr) return;
    KLOGI("MediaPlayerService::callbackFunction eventId = %d", appEvent);
    // The local copy makes the null test and the call use the same pointer.
    MediaPlayerEventCallback callback = self->mCallback;
    if (callback != nullptr) callback(self->mUser, appEvent, 0, 0);
}

}  // namespace kestin
