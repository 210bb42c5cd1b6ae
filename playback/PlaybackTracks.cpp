// Where a cue track ends and what it is armed with, and ReplayGain: the user's setting,
// kept in the system store, and the mode each song plays with.
#include <string.h>

#include "library/MediaProvider.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "runtime/Log.h"
#include "runtime/Note.h"

namespace tavro {

namespace {

// Bounds the preamp both ways: within() holds it to -600..600.
const int kPreampLimitMb = 600;
// A last track's stored length this close to the file's end means the file's end.
const int kLastTrackSlack = 1000;
const int kUntaggedMinMb = -2400;
const int kUntaggedMaxMb = 1200;

int clamp(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

// Null songs are accepted because gainModeAt asks for neighbours beyond either end of the queue.
// Empty and "(null)" album texts never match, or a run of untagged songs would pass for one album.
bool sameAlbum(const MediaInfo* a, const MediaInfo* b) {
    return a != nullptr && b != nullptr && a->album != nullptr && b->album != nullptr &&
           a->album[0] != '\0' && strcmp(a->album, "(null)") != 0 &&
           strcmp(a->album, b->album) == 0;
}

// An unknown mode falls back to RG_OFF, while numbers move to the nearest bound: a preamp of 900
// becomes 600.
ReplayGainSetting within(const ReplayGainSetting& s) {
    ReplayGainSetting out;
    out.mode = s.mode >= RG_OFF && s.mode <= RG_AUTO ? s.mode : RG_OFF;
    out.preampMb = clamp(s.preampMb, -kPreampLimitMb, kPreampLimitMb);
    out.untaggedMb = clamp(s.untaggedMb, kUntaggedMinMb, kUntaggedMaxMb);
    out.preventClip = s.preventClip != 0 ? 1 : 0;
    return out;
}

}  // namespace

// --- cue tracks ---

int Playlist::cueTrackEnd(const MediaInfo& entry) {
    // A result of -1 means no end of its own: the entry plays to the end of the file.
    if (entry.iscue != 1) return -1;
    int end = library()->cueTrackEnd(entry.path, entry.cuestart);
    if (end >= 0) return end;
    // The last track, or one the library does not know: its stored length, unless that
    // reaches the file's end (known while the file plays), which is then exact.
    int stored = entry.duration > 0 ? entry.cuestart + entry.duration : -1;
    if (stored < 0) return -1;
    // The service's duration describes the file now loaded, so it counts only when the paths
    // match.
    int file = entry.path != nullptr && strcmp(entry.path, mCurrentPath) == 0
                   ? mService->getDuration()
                   : -1;
    // A track from 180000 lasting 59500 is stored as ending at 239500. In a file of 240000 that is
    // within the slack, so the result is -1; in one of 250000 it stays 239500. A negative answer
    // other than -1 skips this test.
    if (end == -1 && (file < 0 || stored >= file - kLastTrackSlack)) return -1;
    return stored;
}

bool Playlist::setTrackEnd(int end) {
    mTrackEnd = end;
    // checkCueEnd reads this flag: while the engine ends the track, the position check must stay
    // out, or one end would advance the queue twice.
    mEngineEndsTrack = mService->setTrackEnd(end) == 1;
    if (!mEngineEndsTrack) LOG_WARN("the player keeps no track end; the screen's check stands in");
    return mEngineEndsTrack;
}

void Playlist::seekToTrack(int start, int end) {
    mTrackEnd = end;
    mEngineEndsTrack = mService->seekToTrack(start, end) == 1;
    // The plain seek sets no end, so checkCueEnd then watches for it.
    if (!mEngineEndsTrack) mService->seekTo(start);
}

bool Playlist::successorIs(const MediaInfo& entry) const {
    if (!mNeedGapless || entry.path == nullptr || strcmp(mNextPath, entry.path) != 0) return false;
    // Tracks of one cue file share a path, so the start tells them apart; -1 stands for an entry
    // that is not a cue track.
    return mNextCueStart == (entry.iscue == 1 ? entry.cuestart : -1);
}

// --- ReplayGain ---

int Playlist::gainModeAt(int index) {
    switch (mReplayGain.mode) {
        case RG_TRACK:
            return 1;
        case RG_ALBUM:
            return 2;
        case RG_AUTO: {
            // In shuffle and repeat-one the queue's neighbours are not what is heard next, so an
            // album match would mean nothing.
            if (mPlayMode != PLAY_IN_ORDER && mPlayMode != PLAY_REPEAT_ALL) return 1;
            MediaInfo* song = getItem(index);
            // Neighbours do not wrap, even in repeat-all: the first song is compared with the
            // second only.
            bool album = sameAlbum(song, getItem(index - 1)) || sameAlbum(song, getItem(index + 1));
            return album ? 2 : 1;
        }
        default:
            return 0;
    }
}

void Playlist::applyReplayGain() {
    mService->setReplayGain(gainModeAt(mCurrent), mReplayGain.preampMb, mReplayGain.untaggedMb,
                            mReplayGain.preventClip);
}

void Playlist::setReplayGain(const ReplayGainSetting& setting) {
    mReplayGain = within(setting);
    // Without a store the setting still reaches the player, but is not kept.
    if (Note* store = note()) {
        store->setInt("system_replaygain_mode", mReplayGain.mode);
        store->setInt("system_replaygain_preamp", mReplayGain.preampMb);
        store->setInt("system_replaygain_untagged", mReplayGain.untaggedMb);
        store->setInt("system_replaygain_clip", mReplayGain.preventClip);
    }
    applyReplayGain();
}

void Playlist::loadReplayGain() {
    Note* store = note();
    if (store == nullptr) return;
    ReplayGainSetting s;
    int value = 0;
    // A key that cannot be read leaves that field at its default.
    if (store->getInt("system_replaygain_mode", &value) == 1) s.mode = value;
    if (store->getInt("system_replaygain_preamp", &value) == 1) s.preampMb = value;
    if (store->getInt("system_replaygain_untagged", &value) == 1) s.untaggedMb = value;
    if (store->getInt("system_replaygain_clip", &value) == 1) s.preventClip = value;
    mReplayGain = within(s);
    // Needs mService, which the constructor sets first. The queue is still empty there, so RG_AUTO
    // resolves to 1.
    applyReplayGain();
}

}  // namespace tavro
