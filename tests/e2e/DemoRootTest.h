// A test on a fresh demo root, used before, with the player started by the test: the
// world the playlist and folder-browser flows share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/PlayerRun.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace e2e {

class DemoRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeDemoRoot(host.path() + "/root");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(usedBefore(root));
        db = root + "/data/tavro.db";
    }
    // A tap, then the player idle again.
    void tap(int x, int y) {
        ASSERT_EQ(0, player->ctl({"tap", std::to_string(x), std::to_string(y)}));
        ASSERT_TRUE(player->idle());
    }
    bool onTop(const std::string& className, int ms = 10000) {
        return eventually([&] { return player->topScreen() == className; }, ms);
    }
    // Members of the user playlist of that name.
    long long members(const std::string& playlist) {
        return queryInt(db,
                        "select count(*) from playlistmem join playlist on "
                        "playlist._id=playlistmem.playlist_id where playlist.name='" +
                            playlist + "'");
    }

    test::TempDir host;
    std::string root, db;
    std::unique_ptr<PlayerRun> player;
};

}  // namespace e2e
}  // namespace tavro
