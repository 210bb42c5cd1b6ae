// Rescans that read only what changed, and cards that keep their songs in either slot.
// Each rescan is held against a full scan of the same card into an emptied library: the
// same rows (every column but the id) and the same cover caches.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "library/ScanStateStore.h"
#include "library/UserPlaylists.h"
#include "platform/LogSink.h"
#include "runtime/Mutex.h"
#include "runtime/SqlStatement.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// The settings store's part: the scan state and the current song's mark.
struct Store : public ScanStateStore {
    // The fingerprint of the current song's path, in the form md5Of() returns.
    std::string current;
    void saveScanState(const char*, int) override {}
    void clearScanState() override {}
    // Each pair is the old and the new fingerprint of a moved song, and the mark follows its song
    // from the first to the second.
    void songsMoved(const std::vector<std::pair<std::string, std::string>>& moves) override {
        for (const auto& m : moves)
            if (m.first == current) current = m.second;
    }
};

// Takes the device path as the library stores it, not the path under the test root. The buffer
// holds 32 hex digits and the terminator.
std::string md5Of(const std::string& path) {
    char md5[33];
    fingerprint(path.c_str(), md5);
    return md5;
}

// A test places files under the test root, scans the card, changes something and scans again.
// scan() tells how many files were read, ids() shows whether rows kept their identity, and
// expectSameAsFullScan() compares rows and covers with a library built from nothing. That last
// step replaces the library, so checks on ids or on what the user made must come before it.
class CardScans : public test::LibraryTest {
protected:
    Store store;
    void SetUp() override {
        LibraryTest::SetUp();
        db.setScanStateStore(&store);
    }
    void TearDown() override {
        setLogHook(nullptr, nullptr);
        // The library keeps a pointer to the store, which is destroyed before the base class's
        // members, so it is taken away first.
        db.setScanStateStore(nullptr);
        LibraryTest::TearDown();
    }
    // A volume scan of one card; answers its "N of M".
    std::string scan(const char* mount) {
        // The hook writes into this local object and is removed before the function returns. The
        // last line collected is the scan's result, and an empty string means that none was
        // logged.
        test::ScanReads reads;
        setLogHook(&test::ScanReads::hook, &reads);
        db.VolumeScannerRunnig(mount);
        setLogHook(nullptr, nullptr);
        std::vector<std::string> lines = reads.lines();
        return lines.empty() ? "" : lines.back();
    }
    // Every stored value but the id (and, when asked, but what the user made of a row).
    std::vector<std::string> rows(bool withMarks = true) {
        // Rows come ordered by path and cue start, so two libraries filled in a different order
        // still compare equal. The sort keys are read as hex, which keeps binary values whole in a
        // text comparison.
        std::vector<std::string> out;
        SqlStatement stmt(db.connection(),
                          "select path,cuestart,name,title,artist,album,genre,track,img_path,"
                          "coverimg_path,add_time,duration,inplay,times,iscue,md5,disc_num,"
                          "album_artist,compilation,year,sort_artist,sort_album_artist,"
                          "sort_album,sort_title,hex(title_order),hex(artist_order),"
                          "hex(album_order),filesize,filetime,cardpath,folder_picture from music "
                          "order by path, cuestart");
        while (stmt.ok() && stmt.step() == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
                const char* name = sqlite3_column_name(stmt.get(), c);
                // Queue place and add_time are what the user made of a row; a full scan into an
                // emptied library cannot bring them back.
                if (!withMarks && (strcmp(name, "inplay") == 0 || strcmp(name, "add_time") == 0))
                    continue;
                // A NULL column is written out as a word, so it differs from an empty string.
                const char* v = stmt.columnText(c);
                row += std::string(name) + "=" + (v ? v : "NULL") + "|";
            }
            out.push_back(row);
        }
        return out;
    }
    // Keyed by path, "@" and cue start, because the tracks of a cue sheet share one path. A NULL
    // cue start leaves nothing after the "@".
    std::map<std::string, int> ids() {
        std::map<std::string, int> out;
        SqlStatement stmt(db.connection(), "select path,cuestart,_id from music");
        while (stmt.ok() && stmt.step() == SQLITE_ROW)
            out[std::string(stmt.columnText(0)) + "@" +
                (stmt.columnText(1) ? stmt.columnText(1) : "")] = stmt.columnInt(2);
        return out;
    }
    // File names only, not contents. A directory that cannot be opened counts as no covers, and
    // names that begin with a dot are passed over.
    std::set<std::string> covers() {
        std::set<std::string> out;
        std::string dir = root.at("/data/.album_img");
        if (DIR* d = opendir(dir.c_str())) {
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.') out.insert(e->d_name);
            closedir(d);
        }
        return out;
    }
    // The library as a full scan of the card into an emptied library stores it.
    void expectSameAsFullScan(const char* mount, bool withMarks = true) {
        // Both snapshots must be taken before the library is emptied. Afterwards the library holds
        // the full scan's rows, which may have other ids.
        const std::vector<std::string> kept = rows(withMarks);
        const std::set<std::string> keptCovers = covers();
        db.clearCacheFile();
        db.VolumeScannerRunnig(mount);
        EXPECT_EQ(rows(withMarks), kept);
        EXPECT_EQ(covers(), keptCovers);
    }
    // Sets access and modification time to a fixed second, so a change shows in the file time even
    // when the file was rewritten within the clock's resolution.
    void touch(const std::string& devicePath, long seconds) {
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, root.at(devicePath).c_str(), times, 0));
    }
};

