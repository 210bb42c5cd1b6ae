// Shared by the engine and service tests: reference decodes, WAV reading, an event
// collector for the service's callback, and the engine started on a sink of the test's.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "playback/MediaPlayerService.h"
#include "tests/support/AudioFiles.h"

namespace tavro {
namespace test {

// A path in this program's temporary folder (removed when it ends).
std::string fixturePath(const std::string& name);

// FFmpeg's own decode of a file as interleaved samples: "s16le" or "s32le".
std::vector<int32_t> ffmpegDecode(const std::string& path, const char* format, int* channels);

struct WavData {
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;                  // container bits per sample: 16, 24 or 32
    std::vector<int32_t> samples;  // 16-bit as is; 24-bit left-justified in 32
    bool ok = false;
    int64_t frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};
WavData readWav(const std::string& path);

// A fresh name for a WAV sink file in the fixture folder.
std::string sinkFile(const std::string& tag);

// Collects service events from the platform's thread.
class EventLog {
public:
    static void callback(void* self, int event, int a, int b);
    // Waits (bounded, so a fault cannot hang the run) until count events arrived.
    bool waitFor(size_t count, int timeoutMs = 30000);
    // The next event not yet taken, -1 after the bound.
    int take(int timeoutMs = 30000);
    std::vector<int> all();

private:
    std::mutex mMutex;
    std::condition_variable mCond;
    std::vector<int> mEvents;
    size_t mTaken = 0;
};

// The sink the engine opens while the object lives ("null", "wav:FILE", "wav+dac:FILE",
// ...), passed to the platform rather than set in the environment; pace above 0 runs the
// paced sinks that many times real time.
class SinkChoice {
public:
    explicit SinkChoice(const std::string& spec, double pace = 0);
    ~SinkChoice();
    SinkChoice(const SinkChoice&) = delete;
    SinkChoice& operator=(const SinkChoice&) = delete;
};

// A media player service on the test's sink, its events collected in events (a chain
// control may set its own callback instead). The sink choice and the events outlive the
// service.
struct EngineRun {
    explicit EngineRun(const std::string& sink, double pace = 0);
    SinkChoice choice;
    EventLog events;
    kestin::MediaPlayerService service;
};

// Captures log lines of one tag while alive.
class LogCapture {
public:
    explicit LogCapture(const char* tag);
    ~LogCapture();
    std::vector<std::pair<int, std::string>> lines();
    bool contains(const std::string& text);

private:
    static void hook(int priority, const char* tag, const char* text, void* self);
    std::string mTag;
    std::mutex mMutex;
    std::vector<std::pair<int, std::string>> mLines;
};

}  // namespace test
}  // namespace tavro
