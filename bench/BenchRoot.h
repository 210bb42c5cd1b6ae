// A device root for a benchmark: a temporary folder that links the build's system image
// (fonts, width tables, resource file; the build folder is the one above bench/) and
// becomes the device root while the object lives.
#pragma once

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "platform/DevicePath.h"

namespace tavro {

class BenchRoot {
public:
    // folders: further folders to make in the root (device paths, parents first).
    explicit BenchRoot(std::initializer_list<const char*> folders = {}) {
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        exe[n > 0 ? n : 0] = 0;
        std::string build(exe);
        build = build.substr(0, build.rfind('/'));
        build = build.substr(0, build.rfind('/'));
        char temp[] = "/tmp/tavro-bench.XXXXXX";
        const char* made = mkdtemp(temp);
        mPath = made != nullptr ? made : "/tmp";
        mkdir((mPath + "/system").c_str(), 0755);
        for (const char* d : folders) mkdir((mPath + d).c_str(), 0755);
        symlink((build + "/system/tavro").c_str(), (mPath + "/system/tavro").c_str());
        setDeviceRoot(mPath.c_str());
    }
    ~BenchRoot() {
        unlink((mPath + "/system/tavro").c_str());
        rmdir((mPath + "/system").c_str());
        rmdir(mPath.c_str());
    }
    BenchRoot(const BenchRoot&) = delete;
    BenchRoot& operator=(const BenchRoot&) = delete;
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace tavro
