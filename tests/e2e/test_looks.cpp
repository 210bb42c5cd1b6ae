// Every screen of the player photographed on the demo card, reached as a person reaches
// it: now playing and its overlays, My Music and each of its lists and option screens,
// every settings page, the dialogs. Each picture's digest is held against the one
// recorded in tests/looks/ (tests/support/LookBook.h: how to record after a change that
// is meant); the pictures and a contact sheet per walk land in build-test/tests/looks/.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "screens/settings/SettingsFrameView.h"
#include "tests/e2e/DemoRootTest.h"
#include "tests/e2e/RailArtists.h"
#include "tests/e2e/Touches.h"
#include "tests/support/ListRows.h"
#include "tests/support/LookBook.h"

using namespace tavro;
using namespace tavro::e2e;

namespace {

const Touch kBack = {40, 36};
const Touch kCover = {240, 300};
// The action buttons a tap on the cover shows.
const Touch kSongInfoButton = {80, 92};
const Touch kAddToPlaylistButton = {240, 92};
const Touch kDeleteButton = {400, 92};
// The first card's free space, which the host's file system gives.
const test::LookMask kCardFigures = {0, 218, 480, 248};

// How far a scan has come.
const test::LookMask kScanFigures = {0, 266, 480, 321};
const test::LookMask kScanBar = {31, 366, 449, 422};

class Looks : public DemoRootTest {
protected:
    void SetUp() override {
        DemoRootTest::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        book.reset(new test::LookBook(info->name()));
        if (firstStart()) {
            root = makeEmptyRoot(host.path() + "/empty");
            ASSERT_FALSE(root.empty());
        }
        prepare();
        if (HasFatalFailure()) return;
        start();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(onTop(firstStart() ? "LanguageSelectedView" : "PlayingView")) << player->log();
        ASSERT_TRUE(player->idle());
    }
    // An empty root: no card, nothing chosen yet.
    virtual bool firstStart() const { return false; }
    // What the root holds besides, before the player starts.
    virtual void prepare() {}
    void TearDown() override {
        if (book) book->finish();
    }
    // The screen of that class on top and settled, photographed under the name.
    void look(const std::string& name, const std::string& screen,
              const std::vector<test::LookMask>& masks = {}) {
        ASSERT_TRUE(onTop(screen)) << name << ": " << player->topScreen();
        ASSERT_TRUE(player->idle());
        PixelHolder shot;
        ASSERT_TRUE(take(name, screen, &shot));
        book->take(name, shot.pixels, shot.width, shot.height, masks);
    }
    // The same for a screen shown while the player works (wait-idle would wait for the
    // work's end): photographed until two pictures in a row agree outside the masks.
    void lookWhileBusy(const std::string& name, const std::string& screen,
                       const std::vector<test::LookMask>& masks) {
        ASSERT_TRUE(onTop(screen)) << name << ": " << player->topScreen();
        std::string before;
        for (int i = 0; i < 50; ++i) {
            PixelHolder shot;
            ASSERT_TRUE(take(name, screen, &shot));
            std::string now = test::lookDigest(shot.pixels, shot.width, shot.height, masks);
            if (now == before) {
                book->take(name, shot.pixels, shot.width, shot.height, masks);
                return;
            }
            before = now;
        }
        ADD_FAILURE() << name << " never settled";
    }
    // A screenshot while that screen is on top before and after it.
    bool take(const std::string& name, const std::string& screen, PixelHolder* shot) {
        const std::string file = book->folder() + "/" + name + ".shot.png";
        bool taken = player->ctl({"screenshot", file}) == 0 &&
                     BitmapFactory::decodeFile(shot, file.c_str(), 480, 800) == 1;
        std::remove(file.c_str());
        std::string top = player->topScreen();
        EXPECT_TRUE(taken) << name;
        EXPECT_EQ(screen, top) << name << ": gone before the shot";
        return taken && top == screen;
    }
    void tapRow(int row) { tap(240, test::rowCentreY(row)); }
    void back() { tap(kBack); }
    // Back (a sideways swipe closes an option screen), as often as it takes (up to five
    // times) to reach that screen.
    void backTo(const std::string& screen) {
        for (int i = 0; i < 5 && player->topScreen() != screen; ++i) {
            const std::string top = player->topScreen();
            if (top == "MusicOptionView" || top == "MusicGroupOption" ||
                top == "PlaylistOperateView")
                swipe(400, 700, 100, 700);
            else
                back();
        }
        ASSERT_TRUE(onTop(screen)) << player->topScreen();
    }
    void swipe(int x0, int y0, int x1, int y1) {
        ASSERT_EQ(0, player->ctl({"swipe", S(x0), S(y0), S(x1), S(y1), "300"}));
        ASSERT_TRUE(player->idle());
    }
    // Held past the long-press time; photographed before the finger lifts.
    void longPress(Touch t, const std::string& name, const std::string& opens) {
        ASSERT_EQ(0, player->ctl({"touch", "down", S(t.x), S(t.y)}));
        ASSERT_TRUE(onTop(opens, 6000)) << name << ": " << player->topScreen();
        ASSERT_EQ(0, player->ctl({"touch", "up", S(t.x), S(t.y)}));
        look(name, opens);
    }
    void key(const char* name, const char* how, const char* ms = nullptr) {
        std::vector<std::string> command = {"key", name, how};
        if (ms != nullptr) command.push_back(ms);
        ASSERT_EQ(0, player->ctl(command));
    }
    void openMyMusic() {
        swipe(60, 300, 420, 300);
        look("my-music", "MyMusiceFrameView");
    }
    void openSettings() {
        swipe(400, 300, 100, 300);
        ASSERT_TRUE(onTop("SettingsFrameView")) << player->topScreen();
    }
    void tapSetting(int code) {
        const FrameTile* t = SettingsFrameView::tileFor(code);
        ASSERT_NE(nullptr, t);
        tap(Touch{t->x + t->width / 2, t->y + t->height / 2});
    }

