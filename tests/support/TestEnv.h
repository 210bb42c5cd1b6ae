// Helpers shared by the test programs: temporary device roots, files, host commands.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace tavro {
namespace test {

// Called once by the test main before any test runs: ignores SIGPIPE and registers the
// virtual board's hooks (command emulation, window input, loop pass).
void prepareProcess();

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(const char* tag = "tavro");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return mPath; }
    // Host path of a device path inside this folder.
    std::string at(const std::string& devicePath) const;

private:
    std::string mPath;
};

// Sets the process-wide device root for a scope and restores the previous one however
// the scope ends (a failed ASSERT returns early), so no later test runs under a folder
// that is gone.
class DeviceRootGuard {
public:
    explicit DeviceRootGuard(const std::string& root);
    ~DeviceRootGuard();
    DeviceRootGuard(const DeviceRootGuard&) = delete;
    DeviceRootGuard& operator=(const DeviceRootGuard&) = delete;

private:
    std::string mPrevious;
};

// A temporary device root: the folder becomes the device root while the object lives,
// and the previous root is restored afterwards.
class TempRoot : public TempDir {
public:
    TempRoot();

private:
    DeviceRootGuard mGuard;
};

// The virtual board in a temporary folder (card 1 present), the device root while the
// object lives; setup() answers whether the board was built (tests ASSERT on it).
class BoardRoot : public TempDir {
public:
    BoardRoot();
    bool setup();

private:
    std::unique_ptr<DeviceRootGuard> mGuard;
};

// While it lives, no file of this process grows past bytes (writes beyond fail with EFBIG,
// SIGXFSZ ignored): a full card or disk, met in the middle of a write.
class FileSizeCap {
public:
    explicit FileSizeCap(unsigned long long bytes);
    ~FileSizeCap();
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    unsigned long long mPrevious;
    void (*mHandler)(int);
};

// A file of the world under root (an attribute node, a marker): written with its folders
// made. nodeValue answers its number, -999 when it is empty or missing (sysfs writes carry
// their terminating NUL, which atoi stops at).
bool setNode(const TempDir& root, const char* devicePath, const std::string& text);
int nodeValue(const TempDir& root, const char* devicePath);

// Creates the folders of a host path (mkdir -p).
bool makeDirs(const std::string& hostPath);
// The folders a scan of a root needs: /data, card 1 mounted as the board mounts it (the
// mount point links to cards/sd1) and the other storage mount points, empty. False on a
// failure.
bool makeScanFolders(const TempDir& root);
bool writeFile(const std::string& hostPath, const std::string& content);
std::string readFile(const std::string& hostPath);
// The names in a host folder but "." and "..", sorted.
std::vector<std::string> listDir(const std::string& hostPath);
bool haveProgram(const char* name);
// Drops the messages waiting in the application's queue.
void drainMessages();

// The device layer's pauses (mount retries, power sequencing) counted instead of slept
// while the object lives.
class SleepCounter {
public:
    SleepCounter();
    ~SleepCounter();
    SleepCounter(const SleepCounter&) = delete;
    SleepCounter& operator=(const SleepCounter&) = delete;
    // Milliseconds asked for since the start or the last reset.
    uint32_t total() const;
    void reset();
};

// A text as ASCII, '?' for every other character ("" for none).
std::string narrow(const wchar_t* text);
// Bytes as base64 text (a picture comment's value, say).
std::string base64(const std::string& bytes);
// A text as an ffmpeg input that needs no file (a data: URI), such as an ffmetadata
// chapter list; the same text gives the same argument, so cached fixtures stay valid.
std::string ffmpegTextInput(const std::string& text);

}  // namespace test
}  // namespace tavro
