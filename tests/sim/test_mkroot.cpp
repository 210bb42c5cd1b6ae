// tavro-mkroot as make run and the end-to-end tests use it: a root with the demo card,
// read back with the library's own tag reader and cue parser.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "library/AudioTagReader.h"
#include "library/Cue.h"
#include "platform/DevicePath.h"
#include "sim/DemoCard.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

// lstat does not follow links, so a link whose target is gone still counts as present. The checks
// that /mnt/firstsd has vanished need that: the link itself must be gone.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string tag(AudioTagReader& reader, int key) {
    char buffer[AudioTagReader::kTagBufferSize];
    return reader.getTag(key, buffer) ? buffer : "";
}

}  // namespace

TEST(Mkroot, DemoCardIsReadyToScan) {
    if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    test::TempDir host;
    test::TempDir usb;
    const std::string r = host.path() + "/root";
    const std::string mkroot = std::string(TAVRO_BINARY_DIR) + "/tavro-mkroot";
    ASSERT_EQ(test::runProgram({mkroot, "--out", r, "--demo", "--demo-seconds", "2", "--usb",
                                usb.path(), "--card2"}),
              0);
    EXPECT_TRUE(exists(r + "/dev/block/mmcblk1p1"));
    EXPECT_TRUE(exists(r + "/dev/block/mmcblk2p1"));
    EXPECT_TRUE(exists(r + "/dev/block/sda1"));
    // readlink writes no terminating NUL; the zeroed array and the byte held back supply it.
    char link[4096] = {0};
    ASSERT_GT(readlink((r + "/cards/usb").c_str(), link, sizeof link - 1), 0);
    char real[4096];
    // The link holds the resolved path, so the temporary folder is resolved too before comparing;
    // it may itself lie behind a link.
    ASSERT_NE(realpath(usb.path().c_str(), real), nullptr);
    EXPECT_STREQ(link, real);

    // The guard maps device paths such as /cards/sd1 into the new root for the tag reader and the
    // cue parser. The optional lets it be dropped before the test ends; paths with r in front are
    // host paths throughout.
    std::optional<test::DeviceRootGuard> underRoot;
    underRoot.emplace(r);
    struct Song {
        const char* path;
        const char* title;
        const char* artist;
        const char* album;
        bool embeddedCover;
    } songs[] = {
        {"/cards/sd1/Music/Aurora Tones/Dawn Suite/01 First Light.flac", "First Light",
         "Aurora Tones", "Dawn Suite", true},
        {"/cards/sd1/Music/Harbor Lights/Night Ferry/03 Arrival.mp3", "Arrival", "Harbor Lights",
         "Night Ferry", true},
        {"/cards/sd1/Music/Quiet Fields/Meadow/02 Wind.m4a", "Wind", "Quiet Fields", "Meadow",
         false},
        {"/cards/sd1/Music/Various Artists/Sampler/01 Vorbis Song.ogg", "Vorbis Song",
         "Various Artists", "Sampler", false},
        {"/cards/sd1/Music/Various Artists/Sampler/03 Packed Waves.wv", "Packed Waves",
         "Various Artists", "Sampler", false},
        {"/cards/sd1/Music/Continuum/Seamless/02 Seamless II.flac", "Seamless II", "Continuum",
         "Seamless", true},
        {"/cards/sd1/Music/Studio Live/Concert/Concert.flac", "Concert", "Studio Live", "Concert",
         false},
    };
    for (const Song& s : songs) {
        AudioTagReader reader;
        ASSERT_EQ(reader.open(s.path), 1) << s.path;
        EXPECT_EQ(tag(reader, kTagTitle), s.title) << s.path;
        EXPECT_EQ(tag(reader, kTagArtist), s.artist) << s.path;
        EXPECT_EQ(tag(reader, kTagAlbum), s.album) << s.path;
        EXPECT_FALSE(tag(reader, kTagTrack).empty()) << s.path;
        // The four songs without an embedded picture lie in the three folders whose picture files
        // are checked below.
        EXPECT_EQ(reader.getCover() >= 1, s.embeddedCover) << s.path;
    }
    for (const char* folderCover :
         {"/Music/Quiet Fields/Meadow/cover.jpg", "/Music/Various Artists/Sampler/folder.png",
          "/Music/Studio Live/Concert/cover.jpg", "/wallpaper.png"})
        EXPECT_TRUE(exists(r + "/cards/sd1" + folderCover)) << folderCover;

    CCue cue;
    ASSERT_EQ(cue.songs_parser("/cards/sd1/Music/Studio Live/Concert/Concert.cue"), 0);
    ASSERT_EQ(cue.getTotal(), 4);
    EXPECT_STREQ(cue.getTrack(0)->title, "Overture");
    EXPECT_STREQ(cue.getTrack(3)->performer, "Studio Live");
    // With --demo-seconds 2 the third track starts after two tracks of 2000 ms each, at 4000.
    EXPECT_EQ(cue.getTrack(2)->start, 4000);

    // The playlist names songs by the player's mount path, not by /cards/sd1, and ends its lines
    // with CR LF.
    std::string m3u = test::readFile(r + "/cards/sd1/Playlists/Demo Mix.m3u");
    EXPECT_NE(m3u.find("/mnt/firstsd/Music/Continuum/Seamless/01 Seamless I.flac\r\n"),
              std::string::npos)
        << m3u;
    underRoot.reset();

    // The demo's songs wait as the saved queue: every file once, each cue track apart.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((r + "/data/tavro.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The like test yields 1 or 0, so min is 1 only if every queued path lies under the mount
    // point; with no rows it is NULL, which reads as 0. Of the 18 rows 4 are cue tracks, as many
    // as the cue sheet holds, which leaves 14 others.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "select count(*), sum(iscue), min(path like '/mnt/firstsd/%') "
                                 "from music where inPlay > 0",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 18);
    EXPECT_EQ(sqlite3_column_int(st, 1), 4);
    EXPECT_EQ(sqlite3_column_int(st, 2), 1) << "device paths of the mounted card";
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_FALSE(exists(r + "/mnt/firstsd")) << "unmounted again after the scan";

    // A second run keeps the card as it is.
    std::string before = test::readFile(r + "/cards/sd1/Playlists/Demo Mix.m3u");
    // Run without --demo or --usb: the playlist and the stamp stay on the card, while the device
    // nodes follow the new options, so sda1 goes.
    ASSERT_EQ(test::runProgram({mkroot, "--out", r}), 0);
    EXPECT_EQ(test::readFile(r + "/cards/sd1/Playlists/Demo Mix.m3u"), before);
    EXPECT_FALSE(exists(r + "/dev/block/sda1")) << "the cards follow the options";
    EXPECT_TRUE(exists(r + "/cards/sd1/" + kDemoStamp));
    // The player's unmount of card 1 leaves an empty folder; the queue is made over it.
    ASSERT_EQ(mkdir((r + "/mnt/firstsd").c_str(), 0775), 0);
    // Making the queue needs /mnt/firstsd for a link of its own, so the folder in the way has to
    // give place, and the name must be free again afterwards.
    EXPECT_EQ(test::runProgram({mkroot, "--out", r, "--card1", "--queue"}), 0);
    EXPECT_FALSE(exists(r + "/mnt/firstsd"));
    EXPECT_NE(test::runProgram({mkroot, "--out", r, "--demo", "--card1", usb.path()}), 0)
        << "the demo cannot fill a linked card";
    EXPECT_NE(test::runProgram({mkroot}), 0);

    // PATH:ro links the folder as a write-protected card; without it the lock goes.
    ASSERT_EQ(test::runProgram({mkroot, "--out", r, "--card2", usb.path() + ":ro"}), 0);
    // Index 0 is the mark of card 1, index 1 that of card 2.
    EXPECT_TRUE(exists(r + kStorageLockMarks[1]));
    EXPECT_FALSE(exists(r + kStorageLockMarks[0]));
    char linked[4096];
    ssize_t n = readlink((r + "/cards/sd2").c_str(), linked, sizeof linked - 1);
    ASSERT_GT(n, 0);
    // This array is not zeroed, so the NUL goes in at the returned length; the size passed above
    // left one byte free for it.
    linked[n] = '\0';
    char folder[4096];
    ASSERT_NE(realpath(usb.path().c_str(), folder), nullptr);
    EXPECT_STREQ(linked, folder);
    // The same folder is linked again without :ro, so the mark from the run before must be
    // removed, not just left unwritten.
    ASSERT_EQ(test::runProgram({mkroot, "--out", r, "--card2", usb.path()}), 0);
    EXPECT_FALSE(exists(r + kStorageLockMarks[1]));
}

