// The control half of the playing list: starting songs, chaining them gaplessly, the
// play modes at the end of a song, pause and resume, seeking steps, output selection,
// cue-track silence and the wake lock, and the handling of the player's events.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "device/DeviceManager.h"
#include "graphics/WideString.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "playback/SongPlaces.h"
#include "runtime/AppServices.h"
#include "runtime/Log.h"
#include "runtime/Message.h"

namespace tavro {

namespace {

const int kRestartAt = 600;       // pressing play on the playing song
const int kResumeMinimum = 1000;  // positions at or below this start from the beginning
const int kCueUnmuteDelay = 1000;
const int kSeekStep = 3000;

const char* extensionOf(const char* path) {
    if (path == nullptr) return nullptr;
    const char* slash = strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    return dot != nullptr ? dot + 1 : nullptr;
}

bool hasPath(const MediaInfo* info) {
    return info != nullptr && info->path != nullptr && info->path[0] != '\0';
}

}  // namespace

bool isDsdName(const char* path) {
    const char* ext = extensionOf(path);
    return ext != nullptr && (strcasecmp(ext, "dsf") == 0 || strcasecmp(ext, "dff") == 0);
}

bool lineMuteTest(const char* path) {
    const char* ext = extensionOf(path);
    if (ext == nullptr) return false;
    bool mp3 = strcasecmp(ext, "mp3") == 0;
    bool wav = strcasecmp(ext, "wav") == 0;
    if (!mp3 && !wav) return false;
    struct stat st;
    if (sysStat(path, &st) != 0) return false;
    off_t size = st.st_size;
    if (size < 65536 || size > 6291456) return false;
    int fd = sysOpen(path, O_RDONLY);
    if (fd < 0) return false;
    unsigned char block[1024];
    bool silent = true;
    for (int part = 1; part <= 3 && silent; ++part) {
        ssize_t got = pread(fd, block, sizeof block, off_t(size * part / 4));
        if (got != ssize_t(sizeof block)) {
            silent = false;
            break;
        }
        int ff = 0;
        int zero = 0;
        for (unsigned char b : block) {
            ff += b == 0xFF;
            zero += b == 0;
        }
        silent = mp3 ? ff >= 912 : zero == int(sizeof block);
    }
    close(fd);
    return silent;
}

// --- helpers ---

int Playlist::isPlayingNow() {
    return mService != nullptr && mService->isPlaying() == 1;
}

void Playlist::resetGaplessState() {
    mCurrentIsCue = 0;
    strcpy(mCurrentPath, "null");
    mNeedGapless = 0;
    mGaplessPlay = 0;
    strcpy(mNextPath, "null");
    mCurrentCueStart = -1;
    mNextCueStart = -1;
    mHandedOver = false;
}

int Playlist::nextIndexAfter(int index) {
    int count = getCount();
    if (count == 0) return 0;
    return index + 1 >= count ? 0 : index + 1;
}

bool Playlist::isPlayableFile(const char* path) {
    struct stat st;
    return path != nullptr && path[0] != '\0' && sysStat(path, &st) == 0 && st.st_size > 9;
}

void Playlist::clearResume(MediaInfo* entry) {
    library()->updateAddTime(0, entry->_id);
    // The loading thread reads the boot song's position when it hands the queue over.
    MutexGuard guard(mLock);
    entry->add_time = 0;
}

void Playlist::restoreVolume() {
    if (mServices.device == nullptr) return;
    if (lineOutActive())
        mServices.device->setOutputLevel(255);
    else
        mServices.device->_setVolume();
}

// --- starting ---

int Playlist::play(const wchar_t* /*path*/) {
    LOG_INFO("play");
    tavro::sleep(100);
    MediaInfo* entry = getPlayingItem();
    if (entry == nullptr) return 0;
    bool handedOver = mHandedOver;
    mHandedOver = false;
    char path[kPathSize];
    copyPath(path, entry->path);
    const bool fromStart = mFromStartId != 0 && mFromStartId == entry->_id;
    mFromStartId = 0;
    // Whatever played so far is counted, and a long song's place kept, before the next
    // start.
    countHeard();
    keepPlace();
    if (fromStart) forgetPlace(entry);
    bool again =
        strcmp(mCurrentPath, path) == 0 && isPlayingNow() && playSameSongAgain(entry, handedOver);
    // Another track of the file plays now: its successor is armed afresh.
    if (again && entry->iscue != 1) {
        beginCounting(*entry);
        return 0;
    }
    if (!again) {
        copyPath(mCurrentPath, path);
        mCurrentIsCue = entry->iscue;
        mCurrentCueStart = entry->iscue == 1 ? entry->cuestart : -1;
    }

    // The song that would follow; arming the gapless successor may settle it again.
    int count = getCount();
    int next = mPlayMode == PLAY_SHUFFLE ? moveRandom(false) : nextIndexAfter(mCurrent);
    char nextPath[kPathSize] = "";
    if (next >= 0 && next < count) {
        MediaInfo* n = getItem(next);
        if (hasPath(n)) copyPath(nextPath, n->path);
    }

    if (!again && !isPlayableFile(path)) return -3;
    if (!again && !startNewSource(entry, path, handedOver)) return -3;
    beginCounting(*entry);
    LOG_INFO("mCurrent=======%d len===========%d", mCurrent, count);
    armGaplessSuccessor(count, nextPath);
    {
        MutexGuard guard(mLock);
        if (!mUseBootInfo && mCurrent >= 0 && mCurrent < int(mEntries.size()))
            mEntries[size_t(mCurrent)].played = 1;
    }
    setWakeLock();
    return 0;
}

bool Playlist::playSameSongAgain(MediaInfo* entry, bool handedOver) {
    if (entry->iscue == 0) {
        mGaplessPlay = 0;
        mService->seekTo(kRestartAt);
        return true;
    }
    if (entry->iscue != 1) return false;
    int end = cueTrackEnd(*entry);
    if (mCurrentCueStart == entry->cuestart) {
        mGaplessPlay = 0;
        seekToTrack(entry->cuestart, end);
        return true;
    }
    if (handedOver && successorIs(*entry)) {
        // The engine went on into this track at its first sample: nothing to seek.
        LOG_INFO("cue track follows on");
        if (mService->gaplessPlay(entry->path) == 1)
            ++mGaplessPlay;
        else
            mGaplessPlay = 0;
        mTrackEnd = end;  // armed with it
        mEngineEndsTrack = true;
    } else {
        mGaplessPlay = 0;
        mNeedGapless = 0;
        LOG_INFO("cue playing");
        // The head already inside the chosen track (the engine stopped at the end of the
        // one before, the successor armed too late): it plays on from there, a seek back
        // would repeat.
        int position = mService->getCurrentPosition();
        bool inside = position >= entry->cuestart && (end < 0 || position < end);
        if (!inside || !setTrackEnd(end)) seekToTrack(entry->cuestart, end);
    }
    mCurrentIsCue = 1;
    mCurrentCueStart = entry->cuestart;
    return true;
}

bool Playlist::startNewSource(MediaInfo* entry, const char* path, bool handedOver) {
    if (mNeedGapless && mGapless > 0 && successorIs(*entry) && handedOver && isPlayingNow()) {
        // The service already plays this song: it followed the last one gaplessly.
        LOG_INFO("gaplessPlay");
        if (mService->gaplessPlay(path) == 1) {
            ++mGaplessPlay;
            LOG_INFO("gaplessPlay sucess");
        } else {
            mGaplessPlay = 0;
            LOG_INFO("gaplessPlay failed");
        }
        if (mServices.device != nullptr) mServices.device->setMute(lineMuteTest(path) ? 1 : 0, -1);
        mTrackEnd = entry->iscue == 1 ? cueTrackEnd(*entry) : -1;
        mEngineEndsTrack = true;  // armed with the successor
        // Same player: its events stay current (a very short song may end before this).
        return true;
    }
    mGaplessPlay = 0;
    stop();
    mResumedPlace = 0;
    ++mGeneration;
    mLineMute = lineMuteTest(path) ? 1 : 0;
    wchar_t wide[1024];
    toWide(CP_UTF8, path, -1, wide, 1024);
    setSource(wide);
    bool prepared = false;
    applyReplayGain();
    if (selectOutputInterface() != 0) {
        prepared = mService->prepare() == 1;
        if (prepared)
            LOG_INFO("prepare() success!");
        else
            LOG_INFO("prepare() fail!");
    }
    if (!prepared) {
        // A damaged file or one that holds no audio: nothing plays, so nothing is held
        // for it and the caller may pass it over.
        LOG_ERROR("can't play %s: not playable", path);
        notPlayable();
        return false;
    }
    bool cue = entry->iscue == 1;
    if (cue && mServices.device != nullptr) {
        MutexGuard guard(mUnmuteLock);
        // An un-mute in flight must not undo this silence early.
        mUnmutePending = true;
        mUnmuteAt = Time::getMillisecond() + uint32_t(kCueUnmuteDelay);
        mServices.device->setOutputLevel(0);
    }
    // Positions are set before the player starts, so nothing from the file's beginning
    // reaches the output first.
    mEngineEndsTrack = false;
    mTrackEnd = -1;
    if (cue) {
        LOG_INFO("getPlayingItem()->cueStart=%d", entry->cuestart);
        // A track that starts within the file's first second too: from the file's start
        // it would open with the end of the track before.
        if (entry->cuestart > 0) mService->seekTo(entry->cuestart);
        setTrackEnd(cueTrackEnd(*entry));
        if (entry->add_time > kResumeMinimum) {
            mService->seekTo(entry->add_time);
            // Used once, like a song's: a later start must not jump back here.
            clearResume(entry);
        }
    } else if (int place = ownPlaceStart(*entry); place >= 0) {
        // Its own place says where it stands; a queue position stored earlier (the last
        // exit's) may be older than the place written since.
        if (entry->add_time > 0) clearResume(entry);
        if (place > kResumeMinimum) {
            LOG_INFO("%s resumes at %d ms", path, place);
            mService->seekTo(place);
            mResumedPlace = place + kResumeBackMs;
        }
    } else if (entry->add_time > kResumeMinimum) {
        mService->seekTo(entry->add_time);
        clearResume(entry);
    }
    if (mService->start() != 1) {
        LOG_INFO("start() fail!");
        LOG_ERROR("can't play %s: not playable", path);
        if (cue) {
            {
                MutexGuard guard(mUnmuteLock);
                mUnmutePending = false;
            }
            restoreVolume();
        }
        notPlayable();
        return false;
    }
    LOG_INFO("start() success!");
    if (mServices.device != nullptr) mServices.device->setMute(mLineMute, -1);
    if (cue) startUnmute(kCueUnmuteDelay);
    return true;
}

void Playlist::notPlayable() {
    stop();
    ++mGeneration;
    resetGaplessState();
    mService->setGaplessMode(0);
    releaseWakeLock();
}

void Playlist::armGaplessSuccessor(int count, char (&nextPath)[kPathSize]) {
    bool armed = false;
    mNextCueStart = -1;
    if (mPlayMode == PLAY_IN_ORDER && mCurrent == count - 1) {
        // The end of the queue.
    } else if (mPlayMode != PLAY_SHUFFLE && mPlayMode != PLAY_REPEAT_ONE && count > 0) {
        // Repeat-one plays the same song again; a successor would be heard first.
        int next = nextIndexAfter(mCurrent);
        MediaInfo* n = getItem(next);
        if (hasPath(n)) {
            copyPath(nextPath, n->path);
            bool cue = n->iscue == 1;
            // The next track of the same file follows on whatever the gapless setting.
            bool followsOn = cue && mCurrentIsCue == 1 && mTrackEnd >= 0 &&
                             n->cuestart == mTrackEnd && strcmp(n->path, mCurrentPath) == 0;
            int start = cue ? n->cuestart : 0;
            int end = cue ? cueTrackEnd(*n) : -1;
            if ((followsOn || mGapless > 0) &&
                mService->setNextTrackForGapless(nextPath, start, end, gainModeAt(next)) == 1) {
                LOG_INFO("playnextpath===%s", nextPath);
                mNeedGapless = 1;
                mNextCueStart = cue ? n->cuestart : -1;
                mService->setGaplessMode(kGaplessOn);
                armed = true;
            }
        }
    }
    if (!armed) {
        mNeedGapless = 0;
        mService->setGaplessMode(0);
    }
    copyPath(mNextPath, nextPath);
}

void Playlist::setSource(const wchar_t* path) {
    char utf8[3072];
    toUtf8(path != nullptr ? path : L"", utf8, sizeof utf8);
    mIsDsd = isDsdName(utf8) ? 1 : 0;
    if (mService->setDataSource(utf8) == 1)
        LOG_INFO("setSource() success!");
    else
        LOG_INFO("setSource() fail!");
}

int Playlist::selectOutputInterface() {
    LOG_INFO("selectOutputInterface");
    DeviceManager* dm = mServices.device;
    if (dm == nullptr) {
        if (!mWarnedNoDevice) LOG_WARN("no device manager: output left as it is");
        mWarnedNoDevice = true;
        if (mIsDsd) {
            mService->setOutputInterface(2);
            mService->setEqualizerEnabled(0);
            mEqOpen = 0;
            return 1;
        }
        mService->setOutputInterface(0);
        loadEqFromNote();
        return 1;
    }
    if (dm->isPresent(PRESENT_USB_AUDIO)) {
        mService->setOutputInterface(2);
        return 1;
    }
    if (mIsDsd) {
        int result = dm->setOutputMode(2);
        mService->setOutputInterface(2);
        LOG_INFO("gPlayer.mDeviceManager.getHeadsetState()=%d", dm->getHeadsetState());
        mService->setEqualizerEnabled(0);
        mEqOpen = 0;
        restoreVolume();
        return result;
    }
    dm->setOutputMode(1);
    // A failed read (-1) is no cable.
    mService->setOutputInterface(dm->getSpdifState() > 0 ? 1 : 0);
    restoreVolume();
    loadEqFromNote();
    return 1;
}

void Playlist::startPlay() {
    MediaInfo* entry = getPlayingItem();
    if (!hasPath(entry)) return;
    resetGaplessState();
    mPaused = 0;
    playOnPastUnplayable(false);
}

int Playlist::playNext() {
    if (getPlayingItem() == nullptr) return 0;
    LOG_INFO("playNext");
    return play(nullptr);
}

int Playlist::moveNext(bool start) {
    int count = getCount();
    if (mPlayMode == PLAY_SHUFFLE) {
        if (count > 0) moveRandom(true);
    } else if (count > 0) {
        mCurrent = mCurrent + 1 >= count ? 0 : mCurrent + 1;
    }
    if (start)
        playOnPastUnplayable(false);
    else
        stopPlayback();
    return 0;
}

int Playlist::playPrev(bool start) {
    LOG_INFO("playPrev###############");
    int count = getCount();
    if (count > 0) {
        mCurrent = mCurrent - 1 < 0 ? count - 1 : mCurrent - 1;
        if (start) {
            playOnPastUnplayable(true);
            return 0;
        }
    }
    stopPlayback();
    return 0;
}

int Playlist::playPauseOrStart() {
    if (isPlayingNow()) {
        mService->pause();
        mPaused = 1;
        keepPlace();
        releaseWakeLock();
        return 2;
    }
    if (mPaused == 1) {
        LOG_INFO("resume");
        MediaInfo* entry = getPlayingItem();
        // Where the progress bar stands (whole seconds), half a second on.
        int target = getTimeDisplay().elapsed / 1000 * 1000 + 500;
        if (entry != nullptr && entry->iscue == 1) target += entry->cuestart;
        mService->seekTo(target);
        // The engine leaves the paused state on start, not on a seek.
        mService->start();
        mPaused = 0;
        setWakeLock();
        return 3;
    }
    if (getPlayingItem() == nullptr) return 0;
    startPlay();
    return 1;
}

int Playlist::pause() {
    mPaused = 1;
    if (mService->pause() == 1) {
        LOG_INFO("pause() success!");
        keepPlace();
        return 1;
    }
    LOG_INFO("pause() fail!");
    return -1;
}

int Playlist::stop() {
    // Where a long song stands is gone with the player: it is kept first.
    keepPlace();
    // A stopped player cannot resume: the next press starts the song.
    mPaused = 0;
    if (mService->stop() == 1) {
        LOG_INFO("stop() success!");
        return 1;
    }
    LOG_INFO("stop() fail!");
    return -1;
}

void Playlist::stopPlayback() {
    stop();
    ++mGeneration;
    mHandedOver = false;
    mPaused = 0;
    if (mObserver != nullptr) mObserver->showPlayButton();
    tavro::sleep(100);
    releaseWakeLock();
}

void Playlist::fastForward() {
    if (!isPlayingNow()) return;
    int position = mService->getCurrentPosition();
    int duration = mService->getDuration();
    LOG_INFO("cur=%d,dur=%d", position / 1000, duration / 1000);
    int target = position + kSeekStep;
    if (duration > 0 && target > duration) target = duration;
    mService->seekTo(target);
    if (mObserver != nullptr) mObserver->showSeekTime();
}

void Playlist::fastRewind() {
    if (!isPlayingNow()) return;
    int position = mService->getCurrentPosition();
    if (position <= kSeekStep) return;
    mService->seekTo(position - kSeekStep);
    if (mObserver != nullptr) mObserver->showSeekTime();
}

void Playlist::stopForSdcardEject() {
    LOG_INFO("------------------Playinglist::stopForSdcardEject");
    MediaInfo* entry = getPlayingItem();
    if ((isPlayingNow() || mPaused) && entry != nullptr) {
        LOG_INFO("info->path = %s", entry->path ? entry->path : "(null)");
        stopPlayback();
    }
}

bool Playlist::playsOwnPlace(const MediaInfo& song) {
    return mKeepsPlace && song._id > 0 && mCounting._id == song._id && isPlayingNow();
}

bool Playlist::resumesInside(const MediaInfo& song) {
    if (!keepsOwnPlace(song)) return false;
    if (mKeepsPlace && song._id > 0 && mCounting._id == song._id && (isPlayingNow() || mPaused))
        return mService->getCurrentPosition() > kResumeMinimum;
    return ownPlaceStart(song) > kResumeMinimum;
}

void Playlist::setWakeLock() {
    LOG_INFO("Playinglist::setWakeLock isWakeLock=%d", isWakeLock);
    if (isWakeLock || gAppServices == nullptr) return;
    if (gAppServices->wakeLock("playerlock") == 0) isWakeLock = 1;
}

void Playlist::releaseWakeLock() {
    LOG_INFO("Playinglist::releaseWakeLock isWakeLock=%d", isWakeLock);
    if (!isWakeLock || gAppServices == nullptr) return;
    if (gAppServices->wakeUnlock("playerlock") == 0) isWakeLock = 0;
}

// --- cue silence ---

void Playlist::startUnmute(int delayMs) {
    bool spawn = false;
    {
        MutexGuard guard(mUnmuteLock);
        mUnmuteAt = Time::getMillisecond() + uint32_t(delayMs);
        mUnmutePending = true;
        if (!mUnmuteRunning) {
            mUnmuteRunning = true;
            spawn = true;
        }
    }
    if (!spawn) return;  // the running thread waits for the new time
    if (mUnmuteThread.isStarted()) mUnmuteThread.join();  // it has finished its work
    if (mUnmuteThread.start(&Playlist::unmuteEntry, this) != 0) {
        LOG_ERROR("can't start the un-mute thread");
        MutexGuard guard(mUnmuteLock);
        mUnmuteRunning = false;
        restoreVolume();
    }
}

void* Playlist::unmuteEntry(void* self) {
    static_cast<Playlist*>(self)->unmuteLoop();
    return nullptr;
}

void Playlist::unmuteLoop() {
    for (;;) {
        uint32_t wait = 0;
        {
            MutexGuard guard(mUnmuteLock);
            int32_t left = int32_t(mUnmuteAt - Time::getMillisecond());
            if (!mUnmutePending || left <= 0) {
                if (mUnmutePending) {
                    LOG_INFO("sleepTime=%d", kCueUnmuteDelay);
                    restoreVolume();
                }
                mUnmutePending = false;
                mUnmuteRunning = false;
                return;
            }
            wait = uint32_t(left) > 50 ? 50 : uint32_t(left);
        }
        tavro::sleep(wait);
    }
}

}  // namespace tavro