// A song with what the albums and the sort order are made of.
std::string sortTagged() {
    // Displayed and sort names differ on purpose: Zed sorts as Aaron and "The Band" as "Band,
    // The". A column filled from the wrong tag then shows up when rows are compared.
    return test::audioFixture("sorttags.flac", {"-f",        "lavfi",
                                                "-i",        "sine=frequency=330:duration=2",
                                                "-metadata", "title=The Sorted",
                                                "-metadata", "artist=Zed",
                                                "-metadata", "album=Das Album",
                                                "-metadata", "album_artist=The Band",
                                                "-metadata", "date=1999",
                                                "-metadata", "TITLESORT=Sorted",
                                                "-metadata", "ARTISTSORT=Aaron",
                                                "-metadata", "ALBUMARTISTSORT=Band, The"});
}

TEST_F(CardScans, ARescanReadsExactlyTheFilesThatChangedAndStoresWhatAFullScanStores) {
    for (int i = 0; i < 3; ++i) place("pcm.wav", "/mnt/firstsd/A/s" + std::to_string(i) + ".wav");
    place("flac16.flac", "/mnt/firstsd/B/tagged.flac");
    place("mp3v23.mp3", "/mnt/firstsd/B/cover.mp3");
    place("cover.jpg", "/mnt/firstsd/C/cover.jpg");
    place("plain.mp3", "/mnt/firstsd/C/c0.mp3");
    place("plain.mp3", "/mnt/firstsd/C/c1.mp3");
    place("long.flac", "/mnt/firstsd/D/whole.flac");
    // Index times are minutes, seconds and frames, so the second track starts at four minutes, or
    // 240000 milliseconds.
    test::writeFile(root.at("/mnt/firstsd/D/whole.cue"),
                    "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                    "TRACK 02 AUDIO\r\n TITLE \"Second\"\r\n INDEX 01 04:00:00\r\n");
    // A folder picture that does not decode gives no cover, now or at the next read.
    place("pcm.wav", "/mnt/firstsd/E/e.wav");
    test::writeFile(root.at("/mnt/firstsd/E/folder.jpg"), "not a picture");
    // Nine audio files count: three in A, two each in B and C, one each in D and E. Pictures and
    // the cue sheet are not counted.
    EXPECT_EQ("9 of 9", scan("/mnt/firstsd"));
    // One row more than files, since whole.flac is stored as its two cue tracks.
    ASSERT_EQ(10u, rows().size());

    struct Change {
        const char* what;
        // Returns void because some changes use ASSERT macros, which leave only the lambda when
        // they fail; the loop goes on to the scan.
        std::function<void()> make;
        const char* reads;
        int rows;
    };
    // The changes build on each other, so their order matters. Deleting cover.mp3 leaves 8 files
    // and 9 rows, new.wav brings back 9 and 10, and the third cue track makes 11 rows from the
    // same 9 files. The picture added to A then rereads the four songs of that folder, new.wav
    // included.
    const Change changes[] = {
        {"nothing", [] {}, "0 of 9", 10},
        {"a title rewritten (another file, a new time)",
         [&] {
             place("flac24.flac", "/mnt/firstsd/B/tagged.flac");
             touch("/mnt/firstsd/B/tagged.flac", 2000000000);
         },
         "1 of 9", 10},
        {"an album artist, a year and sort tags written",
         [&] {
             ASSERT_TRUE(test::copyFile(sortTagged(), root.at("/mnt/firstsd/B/tagged.flac")));
             touch("/mnt/firstsd/B/tagged.flac", 2000000050);
         },
         "1 of 9", 10},
        {"only its time", [&] { touch("/mnt/firstsd/A/s1.wav", 2000000100); }, "1 of 9", 10},
        {"a file deleted (its embedded cover with it)",
         [&] { ASSERT_EQ(0, unlink(root.at("/mnt/firstsd/B/cover.mp3").c_str())); }, "0 of 8", 9},
        {"a file copied in", [&] { place("pcm.wav", "/mnt/firstsd/A/new.wav"); }, "1 of 9", 10},
        {"a cue sheet edited",
         [&] {
             // Only the sheet changes, but the audio file it describes is read again. The tracks
             // at zero and at four minutes keep their ids, the latter under its new title, and the
             // one at two minutes is a new row.
             test::writeFile(root.at("/mnt/firstsd/D/whole.cue"),
                             "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                             "TRACK 02 AUDIO\r\n TITLE \"Middle\"\r\n INDEX 01 02:00:00\r\n"
                             "TRACK 03 AUDIO\r\n TITLE \"Last\"\r\n INDEX 01 04:00:00\r\n");
             touch("/mnt/firstsd/D/whole.cue", 2000000200);
         },
         "1 of 9", 11},
        {"a folder picture added", [&] { place("other.png", "/mnt/firstsd/A/z.png"); }, "4 of 9",
         11},
        {"the picture that did not decode replaced by one that does",
         [&] {
             // Same name as the file that did not decode, so the scan must notice the new content
             // and not stay with the earlier failure.
             place("cover.jpg", "/mnt/firstsd/E/folder.jpg");
             touch("/mnt/firstsd/E/folder.jpg", 2000000300);
         },
         "1 of 9", 11},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Taken anew for each change, because the full scan that ended the previous round may have
        // given out other ids.
        const std::map<std::string, int> before = ids();
        c.make();
        EXPECT_EQ(c.reads, scan("/mnt/firstsd"));
        EXPECT_EQ(size_t(c.rows), rows().size());
        // What stayed keeps its id, read again or not.
        for (const auto& row : ids()) {
            // Rows that the change itself added have no earlier id and are skipped.
            auto was = before.find(row.first);
            if (was != before.end()) {
                EXPECT_EQ(was->second, row.second) << row.first;
            }
        }
        expectSameAsFullScan("/mnt/firstsd");
    }
}

