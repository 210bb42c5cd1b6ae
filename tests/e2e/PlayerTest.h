// A test that starts the player on a device root of its own in a host folder and drives it
// as a finger does: the world every end-to-end flow shares.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/PlayerRun.h"
#include "tests/e2e/Touches.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace e2e {

class PlayerTest : public ::testing::Test {
protected:
    // root becomes a copy of a template root as a person who used it before left it:
    // language 0 chosen, the backlight never turned off by the idle timer.
    void copyRoot(const std::string& templateRoot) {
        ASSERT_FALSE(templateRoot.empty());
        root = host.path() + "/root";
        ASSERT_EQ(0, test::runProgram({"/bin/cp", "-a", templateRoot, root}));
        ASSERT_TRUE(storeNote(root, "system_language_id", 0));
        ASSERT_TRUE(storeNote(root, "system_backlight_off_time", -1));
    }
    // The player on root, its channel answering; audio as PlayerRun takes it.
    void start(const std::string& audio = "null") {
        player.reset(new PlayerRun(root, log, audio));
        ASSERT_TRUE(player->ready()) << player->log();
    }
    // The player again on root, each run with a log of its own (player1.log, player2.log, …)
    // so a run's lines are read apart from the runs before.
    void startRun(const std::string& audio = "null") {
        player.reset();
        log = host.path() + "/player" + S(++mRuns) + ".log";
        start(audio);
    }
    // root's card 1 made a card of its own (a serial of its own: a copied root's card is
    // another card) and read by the scan tool, after the test put its files on it.
    void scanOwnCardOne() {
        ASSERT_EQ(0, test::runProgram({binaryDir() + "/tavro-mkroot", "--out", root, "--card1",
                                       "--link-system"}));
        ASSERT_EQ(0,
                  test::runProgram({binaryDir() + "/tavro-scan", "--root", root, "/mnt/firstsd"}));
    }
    // Card 1 pulled (its rows leave the library), put into slot 2 and scanned there once
    // the question is answered yes: its songs are taken back with their ids.
    void moveCardOneToSlotTwo() {
        ASSERT_EQ(0, player->ctl({"card", "remove", "1"}));
        ASSERT_TRUE(eventually(
            [&] { return musicRows(root, "where path like '/mnt/firstsd/%'") == 0; }, 10000));
        ASSERT_TRUE(player->idle());
        ASSERT_TRUE(moveCardToSlot2(root));
        ASSERT_EQ(0, player->ctl({"card", "insert", "2"}));
        ASSERT_TRUE(onTop("SDInsertView")) << player->log();
        ASSERT_TRUE(player->idle());
        // Not waited for: the scan it starts keeps the player busy.
        ASSERT_EQ(0, player->ctl({"tap", S(kYes.x), S(kYes.y)}));
        ASSERT_TRUE(player->logShows("MEDIA_SCANNER_END", 60000)) << player->log();
        ASSERT_TRUE(player->logShows("songs taken back with their ids", 1)) << player->log();
    }
    // A tap, then the player idle again.
    void tap(int x, int y) {
        ASSERT_EQ(0, player->ctl({"tap", S(x), S(y)}));
        ASSERT_TRUE(player->idle());
    }
    void tap(Touch t) { tap(t.x, t.y); }
    // Held past the list's long-press time; lifted once the screen it opens is up.
    void longPress(int x, int y, const std::string& opens) {
        ASSERT_EQ(0, player->ctl({"touch", "down", S(x), S(y)}));
        EXPECT_TRUE(onTop(opens, 6000)) << player->topScreen();
        ASSERT_EQ(0, player->ctl({"touch", "up", S(x), S(y)}));
        ASSERT_TRUE(player->idle());
    }
    bool onTop(const std::string& className, int ms = 10000) {
        return eventually([&] { return player->topScreen() == className; }, ms);
    }

    test::TempDir host;
    std::string root;
    std::string log = host.path() + "/player.log";
    std::unique_ptr<PlayerRun> player;

private:
    int mRuns = 0;
};

// A player browsing My Music: the frame, its lists and the option screens over them.
class BrowsingTest : public PlayerTest {
protected:
    // The class of the topmost shown screen of the library's part.
    std::string top() {
        static const char* const screens[] = {"PlayingView",      "MyMusiceFrameView",
                                              "MediaView",        "MusicOptionView",
                                              "MusicGroupOption", "MusicInfoView"};
        std::vector<ViewLine> list = player->views();
        for (size_t i = list.size(); i-- > 0;) {
            if (!list[i].shown) continue;
            for (const char* s : screens)
                if (list[i].className == s) return s;
        }
        return "";
    }
    bool waitTop(const std::string& cls) {
        return eventually([&] { return top() == cls; }, 10000);
    }
    void back() { tap(40, 36); }
    // From now playing, the swipe over the cover goes back to where the library was left:
    // the frame, or the list still open on it, out of which back climbs to the frame.
    void myMusic() {
        if (top() == "PlayingView") {
            ASSERT_EQ(0, player->ctl({"swipe", "60", "400", "420", "400", "200"}));
            ASSERT_TRUE(eventually(
                [&] {
                    std::string t = top();
                    return t == "MyMusiceFrameView" || t == "MediaView";
                },
                10000))
                << player->log();
        }
        for (int level = 0; level < 6 && top() == "MediaView"; ++level) back();
        ASSERT_TRUE(waitTop("MyMusiceFrameView")) << player->log();
    }
    // One of My Music's lists, by its tile.
    void openTile(int function) {
        if (top() != "MyMusiceFrameView") myMusic();
        tap(myMusicTile(function));
        ASSERT_TRUE(waitTop("MediaView")) << player->log();
    }
    void songs() { openTile(MyMusiceFrameView::FN_SONGS); }
    void albums() { openTile(MyMusiceFrameView::FN_ALBUMS); }
    void artists() { openTile(MyMusiceFrameView::FN_ARTISTS); }
    void genres() { openTile(MyMusiceFrameView::FN_GENRES); }
    void queueList() { openTile(MyMusiceFrameView::FN_PLAYING_LIST); }
};

}  // namespace e2e
}  // namespace tavro
