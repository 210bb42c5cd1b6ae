// A library on a fresh device root for the tests of the music library: the folders a
// scan needs (card 1 mounted), the provider open; any scan is stopped and the provider
// closed however the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/MediaProvider.h"
#include "runtime/Mutex.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryRows.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {

// While installed as the log hook (setLogHook(&ScanReads::hook, &reads)): how many files
// each card's scan read, one "N of M" per card.
struct ScanReads {
    static void hook(int priority, const char* tag, const char* text, void* context);
    std::vector<std::string> lines();

private:
    Mutex mLock;
    std::vector<std::string> mSeen;
};

class LibraryTest : public ::testing::Test {
protected:
    // cardFolders false: only /data, no card or mount point at all.
    explicit LibraryTest(bool cardFolders = true) : mCardFolders(cardFolders) {}
    void SetUp() override;
    void TearDown() override;
    // A file of the generated set (AudioFiles.h) at a device path.
    void place(const char* name, const std::string& devicePath);
    // How many music rows match the clause ("where ...", "" for all).
    int countWhere(const char* where);

    TempRoot root;
    mediaprovider& db = gMediaProvider;

private:
    bool mCardFolders;
};

}  // namespace test
}  // namespace tavro
