// The chain of streams of a player: stretches of files, the armed successor, its
// hand-over and confirmation, and the ReplayGain each stream plays with.
#include <string.h>
#include <sys/stat.h>

#include "platform/DevicePath.h"
#include "platform/LogSink.h"
#include "platform/player/Player.h"

namespace omxal {

// The result points into the argument, so it is valid only as long as that string. A string
// without the scheme comes back unchanged, which lets both forms of a path be opened or compared.
const char* Player::stripScheme(const char* uri) {
    return strncmp(uri, "file://", 7) == 0 ? uri + 7 : uri;
}

// Compares text only: two spellings of one file, such as a symbolic link and its target, count as
// different.
bool Player::samePath(const std::string& uri, const char* path) {
    return strcmp(stripScheme(uri.c_str()), stripScheme(path)) == 0;
}

// Rounds up to a whole frame: 1 ms at 44100 Hz is 44.1 frames and gives (44100 + 999) / 1000 = 45.
// The widening must come before the multiplication, because a 32-bit product would overflow after
// about 97 seconds at that rate. setNextSong relies on the end of one track and the start of the
// next rounding alike.
int64_t Player::frameAt(XAmillisecond ms, int rate) {
    return (int64_t(ms) * rate + 999) / 1000;
}

// Here -1 means no end, so code that uses an end tests for >= 0 first.
int64_t Player::endFrameAt(XAmillisecond ms, int rate) {
    return ms == XA_TIME_UNKNOWN ? -1 : frameAt(ms, rate);
}

XAresult Player::checkFile(const char* uri) {
    struct stat st;
    if (uri == nullptr || *uri == '\0' || tavro::sysStat(stripScheme(uri), &st) != 0) {
        PLOG_ERROR("no such file: %s", uri != nullptr ? uri : "");
        return XA_RESULT_CONTENT_NOT_FOUND;
    }
    if (!S_ISREG(st.st_mode)) {
        PLOG_ERROR("not a regular file: %s", uri);
        return XA_RESULT_CONTENT_UNSUPPORTED;
    }
    return XA_RESULT_SUCCESS;
}

// The caller still has to fill in viaHandover, basePos and sinkStart. The gain is worked out with
// the settings of this moment, and the serial is new even when two segments share a decoder.
Player::Segment Player::makeSegment(const Stretch& stretch) {
    Segment s;
    static_cast<Stretch&>(s) = stretch;
    s.continues = false;
    s.gain = gainFor(s);
    s.serial = ++mSerials;
    return s;
}

// The mode comes from the stretch, the preamp and clipping settings from the player.
double Player::gainFor(const Stretch& stretch) const {
    return gainFactor(stretch.decoder->gainTags(), stretch.gainMode, mGainSettings);
}

// Makes a stretch the armed successor again. A decoder shared with the front segment is not
// sought, since that would move the stream in play; any other goes back to its start. If that seek
// fails, mNext stays as it was.
void Player::rearm(Stretch stretch) {
    if (!stretch) return;
    stretch.continues = !mSegments.empty() && stretch.decoder == mSegments.front().decoder;
    if (!stretch.continues && stretch.decoder->seek(stretch.start) != 0) return;
    mNext = stretch;
    mNextTaken = false;
}

bool Player::handOver() {
    if (!mNext || mGaplessMode <= 0 || mEnded) return false;
    Segment next = makeSegment(mNext);
    mNext = Stretch();
    mNextTaken = true;
    next.viaHandover = true;
    next.basePos = next.decoder->position();
    // With the sink open in the same format, the segment begins at the count written so far;
    // otherwise -1 records that no such point exists yet.
    next.sinkStart = next.decoder->format() == mSinkFormat && mSinkOpen ? mWritten : -1;
    PLOG_DEBUG("gapless hand-over to %s", next.decoder->uri().c_str());
    mSegments.push_back(std::move(next));
    mDecodeEnded = false;
    return true;
}

XAresult Player::setGaplessMode(XAint32 mode) {
    ApiGuard guard(*this);
    mGaplessMode = mode;
    if (mode <= 0) mNext = Stretch();
    return XA_RESULT_SUCCESS;
}

XAresult Player::setNextSong(const char* path, XAmillisecond startMs, XAmillisecond endMs,
                             XAint32 gainMode) {
    if (path == nullptr || *path == '\0') return XA_RESULT_PARAMETER_INVALID;
    Stretch next;
    {
        ApiGuard guard(*this);
        // A negative mode takes the player's own, which has to be read under the guard.
        next.gainMode = gainMode < 0 ? mGainMode : gainMode;
        const Segment* back = mSegments.empty() ? nullptr : &mSegments.back();
        if (back != nullptr && back->end >= 0 && samePath(back->decoder->uri(), path)) {
            int rate = back->decoder->format().sampleRate;
            // Frames are compared, not milliseconds: an end and a start of 180000 ms both give
            // 7938000 at 44100 Hz and join without a seek. Any other start gets a decoder of its
            // own below.
            if (frameAt(startMs, rate) == back->end) {
                // The next track of the file: the same decoder plays on.
                next.decoder = back->decoder;
                next.start = back->end;
                next.end = endFrameAt(endMs, rate);
                next.continues = true;
                mNext = next;
                mNextTaken = false;
                pthread_cond_signal(&mWorkerCond);
                return XA_RESULT_SUCCESS;
            }
        }
    }
    // Opening probes the file; the decoder thread keeps playing meanwhile.
    XAresult checked = checkFile(path);
    if (checked != XA_RESULT_SUCCESS) return checked;
    next.decoder = std::make_shared<Decoder>();
    if (next.decoder->open(path) != 0) return XA_RESULT_CONTENT_UNSUPPORTED;
    int rate = next.decoder->format().sampleRate;
    next.start = frameAt(startMs, rate);
    next.end = endFrameAt(endMs, rate);
    // This runs before mNext is touched, so a failed open or seek leaves the earlier successor
    // armed.
    if (next.start > 0 && next.decoder->seek(next.start) != 0) return XA_RESULT_CONTENT_CORRUPTED;
    ApiGuard guard(*this);
    mNext = next;
    mNextTaken = false;
    pthread_cond_signal(&mWorkerCond);
    return XA_RESULT_SUCCESS;
}

XAresult Player::setTrackEnd(XAmillisecond endMs) {
    ApiGuard guard(*this);
    // Once a second segment is queued, the hand-over has already been made at the front segment's
    // end, so that end can no longer move.
    if (!mRealized || mSegments.size() != 1) return XA_RESULT_PRECONDITIONS_VIOLATED;
    Segment& f = mSegments.front();
    int64_t end = endFrameAt(endMs, f.decoder->format().sampleRate);
    int64_t at = f.decoder->position();
    bool stoppedHere = f.end >= 0 && at >= f.end && f.sinkEnd >= 0;
    f.end = end;
    // A continuing successor starts at the old end; with a different end, frames would be skipped
    // or played twice, so it is dropped. A successor with its own decoder and continues unset
    // stays armed.
    if (mNext.continues && mNext.start != end) mNext = Stretch();
    if (stoppedHere && (end < 0 || at < end)) {
        // Stopped by the earlier end: the samples that follow come next.
        f.sinkEnd = -1;
        mDecodeEnded = false;
        mEnded = false;
        publish(mLastHeard);
        pthread_cond_signal(&mWorkerCond);
    }
    return XA_RESULT_SUCCESS;
}

XAresult Player::setReplayGain(XAint32 mode, XAint32 preampMb, XAint32 untaggedMb,
                               XAint32 preventClip) {
    ApiGuard guard(*this);
    if (mode != GAIN_TRACK && mode != GAIN_ALBUM) mode = GAIN_OFF;
    mGainMode = mode;
    mGainSettings.preampMb = preampMb < -600 ? -600 : preampMb > 600 ? 600 : preampMb;
    mGainSettings.untaggedMb = untaggedMb < -2400 ? -2400 : untaggedMb > 1200 ? 1200 : untaggedMb;
    mGainSettings.preventClip = preventClip != 0;
    // Segments in the chain change at once; a successor still in mNext gets its factor from
    // makeSegment when it is handed over.
    for (Segment& s : mSegments) {
        s.gainMode = mode;
        s.gain = gainFor(s);
    }
    return XA_RESULT_SUCCESS;
}

XAresult Player::confirmGapless(const char* path) {
    ApiGuard guard(*this);
    if (path == nullptr) return XA_RESULT_PARAMETER_INVALID;
    bool armed = mNext && samePath(mNext.decoder->uri(), path);
    // Stretches of one file share its path: one armed after the stream was heard out is
    // the one meant, not the stretch that just ended.
    for (const Segment& s : mSegments) {
        if (s.viaHandover && samePath(s.decoder->uri(), path) && !(armed && mEnded)) {
            mRetired = Stretch();
            return XA_RESULT_SUCCESS;
        }
    }
    if (!armed) return XA_RESULT_PRECONDITIONS_VIOLATED;
    // While the stream still plays, the armed successor is left in mNext for handOver to take, and
    // the answer is success all the same.
    if (mEnded && mSegments.size() == 1) {
        // Armed only after the stream had been heard out (a song shorter than its
        // start took): nothing is left to join, so the successor starts now, as a
        // hand-over (its end reports the chain's end like any other).
        Segment next = makeSegment(mNext);
        mNext = Stretch();
        mNextTaken = true;
        next.viaHandover = true;
        next.basePos = next.decoder->position();
        next.sinkStart = mSinkOpen && next.decoder->format() == mSinkFormat ? mWritten : -1;
        mSegments.clear();
        mSegments.push_back(std::move(next));
        mRetired = Stretch();
        mEnded = false;
        mDecodeEnded = false;
        mChunkFrames = 0;
        mChunkPos = 0;
        publish(mLastHeard);
        pthread_cond_signal(&mWorkerCond);
    }
    return XA_RESULT_SUCCESS;
}

// handOver and confirmGapless set the flag, and arming a successor clears it, so the answer
// concerns the one armed last.
XAint32 Player::successorTaken() {
    ApiGuard guard(*this);
    return mNextTaken ? 1 : 0;
}

}  // namespace omxal