    std::unique_ptr<test::LookBook> book;
};

TEST_F(Looks, NowPlaying) {
    look("now-playing", "PlayingView");
    tap(kCover);
    look("now-playing-actions", "PlayingView");
    tap(kSongInfoButton);
    look("song-information", "MusicInfoView");
    back();
    tap(kAddToPlaylistButton);
    look("my-playlist", "PlaylistViewHome");
    back();
    tap(kDeleteButton);
    look("delete-question", "MessageView");
    tap(kNo);
    ASSERT_TRUE(onTop("PlayingView"));
    tap(kCover);
    look("now-playing-bare", "PlayingView");
    tap(kCover);
    swipe(240, 30, 240, 400);
    look("drop-down", "DropDownView");
    swipe(240, 700, 240, 300);
    ASSERT_TRUE(onTop("PlayingView"));
    key("volup", "tap");
    look("volume", "VolumeView");
    ASSERT_TRUE(onTop("PlayingView"));
    key("play", "hold", "2300");
    look("lock", "LockView");
    swipe(60, 617, 478, 617);
    ASSERT_TRUE(onTop("PlayingView"));
}

TEST_F(Looks, MyMusic) {
    openMyMusic();
    struct List {
        const char* name;
        int tile;
    } lists[] = {
        {"queue", MyMusiceFrameView::FN_PLAYING_LIST},  {"songs", MyMusiceFrameView::FN_SONGS},
        {"artists", MyMusiceFrameView::FN_ARTISTS},     {"albums", MyMusiceFrameView::FN_ALBUMS},
        {"playlists", MyMusiceFrameView::FN_PLAYLISTS}, {"genres", MyMusiceFrameView::FN_GENRES},
    };
    for (const List& l : lists) {
        tap(myMusicTile(l.tile));
        look(l.name, "MediaView");
        back();
        ASSERT_TRUE(onTop("MyMusiceFrameView")) << l.name;
    }
    // The search screen: empty, what "te" finds, and nothing found.
    tap(myMusicTile(MyMusiceFrameView::FN_SEARCH));
    look("search", "SearchView");
    tap(searchKey(L't'));
    tap(searchKey(L'e'));
    look("search-results", "SearchView");
    tap(searchKey(L'q'));
    look("search-nothing", "SearchView");
    back();
    ASSERT_TRUE(onTop("MyMusiceFrameView"));
    // A song's options, its information, the playlists to add it to (one made there).
    tap(myMusicTile(MyMusiceFrameView::FN_SONGS));
    longPress(Touch{240, test::rowCentreY(0)}, "song-options", "MusicOptionView");
    tap(songOption(MusicOptionView::FN_INFORMATION));
    look("song-options-information", "MusicInfoView");
    backTo("MediaView");
    longPress(Touch{240, test::rowCentreY(0)}, "song-options-again", "MusicOptionView");
    tap(songOption(MusicOptionView::FN_ADD_TO_PLAYLIST));
    look("song-options-my-playlist", "PlaylistViewHome");
    tap(Touch{80, 152});
    look("my-playlist-one", "PlaylistViewHome");
    tap(Touch{80, 152});
    backTo("MediaView");
    longPress(Touch{240, test::rowCentreY(0)}, "song-options-once-more", "MusicOptionView");
    tap(songOption(MusicOptionView::FN_DELETE));
    look("song-options-delete-question", "MessageView");
    tap(kNo);
    backTo("MyMusiceFrameView");
    // An artist, its albums, an album's songs; an artist's options.
    tap(myMusicTile(MyMusiceFrameView::FN_ARTISTS));
    tapRow(0);
    look("artist-albums", "MediaView");
    tapRow(0);
    look("artist-album-songs", "MediaView");
    back();
    back();
    longPress(Touch{240, test::rowCentreY(0)}, "artist-options", "MusicGroupOption");
    backTo("MyMusiceFrameView");
    // The albums sorted, an album's songs.
    tap(myMusicTile(MyMusiceFrameView::FN_ALBUMS));
    tap(Touch{470, 36});
    look("albums-sort", "MediaView");
    tap(Touch{470, 36});
    tapRow(0);
    look("album-songs", "MediaView");
    backTo("MyMusiceFrameView");
    // A genre's songs.
    tap(myMusicTile(MyMusiceFrameView::FN_GENRES));
    tapRow(0);
    look("genre-songs", "MediaView");
    backTo("MyMusiceFrameView");
    // A playlist's operations and its members.
    tap(myMusicTile(MyMusiceFrameView::FN_PLAYLISTS));
    longPress(Touch{80, 152}, "playlist-operations", "PlaylistOperateView");
    backTo("MediaView");
    tap(Touch{80, 152});
    look("playlist-songs", "MediaView");
    backTo("MyMusiceFrameView");
    // The folders: the cards, a card's folders, a folder's songs.
    tap(myMusicTile(MyMusiceFrameView::FN_FOLDERS));
    look("folders", "FinderView");
    tapRow(0);
    look("folders-card", "FinderView");
    tapRow(0);
    look("folders-folder", "FinderView");
}

// The History screen and its three lists: everything added at once, nothing played yet.
// The root is made by more than one scan step; the same first-seen moment for every song
// keeps Recently added from following whichever second each step fell in.
class HistoryLooks : public Looks {
protected:
    void prepare() override {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open((root + "/data/tavro.db").c_str(), &db));
        int rc = sqlite3_exec(db, "update songstats set firstseen=1798761600", nullptr, nullptr,
                              nullptr);
        sqlite3_close(db);
        ASSERT_EQ(SQLITE_OK, rc);
    }
};

