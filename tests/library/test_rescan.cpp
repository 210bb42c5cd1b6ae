// Volume scans that renew a library: the rows stay until the scan reaches their files, a
// scan cut short is remembered and finished, and what a finished scan stores is what the
// scan of an emptied library stores.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/MediaProvider.h"
#include "library/ScanStateStore.h"
#include "platform/LogSink.h"
#include "runtime/Message.h"
#include "runtime/Mutex.h"
#include "runtime/SqlStatement.h"
#include "runtime/Thread.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// What the settings store would keep.
struct StateStore : public ScanStateStore {
    std::string path;
    int upTo = -1;
    int saves = 0, clears = 0;
    void saveScanState(const char* p, int replaceUpTo) override {
        path = p;
        upTo = replaceUpTo;
        ++saves;
    }
    void clearScanState() override {
        path.clear();
        upTo = -1;
        ++clears;
    }
};

// Holds the scan right after the walk of its n-th card, its stop flag cleared, until the
// test has asked for the stop (stopMediaScanner sets the flag before it logs, and the hook
// runs under the logger's lock).
struct WalkStop {
    int stopAtWalk = 0;
    std::atomic<int> walks{0};
    std::atomic<int> held{0};
    static void hook(int, const char*, const char* text, void* context) {
        WalkStop* self = static_cast<WalkStop*>(context);
        if (strstr(text, "fileArray.mLen=====") == nullptr) return;
        if (++self->walks != self->stopAtWalk) return;
        self->held = 1;
        while (gMediaProvider.getStopFlag() == 0) std::this_thread::yield();
    }
};

class Rescan : public test::LibraryTest {
protected:
    StateStore store;
    void SetUp() override {
        LibraryTest::SetUp();
        db.setScanStateStore(&store);
    }
    void TearDown() override {
        setLogHook(nullptr, nullptr);
        db.stopMediaScanner();
        while (db.isVolumeScanRunning()) sleep(20);
        db.setScanStateStore(nullptr);
        LibraryTest::TearDown();
    }
    // The rows as stored, every column but _id, each value with its storage class.
    std::vector<std::string> rows(const char* where = "") {
        std::vector<std::string> out;
        std::string sql =
            std::string(
                "select path,cuestart,name,name_key,title,title_key,artist,artist_key,album,"
                "album_key,genre,genre_key,track,img_path,coverimg_path,add_time,duration,"
                "inplay,times,iscue,md5,disc_num from music ") +
            where + " order by path, cuestart, md5";
        SqlStatement stmt(db.connection(), sql.c_str());
        while (stmt.ok() && stmt.step() == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
                row += std::to_string(sqlite3_column_type(stmt.get(), c)) + ":";
                const char* v = stmt.columnText(c);
                row += v ? v : "";
                row += "|";
            }
            out.push_back(row);
        }
        return out;
    }
    std::set<std::string> paths(const char* where = "") {
        std::set<std::string> out;
        IntArray ids;
        MusicArray all;
        db.queryMusic(where, &all);
        for (int i = 0; i < all.count(); ++i) out.insert(all.get(i)->path);
        return out;
    }
    // A scan stopped after the walk of its n-th card.
    void cutAfterWalk(const char* path, int card) {
        WalkStop watch;
        watch.stopAtWalk = card;
        setLogHook(&WalkStop::hook, &watch);
        std::thread scan([&] { db.VolumeScannerRunnig(path); });
        for (int i = 0; i < 6000 && !watch.held.load(); ++i) sleep(5);
        db.stopMediaScanner();
        scan.join();
        setLogHook(nullptr, nullptr);
        ASSERT_TRUE(watch.held.load());
    }
    int highest() {
        SqlStatement stmt(db.connection(), "select max(_id) from music");
        return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
    }
};

