// A card's songs as a person keeps them: a playlist, a queue and its place survive the
// card moving to the other slot, and a rescan the power cuts at any moment.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/support/TestEnv.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

const int kQueued = 20;
const int kPlace = 500;  // ms into the seventh song

class CardMoves : public DemoRootTest {
protected:
    // The demo root with 40 more songs on card 1, scanned by the scan tool; a playlist of
    // five of them; a queue of twenty, the seventh current with a place inside it.
    void prepare() {
        ASSERT_TRUE(songCopies(root + "/cards/sd1/Copies", 40));
        scanOwnCardOne();
        if (HasFatalFailure()) return;
        const std::string copies = "(select _id from music where path like '/mnt/firstsd/Copies/%'";
        ASSERT_EQ(0, sql("update music set inplay=0, add_time=NULL"));
        for (int i = 0; i < kQueued; ++i)
            ASSERT_EQ(0, sql("update music set inplay=" + S(i + 1) + " where _id=" + copies +
                             " order by path limit 1 offset " + S(i) + ")"));
        ASSERT_EQ(0, sql("update music set add_time=" + S(kPlace) + " where inplay=7"));
        ASSERT_EQ(0, settingsSql("update settings set value=" + S(currentId()) + ", name='" +
                                 queryText(db, "select md5 from music where inplay=7") +
                                 "' where _id=7"));
        ASSERT_EQ(0, sql("insert into playlist (name) values ('Five')"));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(0, sql("insert into playlistmem (playlist_id, audio_md5) select "
                             "(select max(_id) from playlist), md5 from music where _id=" +
                             copies + " order by path desc limit 1 offset " + S(i) + ")"));
        queue = queuedPaths();
        ASSERT_EQ(size_t(kQueued), std::count(queue.begin(), queue.end(), ',') + 1u);
        // The scan tool on the card, with one queued song rewritten: queue and place stay.
        ASSERT_EQ(0, test::runProgram(
                         {"touch", "-d", "2031-01-01", root + "/cards/sd1/Copies/003.flac"}));
        ASSERT_EQ(0,
                  test::runProgram({binaryDir() + "/tavro-scan", "--root", root, "/mnt/firstsd"}));
        expectQueueAndPlace("/mnt/firstsd");
    }
    static int run(const std::string& file, const std::string& text) {
        sqlite3* handle = nullptr;
        int rc = sqlite3_open(file.c_str(), &handle);
        if (rc == SQLITE_OK) rc = sqlite3_exec(handle, text.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        return rc;
    }
    int sql(const std::string& text) { return run(db, text); }
    int settingsSql(const std::string& text) { return run(root + "/data/tavrosetting.db", text); }
    std::string queuedPaths() {
        return queryText(db,
                         "select group_concat(path) from (select path from music where "
                         "inplay>0 order by inplay)");
    }
    long long currentId() { return queryInt(db, "select _id from music where inplay=7"); }
    // The stored queue is the one prepared, under the mount point it is at now.
    void expectQueueAndPlace(const std::string& mount) {
        std::string expected = queue;
        for (size_t at = 0; (at = expected.find("/mnt/firstsd/", at)) != std::string::npos;)
            expected.replace(at, strlen("/mnt/firstsd"), mount), at += mount.size();
        EXPECT_EQ(expected, queuedPaths());
        EXPECT_EQ(kPlace, queryInt(db, "select add_time from music where inplay=7"));
        const std::string settings = root + "/data/tavrosetting.db";
        EXPECT_EQ(currentId(), queryInt(settings, "select value from settings where _id=7"));
        EXPECT_EQ(queryText(db, "select md5 from music where inplay=7"),
                  queryText(settings, "select name from settings where _id=7"));
        EXPECT_EQ(5, queryInt(db, "select count(*) from playlistmem join music on md5=audio_md5"));
    }
    void start() { startRun(); }
    std::string queue;
};

}  // namespace

