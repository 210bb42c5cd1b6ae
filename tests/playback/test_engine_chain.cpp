/*
 * Plays a queue of files through the service and decides at each event what comes next. run()
 * starts the current entry, then takes events one at a time on the caller's thread; event 2 leads
 * through callbackPlay() and usually back into play(), which also arms the following file for a
 * gapless change. The armed state left by one play() decides how the next one switches, so the
 * order of resets and calls matters.
 */
#include "tests/playback/test_engine_chain.h"

namespace tavro {
namespace test {

ChainControl::ChainControl(kestin::MediaPlayerService& service, std::vector<std::string> files,
                           int mode, bool gapless)
    : mService(service), mFiles(std::move(files)), mMode(mode), mGapless(gapless) {
    mService.setEventCallback(&EventLog::callback, &mEvents);
}

std::vector<int> ChainControl::run(size_t maxEvents) {
    std::vector<int> seen;
    play();
    while (!stopped && seen.size() < maxEvents) {
        int event = mEvents.take();
        if (event < 0) break;  // nothing came: the test fails on the sequence
        seen.push_back(event);
        onEvent(event);
    }
    return seen;
}

void ChainControl::resetGapless() {
    // A marker that equals no queue path, so the next play() opens its file afresh.
    mCurrentPath = "null";
    mNextPath = "null";
    mNeedGapless = false;
    mGaplessPlay = 0;
}

void ChainControl::stopPlayback() {
    mService.stop();
    stopped = true;
}

// A deterministic stand-in for the shuffle pick: the entry after next.
static int shufflePick(int current, int count) {
    // With five entries, 4 leads to 1; with two entries the pick is the current one again.
    return (current + 2) % count;
}

void ChainControl::play() {
    const std::string path = mFiles[size_t(current)];
    int count = int(mFiles.size());
    // Reached when the queue holds one path twice in a row: the stream is moved back by a seek,
    // and nothing is added to started.
    if (mCurrentPath == path && mService.isPlaying()) {
        mGaplessPlay = 0;
        mService.seekTo(600);
        return;
    }
    mCurrentPath = path;
    int nextIndex = mMode == kShuffle ? shufflePick(current, count) : (current + 1) % count;
    // The switch is tried only if the previous play() armed exactly this path and the stream is
    // still running.
    if (mNeedGapless && mGapless && mNextPath == path && mService.isPlaying()) {
        if (mService.gaplessPlay(path.c_str()) == 1)
            ++mGaplessPlay;
        else
            mGaplessPlay = 0;
    } else {
        mGaplessPlay = 0;
        mService.stop();
        mService.setDataSource(path.c_str());
        mService.prepare();
        mService.start();
    }
    started.push_back(path);
    // The last entry in order has no successor, so nothing may stay armed.
    if (mMode == kInOrder && current == last()) {
        mNeedGapless = false;
        mService.setGaplessMode(0);
    } else if (mMode != kShuffle && mGapless) {
        nextIndex = (current + 1) % count;
        if (mService.setNextSongForGapless(mFiles[size_t(nextIndex)].c_str()) == 1) {
            mNeedGapless = true;
            mService.setGaplessMode(5000);
        } else {
            mNeedGapless = false;
            mService.setGaplessMode(0);
        }
    } else {
        mNeedGapless = false;
        mService.setGaplessMode(0);
    }
    mNextPath = mFiles[size_t(nextIndex)];
}

void ChainControl::common() {
    // Tested before current moves on, because it concerns the entry that just ended.
    if (current == last() && mGaplessPlay == 0) resetGapless();
    bool playing = mService.isPlaying() == 1;
    current = (current + 1) % int(mFiles.size());
    if (playing)
        play();
    else
        stopPlayback();
}

void ChainControl::callbackPlay() {
    switch (mMode) {
        case kInOrder:
            if (current == last()) {
                // After a gapless chain the stop is left to event 3; see onEvent().
                if (mGaplessPlay != 0) return;
                stopPlayback();
                return;
            }
            common();
            return;
        case kRepeatAll:
            common();
            return;
        case kShuffle: {
            resetGapless();
            bool playing = mService.isPlaying() == 1;
            current = shufflePick(current, int(mFiles.size()));
            if (playing)
                play();
            else
                stopPlayback();
            return;
        }
        case kRepeatOne:
            resetGapless();
            mService.seekTo(60);
            mService.setGaplessMode(0);
            started.push_back(mFiles[size_t(current)]);
            return;
    }
}

void ChainControl::onEvent(int event) {
    if (event == 2) {
        // Read first, because play() overwrites the flag for the entry after.
        bool kept = mNeedGapless;
        callbackPlay();
        if (kept) return;
        // With three files and every switch gapless, the third event 2 lands here and sets current
        // to 0; event 3 then stops playback and puts current back to 2.
        if (mMode == kInOrder && current == last() && mGaplessPlay != 0) current = 0;
    } else if (event == 3) {
        if (mMode == kInOrder && current == 0) {
            stopPlayback();
            current = last();
        }
    }
}

}  // namespace test
}  // namespace tavro
