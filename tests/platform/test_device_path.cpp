/*
 * Checks that device paths such as /data/x map to host paths under a configurable root, and that
 * the sys* calls apply the same mapping to real files. The first test compares mapped strings
 * only; the other two create files, links and a FIFO under a temporary root and look at the
 * result. The root is not passed to the calls, so each test installs one through a local object
 * before its first call.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/DevicePath.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Turns any non-zero result into a marker string, so that one table can hold both mapped paths and
// refusals.
std::string mapped(const char* p) {
    char out[4096];
    if (mapDevicePath(p, out, sizeof out) != 0) return "<refused>";
    return out;
}

TEST(DevicePath, MapsUnderTheRootAndRefusesClimbingAbove) {
    test::DeviceRootGuard restore("/tmp/r/");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/data/tavro.db", "/tmp/r/data/tavro.db"},
        {"/mnt//firstsd/./Music/", "/tmp/r/mnt/firstsd/Music"},
        {"/mnt/firstsd/../external_sd/a", "/tmp/r/mnt/external_sd/a"},
        {"/", "/tmp/r"},
        {"/..", "<refused>"},
        {"/mnt/../../etc/passwd", "<refused>"},
        {"relative/file", "relative/file"},
    };
    for (const Case& c : cases) EXPECT_EQ(mapped(c.in), c.out) << c.in;
    // With an empty root the path must come back unchanged.
    setDeviceRoot("");
    EXPECT_EQ(mapped("/data/x"), "/data/x");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative root is expected to be joined to the current directory: from /w the result is
    // /w/rel/root/data/x.
    setDeviceRoot("rel/root");
    EXPECT_EQ(mapped("/data/x"), std::string(cwd) + "/rel/root/data/x");
}

TEST(DevicePath, WrappersWorkInsideTheRootAndFollowOwnersLinks) {
    test::TempRoot root;
    ASSERT_EQ(sysMkdir("/data", 0755), 0);
    FILE* f = sysFopen("/data/x.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("hello", f);
    fclose(f);
    EXPECT_EQ(test::readFile(root.at("/data/x.txt")), "hello");
    struct stat st;
    EXPECT_EQ(sysStat("/data/x.txt", &st), 0);
    EXPECT_EQ(st.st_size, 5);
    // A card folder linked by the root's owner to a folder elsewhere is followed.
    test::TempDir music;
    test::writeFile(music.path() + "/song.flac", "abc");
    ASSERT_EQ(sysMkdir("/mnt", 0755), 0);
    // The link's target is a host path and must be stored as given; only the link's own name is
    // mapped under the root.
    ASSERT_EQ(sysSymlink(music.path().c_str(), "/mnt/firstsd"), 0);
    EXPECT_EQ(sysStat("/mnt/firstsd/song.flac", &st), 0);
    EXPECT_EQ(sysRename("/data/x.txt", "/data/y.txt"), 0);
    EXPECT_EQ(sysUnlink("/data/y.txt"), 0);
    EXPECT_EQ(sysOpen("/../../etc/passwd", O_RDONLY), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST(DevicePath, ExistsAnswersForFilesFoldersAndNodesUnderTheRootOnly) {
    test::TempRoot root;
    ASSERT_TRUE(test::makeDirs(root.at("/mnt/firstsd")));
    ASSERT_TRUE(test::writeFile(root.at("/mnt/firstsd/song.flac"), "abc"));
    // Nobody writes to this FIFO, so opening it to read could block; the answer has to come
    // without that.
    ASSERT_EQ(sysMkfifo("/mnt/firstsd/fifo", 0644), 0);
    struct Case {
        const char* path;
        bool exists;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"/mnt/firstsd/song.flac", true},
        {"/mnt/firstsd", true},
        {"/mnt/firstsd/fifo", true},
        {"/mnt/firstsd/other.flac", false},
        {"/mnt/firstsd/song.flac/inside", false},
        {"/../../etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(sysExists(c.path), c.exists);
    }
}

}  // namespace
}  // namespace tavro