TEST_F(CardMoves, ACardMovedToTheOtherSlotKeepsItsPlaylistQueueAndPlace) {
    prepare();
    start();
    ASSERT_TRUE(onTop("PlayingView")) << player->log();
    // The card goes into the other slot: its folder becomes slot 2's.
    moveCardOneToSlotTwo();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(eventually([&] { return player->logShows("queue: 20 songs back", 1); }, 5000))
        << player->log();
    expectQueueAndPlace("/mnt/external_sd");
    // The player holds it too: it stores the same at its quit.
    ASSERT_EQ(0, player->ctl({"quit"}));
    ASSERT_EQ(0, player->waitEnd(20000));
    expectQueueAndPlace("/mnt/external_sd");
}

// A rescan of files that all changed (each is read again), cut by a power cut at a moment
// of its log, then a start that finishes it.
TEST_F(CardMoves, ARescanCutAtAnyMomentKeepsTheQueueItsOrderTheCurrentSongAndItsPlace) {
    struct Moment {
        int row;  // 0 card 1, 2 both cards
        const char* log;
    };
    const Moment moments[] = {
        {0, "RescanLibrarySelected"},
        {0, "path=/mnt/firstsd##############"},
        {0, "fileArray.mLen====="},
        {0, "count checkfile"},
        {0, "files new or changed"},
        {0, "progress = "},
        {0, "isSdcard="},  // the card done: its last rows are in
        {0, "sendMsgEnd:dismissView MediaScannerView"},
        {0, "MEDIA_SCANNER_END"},
        {2, "files new or changed"},
        {2, "path=/mnt/external_sd##############"},
        {2, "isSdcard="},
        {2, "sendMsgEnd:dismissView MediaScannerView"},
    };
    prepare();
    const std::string prepared = host.path() + "/prepared";
    ASSERT_EQ(0, test::runProgram({"cp", "-a", root, prepared}));
    for (const Moment& m : moments) {
        SCOPED_TRACE(std::string(m.row == 0 ? "card 1 at " : "both cards at ") + m.log);
        ASSERT_EQ(0, test::runProgram({"rm", "-rf", root}));
        ASSERT_EQ(0, test::runProgram({"cp", "-a", prepared, root}));
        // Every file of the card is newer than its row.
        ASSERT_EQ(0, test::runProgram({"find", root + "/cards/sd1/", "-type", "f", "-exec", "touch",
                                       "-d", "2030-01-01", "{}", "+"}));
        start();
        ASSERT_TRUE(onTop("PlayingView")) << player->log();
        ASSERT_TRUE(player->rescanFromSettings(m.row)) << player->log();
        ASSERT_TRUE(player->cutPowerWhenLogShows(m.log)) << player->log();
        expectQueueAndPlace("/mnt/firstsd");
        start();
        ASSERT_TRUE(onTop("PlayingView")) << player->log();
        if (player->logShows("was cut short", 3000)) {
            EXPECT_TRUE(player->logShows("MEDIA_SCANNER_END", 60000)) << player->log();
        }
        ASSERT_EQ(0, player->ctl({"quit"}));
        ASSERT_EQ(0, player->waitEnd(20000));
        expectQueueAndPlace("/mnt/firstsd");
    }
}

// What the flows read after a power cut is what the player's next start sees: a store
// left in the middle of a write (its journal still there) reads as its last commit.
TEST(CutStores, AStoreCutInTheMiddleOfAWriteReadsAsItsLastCommit) {
    test::TempDir host;
    const std::string db = host.path() + "/cut.db";
    sqlite3* handle = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &handle));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(handle,
                                      "create table t(a); with recursive n(i) as (select 1 union "
                                      "all select i+1 from n where i<20000) insert into t select "
                                      "i from n",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(handle);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A writer that spills its change to the file, then the power goes.
        sqlite3* w = nullptr;
        sqlite3_open(db.c_str(), &w);
        sqlite3_exec(w, "pragma cache_size=10; begin; update t set a=-a", nullptr, nullptr,
                     nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    struct stat st;
    ASSERT_EQ(0, stat((db + "-journal").c_str(), &st)) << "the cut left its journal";
    EXPECT_EQ(1, queryInt(db, "select min(a) from t"));
}