// The queue of a whole card is restored in id order; the seeded one must be folder order,
// which for numbered tracks is album order, at the first start and after every save. A
// write-protected card is queued the same: linking its mount point writes nothing on it.
TEST(Mkroot, QueuedCardPlaysInFolderOrder) {
    if (!test::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    test::TempDir host;
    const std::string music = host.path() + "/music";
    std::vector<std::string> expected;
    for (const char* album : {"A Album", "B Album"}) {
        for (int track = 1; track <= 8; ++track) {
            // The single 0 in front gives two digits only up to track 9; within that, name order
            // is track order.
            std::string name = "0" + std::to_string(track) + " Song.flac";
            std::string file = music + "/" + album + "/" + name;
            test::makeDirs(music + "/" + album);
            // A tenth of a second of silence with no tags asked for, so the folder and file names
            // are what is left to order by.
            ASSERT_TRUE(
                test::ffmpeg({"-f", "lavfi", "-i", "anullsrc=d=0.1", "-c:a", "flac"}, file));
            expected.push_back(std::string("/mnt/firstsd/") + album + "/" + name);
        }
    }
    const std::string mkroot = std::string(TAVRO_BINARY_DIR) + "/tavro-mkroot";
    // Each pass builds its own root, so the second cannot inherit the database or the lock mark of
    // the first. The suffix goes into the root's name as well as onto the card option.
    for (const char* suffix : {"", ":ro"}) {
        SCOPED_TRACE(std::string("--card1 music") + suffix);
        const std::string r = host.path() + "/root" + suffix;
        ASSERT_EQ(0, test::runProgram({mkroot, "--out", r, "--card1", music + suffix, "--queue"}));
        EXPECT_EQ(suffix[0] != '\0', exists(r + kStorageLockMarks[0]));
        EXPECT_FALSE(exists(r + "/mnt/firstsd"));
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open((r + "/data/tavro.db").c_str(), &db));
        std::vector<std::string> queued;
        sqlite3_stmt* stmt = nullptr;
        // Sorted by inplay first and by _id wherever rows share a value, so rows seeded out of
        // folder order would show up here.
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(
                                 db, "select path from music where inplay>0 order by inplay, _id",
                                 -1, &stmt, nullptr));
        // The text belongs to SQLite only until the next step, so each path is copied into the
        // vector at once.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            queued.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        EXPECT_EQ(expected, queued);
    }
}
