/*
 * Runs a real volume scan over a temporary board tree, then reads the wake lock and unlock nodes
 * to see that the scanner's name reached both. The scan reports its end through the message queue,
 * which the test pumps itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Party.h"
#include "library/MediaProvider.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "tests/support/BoardNodes.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

TEST(ScanWakeLock, HeldForTheWholeVolumeScan) {
    test::TempRoot root;
    test::makeDirs(root.at("/data"));
    test::makeDirs(root.at("/mnt/firstsd"));
    ASSERT_TRUE(test::writeBoardNodes(root));
    Party app;
    ASSERT_EQ(&app, gApplication);
    ASSERT_EQ(SQLITE_OK, gMediaProvider.initialize());
    // An end message already queued would otherwise finish the wait below before this scan had
    // ended.
    test::drainMessages();
    ASSERT_EQ(0, gMediaProvider.startVolumeScan("/mnt/firstsd"));
    bool ended = false;
    Message m;
    // Gives up after 3000 sleeps of 20 ms, about a minute.
    for (int i = 0; i < 3000 && !ended; ++i) {
        while (gMessageQueue.peekMessage(&m))
            if (m.message == VM_NOTIFY && m.param1 == MEDIA_SCANNER_END) ended = true;
        if (!ended) sleep(20);
    }
    ASSERT_TRUE(ended);
    while (gMediaProvider.isVolumeScanRunning()) sleep(10);
    gMediaProvider.close();
    EXPECT_NE(std::string::npos, test::readFile(root.at(board::kWakeLock)).find("mediascanner"));
    EXPECT_NE(std::string::npos, test::readFile(root.at(board::kWakeUnlock)).find("mediascanner"));
}

}  // namespace
}  // namespace tavro
