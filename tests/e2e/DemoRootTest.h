// A test on a fresh demo root, used before, with the player started by the test: the
// world the playlist and folder-browser flows share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/PlayerTest.h"

namespace tavro {
namespace e2e {

class DemoRootTest : public PlayerTest {
protected:
    void SetUp() override {
        root = makeDemoRoot(host.path() + "/root");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(usedBefore(root));
        db = root + "/data/tavro.db";
    }
    // Members of the user playlist of that name.
    long long members(const std::string& playlist) {
        return queryInt(db,
                        "select count(*) from playlistmem join playlist on "
                        "playlist._id=playlistmem.playlist_id where playlist.name='" +
                            playlist + "'");
    }

    std::string db;
};

}  // namespace e2e
}  // namespace tavro
