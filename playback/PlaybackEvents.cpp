// The end of a song and the player's events: what follows a song in each play mode,
// message 31 from the platform's thread to the application thread and its handling, and
// the parts of the now-playing screen's work that belong to the queue (its timer's cue
// check, the time display, the previous and next presses).
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "library/SongStats.h"
#include "platform/audio/AudioSink.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "playback/SongPlaces.h"
#include "runtime/Log.h"
#include "runtime/Message.h"

namespace tavro {

namespace {

const int kRepeatOneAt = 60;     // repeat-one's restart
const int kRestartAfter = 5000;  // previous restarts a song played longer than this
const int kEndSlack = 1;         // ms: positions and durations are both rounded down

}  // namespace

// --- the end of a song ---

void Playlist::commonNext() {
    int count = getCount();
    LOG_INFO("mCurrent=%d,len==%d", mCurrent, count);
    // Starting the wrap afresh is only needed when no successor was handed over.
    if (count > 0 && mCurrent == count - 1 && mGaplessPlay == 0 && !mNeedGapless)
        resetGaplessState();
    bool playing = isPlayingNow();
    if (count > 0) mCurrent = mCurrent + 1 >= count ? 0 : mCurrent + 1;
    if (playing)
        playOnPastUnplayable(false);
    else
        stopPlayback();
}

void Playlist::playOnPastUnplayable(bool backward) {
    // A queued file can vanish while it waits (deleted over USB, say) or be one the
    // player cannot open: pass such entries over in the play mode's direction (a missing
    // one without a start attempt), and stop when none is left to play.
    int count = getCount();
    for (int tries = 0;;) {
        MediaInfo* entry = getPlayingItem();
        const char* why = "file missing";
        if (entry != nullptr && isPlayableFile(entry->path)) {
            // Past a gap nothing handed over is valid, and the song that just ended may
            // come round again: start afresh.
            if (tries > 0) resetGaplessState();
            LOG_INFO("playNext");
            if (play(nullptr) == 0) return;
            why = "not playable";
        }
        LOG_ERROR("can't play %s, %s: skipped",
                  entry != nullptr && entry->path != nullptr ? entry->path : "(none)", why);
        if (++tries >= count) break;
        if (mPlayMode == PLAY_SHUFFLE) {
            {
                MutexGuard guard(mLock);
                if (mCurrent >= 0 && mCurrent < int(mEntries.size()))
                    mEntries[size_t(mCurrent)].played = 1;
            }
            moveRandom(true);
        } else if (backward) {
            if (mPlayMode == PLAY_IN_ORDER && mCurrent <= 0) break;
            mCurrent = mCurrent - 1 < 0 ? count - 1 : mCurrent - 1;
        } else {
            if (mPlayMode == PLAY_IN_ORDER && mCurrent >= count - 1) break;
            mCurrent = mCurrent + 1 >= count ? 0 : mCurrent + 1;
        }
    }
    stopPlayback();
}

void Playlist::callbackPlay() {
    int count = getCount();
    switch (mPlayMode) {
        case PLAY_IN_ORDER:
            LOG_INFO("mCurrent====%d,mGaplessPlay====%d", mCurrent, mGaplessPlay);
            if (count > 0 && mCurrent == count - 1) {
                if (mGaplessPlay != 0) return;  // the service ends the chain (event 3)
                stopPlayback();
                return;
            }
            commonNext();
            return;
        case PLAY_REPEAT_ALL:
            commonNext();
            return;
        case PLAY_SHUFFLE: {
            resetGaplessState();
            bool playing = isPlayingNow();
            if (count > 0) moveRandom(true);
            if (count > 0 && playing)
                playOnPastUnplayable(false);
            else
                stopPlayback();
            return;
        }
        case PLAY_REPEAT_ONE: {
            MediaInfo* entry = getPlayingItem();
            bool cue = entry != nullptr && entry->iscue == 1;
            resetGaplessState();
            if (cue) {
                // Keep knowing which track of the file plays.
                copyPath(mCurrentPath, entry->path);
                mCurrentIsCue = 1;
                mCurrentCueStart = entry->cuestart;
            }
            countHeard();
            mService->seekTo(cue ? entry->cuestart + kRepeatOneAt : kRepeatOneAt);
            mService->setGaplessMode(0);
            if (entry != nullptr) beginCounting(*entry);
            return;
        }
        default:
            return;
    }
}

// --- events ---

void Playlist::MediaPlayerEventCallback(void* user, int event, int /*a*/, int /*b*/) {
    Playlist* self = static_cast<Playlist*>(user);
    LOG_INFO("MediaPlayerEventCallback event=%d", event);
    if (event == 2)
        printf("playback end, goodbye.\n");
    else if (event == 3)
        printf("playback gapless end, goodbye.\n");
    else
        printf("bogus callback event : %d\n", event);
    fflush(stdout);
    if (self == nullptr) return;
    // param2 carries the player generation (a pointer does not fit): the handler drops
    // an event of a player that has been stopped or replaced meanwhile.
    gMessageQueue.postMessage(self->mEventView, VM_PLAYEREVENT, event, self->mGeneration.load());
}

void Playlist::playlistEventCallback(int event, int generation) {
    LOG_INFO("playlistEventCallback  event=%d", event);
    if (generation >= 0 && generation != mGeneration.load()) {
        LOG_INFO("stale player event %d dropped", event);
        return;
    }
    if (event == 2) {
        LOG_INFO("MEDIA_PLAYER_EOF mNeedGapless=%d", mNeedGapless);
        int kept = mNeedGapless;
        mLateStart = false;
        if (kept == 1 && mService->successorTaken() != 1) {
            // The player never took the successor up: it was armed only after this song
            // had been heard out (a song shorter than a start takes), so it starts
            // afresh. The player is asked, not guessed from its rest and the events
            // posted so far: a successor taken may be heard out too before its own end
            // is posted, and must not play again.
            LOG_INFO("successor armed too late, starting it afresh");
            kept = 0;
            mNeedGapless = 0;
            // The end of the chain reported with this end is then past.
            mLateStart = true;
        }
        mHandedOver = kept == 1;
        // The song's last frames count before whatever follows starts its own count; a
        // long one heard out starts from its beginning next time.
        countHeard();
        if (mKeepsPlace) SongStats(library()).setPlace(mCounting, 0);
        mKeepsPlace = false;
        mResumedPlace = 0;
        callbackPlay();
        mHandedOver = false;
        // The display follows the song that is playing, after a hand-over too.
        if (mObserver != nullptr) {
            mObserver->refreshSong();
            mObserver->refreshTime();
        }
        if (kept != 1 && mPlayMode == PLAY_IN_ORDER && mCurrent == getCount() - 1 &&
            mGaplessPlay != 0)
            mCurrent = 0;
        if (mObserver != nullptr && mLoaded) mObserver->currentMoved();
        return;
    }
    if (event == 3 && mLateStart) {
        mLateStart = false;
        LOG_INFO("chain end of a stream taken up again, ignored");
        return;
    }
    if (event == 3) {
        if (mPlayMode == PLAY_IN_ORDER && mCurrent == 0) {
            stopPlayback();
            int count = getCount();
            mCurrent = count > 0 ? count - 1 : 0;
        } else if (isPlayingNow() && playerAtEnd() &&
                   !gMessageQueue.hasMessage(mEventView, VM_PLAYEREVENT, 2)) {
            // The chain ran out before the next song could be handed over (a song
            // shorter than a start takes): the entry the queue stands at was never
            // heard, so it starts now. (A player that plays on took it up already.)
            LOG_INFO("gapless chain ended early, starting mCurrent=%d", mCurrent);
            startPlay();
        }
        if (mObserver != nullptr) {
            mObserver->refreshSong();
            mObserver->refreshTime();
            if (mLoaded) mObserver->currentMoved();
        }
    }
}

bool Playlist::playerAtEnd() {
    // The engine reports a stream heard out as not playing; a position at the duration
    // covers the moment before that report. After a hand-over the player fronts the
    // successor instead, which has its own end ahead.
    PlaybackStatus status;
    getPlaybackStatus(&status);
    if (status.playing == 0) return true;
    int duration = mService->getDuration();
    return duration > 0 && mService->getCurrentPosition() >= duration - kEndSlack;
}

void Playlist::nextPressed() {
    countSkip();
    moveNext(isPlayingNow() != 0);
}

// --- plays and skips ---

void Playlist::beginCounting(const MediaInfo& entry) {
    PlaybackStatus status;
    getPlaybackStatus(&status);
    mCounting = entry;
    mCounter.begin(entry.duration, status.framesHeard);
    mKeepsPlace = keepsOwnPlace(entry);
    mPlaceWrittenAt = Time::getMillisecond();
}

void Playlist::keepPlace() {
    // Not tied to the play count: a skip ends the count, and the place is still kept.
    if (!mKeepsPlace) return;
    if (!isPlayingNow() && !mPaused) return;
    int position = mService->getCurrentPosition();
    int duration = mService->getDuration();
    // Heard out: the next start is from the beginning.
    if (duration > 0 && position >= duration - kResumeBackMs) position = 0;
    // Left again within the stretch heard twice: the place stays, or every short visit
    // would move it back by that stretch. Further back is the listener's own seek.
    if (position > 0 && position < mResumedPlace && position >= mResumedPlace - kResumeBackMs)
        position = mResumedPlace;
    if (SongStats(library()).setPlace(mCounting, position) == 0)
        LOG_INFO("place of song %d kept at %d ms", mCounting._id, position);
    mPlaceWrittenAt = Time::getMillisecond();
}

void Playlist::forgetPlace(MediaInfo* entry) {
    if (!keepsOwnPlace(*entry)) return;
    LOG_INFO("song %d starts from its beginning", entry->_id);
    mResumedPlace = 0;
    SongStats(library()).setPlace(*entry, 0);
    if (entry->add_time > 0) clearResume(entry);
}

int Playlist::ownPlaceStart(const MediaInfo& entry) {
    if (!keepsOwnPlace(entry)) return -1;
    SongFigures figures;
    if (SongStats(library()).figuresOf(entry, &figures) != 1) return -1;
    int start = figures.place - kResumeBackMs;
    return start > 0 ? start : 0;
}

void Playlist::countHeard() {
    if (!mCounter.active()) return;
    PlaybackStatus status;
    getPlaybackStatus(&status);
    if (mCounter.observe(status.framesHeard, status.format.sampleRate)) {
        LOG_INFO("song %d counted as played after %d ms", mCounting._id, mCounter.heardMs());
        SongStats(library()).notePlay(mCounting, int64_t(::time(nullptr)));
    }
}

void Playlist::countSkip() {
    countHeard();
    if (mCounter.active() && !mCounter.counted()) {
        LOG_INFO("song %d skipped after %d ms", mCounting._id, mCounter.heardMs());
        SongStats(library()).noteSkip(mCounting);
    }
    mCounter.end();
}

void Playlist::previousPressed() {
    bool playing = isPlayingNow();
    MediaInfo* entry = getPlayingItem();
    if (playing && entry != nullptr) {
        int start = entry->iscue == 1 ? entry->cuestart : 0;
        if (mService->getCurrentPosition() - start > kRestartAfter) {
            mService->seekTo(start);
            return;
        }
    }
    playPrev(playing);
}

int Playlist::checkCueEnd() {
    countHeard();
    if (mKeepsPlace && isPlayingNow() &&
        Time::getMillisecond() - mPlaceWrittenAt >= uint32_t(kPlaceEveryMs))
        keepPlace();
    MediaInfo* entry = getPlayingItem();
    // The engine holds the track's end and reports it as the end of a stream.
    if (mEngineEndsTrack) return 0;
    if (entry == nullptr || entry->iscue != 1 || !isPlayingNow()) return 0;
    int position = mService->getCurrentPosition();
    if (position <= entry->cuestart + entry->duration) return 0;
    callbackPlay();
    if (mObserver != nullptr) {
        mObserver->refreshSong();
        mObserver->refreshTime();
    }
    return 1;
}

TimeDisplay Playlist::getTimeDisplay() {
    TimeDisplay t;
    MediaInfo* entry = getPlayingItem();
    int position = mService->getCurrentPosition();
    if (position < 0) position = 0;
    int duration = mService->getDuration();
    if (entry != nullptr && (entry->iscue == 1 || (duration < 2 && entry->duration != 0)))
        duration = entry->duration;
    if (entry != nullptr && entry->iscue == 1 && mEngineEndsTrack &&
        mCurrentCueStart == entry->cuestart && entry->path != nullptr &&
        strcmp(mCurrentPath, entry->path) == 0) {
        // The track plays to the next one's start, past its stored length.
        int end = mTrackEnd >= 0 ? mTrackEnd : mService->getDuration();
        if (end > entry->cuestart) duration = end - entry->cuestart;
    }
    if (duration < 0) duration = 0;
    int elapsed = 0;
    if (entry != nullptr && entry->iscue == 1) {
        // A resume position within the track's first second is never used up by a start,
        // so it only stands while the track is not under way.
        bool underWay = isPlayingNow() || mPaused;
        elapsed = entry->add_time > 0 && !underWay ? entry->add_time - entry->cuestart
                                                   : position - entry->cuestart;
    } else if (entry == nullptr || entry->add_time <= 0 || isPlayingNow() || mPaused) {
        elapsed = position;
    } else if (entry->add_time > 1 && entry->add_time <= duration) {
        elapsed = entry->add_time;
    }
    if (elapsed < 0) elapsed = 0;
    if (duration > 0 && elapsed > duration) elapsed = duration;
    t.elapsed = elapsed;
    t.total = duration;
    return t;
}

}  // namespace tavro