TEST_F(HistoryLooks, History) {
    swipe(60, 300, 420, 300);
    ASSERT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
    tap(myMusicTile(MyMusiceFrameView::FN_HISTORY));
    look("history", "MusicHistoryView");
    struct List {
        const char* name;
        int tile;
    } lists[] = {
        {"recently-added", MusicHistoryView::FN_RECENTLY_ADDED},
        {"most-played-none", MusicHistoryView::FN_MOST_PLAYED},
        {"never-played", MusicHistoryView::FN_NEVER_PLAYED},
    };
    for (const List& l : lists) {
        tap(historyTile(l.tile));
        look(l.name, "MediaView");
        back();
        ASSERT_TRUE(onTop("MusicHistoryView")) << l.name;
    }
    back();
    EXPECT_TRUE(onTop("MyMusiceFrameView")) << player->topScreen();
}

TEST_F(Looks, Settings) {
    openSettings();
    look("settings", "SettingsFrameView");
    struct Page {
        const char* name;
        int tile;
        const char* screen;
    } pages[] = {
        {"equaliser", SettingsFrameView::FN_EQUALISER, "EqView"},
        {"balance", SettingsFrameView::FN_BALANCE, "BalanceView"},
        {"gapless", SettingsFrameView::FN_GAPLESS, "OptionView"},
        {"gain", SettingsFrameView::FN_GAIN, "OptionView"},
        {"music-information", SettingsFrameView::FN_MUSIC_INFO, "MusicInfoView"},
        {"usb-mode", SettingsFrameView::FN_USB_MODE, "OptionView"},
        {"play-mode", SettingsFrameView::FN_PLAY_MODE, "OptionView"},
        {"digital-filter", SettingsFrameView::FN_FILTER, "OptionView"},
        {"system", SettingsFrameView::FN_SYSTEM, "OptionView"},
    };
    for (const Page& p : pages) {
        tapSetting(p.tile);
        look(p.name, p.screen);
        if (p.tile == SettingsFrameView::FN_SYSTEM) break;
        back();
        ASSERT_TRUE(onTop("SettingsFrameView")) << p.name;
    }
    // The system page's rows.
    enum { ROW_LANGUAGE, ROW_BRIGHTNESS, ROW_TIMERS, ROW_RESCAN, ROW_INFORMATION, ROW_RESET };
    tapRow(ROW_LANGUAGE);
    look("language", "OptionView");
    back();
    tapRow(ROW_BRIGHTNESS);
    look("brightness-wallpaper", "BrightnessView");
    back();
    tapRow(ROW_TIMERS);
    look("timers", "OptionView");
    const char* timers[] = {"backlight-off", "auto-power-off", "sleep-timer"};
    for (int row = 0; row < 3; ++row) {
        tapRow(row);
        look(timers[row], "OptionView");
        back();
    }
    back();
    tapRow(ROW_RESCAN);
    look("rescan", "OptionView");
    back();
    tapRow(ROW_INFORMATION);
    look("system-information", "SystemInfoView", {kCardFigures});
    back();
    tapRow(ROW_RESET);
    look("factory-reset-question", "MessageView");
    tap(kNo);
    ASSERT_TRUE(onTop("OptionView"));
    // The ReplayGain pages, below the gapless page.
    back();
    ASSERT_TRUE(onTop("SettingsFrameView"));
    tapSetting(SettingsFrameView::FN_GAPLESS);
    tapRow(4);
    look("replaygain", "OptionView");
    const char* gainPages[] = {"replaygain-mode", "replaygain-preamp", "replaygain-untagged",
                               "replaygain-clip-prevention"};
    for (int row = 0; row < 4; ++row) {
        tapRow(row);
        look(gainPages[row], "OptionView");
        back();
    }
}