TEST_F(CardScans, ARereadFileKeepsItsQueuePlaceAndGeneration) {
    place("flac16.flac", "/mnt/firstsd/B/tagged.flac");
    place("pcm.wav", "/mnt/firstsd/B/other.wav");
    scan("/mnt/firstsd");
    // Written straight into the table, with values that a scan would not come up with by itself,
    // so finding them later proves they were kept.
    db.exec("update music set inplay=2, add_time=4321 where path like '%tagged.flac'", nullptr,
            nullptr);
    place("flac24.flac", "/mnt/firstsd/B/tagged.flac");
    touch("/mnt/firstsd/B/tagged.flac", 2000000000);
    EXPECT_EQ("1 of 2", scan("/mnt/firstsd"));
    MusicArray song;
    ASSERT_EQ(1, db.queryMusic("where path like '%tagged.flac'", &song));
    EXPECT_EQ(2, song.get(0)->inplay);
    EXPECT_EQ(4321, song.get(0)->add_time);
    // Reading a file again is no new addition: times stays as the first scan left it.
    EXPECT_EQ(1, song.get(0)->times);
    // The title did change, which shows that the row was really refreshed and not just left alone.
    EXPECT_STRNE("Sixteen", song.get(0)->title);
}

// A card taken from slot 1 to slot 2: pulled while the player runs, or moved while it is
// off (the start's file check finds slot 1 without it).
TEST_F(CardScans, ACardInTheOtherSlotKeepsItsIdsPlaylistsQueueAndPlace) {
    const bool whilePlayerRuns[] = {true, false};
    for (bool running : whilePlayerRuns) {
        SCOPED_TRACE(running ? "pulled and inserted" : "moved while off");
        // Both rounds use the same database and test root, so songs, set-aside rows and playlists
        // of the first must go before the second.
        db.clearCacheFile();
        db.exec("delete from music_away; delete from playlistmem; delete from playlist", nullptr,
                nullptr);
        // Removes the directory only if it is empty. In the second round it still holds the songs
        // moved back at the end of the first; the call then fails without effect and the files are
        // placed over them.
        rmdir(root.at("/mnt/firstsd").c_str());
        ASSERT_EQ(0, system(("rm -rf '" + root.at("/mnt/external_sd") + "' && mkdir -p '" +
                             root.at("/mnt/firstsd") + "'")
                                .c_str()));
        ASSERT_TRUE(test::makeDirs(root.at("/dev/block")));
        // This stands for the block device of slot 1. The card's id in it is what cardPath() puts
        // in front of the song's path below.
        ASSERT_TRUE(test::writeFile(root.at("/dev/block/mmcblk1p1"), "vfat 1A2B-3C4D\n"));
        // Slot 2 starts without a card; the first round left its device file there.
        unlink(root.at("/dev/block/mmcblk2p1").c_str());
        for (int i = 0; i < 3; ++i)
            place("pcm.wav", "/mnt/firstsd/A/s" + std::to_string(i) + ".wav");
        place("mp3v23.mp3", "/mnt/firstsd/B/cover.mp3");
        place("cover.jpg", "/mnt/firstsd/C/cover.jpg");
        place("plain.mp3", "/mnt/firstsd/C/c0.mp3");
        ASSERT_TRUE(test::copyFile(sortTagged(), root.at("/mnt/firstsd/C/sorted.flac")));
        place("long.flac", "/mnt/firstsd/D/whole.flac");
        test::writeFile(root.at("/mnt/firstsd/D/whole.cue"),
                        "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                        "TRACK 02 AUDIO\r\n TITLE \"Second\"\r\n INDEX 01 04:00:00\r\n");
        scan("/mnt/firstsd");
        // Another card in slot 2 keeps its own songs.
        ASSERT_EQ(8u, rows().size());
        MusicArray first;
        db.queryMusic("where path like '/mnt/firstsd/%' order by _id", &first);
        // The card's id replaces the mount point, so the name of a song is the same in either
        // slot.
        std::string identity = db.cardPath("/mnt/firstsd/A/s1.wav");
        EXPECT_EQ("1A2B-3C4D/A/s1.wav", identity);

        // What the user made: a playlist, a queue with its place, the current song.
        UserPlaylists lists(&db);
        int list = lists.newPlaylist("Mine");
        lists.insertToPlaylist(list, md5Of("/mnt/firstsd/A/s1.wav").c_str());
        lists.insertToPlaylist(list, md5Of("/mnt/firstsd/B/cover.mp3").c_str());
        // The start time picks one track out of the cue sheet: 240000 milliseconds is the four
        // minutes of the second track.
        lists.insertToPlaylist(list, md5Of("/mnt/firstsd/D/whole.flac").c_str(), 240000);
        // Places count from 1, because the queue is read back later as the rows with inplay above
        // 0.
        for (int i = 0; i < first.count(); ++i) db.setInPlay(i + 1, first.get(i)->_id);
        // A value no other row has, so the song can be found by it after the move.
        db.exec("update music set add_time=61000 where path='/mnt/firstsd/B/cover.mp3'", nullptr,
                nullptr);
        // Made from the path in slot 1; the scan in slot 2 must report the move for the mark to
        // follow.
        store.current = md5Of("/mnt/firstsd/B/cover.mp3");
        const std::map<std::string, int> before = ids();

        if (running) {
            // The running player is told that the card is gone; in the other round the file check
            // has to find that out.
            db.parkCard("/mnt/firstsd");
            EXPECT_EQ(0u, rows().size()) << "the card's songs leave the library";
            // The sort keys made while it was away are of another language.
            db.setSortLanguage(10);
        }
        // Renaming the directory moves the whole tree and leaves the files' own times alone, so
        // nothing on the card looks changed.
        ASSERT_EQ(0, rename(root.at("/mnt/firstsd").c_str(), root.at("/mnt/external_sd").c_str()));
        // The slot's mount point stays as an empty directory when its card is gone.
        ASSERT_EQ(0, mkdir(root.at("/mnt/firstsd").c_str(), 0775));
        // The device file moves along with the songs, so the scan of slot 2 finds the same card
        // id.
        ASSERT_EQ(0, rename(root.at("/dev/block/mmcblk1p1").c_str(),
                            root.at("/dev/block/mmcblk2p1").c_str()));
        if (!running) {
            db.checkfile("/mnt/firstsd");
            EXPECT_EQ(0u, rows().size()) << "the start sets the missing card's songs aside";
        }
        // Seven files stand behind the eight rows, the cue sheet's two tracks sharing one.
        EXPECT_EQ("0 of 7", scan("/mnt/external_sd")) << "no file is read again";

        std::map<std::string, int> after = ids();
        ASSERT_EQ(before.size(), after.size());
        for (const auto& row : before) {
            // Swaps the mount point and keeps the rest of the key: "/mnt/firstsd/A/s1.wav@"
            // becomes "/mnt/external_sd/A/s1.wav@".
            std::string moved = "/mnt/external_sd" + row.first.substr(strlen("/mnt/firstsd"));
            // A missing key is inserted with id 0 by the lookup, so a lost row fails the
            // comparison and does not stop the loop.
            EXPECT_EQ(row.second, after[moved]) << moved;
        }
        MusicArray songs;
        // Three entries went in, one of them a cue track, and the list must still find them under
        // their new paths.
        EXPECT_EQ(3, lists.queryPlaylistSongs(list, &songs));
        MusicArray queued;
        db.queryMusic("where inplay>0 order by inplay", &queued);
        // Stops the test on a mismatch, since the loop below indexes both arrays by the same
        // count.
        ASSERT_EQ(first.count(), queued.count());
        for (int i = 0; i < queued.count(); ++i) EXPECT_EQ(first.get(i)->_id, queued.get(i)->_id);
        MusicArray place;
        db.queryMusic("where add_time=61000", &place);
        ASSERT_EQ(1, place.count());
        EXPECT_STREQ("/mnt/external_sd/B/cover.mp3", place.get(0)->path);
        EXPECT_EQ(md5Of("/mnt/external_sd/B/cover.mp3"), store.current);
        EXPECT_EQ("1A2B-3C4D/B/cover.mp3", db.cardPath(place.get(0)->path));
        MusicArray sorted;
        // Asks for the tags together with non-null sort keys, which must be there although the
        // song's file was not read again.
        db.queryMusic(
            "where album_artist='The Band' and sort_artist='Aaron' and year=1999 and "
            "title_order is not null and album_order is not null",
            &sorted);
        EXPECT_EQ(1, sorted.count()) << "tags and sort keys come back with the card";
        // Covers, tags and sort keys, what a full scan of the card in slot 2 stores.
        expectSameAsFullScan("/mnt/external_sd", false);
        // Puts back the language that the first round changed, so the second does not inherit it.
        db.setSortLanguage(0);
        rmdir(root.at("/mnt/firstsd").c_str());
        // The emptied slot 1 directory had to go first; the songs then return there and slot 2
        // gets a fresh mount point for the next round.
        ASSERT_EQ(0, rename(root.at("/mnt/external_sd").c_str(), root.at("/mnt/firstsd").c_str()));
        ASSERT_EQ(0, mkdir(root.at("/mnt/external_sd").c_str(), 0775));
    }
}

}  // namespace
}  // namespace tavro
