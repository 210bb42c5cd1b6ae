/*
 * Appends frames to a WAV file and keeps its header in step. A process-wide record for each path,
 * guarded by recordMutex, holds the format, part and data size, from which open() decides whether
 * to append, begin the next part or start over. write() converts where needed, appends through
 * stdio and refreshes the header from time to time; close() writes the final header and stores the
 * size in the record. With a positive speed, a PaceClock limits how much may be written and tells
 * flush() how many frames to cut off.
 */
#include "platform/audio/WavSink.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/LogSink.h"
#include "platform/kestin/KestinSystem.h"

namespace tavro {

namespace {

// What one run has written to each WAV path, so the next player appends.
struct WavRecord {
    AudioFormat format;
    int part = 1;
    int64_t dataBytes = 0;
};

kestin::Mutex& recordMutex() {
    static kestin::Mutex m;
    return m;
}
std::map<std::string, WavRecord>& records() {
    static std::map<std::string, WavRecord> r;
    return r;
}
// The sinks with an open file, under recordMutex: the process may end without closing
// them, and their files must still be readable.
std::set<WavSink*>& openSinks() {
    static std::set<WavSink*> s;
    return s;
}

// How often a writing sink brings its header up to date.
const int64_t kHeaderEveryMs = 1000;

int64_t monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void put16(unsigned char* p, unsigned v) {
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
}
// Least significant byte first on any host: 0x01020304 becomes 04 03 02 01.
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xff;
}

const int kHeaderBytes = 68;  // RIFF + WAVE_FORMAT_EXTENSIBLE fmt chunk + data header

int64_t fileSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return int64_t(st.st_size);
}

}  // namespace

WavSink::WavSink(const char* path, bool applyFilter, double speed)
    : mPath(path), mApplyFilter(applyFilter), mSpeed(speed) {}

WavSink::~WavSink() {
    close();
    free(mScratch);
}

std::string WavSink::partPath(const std::string& path, int part) {
    if (part <= 1) return path;
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // Part 2 of out/a.wav is out/a-2.wav.
    std::string suffix = "-" + std::to_string(part);
    // A dot in a directory name starts no extension: music.d/take becomes music.d/take-2.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

bool WavSink::writeHeader() {
    // In place, without moving the stream: another thread may bring the header up to
    // date while this one writes samples.
    fflush(mFile);
    unsigned char h[kHeaderBytes];
    memset(h, 0, sizeof h);
    // Atomic, since finishOpenSinks() may read it on another thread while write() adds to it.
    int64_t data = mDataBytes;
    // The size fields have 32 bits: near 4 GB they stay at their largest value while the file may
    // go on growing.
    if (data > 0xFFFFFFFFll - kHeaderBytes) data = 0xFFFFFFFFll - kHeaderBytes;
    memcpy(h, "RIFF", 4);
    put32(h + 4, uint32_t(data + kHeaderBytes - 8));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 40);
    put16(h + 20, 0xFFFE);  // extensible: any channel count
    put16(h + 22, unsigned(mFormat.channels));
    put32(h + 24, uint32_t(mFormat.sampleRate));
    int fileFrameBytes = fileSampleBytes() * mFormat.channels;
    put32(h + 28, uint32_t(mFormat.sampleRate * fileFrameBytes));
    put16(h + 32, unsigned(fileFrameBytes));
    put16(h + 34, unsigned(fileSampleBytes() * 8));
    put16(h + 36, 22);
    put16(h + 38, unsigned(mFormat.bitsPerSample));
    // One bit for each channel from the lowest up: 2 channels give 3, 6 give 63. Shifting by 32 or
    // more would be undefined, hence the 0.
    uint32_t mask = mFormat.channels >= 32 ? 0 : (1u << mFormat.channels) - 1;
    put32(h + 40, mask);
    // KSDATAFORMAT_SUBTYPE_PCM
    static const unsigned char kPcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    memcpy(h + 44, kPcm, 16);
    memcpy(h + 60, "data", 4);
    put32(h + 64, uint32_t(data));
    mHeaderAt = monotonicMs();
    return pwrite(fileno(mFile), h, sizeof h, 0) == ssize_t(sizeof h);
}

void WavSink::finishOpenSinks() {
    kestin::Mutex::Autolock guard(recordMutex());
    for (WavSink* sink : openSinks()) sink->writeHeader();
}