TEST_F(Rescan, ACardCutShortKeepsItsRowsAndIsFinishedAsAnEmptiedCardWouldBe) {
    for (int i = 0; i < 5; ++i) place("pcm.wav", "/mnt/firstsd/F/s" + std::to_string(i) + ".wav");
    place("flac16.flac", "/mnt/firstsd/Tags/tagged.flac");
    place("long.flac", "/mnt/firstsd/Album/whole.flac");
    test::writeFile(root.at("/mnt/firstsd/Album/whole.cue"),
                    "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                    "TRACK 02 AUDIO\r\n TITLE \"Second\"\r\n INDEX 01 04:00:00\r\n");
    place("pcm.wav", "/mnt/firstsd/gone.wav");
    // Rows of other storage count for the generation and are left alone.
    db.exec("insert into music (path,md5,times) values ('/mnt/usb_storage/u.wav','U',4)", nullptr,
            nullptr);
    db.VolumeScannerRunnig("/mnt/firstsd");
    ASSERT_EQ(1, store.saves);
    ASSERT_EQ(1, store.clears) << "a finished scan is forgotten";
    const std::set<std::string> before = paths("where path like '/mnt/firstsd/%'");
    ASSERT_EQ(8u, before.size());
    const int lastId = highest();

    // The card changes, then its rescan is cut short after its walk.
    ASSERT_EQ(0, unlink(root.at("/mnt/firstsd/gone.wav").c_str()));
    place("pcm.wav", "/mnt/firstsd/F/new.wav");
    cutAfterWalk("/mnt/firstsd", 1);
    EXPECT_EQ("/mnt/firstsd", store.path) << "remembered until it is finished";
    EXPECT_EQ(lastId, store.upTo);
    std::set<std::string> kept = before;
    kept.erase("/mnt/firstsd/gone.wav");
    EXPECT_EQ(kept, paths("where path like '/mnt/firstsd/%'")) << "the library did not shrink";
    EXPECT_EQ(2, static_cast<int>(rows("where iscue=1").size()));

    // The next start finishes it.
    db.VolumeScannerRunnig(store.path.c_str(), store.upTo);
    EXPECT_EQ(-1, store.upTo);
    kept.insert("/mnt/firstsd/F/new.wav");
    EXPECT_EQ(kept, paths("where path like '/mnt/firstsd/%'"));
    IntArray old, added;
    const std::string older =
        "select _id from music where path like '/mnt/firstsd/%' and _id<=" + std::to_string(lastId);
    db.queryIdsBySql(&old, older.c_str());
    EXPECT_EQ(8, old.count()) << "the rows of the files that stayed keep their ids";
    db.queryIdsBySql(&added, ("select _id from music where path='/mnt/firstsd/F/new.wav' and _id>" +
                              std::to_string(lastId))
                                 .c_str());
    EXPECT_EQ(1, added.count());
    const std::vector<std::string> renewed = rows();

    // What the same rescan stores when it empties the card first.
    db.deleteUnderPath("/mnt/firstsd");
    db.mediascanner("/mnt/firstsd", true);
    EXPECT_EQ(rows(), renewed);
}

TEST_F(Rescan, BothCardsCutInTheSecondAreFinishedWithoutReadingTheFirstAgain) {
    const char* firstCard[] = {"/mnt/firstsd/A/a0.wav", "/mnt/firstsd/A/a1.wav",
                               "/mnt/firstsd/B/b.flac"};
    for (const char* f : firstCard) place(strstr(f, ".flac") ? "flac16.flac" : "pcm.wav", f);
    for (int i = 0; i < 3; ++i)
        place("plain.mp3", "/mnt/external_sd/C/c" + std::to_string(i) + ".mp3");
    db.VolumeScannerRunnig("null");
    ASSERT_EQ(6u, rows().size());
    // A song of USB storage joins by a folder scan.
    place("pcm.wav", "/mnt/usb_storage/u.wav");
    db.filemediascanner("/mnt/usb_storage", false);
    ASSERT_EQ(1, db.isInLibrary("/mnt/usb_storage/u.wav"));
    const int lastId = highest();
    const std::vector<std::string> secondCard = rows("where path like '/mnt/external_sd/%'");

    place("pcm.wav", "/mnt/firstsd/A/added.wav");
    cutAfterWalk("null", 2);
    EXPECT_EQ("null", store.path);
    EXPECT_EQ(lastId, store.upTo);
    IntArray renewedFirst;
    db.queryIdsBySql(&renewedFirst, ("select _id from music where path like '/mnt/firstsd/%' and "
                                     "_id>" +
                                     std::to_string(lastId))
                                        .c_str());
    EXPECT_EQ(1, renewedFirst.count()) << "the first card is done: its new song is in";
    EXPECT_EQ(secondCard, rows("where path like '/mnt/external_sd/%'")) << "the second as it was";
    EXPECT_EQ(1, db.isInLibrary("/mnt/usb_storage/u.wav"));

    // Finishing reads no file of the first card again: they are all as they were.
    const std::vector<std::string> firstRows = rows("where path like '/mnt/firstsd/%'");
    test::ScanReads reads;
    setLogHook(&test::ScanReads::hook, &reads);
    db.VolumeScannerRunnig(store.path.c_str(), store.upTo);
    setLogHook(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"0 of 4", "0 of 3"}), reads.lines());
    EXPECT_EQ(2, store.clears);
    EXPECT_EQ(firstRows, rows("where path like '/mnt/firstsd/%'"));
    EXPECT_EQ(3u, rows("where path like '/mnt/external_sd/%'").size());
    // USB storage went with the emptied library, as it always did.
    EXPECT_EQ(0, db.isInLibrary("/mnt/usb_storage/u.wav"));
    const std::vector<std::string> renewed = rows();
    ASSERT_EQ(7u, renewed.size());

    db.clearCacheFile();
    db.mediascanner("/mnt/firstsd", true);
    db.mediascanner("/mnt/external_sd", true);
    EXPECT_EQ(rows(), renewed);
}

