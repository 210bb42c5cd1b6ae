/*
 * Runs board command lines and direct file calls against a throwaway device root and checks both
 * the returned status and what is left on disk. Each fixture test starts with one exfat card
 * holding a single known file, and mounting makes that file readable through the mount point.
 * Commands go through the emulation directly, or through the shell runner and its pipe, which must
 * end in the same emulation. The lock and exit tests change state outside the fixture's folders: a
 * mark file under the root, and a process-wide exit hook that is set back to null.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "sim/CommandEmulation.h"
#include "tests/support/BoardNodes.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using tavro::test::makeDirs;
using tavro::test::readFile;
using tavro::test::writeFile;

namespace {

// The hook receives no object to report into, so the value lands in a global that the test reads
// after the command returns.
int gExitHow = 0;
void recordExit(int how) {
    gExitHow = how;
}

// Takes the exit code out of a wait-style status, where it sits in bits 8 to 15: 256 gives 1. A
// nonzero value in the low byte alone gives 0, so plain success is checked on the raw status
// instead.
int code(int status) {
    return (status >> 8) & 0xff;
}

class BoardCommands : public ::testing::Test {
protected:
    // The mount point starts as a plain, empty folder and the file lies only in the card's own
    // folder, so reading it under /mnt/firstsd proves that a mount took place.
    void SetUp() override {
        ASSERT_TRUE(test::makeCardFolders(root));
        makeDirs(root.at("/cards/sd1/Music"));
        makeDirs(root.at("/mnt/firstsd"));
        makeDirs(root.at("/sys/class/android_usb/f_mass_storage/lun"));
        writeFile(root.at("/cards/sd1/Music/a.flac"), "flac");
        addCard(board::SLOT_CARD1, "exfat");
    }
    // A failed assertion leaves only this helper, not the test body that called it, so a test goes
    // on even when its card could not be added.
    void addCard(int slot, const char* fs) { ASSERT_TRUE(test::addCard(root, slot, fs)); }
    int run(const char* line, std::string* out = nullptr) { return emulateCommandLine(line, out); }

    test::TempRoot root;
};

TEST_F(BoardCommands, MountFollowsTheCardsFileSystemAndUmountRestoresTheFolder) {
    std::string out;
    // The card was added as exfat, so asking for vfat must fail and leave the point free for the
    // next mount.
    EXPECT_NE(0, run("mount -o utf8=1 -t vfat /dev/block/mmcblk1p1 /mnt/firstsd 2>&1", &out));
    EXPECT_NE(std::string::npos, out.find("Invalid argument")) << out;
    EXPECT_EQ(0, run("mount -t exfat /dev/block/mmcblk1p1 /mnt/firstsd  2>&1", &out));
    EXPECT_EQ("", out);
    EXPECT_EQ("flac", readFile(root.at("/mnt/firstsd/Music/a.flac")));
    EXPECT_NE(0, run("mount -t exfat /dev/block/mmcblk1p1 /mnt/firstsd 2>&1", &out));
    EXPECT_NE(std::string::npos, out.find("Device or resource busy")) << out;

    EXPECT_EQ(0, run("umount /mnt/firstsd"));
    struct stat st;
    // lstat looks at the entry itself; stat would follow a leftover link to the card and report a
    // folder too.
    ASSERT_EQ(0, lstat(root.at("/mnt/firstsd").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ("flac", readFile(root.at("/cards/sd1/Music/a.flac")));
    // Nothing is mounted any more, so a second umount fails rather than passing silently.
    EXPECT_NE(0, run("umount /mnt/firstsd"));
}

// A player that ended without unmounting leaves its link: the next run's mount takes it
// over instead of waiting on a busy point; a link to another card stays busy.
TEST_F(BoardCommands, AMountLeftByAnEarlierRunIsTakenOverAndOthersStayBusy) {
    std::string out;
    // The folder has to go first, because symlink fails on a name that exists. The link is
    // relative to /mnt, so it stays inside the root.
    ASSERT_EQ(0, rmdir(root.at("/mnt/firstsd").c_str()));
    ASSERT_EQ(0, symlink("../cards/sd2", root.at("/mnt/firstsd").c_str()));
    EXPECT_NE(0, run("mount -t exfat /dev/block/mmcblk1p1 /mnt/firstsd 2>&1", &out));
    EXPECT_NE(std::string::npos, out.find("Device or resource busy")) << out;
    ASSERT_EQ(0, unlink(root.at("/mnt/firstsd").c_str()));
    ASSERT_EQ(0, symlink("../cards/sd1", root.at("/mnt/firstsd").c_str()));
    EXPECT_EQ(0, run("mount -t exfat /dev/block/mmcblk1p1 /mnt/firstsd 2>&1", &out)) << out;
    EXPECT_EQ("flac", readFile(root.at("/mnt/firstsd/Music/a.flac")));
    // Taken over, it is this run's: a second mount finds it busy.
    EXPECT_NE(0, run("mount -t exfat /dev/block/mmcblk1p1 /mnt/firstsd 2>&1", &out));
    EXPECT_NE(std::string::npos, out.find("Device or resource busy")) << out;
    EXPECT_EQ(0, run("umount /mnt/firstsd"));
}

TEST_F(BoardCommands, MountErrorsLeadThroughTheFallbacks) {
    addCard(board::SLOT_CARD2, "ntfs");
    std::string out;
    // A wrong type on an ntfs card reads as an I/O error, whereas vfat on the exfat card above
    // gave "Invalid argument".
    run("mount -t exfat /dev/block/mmcblk2p1 /mnt/external_sd 2>&1", &out);
    EXPECT_NE(std::string::npos, out.find("mount: I/O error")) << out;
    EXPECT_EQ(0, run("ntfs-3g /dev/block/mmcblk2p1 /mnt/external_sd 2>&1", &out)) << out;
    // access follows links, so a mount that points nowhere would fail here.
    EXPECT_EQ(0, access(root.at("/mnt/external_sd").c_str(), F_OK));

    run("mount -t vfat /dev/block/sda1 /mnt/usb_storage 2>&1", &out);
    EXPECT_NE(std::string::npos, out.find("mount: No such file or directory")) << out;
    // Without 2>&1 the message is not in the captured output.
    run("mount -t vfat /dev/block/sda1 /mnt/usb_storage", &out);
    // The string still held the previous message, so this also shows that a run replaces the
    // output rather than adding to it.
    EXPECT_EQ("", out);
}

TEST_F(BoardCommands, FileCommandsActInsideTheRootOnly) {
    makeDirs(root.at("/data/.album_img/x"));
    writeFile(root.at("/data/.album_img/x/1.jpg"), "j");
    EXPECT_EQ(0, run("busybox rm -rf /data/.album_img/"));
    EXPECT_NE(0, access(root.at("/data/.album_img").c_str(), F_OK));
    EXPECT_EQ(0, run("busybox rm -rf /data/never-there"));

    test::TempDir outside;
    writeFile(outside.path() + "/keep", "k");
    // The leading slash is dropped before joining: /tmp/abc becomes /../tmp/abc, a path that
    // climbs above the root.
    std::string escape = "busybox rm -rf /../" + outside.path().substr(1);
    EXPECT_EQ(1, code(run(escape.c_str())));
    // Four spellings that all come down to the root itself; a comparison with "/" alone would miss
    // the last three.
    for (const char* whole : {"busybox rm -rf /", "rm -rf /.", "rm -rf //./", "rm -rf /data/.."})
        EXPECT_EQ(1, code(run(whole))) << whole;
    EXPECT_EQ(0, access(root.at("/data").c_str(), F_OK));
    EXPECT_EQ(1, code(run("busybox rm -rf data")));
    EXPECT_EQ("k", readFile(outside.path() + "/keep"));
    EXPECT_EQ(0, access(root.at("/cards/sd1/Music/a.flac").c_str(), F_OK));

    EXPECT_EQ(0, run("mkdir -p /data/a/b/c"));
    EXPECT_EQ(0, run("busybox cp -r /cards/sd1/Music /data/a/b/c"));
    EXPECT_EQ("flac", readFile(root.at("/data/a/b/c/Music/a.flac")));
    EXPECT_EQ(0, run("cp /cards/sd1/Music/a.flac /data/copy.flac"));
    EXPECT_EQ("flac", readFile(root.at("/data/copy.flac")));
    // Neither a file onto itself nor a folder into itself: the source would be lost.
    EXPECT_EQ(1, code(run("cp /data/copy.flac /data/./copy.flac")));
    // The target is a folder, so the file's name is added to it and the copy would again land on
    // its own source.
    EXPECT_EQ(1, code(run("cp /data/copy.flac /data")));
    EXPECT_EQ("flac", readFile(root.at("/data/copy.flac")));
    EXPECT_EQ(1, code(run("cp -r /data /data/a")));
    // The refusal comes before anything is created, so no half-made copy remains.
    EXPECT_NE(0, access(root.at("/data/a/data").c_str(), F_OK));

    const char* lun = "/sys/class/android_usb/f_mass_storage/lun/file";
    EXPECT_EQ(0, run("echo /dev/block/mmcblk1p1 > /sys/class/android_usb/f_mass_storage/lun/file"));
    EXPECT_EQ("/dev/block/mmcblk1p1\n", readFile(root.at(lun)));
    // An empty quoted word still prints its newline, and the device path written before is gone:
    // the redirect truncates.
    EXPECT_EQ(0, run("echo \"\" > /sys/class/android_usb/f_mass_storage/lun/file"));
    EXPECT_EQ("\n", readFile(root.at(lun)));
    EXPECT_EQ(1, code(run("echo x > /no/such/folder/file")));
}

TEST_F(BoardCommands, AnythingElseIsRefused) {
    const char* refused[] = {
        "ls /data",
        "true; rm -rf /",
        "echo $(id) > /data/x",
        "echo `id`",
        "rm -rf /data/*",
        "cat /etc/passwd | sh",
        "reboot",
        "",
    };
    for (const char* line : refused) EXPECT_NE(0, code(run(line))) << line;
    // The refused echo must not have opened its redirect target either.
    EXPECT_NE(0, access(root.at("/data/x").c_str(), F_OK));

    // An argv is never parsed: shell characters stay part of the name.
    const char* argv[] = {"mkdir", "/data;b", nullptr};
    EXPECT_EQ(0, emulateCommandArgv(argv, false, nullptr));
    EXPECT_EQ(0, access(root.at("/data;b").c_str(), F_OK));
}

TEST_F(BoardCommands, RebootGoesToTheApplicationsExitAndTheRunnerUsesTheBoard) {
    setBoardExitHook(recordExit);
    EXPECT_EQ(0, run("reboot -p"));
    EXPECT_EQ(kBoardPowerOff, gExitHow);
    // The same kind of command, this time through the runner, reaches the same hook.
    EXPECT_EQ(0, runShellCommand("reboot recovery"));
    EXPECT_EQ(kBoardRecovery, gExitHow);
    setBoardExitHook(nullptr);

    EXPECT_EQ(0, runShellCommand("sync"));
    EXPECT_EQ(0, runShellCommand("/system/bin/vavoRuzer 12"));
    EXPECT_EQ(0, runShellCommand("openadb"));
    CommandPipe pipe;
    ASSERT_EQ(0, pipe.open("echo one two"));
    char line[16];
    ASSERT_EQ(1, pipe.readLine(line, sizeof line));
    EXPECT_STREQ("one two\n", line);
    // Zero marks the end of the output, as opposed to one for a line read.
    EXPECT_EQ(0, pipe.readLine(line, sizeof line));
    EXPECT_EQ(0, pipe.close());
}

}  // namespace

// The card is locked by the presence of a mark file, after mounting, so the lock has to be looked
// up at each write.
TEST_F(BoardCommands, ALockedCardRefusesEveryWriteAndKeepsItsFiles) {
    ASSERT_EQ(0, run("mount -t exfat /dev/block/mmcblk1p1 /mnt/firstsd"));
    ASSERT_TRUE(makeDirs(root.at("/run/locked")));
    ASSERT_TRUE(writeFile(root.at(kStorageLockMarks[0]), ""));
    // The calls run in order while the array is being filled, so every write is tried under the
    // lock before the first check.
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {
        {"open for writing", sysOpen("/mnt/firstsd/new.db", O_WRONLY | O_CREAT, 0644) < 0},
        {"fopen for appending", sysFopen("/mnt/firstsd/Music/a.flac", "a") == nullptr},
        {"unlink", sysUnlink("/mnt/firstsd/Music/a.flac") != 0},
        {"rename", sysRename("/mnt/firstsd/Music/a.flac", "/mnt/firstsd/b.flac") != 0},
        {"mkdir", sysMkdir("/mnt/firstsd/.audio_data", 0755) != 0},
        {"mkdir through a path that climbs back", sysMkdir("/mnt/x/../firstsd/y", 0755) != 0},
        {"board mkdir", run("mkdir /mnt/firstsd/.audio_data") != 0},
        {"board cp", run("busybox cp /mnt/firstsd/Music/a.flac /mnt/firstsd/c.flac") != 0},
        {"board rm", run("busybox rm -rf /mnt/firstsd/Music") != 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.refused) << c.name;
    EXPECT_EQ("flac", readFile(root.at("/cards/sd1/Music/a.flac")));
    struct stat st;
    // Two of the cases tried to create this folder, one through the file call and one through the
    // board command.
    EXPECT_NE(0, stat(root.at("/cards/sd1/.audio_data").c_str(), &st));
    // Reading is untouched, and so is everything off the card.
    FILE* f = sysFopen("/mnt/firstsd/Music/a.flac", "rb");
    EXPECT_NE(nullptr, f);
    if (f != nullptr) fclose(f);
    EXPECT_EQ(0, sysMkdir("/data", 0755));
    // The switch back: writes go through again.
    ASSERT_EQ(0, unlink(root.at(kStorageLockMarks[0]).c_str()));
    EXPECT_EQ(0, sysMkdir("/mnt/firstsd/.audio_data", 0755));
}
