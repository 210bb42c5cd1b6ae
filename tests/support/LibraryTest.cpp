#include "tests/support/LibraryTest.h"

#include "runtime/Thread.h"

namespace tavro {
namespace test {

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
