// The playback control's side of a chain, as the playing list drives the service: a
// queue of files, the four play modes, gapless arming and the end-of-stream handling,
// run on the test's thread as the application's main thread would.
#pragma once

#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/playback/test_engine_fixtures.h"

namespace tavro {
namespace test {

class ChainControl {
public:
    enum Mode { kInOrder = 0, kRepeatAll = 1, kShuffle = 2, kRepeatOne = 3 };

    ChainControl(kestin::MediaPlayerService& service, std::vector<std::string> files, int mode,
                 bool gapless);
    // Starts the first entry, then handles events until playback stops or maxEvents
    // events arrived. Answers the events in order.
    std::vector<int> run(size_t maxEvents);

    std::vector<std::string> started;  // paths in the order they began
    bool stopped = false;
    int current = 0;

private:
    void play();
    void callbackPlay();
    void common();
    void resetGapless();
    void stopPlayback();
    void onEvent(int event);
    int last() const { return int(mFiles.size()) - 1; }

    kestin::MediaPlayerService& mService;
    std::vector<std::string> mFiles;
    int mMode;
    bool mGapless;
    EventLog mEvents;
    std::string mCurrentPath = "null";
    std::string mNextPath = "null";
    bool mNeedGapless = false;
    int mGaplessPlay = 0;
};

}  // namespace test
}  // namespace tavro