TEST_F(Rescan, AFileTurnedIntoCueTracksLosesItsOldRowAndAStoppedScanIsNotForgotten) {
    place("long.flac", "/mnt/firstsd/Album/whole.flac");
    db.VolumeScannerRunnig("/mnt/firstsd");
    ASSERT_EQ(1u, rows().size());
    test::writeFile(root.at("/mnt/firstsd/Album/whole.cue"),
                    "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                    "TRACK 02 AUDIO\r\n TITLE \"Second\"\r\n INDEX 01 04:00:00\r\n");
    db.VolumeScannerRunnig("/mnt/firstsd");
    EXPECT_EQ(2u, rows().size());
    EXPECT_EQ(2u, rows("where iscue=1").size());
    EXPECT_EQ(2, store.clears);

    // A scan stopped before its end (a card pulled, the player quit) stays remembered.
    cutAfterWalk("/mnt/firstsd", 1);
    EXPECT_EQ(3, store.saves);
    EXPECT_EQ(2, store.clears);
    EXPECT_EQ("/mnt/firstsd", store.path);
    // A state that names no volume starts nothing.
    EXPECT_EQ(-1, db.resumeVolumeScan("Music", 3));
    EXPECT_EQ(-1, db.resumeVolumeScan("/mnt/firstsd", -1));
}

// A card's file system ignores case, so a sheet spelt in any case serves its file, and
// an edit of that sheet is a change a rescan reads.
TEST_F(Rescan, ASheetSpeltInAnyCaseIsReadAndItsEditIsNoticed) {
    const char* kSheets[] = {"whole.cue", "whole.CUE", "Whole.Cue"};
    place("long.flac", "/mnt/firstsd/Album/whole.flac");
    for (const char* name : kSheets) {
        SCOPED_TRACE(name);
        const std::string sheet = root.at(std::string("/mnt/firstsd/Album/") + name);
        test::writeFile(sheet,
                        "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                        "TRACK 02 AUDIO\r\n TITLE \"Second\"\r\n INDEX 01 04:00:00\r\n");
        db.VolumeScannerRunnig("/mnt/firstsd");
        EXPECT_EQ(2u, rows("where iscue=1").size());
        test::writeFile(sheet,
                        "TRACK 01 AUDIO\r\n TITLE \"One\"\r\n INDEX 01 00:00:00\r\n"
                        "TRACK 02 AUDIO\r\n INDEX 01 04:00:00\r\n"
                        "TRACK 03 AUDIO\r\n INDEX 01 09:00:00\r\n");
        // Later than anything the first scan saw, whatever the clock's grain.
        struct timespec later[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, sheet.c_str(), later, 0));
        db.VolumeScannerRunnig("/mnt/firstsd");
        EXPECT_EQ(3u, rows("where iscue=1").size());
        EXPECT_EQ(1u, rows("where iscue=1 and title='One'").size());
        ASSERT_EQ(0, unlink(sheet.c_str()));
        db.VolumeScannerRunnig("/mnt/firstsd");
        EXPECT_EQ(0u, rows("where iscue=1").size());
        EXPECT_EQ(1u, rows().size());
    }
}

}  // namespace
}  // namespace tavro
