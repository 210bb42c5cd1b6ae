/*
 * Gives tests a temporary folder, files and nodes in it, and process-wide settings changed for a
 * scope. Once a guard has made the folder the device root, device paths lead into it. The device
 * root, the file size limit and the sleep count belong to the whole process, so overlapping guards
 * have to end in reverse order of creation. A missing file reads the same as an empty one.
 */
#include "tests/support/TestEnv.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/DevicePath.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"
#include "sim/BoardLayout.h"
#include "sim/RootBuilder.h"
#include "sim/Simulator.h"

extern "C" {
#include <libavutil/base64.h>
}

namespace tavro {
namespace test {

void prepareProcess() {
    // A test that writes to a closed pipe must fail, not end the run.
    signal(SIGPIPE, SIG_IGN);
    // Commands under a temporary root run on the virtual board, as in the player.
    installVirtualBoardHooks();
}

FileSizeCap::FileSizeCap(unsigned long long bytes) {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    mPrevious = limit.rlim_cur;
    // Ignored before the limit drops: the default action of SIGXFSZ would end the process at the
    // first write past it. Only the soft limit changes, so the destructor may raise it again
    // without privileges.
    mHandler = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeCap::~FileSizeCap() {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = mPrevious;
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, mHandler);
}

TempDir::TempDir(const char* tag) {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + tag + ".XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp fills in the X's in buf itself, hence the writable copy with its NUL. On failure
    // mPath stays empty and the destructor removes nothing.
    if (mkdtemp(buf.data()) != nullptr) mPath = buf.data();
}

static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

// FTW_DEPTH visits a folder after its contents, so remove() finds it empty; FTW_PHYS removes a
// link itself and leaves its target alone.
TempDir::~TempDir() {
    if (!mPath.empty() && getenv("TAVRO_KEEP_TEMP") == nullptr)
        nftw(mPath.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::at(const std::string& devicePath) const {
    return mPath + devicePath;
}

DeviceRootGuard::DeviceRootGuard(const std::string& root) : mPrevious(deviceRoot()) {
    setDeviceRoot(root.c_str());
}

DeviceRootGuard::~DeviceRootGuard() {
    setDeviceRoot(mPrevious.c_str());
}

// The base is built first, so the guard gets a finished path; on destruction the guard restores
// the root before the folder goes.
TempRoot::TempRoot() : TempDir("tavro-root"), mGuard(path()) {}

BoardRoot::BoardRoot() : TempDir("tavro-board") {}

bool BoardRoot::setup() {
    RootOptions o;
    o.out = path();
    o.present[board::SLOT_CARD1] = true;
    if (buildDeviceRoot(o) != 0) return false;
    // Made only after the build succeeded, so a failed setup leaves the device root as it was.
    mGuard.reset(new DeviceRootGuard(path()));
    return true;
}

bool setNode(const TempDir& root, const char* devicePath, const std::string& text) {
    std::string host = root.at(devicePath);
    makeDirs(host.substr(0, host.rfind('/')));
    return writeFile(host, text);
}

int nodeValue(const TempDir& root, const char* devicePath) {
    std::string text = readFile(root.at(devicePath));
    return text.empty() ? -999 : atoi(text.c_str());
}

bool makeScanFolders(const TempDir& root) {
    // /mnt must exist before the link in it. A second call on the same root fails, since symlink()
    // does not replace an existing entry.
    return makeDirs(root.at("/data")) && makeDirs(root.at("/cards/sd1")) &&
           makeDirs(root.at("/mnt")) &&
           symlink(root.at("/cards/sd1").c_str(), root.at("/mnt/firstsd").c_str()) == 0 &&
           makeDirs(root.at("/mnt/external_sd")) && makeDirs(root.at("/mnt/usb_storage"));
}

bool makeDirs(const std::string& hostPath) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Each pass takes one level more: "/a/b" gives "/a", then the whole path once find()
        // answers npos.
        pos = hostPath.find('/', pos + 1);
        partial = hostPath.substr(0, pos);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool writeFile(const std::string& hostPath, const std::string& content) {
    FILE* f = fopen(hostPath.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too: buffered bytes may reach the disk only here.
    return fclose(f) == 0 && ok;
}

std::vector<std::string> listDir(const std::string& hostPath) {
    std::vector<std::string> names;
    if (DIR* d = opendir(hostPath.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string& hostPath) {
    std::string out;
    FILE* f = fopen(hostPath.c_str(), "rb");
    if (f == nullptr) return out;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

bool haveProgram(const char* name) {
    return runProgram({"sh", "-c", std::string("command -v ") + name}) == 0;
}

void drainMessages() {
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
    }
}

namespace {
std::atomic<uint32_t> gSlept{0};
void countSleep(uint32_t ms) {
    gSlept += ms;
}
}  // namespace

SleepCounter::SleepCounter() {
    gSlept = 0;
    setDeviceSleeper(countSleep);
}

SleepCounter::~SleepCounter() {
    // Takes the hook away rather than bringing back an earlier one, so a counter still alive
    // around this one counts no further.
    setDeviceSleeper(nullptr);
}

uint32_t SleepCounter::total() const {
    return gSlept;
}

void SleepCounter::reset() {
    gSlept = 0;
}

std::string narrow(const wchar_t* text) {
    std::string s;
    for (; text != nullptr && *text; ++text) s += *text < 128 ? char(*text) : '?';
    return s;
}

std::string base64(const std::string& bytes) {
    // The size includes the closing NUL, where the returned string ends: 4 bytes need 8 characters
    // and 9 places.
    std::vector<char> text(AV_BASE64_SIZE(bytes.size()));
    av_base64_encode(text.data(), int(text.size()), reinterpret_cast<const uint8_t*>(bytes.data()),
                     int(bytes.size()));
    return text.data();
}

std::string ffmpegTextInput(const std::string& text) {
    return "data:text/plain;base64," + base64(text);
}

}  // namespace test
}  // namespace tavro
