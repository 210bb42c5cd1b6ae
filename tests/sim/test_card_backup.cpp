// The scan's backup onto its card, over the board's mounts: written only to a card that
// is mounted, never into the bare mount point a pulled card leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "library/SdcardAudioData.h"
#include "platform/DevicePath.h"
#include "runtime/Shell.h"
#include "sim/BoardLayout.h"
#include "sim/CommandEmulation.h"
#include "sim/RootBuilder.h"
#include "sim/Simulator.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

bool exists(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0;
}

TEST(CardBackup, GoesOnlyToACardMountedAtTheEnd) {
    test::TempDir dir;
    RootOptions o;
    o.out = dir.path();
    o.present[board::SLOT_CARD1] = true;
    ASSERT_EQ(buildDeviceRoot(o), 0);
    std::string previous = deviceRoot();
    setDeviceRoot(dir.path().c_str());
    installVirtualBoardHooks();
    struct Case {
        const char* name;
        bool pulled;  // the card goes before the scan's end
    } cases[] = {{"mounted", false}, {"pulled mid-scan", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, callMount("/dev/block/mmcblk1p1", "/mnt/firstsd"));
        ASSERT_TRUE(sysIsMounted("/mnt/firstsd"));
        {
            SdcardAudioData card("/mnt/firstsd/Music");
            if (c.pulled) {
                ASSERT_EQ(0, emulateCommandLine("umount /mnt/firstsd", nullptr));
            }
            EXPECT_EQ(!c.pulled, sysIsMounted("/mnt/firstsd"));
            card.copyData();
        }
        if (c.pulled) {
            EXPECT_FALSE(exists(dir.at("/mnt/firstsd/.audio_data")));
        }
        EXPECT_EQ(!c.pulled, exists(dir.at("/cards/sd1/.audio_data/audio.db")));
        if (!c.pulled) {
            ASSERT_EQ(0, emulateCommandLine("umount /mnt/firstsd", nullptr));
        }
        ASSERT_EQ(0, test::runProgram({"rm", "-rf", dir.at("/cards/sd1/.audio_data")}));
    }
    setDeviceRoot(previous.c_str());
}

}  // namespace
