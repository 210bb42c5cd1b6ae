// Helpers shared by the test programs: temporary device roots and running host commands.
#pragma once

#include <string>
#include <vector>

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

// A temporary device root: the folder becomes the device root while the object lives,
// and the previous root is restored afterwards.
class TempRoot : public TempDir {
public:
    TempRoot();
    ~TempRoot();

private:
    std::string mPrevious;
};

// Runs argv[0] with the arguments (no shell); answers the exit status, or -1.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
// Creates the folders of a host path (mkdir -p).
bool makeDirs(const std::string& hostPath);
bool writeFile(const std::string& hostPath, const std::string& content);
std::string readFile(const std::string& hostPath);
bool haveProgram(const char* name);

}  // namespace test
}  // namespace tavro
