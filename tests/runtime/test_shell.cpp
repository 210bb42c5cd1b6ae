/*
 * Runs the command helpers against real programs on the host, and the mount helpers against a
 * temporary device root with made-up cards. NoRoot selects the host for the command tests, while
 * the Mounts fixture builds the card folders and counts sleeps. The two mount calls report
 * differently: callMount gives 1 for success and 0 for failure, callUmount gives 0 for success.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "runtime/Shell.h"
#include "tests/support/BoardNodes.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::makeDirs;
using tavro::test::readFile;
using tavro::test::writeFile;

namespace {

// The host's own runner: no device root while the object lives.
class NoRoot : public test::DeviceRootGuard {
public:
    NoRoot() : DeviceRootGuard("") {}
};

TEST(Shell, ExitStatusesAndCapturedOutputOnTheHost) {
    NoRoot host;
    EXPECT_EQ(0, callShell("true"));
    // A non-zero exit, death by a signal and a null command all come back as the same -1.
    EXPECT_EQ(-1, callShell("false"));
    EXPECT_EQ(-1, callShell("kill -9 $$"));
    EXPECT_EQ(-1, callShell(nullptr));

    // One byte more than the text limit, for the terminator. Only the first output line is kept,
    // with its newline.
    char out[kCommandOutputSize + 1];
    std::string line1(100, 'a'), line2(100, 'b');
    std::string cmd = "printf '" + line1 + "\\n" + line2 + "\\n'";
    ASSERT_EQ(0, runCommand(cmd.c_str(), out));
    EXPECT_EQ(line1 + "\n", std::string(out));

    // One long line is cut at the buffer, never beyond it.
    std::string longLine = "printf '" + std::string(300, 'c') + "'";
    ASSERT_EQ(0, runCommand(longLine.c_str(), out));
    EXPECT_EQ(std::string(kCommandOutputSize, 'c'), std::string(out));

    // A command without output must clear the buffer, which still holds the previous command's
    // text.
    ASSERT_EQ(0, runCommand("true", out));
    EXPECT_STREQ("", out);
}

TEST(Shell, ArgvCommandsReachTheProgramUnparsed) {
    NoRoot host;
    // printf repeats its format for each remaining argument, so the text returns unchanged unless
    // a shell has interpreted it.
    const char* printArgs[] = {"printf", "%s|", "a;b $(id)", "`x`", nullptr};
    CommandPipe pipe;
    ASSERT_EQ(0, pipe.openArgv(printArgs, false));
    char line[64];
    ASSERT_EQ(1, pipe.readLine(line, sizeof line));
    EXPECT_STREQ("a;b $(id)|`x`|", line);
    EXPECT_EQ(0, pipe.close());

    const char* both[] = {"sh", "-c", "echo out; echo err >&2; exit 3", nullptr};
    ASSERT_EQ(0, pipe.openArgv(both, true));
    std::string all;
    while (pipe.readLine(line, sizeof line)) all += line;
    EXPECT_EQ("out\nerr\n", all);
    // close returns a wait status with the exit code in bits 8 to 15: exit 3 arrives as 768, and
    // 768 >> 8 is 3.
    EXPECT_EQ(3, (pipe.close() >> 8) & 0xff);

    const char* missing[] = {"/no/such/program", nullptr};
    EXPECT_NE(0, runArgvCommand(missing));
}

class Mounts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::makeCardFolders(root));
        // Different contents tell the two cards apart once they are mounted.
        writeFile(root.at("/cards/sd1/song.flac"), "1");
        writeFile(root.at("/cards/sd2/song.flac"), "2");
    }
    void addCard(int slot, const char* fs) { ASSERT_TRUE(test::addCard(root, slot, fs)); }
    test::SleepCounter sleeps;
    test::TempRoot root;
};

TEST_F(Mounts, FallbacksReachTheCardsFileSystem) {
    addCard(board::SLOT_CARD1, "exfat");
    EXPECT_EQ(1, callMount("/dev/block/mmcblk1p1", "/mnt/firstsd"));
    EXPECT_EQ("1", readFile(root.at("/mnt/firstsd/song.flac")));

    addCard(board::SLOT_CARD2, "ntfs");
    EXPECT_EQ(1, callMount("/dev/block/mmcblk2p1", "/mnt/external_sd"));
    EXPECT_EQ("2", readFile(root.at("/mnt/external_sd/song.flac")));

    // Mounted already: busy, a short wait, failure.
    EXPECT_EQ(0, callMount("/dev/block/mmcblk1p1", "/mnt/firstsd"));
    EXPECT_EQ(200u, sleeps.total());

    EXPECT_EQ(0, callUmount("/mnt/firstsd"));
    EXPECT_NE(0, callUmount("/mnt/firstsd"));
    EXPECT_EQ("", readFile(root.at("/mnt/firstsd/song.flac")));
}

TEST_F(Mounts, MissingCardsAndOptionLikeArgumentsFail) {
    EXPECT_EQ(0, callMount("/dev/block/sda1", "/mnt/usb_storage"));
    EXPECT_EQ(0, callMount("-o", "/mnt/usb_storage"));
    EXPECT_EQ(0, callMount("/dev/block/sda1", nullptr));
    // Arguments that start with a dash are refused, so mount and umount cannot take them as
    // options.
    EXPECT_EQ(-1, callUmount("--all"));
    struct stat st;
    // A failed mount must not leave its mount point behind.
    EXPECT_NE(0, lstat(root.at("/mnt/usb_storage").c_str(), &st));
}

}  // namespace
