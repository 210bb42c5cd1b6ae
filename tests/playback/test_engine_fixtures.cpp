/*
 * Supplies the playback tests with files, reference samples and observers. A test plays into a WAV
 * file named by sinkFile, reads it back with readWav and compares it with what ffmpegDecode gets
 * from the source; both widen samples to int32_t, so 16-bit results compare directly. EventLog and
 * LogCapture are reached through static functions with a self pointer, and a mutex in each guards
 * what the callback appends while the test reads.
 */
#include "tests/playback/test_engine_fixtures.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/LogSink.h"
#include "platform/audio/AudioSink.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {

namespace {

TempDir& folder() {
    static TempDir dir("tavro-audio");  // removed when the program ends
    return dir;
}

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot overflow
// a signed int. Bytes 44 AC 00 00 give 0xAC44, or 44100.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
unsigned le16(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

}  // namespace

std::string fixturePath(const std::string& name) {
    return folder().path() + "/" + name;
}

std::vector<int32_t> ffmpegDecode(const std::string& path, const char* format, int* channels) {
    std::string out;
    runProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", format, "-"}, &out);
    std::string probe;
    runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                "stream=channels", "-of", "csv=p=0", path},
               &probe);
    if (channels != nullptr) *channels = atoi(probe.c_str());
    std::vector<int32_t> samples;
    // Any format but s16le is read as four-byte samples. The division drops a trailing partial
    // sample, and the int16_t cast restores the sign: FF FF becomes -1.
    if (strcmp(format, "s16le") == 0) {
        samples.resize(out.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(le16(reinterpret_cast<const unsigned char*>(out.data()) + 2 * i));
    } else {
        samples.resize(out.size() / 4);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int32_t(le32(reinterpret_cast<const unsigned char*>(out.data()) + 4 * i));
    }
    return samples;
}

WavData readWav(const std::string& path) {
    WavData w;
    std::string bytes = readFile(path);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    if (size < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) return w;
    size_t at = 12;
    while (at + 8 <= size) {
        uint32_t len = le32(p + at + 4);
        const unsigned char* body = p + at + 8;
        if (memcmp(p + at, "fmt ", 4) == 0 && len >= 16) {
            w.channels = int(le16(body + 2));
            w.sampleRate = int(le32(body + 4));
            w.bits = int(le16(body + 14));
        } else if (memcmp(p + at, "data", 4) == 0) {
            // A length that runs past the end of the file is cut to the bytes present, so a header
            // with too large a size still yields its samples.
            size_t n = len;
            if (at + 8 + n > size) n = size - at - 8;
            // The sample width comes from the fmt chunk, which must therefore precede data;
            // otherwise bits is still 0 and the result goes back with ok false.
            int bps = w.bits / 8;
            if (bps == 0) return w;
            size_t count = n / size_t(bps);
            w.samples.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const unsigned char* s = body + i * size_t(bps);
                // Three-byte samples fill the upper 24 bits, so the sign lands in bit 31: bytes 01
                // 00 00 become 256.
                if (bps == 2)
                    w.samples[i] = int16_t(le16(s));
                else if (bps == 3)
                    w.samples[i] =
                        int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24);
                else
                    w.samples[i] = int32_t(le32(s));
            }
            w.ok = true;
            return w;
        }
        // RIFF chunks are padded to an even length, and the pad is not counted in len: a 5-byte
        // chunk advances by 14.
        at += 8 + len + (len & 1);
    }
    return w;
}

std::string sinkFile(const std::string& tag) {
    static int counter = 0;
    return fixturePath("sink-" + tag + "-" + std::to_string(++counter) + ".wav");
}

SinkChoice::SinkChoice(const std::string& spec, double pace) {
    setDefaultAudioSink(spec.c_str(), pace);
}

SinkChoice::~SinkChoice() {
    setDefaultAudioSink(nullptr);
}

// Under emulation the decoder runs several times slower: a paced sink slows as much, so
// the control still reacts before the next join as it would on the machine.
EngineRun::EngineRun(const std::string& sink, double pace)
    : choice(sink, test::emulated() ? pace / 5 : pace) {
    service.setEventCallback(&EventLog::callback, &events);
}

void EventLog::callback(void* self, int event, int, int) {
    EventLog* log = static_cast<EventLog*>(self);
    std::lock_guard<std::mutex> lock(log->mMutex);
    log->mEvents.push_back(event);
    log->mCond.notify_all();
}

// Counts events since the log was made, including those take has already returned.
bool EventLog::waitFor(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mCond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return mEvents.size() >= count; });
}

// Returned events stay in mEvents and only mTaken moves on, so all still sees the full history.
int EventLog::take(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mCond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return mEvents.size() > mTaken; }))
        return -1;
    return mEvents[mTaken++];
}

std::vector<int> EventLog::all() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
}

LogCapture::LogCapture(const char* tag) : mTag(tag) {
    setLogHook(&LogCapture::hook, this);
}
LogCapture::~LogCapture() {
    setLogHook(nullptr, nullptr);
}

void LogCapture::hook(int priority, const char* tag, const char* text, void* self) {
    LogCapture* c = static_cast<LogCapture*>(self);
    // mTag does not change after construction, so it is compared before taking the lock.
    if (c->mTag != tag) return;
    std::lock_guard<std::mutex> lock(c->mMutex);
    c->mLines.emplace_back(priority, text);
}

std::vector<std::pair<int, std::string>> LogCapture::lines() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

bool LogCapture::contains(const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& l : mLines)
        if (l.second.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace test
}  // namespace tavro