int WavSink::open(const AudioFormat& format) {
    // Before the guard, because close() takes recordMutex itself.
    close();
    if (!format.valid()) return -1;
    kestin::Mutex::Autolock guard(recordMutex());
    WavRecord& rec = records()[mPath];
    bool append = false;
    if (rec.format.valid()) {
        std::string current = partPath(mPath, rec.part);
        // The file must have exactly the recorded size to be continued; a missing one gives -1 and
        // cannot match.
        if (fileSize(current) == kHeaderBytes + rec.dataBytes) {
            if (rec.format == format) {
                append = true;
            } else {
                // The old format keeps its finished file, and the new one starts an empty part.
                rec.part += 1;
                rec.dataBytes = 0;
            }
        } else {
            // The file was removed or replaced since: this run starts it again.
            rec.part = 1;
            rec.dataBytes = 0;
        }
    }
    rec.format = format;
    mFormat = format;
    mFilePath = partPath(mPath, rec.part);
    // r+b keeps the old samples and still allows the header to be rewritten at offset 0. Append
    // mode would not do: on Linux, pwrite then writes at the end.
    mFile = fopen(mFilePath.c_str(), append ? "r+b" : "w+b");
    if (mFile == nullptr) {
        PLOG_ERROR("can't open wav sink file %s", mFilePath.c_str());
        rec.format = AudioFormat();
        return -1;
    }
    mDataBytes = append ? rec.dataBytes : 0;
    // pwrite leaves the file position alone, so the seek is what puts the first samples behind the
    // header and any older data.
    if (!writeHeader() || fseek(mFile, 0, SEEK_END) != 0) {
        PLOG_ERROR("can't write wav sink file %s", mFilePath.c_str());
        fclose(mFile);
        mFile = nullptr;
        rec.format = AudioFormat();
        return -1;
    }
    mWritten = 0;
    mFailed = false;
    if (mSpeed > 0) mClock.start(format.sampleRate, mSpeed);
    openSinks().insert(this);
    return 0;
}

void WavSink::close() {
    if (mFile == nullptr) return;
    kestin::Mutex::Autolock guard(recordMutex());
    // Taken out under the lock before fclose, so finishOpenSinks() cannot reach a sink whose FILE
    // is gone.
    openSinks().erase(this);
    writeHeader();
    fclose(mFile);
    mFile = nullptr;
    WavRecord& rec = records()[mPath];
    // The next open() checks the file's size against this.
    rec.dataBytes = mDataBytes;
}

int WavSink::writable() {
    if (mSpeed <= 0) return 1 << 16;
    int64_t room = mFormat.sampleRate / 20 - pending();
    return room > 0 ? int(room) : 0;
}

int WavSink::write(const void* data, int frames) {
    if (mFile == nullptr || frames <= 0 || mFailed) return 0;
    int room = writable();
    if (frames > room) frames = room;
    int bytes = frames * mFormat.bytesPerFrame();
    const void* out = data;
    // The caller's samples are const, so filtering and packing work on a copy.
    if (mApplyFilter || mFormat.bitsPerSample == 24) {
        if (bytes > mScratchBytes) {
            void* grown = realloc(mScratch, size_t(bytes));
            if (grown == nullptr) return 0;
            mScratch = static_cast<unsigned char*>(grown);
            mScratchBytes = bytes;
        }
        memcpy(mScratch, data, size_t(bytes));
        if (mApplyFilter) applySinkFilter(mScratch, frames, mFormat);
        if (mFormat.bitsPerSample == 24) {
            // Packed 24-bit samples: the top three bytes of each little-endian int32.
            int samples = frames * mFormat.channels;
            // Packing in place from the front is possible because a sample never lands beyond its
            // source. The two can overlap, hence memmove: sample 1 goes from bytes 5-7 to bytes
            // 3-5.
            for (int i = 0; i < samples; ++i) memmove(mScratch + 3 * i, mScratch + 4 * i + 1, 3);
            bytes = samples * 3;
        }
        out = mScratch;
    }
    size_t put = fwrite(out, 1, size_t(bytes), mFile);
    if (put != size_t(bytes)) {
        PLOG_ERROR("write to wav sink file %s failed", mFilePath.c_str());
        // The header then counts the whole frames that reached the file.
        int fileFrameBytes = fileSampleBytes() * mFormat.channels;
        // Of 10 bytes written with 6-byte frames, 6 are counted.
        mDataBytes += int64_t(put) - int64_t(put % size_t(fileFrameBytes));
        // From here on write() takes nothing until the next successful open().
        mFailed = true;
        return 0;
    }
    mDataBytes += bytes;
    mWritten += frames;
    if (monotonicMs() - mHeaderAt >= kHeaderEveryMs) {
        // A player killed now still leaves a file whose sizes count nearly everything.
        kestin::Mutex::Autolock guard(recordMutex());
        writeHeader();
    }
    return frames;
}

int64_t WavSink::pending() {
    if (mSpeed <= 0) return 0;
    return mWritten - mClock.heard(mWritten);
}

bool WavSink::pause() {
    if (mSpeed > 0) mClock.pause();
    return true;
}

void WavSink::resume() {
    if (mSpeed > 0) mClock.resume();
}

void WavSink::flush() {
    if (mSpeed <= 0 || mFile == nullptr) return;
    // Paced, the file holds what was heard: the frames not yet heard are taken back out.
    int64_t drop = pending();
    int64_t bytes = drop * fileSampleBytes() * mFormat.channels;
    if (bytes > 0 && bytes <= mDataBytes) {
        // Samples still in stdio's buffer must reach the file first, or the cut would be measured
        // from the wrong end.
        fflush(mFile);
        // With 480 unheard frames of 16-bit stereo, 1920 bytes go.
        if (ftruncate(fileno(mFile), off_t(kHeaderBytes + mDataBytes - bytes)) == 0) {
            mDataBytes -= bytes;
            mWritten -= drop;
        }
        fseek(mFile, 0, SEEK_END);
    }
    // Nothing is pending afterwards. If the cut failed, the frames stay in the file and count as
    // heard.
    mClock.reset(mWritten);
}

}  // namespace tavro
