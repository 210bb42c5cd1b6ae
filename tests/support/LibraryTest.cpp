/*
 * Opens the global provider on a fresh root before each test and leaves it idle and closed
 * afterwards, since the next test in the process uses the same object. ScanReads works apart from
 * that: its hook picks the counts out of log lines, under a lock so that logging and reading may
 * happen on different threads.
 */
#include "tests/support/LibraryTest.h"

#include <string.h>

#include "runtime/Thread.h"

namespace tavro {
namespace test {

void ScanReads::hook(int, const char*, const char* text, void* context) {
    ScanReads* self = static_cast<ScanReads*>(context);
    const char* tail = strstr(text, " files new or changed");
    if (tail == nullptr) return;
    std::string line(text, tail);
    // From "card 3 of 12" this keeps "3 of 12": the space before the first number marks the start.
    // Without " of " or that space the whole text is kept.
    size_t of = line.rfind(" of ");
    size_t start = of == std::string::npos || of == 0 ? std::string::npos : line.rfind(' ', of - 1);
    MutexGuard guard(self->mLock);
    self->mSeen.push_back(start == std::string::npos ? line : line.substr(start + 1));
}

std::vector<std::string> ScanReads::lines() {
    MutexGuard guard(mLock);
    return mSeen;
}

void LibraryTest::SetUp() {
    ASSERT_TRUE(mCardFolders ? makeScanFolders(root) : makeDirs(root.at("/data")));
    ASSERT_EQ(SQLITE_OK, db.initialize());
}

void LibraryTest::TearDown() {
    db.stopMediaScanner();
    while (db.isVolumeScanRunning()) tavro::sleep(20);
    db.forgetFolderScanEnd();
    db.stopPlaylistImport();
    db.close();
    drainMessages();
}

void LibraryTest::place(const char* name, const std::string& devicePath) {
    ASSERT_TRUE(placeFixture(name, root.at(devicePath))) << name;
}

int LibraryTest::countWhere(const char* where) {
    IntArray ids;
    db.queryMusicIds(&ids, where);
    return ids.count();
}

}  // namespace test
}  // namespace tavro