TEST_F(Looks, Dialogs) {
    // Enough songs on the second card that a scan of its folder is seen under way.
    ASSERT_TRUE(songCopies(root + "/cards/sd2/Copies", 600));
    ASSERT_EQ(0, player->ctl({"card", "insert", "2"}));
    look("card-inserted", "SDInsertView");
    tap(kNo);
    ASSERT_TRUE(onTop("PlayingView"));
    ASSERT_EQ(0, player->ctl({"usb-cable", "connect"}));
    look("usb", "USBView");
    ASSERT_EQ(0, player->ctl({"usb-cable", "disconnect"}));
    ASSERT_TRUE(onTop("PlayingView"));
    // A song of a folder the library does not hold: its folder is scanned first.
    swipe(60, 300, 420, 300);
    tap(myMusicTile(MyMusiceFrameView::FN_FOLDERS));
    tapRow(1);
    look("folders-second-card", "FinderView");
    tapRow(0);
    look("folders-unscanned", "FinderView");
    ASSERT_EQ(0, player->ctl({"tap", "240", S(test::rowCentreY(0))}));
    lookWhileBusy("scanner", "MediaScannerView", {kScanFigures, kScanBar});
    ASSERT_TRUE(eventually([&] { return player->topScreen() != "MediaScannerView"; }, 60000));
}

// The letter rails of the artists and the songs lists in the alphabet of a UI language:
// each list, the finger held on a letter with the large letter shown, the list after the
// lift.
class RailLooks : public Looks {
protected:
    virtual const RailWorld& world() const = 0;
    void prepare() override { ASSERT_TRUE(makeRailWorld(root, world())); }
    void TearDown() override {
        Looks::TearDown();
        gCollation.setLanguage(0);
    }
    void rails() {
        openMyMusic();
        const Touch held = railPoint(world().language, world().letter);
        ASSERT_GE(held.y, 0);
        const struct {
            const char* name;
            int tile;
        } lists[] = {{"artists", MyMusiceFrameView::FN_ARTISTS},
                     {"songs", MyMusiceFrameView::FN_SONGS}};
        for (const auto& l : lists) {
            tap(myMusicTile(l.tile));
            look(l.name, "MediaView");
            ASSERT_EQ(0, player->ctl({"touch", "down", S(held.x), S(held.y)}));
            look(std::string(l.name) + "-rail-held", "MediaView");
            ASSERT_EQ(0, player->ctl({"touch", "up", S(held.x), S(held.y)}));
            look(std::string(l.name) + "-rail-jumped", "MediaView");
            back();
            ASSERT_TRUE(onTop("MyMusiceFrameView")) << l.name;
        }
    }
};

class RussianLooks : public RailLooks {
protected:
    const RailWorld& world() const override { return kRussianRail; }
};

class JapaneseLooks : public RailLooks {
protected:
    const RailWorld& world() const override { return kJapaneseRail; }
};

TEST_F(RussianLooks, RussianRails) {
    rails();
}

TEST_F(JapaneseLooks, JapaneseRails) {
    rails();
}

class FirstLooks : public Looks {
protected:
    bool firstStart() const override { return true; }
};

TEST_F(FirstLooks, FirstStart) {
    look("choose-language", "LanguageSelectedView");
    tapRow(0);
    look("now-playing-empty", "PlayingView");
    swipe(60, 300, 420, 300);
    look("my-music-empty", "MyMusiceFrameView");
}

}  // namespace
