// The music home and the option screens on the real loop: the seven tiles open their
// lists, the frame comes back when a list closes and gives way to now playing; a song's
// options play it, show its information, delete it (file, rows and queue entries, the
// playing song stopped first) or take it out of a playlist; a group's options play and
// delete the whole group; a sideways swipe closes the options; how the tiles look.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/ViewManager.h"
#include "library/MediaProvider.h"
#include "library/SongStats.h"
#include "library/UserPlaylists.h"
#include "playback/MediaPlayerService.h"
#include "screens/folders/FinderView.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicGroupOption.h"
#include "screens/library/MusicInfoView.h"
#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/shell/Player.h"
#include "tests/screens/test_playing_fixture.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// The x of a finger on each answer of the delete question; tapAndAnswer() presses both at y 460.
const int kYes = 130;
const int kNo = 340;

// The centre of a tile of a table.
Point centre(const FrameTile& t) {
    return Point(t.x + t.width / 2, t.y + t.height / 2);
}

class Options : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        setenv("TAVRO_AUDIO_PACE", "1", 1);
        // Four seconds long, which agrees with the 4000 ms that add() writes into a row by
        // default.
        tone = audioFixture("options_tone.flac",
                            {"-f", "lavfi", "-i", "sine=frequency=550:duration=4", "-c:a", "flac"});
    }
    // The player keeps these screens after they close, so they are deleted here, before the base
    // fixture goes. Each pointer is cleared so that the next test does not find a deleted screen.
    void TearDown() override {
        delete gPlayer.mMusicOptionView;
        gPlayer.mMusicOptionView = nullptr;
        delete gPlayer.mMusicGroupOption;
        gPlayer.mMusicGroupOption = nullptr;
        delete gPlayer.mMusicInfoView;
        gPlayer.mMusicInfoView = nullptr;
        delete gPlayer.mMyMusicFrameView;
        gPlayer.mMyMusicFrameView = nullptr;
        PlayingTest::TearDown();
    }
    // A song file under /mnt/firstsd/Options with its row; answers the row.
    MediaInfo add(const std::string& name, int iscue = 0, int cuestart = 0,
                  const std::string& folder = "/mnt/firstsd/Options/", const std::string& file = "",
                  int durationMs = 4000) {
        std::string path = folder + name;
        std::string host = world.root.at(path);
        makeDirs(host.substr(0, host.rfind('/')));
        // The file is written only the first time. Several cue tracks with one name thus share one
        // file and differ in their rows alone.
        if (access(host.c_str(), F_OK) != 0) writeFile(host, readFile(file.empty() ? tone : file));
        std::string title = name.substr(0, name.rfind('.'));
        // The start is added to a cue track's title to tell the tracks of a file apart:
        // "concert.flac" from 240000 becomes "concert 240000", while "a.flac" is just "a".
        if (iscue) title += " " + std::to_string(cuestart);
        int id = world.addSong(path, title, durationMs, "(null)", iscue, cuestart);
        MediaInfo m;
        // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
        // return void.
        EXPECT_EQ(1, gMediaProvider.getMusicById(&m, id));
        return m;
    }
    bool fileThere(const MediaInfo& m) { return access(world.root.at(m.path).c_str(), F_OK) == 0; }
    // Counts by path and not by id, so all cue tracks of a file are counted together: three tracks
    // of one sheet give 3.
    long long rowsOf(const MediaInfo& m) {
        MusicArray found;
        std::string where = std::string("where path='") + m.path + "'";
        return gMediaProvider.queryMusic(where.c_str(), &found);
    }
    View* top() { return gViewManager.mViewZAxis.getTopRoot(); }
    // The view on top is v or inside it (a frame's lists are its children).
    bool onTop(View* v) {
        // A null view answers false, so a list that was never opened fails the check without being
        // looked up.
        ViewZAxis& stack = gViewManager.mViewZAxis;
        return v != nullptr && stack.isDescendant(stack.getTop(), v);
    }
    void tapTile(const FrameTile& t) {
        Point p = centre(t);
        tap(p.x, p.y);
    }
    // Taps the tile, then answers the question that comes up with a finger at x.
    void tapAndAnswer(const FrameTile& t, int x) {
        press(0, 0);  // the reader exists before the finger's thread uses it
        release(0, 0);
        idle();
        std::atomic<bool> done{false};
        // The tap on the tile may not come back until the question is answered, so a second thread
        // gives the answer and has to be started before the tap. It waits for the question for at
        // most 60000 rounds and then presses in any case, so the join below cannot wait forever.
        // The join also keeps the locals captured by reference alive for as long as the thread
        // uses them.
        std::thread finger([&] {
            for (int i = 0; i < 60000 && !gPlayer.mMessageViewShow; ++i) tavro::sleep(1);
            // The flag can be set a little before the question is ready for a finger, hence the
            // short pause.
            tavro::sleep(50);
            press(x, 460);
            release(x, 460);
            done = true;
        });
        tapTile(t);
        finger.join();
        EXPECT_TRUE(done.load());
        idle();
    }
    std::vector<std::string> queueTitles() {
        std::vector<std::string> out;
        for (int i = 0; i < gPlayinglist->getCount(); ++i)
            out.push_back(gPlayinglist->getItem(i)->title);
        return out;
    }
    std::string currentTitle() {
        // With nothing current there is no item, and the title reads as "".
        MediaInfo* m = gPlayinglist->getPlayingItem();
        return m != nullptr ? m->title : "";
    }

    std::string tone;
};

// Looks the tile up by its code, since its position in the table need not equal the code. An
// unknown code gives the first tile, so the reference is valid in every case. Only the plain
// layout is searched; the one for a song with a saved place has a table of its own.
const FrameTile& songTile(int function) {
    for (const FrameTile& t : MusicOptionView::kTiles)
        if (t.code == function) return t;
    return MusicOptionView::kTiles[0];
}

// The same lookup in the group screen's table; the function codes of the two screens are separate
// sets.
const FrameTile& groupTile(int function) {
    for (const FrameTile& t : MusicGroupOption::kTiles)
        if (t.code == function) return t;
    return MusicGroupOption::kTiles[0];
}

TEST_F(Options, EachMusicTileOpensItsListAndTheFrameComesBackWhenTheListCloses) {
    struct Case {
        int function;
        int mode;
    };
    // The folders tile is left out, as it opens a FinderView and not a MediaView; the next test
    // covers it.
    const Case cases[] = {
        {MyMusiceFrameView::FN_PLAYING_LIST, MediaView::MODE_PLAYING},
        {MyMusiceFrameView::FN_SONGS, MediaView::MODE_SONGS},
        {MyMusiceFrameView::FN_ARTISTS, MediaView::MODE_ARTISTS},
        {MyMusiceFrameView::FN_ALBUMS, MediaView::MODE_ALBUMS},
        {MyMusiceFrameView::FN_PLAYLISTS, MediaView::MODE_PLAYLISTS},
        {MyMusiceFrameView::FN_GENRES, MediaView::MODE_GENRES},
    };
    add("one.flac");
    gPlayer.showMyMusiceFrameView();
    idle();
    MyMusiceFrameView* frame = gPlayer.mMyMusicFrameView;
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(frame, top());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Here the function code is used directly as the index, so the frame's table must stay in
        // the order of its codes.
        tapTile(MyMusiceFrameView::kTiles[c.function]);
        MediaView* browser = frame->mediaView();
        ASSERT_NE(nullptr, browser);
        EXPECT_EQ(c.mode, browser->mode());
        EXPECT_TRUE(onTop(browser));
        EXPECT_EQ(browser, frame->subScreen());
        // The browser leaves from its top list: the frame deletes it and shows again.
        gMessageQueue.postMessage(browser, VM_DESTROY, 0, 0);
        idle();
        EXPECT_EQ(nullptr, frame->mediaView());
        EXPECT_EQ(nullptr, frame->subScreen());
        EXPECT_EQ(frame, top());
    }
}

TEST_F(Options, TheFolderBrowserKeepsItsPlaceBetweenVisitsAndNowPlayingIsASwipeAway) {
    gPlayer.showMyMusiceFrameView();
    idle();
    MyMusiceFrameView* frame = gPlayer.mMyMusicFrameView;
    tapTile(MyMusiceFrameView::kTiles[MyMusiceFrameView::FN_FOLDERS]);
    FinderView* finder = frame->finderView();
    ASSERT_NE(nullptr, finder);
    EXPECT_TRUE(onTop(finder));
    EXPECT_STREQ(L"Finder View", finder->getText());
    // Leaves the starting folder, so that a browser built afresh or reset on return would show
    // other rows.
    finder->fillDirectoryFile("/mnt/firstsd");
    std::vector<std::string> shown;
    for (const FinderRow& r : finder->rows()) shown.push_back(r.name);
    // Two empty lists would also be equal, so the comparison below needs at least one row to mean
    // anything.
    ASSERT_FALSE(shown.empty());
    // Away to now playing and back: the same folder.
    gPlayer.showPlayingView();
    idle();
    EXPECT_EQ(view, top());
    gPlayer.showMyMusiceFrameView();
    idle();
    // Being covered by now playing must not destroy the browser: the frame still holds the same
    // object. Only the VM_DESTROY below ends it and brings the frame itself back on top.
    EXPECT_EQ(finder, frame->finderView());
    EXPECT_TRUE(onTop(finder));
    std::vector<std::string> again;
    for (const FinderRow& r : finder->rows()) again.push_back(r.name);
    EXPECT_EQ(shown, again);
    gMessageQueue.postMessage(finder, VM_DESTROY, 0, 0);
    idle();
    ASSERT_EQ(frame, top());

    // The back corner and a swipe to the left return to now playing; to the right not.
    tap(40, 40);
    EXPECT_EQ(view, top());
    gPlayer.showMyMusiceFrameView();
    idle();
    // The finger moves 300 pixels to the left, from 400 to 100. The drag further down is its
    // mirror image and must leave the frame where it is.
    drag(400, 150, 100, 150, 4);
    EXPECT_EQ(view, top());
    gPlayer.showMyMusiceFrameView();
    idle();
    drag(100, 150, 400, 150, 4);
    EXPECT_EQ(frame, top());
}

TEST_F(Options, PlayStartsTheSongAndShowsNowPlaying) {
    MediaInfo a = add("a.flac"), b = add("b.flac");
    // The queue holds only the first song. Playing the second must add it behind and make it
    // current, so "a" and "b" are expected; a replaced queue would hold "b" alone.
    queue({a._id}, 0);
    gPlayer.showMusicOptionView(&b);
    idle();
    ASSERT_EQ(gPlayer.mMusicOptionView, top());
    tapTile(songTile(MusicOptionView::FN_PLAY));
    EXPECT_EQ(view, top());
    EXPECT_EQ("b", currentTitle());
    std::vector<std::string> want = {"a", "b"};
    EXPECT_EQ(want, queueTitles());
    EXPECT_TRUE(runUntil([&] { return playing(); }, 5000));
    EXPECT_EQ("b", title());
}

TEST_F(Options, AChapterWithAPlaceOfItsOwnAlsoPlaysFromTheStart) {
    // The usual four-second tone is too short here: the saved place is at 9000 ms, and playback
    // later has to run past 2000 with room to spare.
    const std::string twelve =
        audioFixture("options_chapter.flac",
                     {"-f", "lavfi", "-i", "sine=frequency=330:duration=12", "-c:a", "flac"});
    MediaInfo chapter = add("one.flac", 0, 0, "/mnt/firstsd/Audiobooks/Book/", twelve, 12000);
    // Joins a card name and the path in each row, giving
    // "1A2B-3C4D:/mnt/firstsd/Audiobooks/Book/one.flac" here. It has to follow add(), because an
    // update reaches only the rows that already exist.
    gMediaProvider.exec("update music set cardpath='1A2B-3C4D:'||path", nullptr, nullptr);
    queue({chapter._id}, 0);
    // Opens the options and answers how many tiles they show. The screen stays open, so each use
    // must be followed by a dismissal or a tap on a tile that closes it.
    auto options = [&] {
        gPlayer.showMusicOptionView(&chapter);
        idle();
        EXPECT_EQ(gPlayer.mMusicOptionView, top());
        return gPlayer.mMusicOptionView->tileCount();
    };
    // With a saved place the screen uses another table of tiles, so the position must come from
    // that one and not from songTile(). If no tile has the code nothing is tapped, the options
    // stay on top and the check below fails.
    auto tapPlaceTile = [&](int function) {
        for (const FrameTile& t : MusicOptionView::kPlaceTiles)
            if (t.code == function) tapTile(t);
        EXPECT_EQ(view, top());
    };
    auto position = [] { return gPlayinglist->service()->getCurrentPosition(); };
    // No place yet: the four tiles.
    EXPECT_EQ(MusicOptionView::kTileCount, options());
    gPlayer.dismissMusicOptionView();
    idle();

    // Nine of the twelve seconds, far from the beginning: a position under 1500 afterwards can
    // only mean that the place was not used. Starting over must also set the stored place back to
    // 0.
    SongStats(&gMediaProvider).setPlace(chapter, 9000);
    EXPECT_EQ(MusicOptionView::kPlaceTileCount, options());
    tapPlaceTile(MusicOptionView::FN_PLAY_FROM_START);
    EXPECT_TRUE(runUntil([&] { return playing(); }, 5000));
    EXPECT_LT(position(), 1500);
    SongFigures figures;
    ASSERT_EQ(1, SongStats(&gMediaProvider).figuresOf(chapter, &figures));
    EXPECT_EQ(0, figures.place);

    // Playing past its first second: "play" lets it go on.
    ASSERT_TRUE(runUntil([&] { return position() > 2000; }, 8000));
    EXPECT_EQ(MusicOptionView::kPlaceTileCount, options());
    // Read before the tap and already above 2000, so a restart from the beginning would show up as
    // a smaller position.
    const int before = position();
    tapPlaceTile(MusicOptionView::FN_PLAY);
    EXPECT_TRUE(playing());
    EXPECT_GE(position(), before);
}

TEST_F(Options, InformationShowsTheSongAsTheLibraryHoldsItNow) {
    MediaInfo a = add("info.flac");
    // The copy keeps the row's id but carries another title. The information screen must show
    // "info", the title in the library, which proves that the song is read again and not passed on
    // from the options.
    MediaInfo stale = a;
    stale.setText(&MediaInfo::title, "an old title");
    gPlayer.showMusicOptionView(&stale);
    idle();
    tapTile(songTile(MusicOptionView::FN_INFORMATION));
    ASSERT_NE(nullptr, gPlayer.mMusicInfoView);
    EXPECT_EQ(gPlayer.mMusicInfoView, top());
    EXPECT_STREQ("info", gPlayer.mMusicInfoView->musicInfo().title);
    EXPECT_NE(gPlayer.mMusicOptionView, top());
}

TEST_F(Options, DeleteAsksThenTakesTheFileItsRowsAndItsEntriesStoppingItFirst) {
    MediaInfo a = add("keep.flac"), b = add("gone.flac");
    // The second entry is the current one, so the song about to be deleted is the one that plays.
    queue({a._id, b._id}, 1);
    gPlayinglist->play();
    ASSERT_TRUE(runUntil([&] { return playing(); }, 5000));

    gPlayer.showMusicOptionView(&b);
    idle();
    // First the refusal: the file, both queue entries and the playback must be untouched. The
    // options are then opened anew for the real deletion.
    tapAndAnswer(songTile(MusicOptionView::FN_DELETE), kNo);
    EXPECT_TRUE(fileThere(b));
    EXPECT_TRUE(playing());
    EXPECT_EQ(2, gPlayinglist->getCount());

    gPlayer.showMusicOptionView(&b);
    idle();
    tapAndAnswer(songTile(MusicOptionView::FN_DELETE), kYes);
    EXPECT_FALSE(fileThere(b));
    EXPECT_EQ(0, rowsOf(b));
    // Playback must stop altogether, and not go on with the song that is left in the queue.
    EXPECT_FALSE(playing());
    std::vector<std::string> want = {"keep"};
    EXPECT_EQ(want, queueTitles());
    EXPECT_TRUE(fileThere(a));
    EXPECT_NE(gPlayer.mMusicOptionView, top());
}

TEST_F(Options, DeletingAPlaylistMemberOnlyTakesItOutOfThePlaylist) {
    MediaInfo a = add("member.flac");
    int list = gUserPlaylists.newPlaylist("Options list");
    ASSERT_GT(list, 0);
    // The playlist refers to its songs by md5 and not by row id; 0 means the entry was added.
    ASSERT_EQ(0, gUserPlaylists.insertToPlaylist(list, a.md5));
    // The type and the list id tell the screen where the song was opened from. Without them the
    // same tile deletes the file, as the test before this one shows.
    gPlayer.showMusicOptionView(&a, OPERATE_TYPE_MUSIC_PLAYLIST, list);
    idle();
    tapAndAnswer(songTile(MusicOptionView::FN_DELETE), kYes);
    EXPECT_EQ(0, gUserPlaylists.countMember(list, a.md5));
    EXPECT_TRUE(fileThere(a));
    EXPECT_EQ(1, rowsOf(a));
    gUserPlaylists.delPlaylist(list);
}

TEST_F(Options, DeletingOneCueTrackFromAPlaylistKeepsTheFilesOtherTracks) {
    // Three rows on one file; braced initialisers run from left to right, so the rows are added in
    // the order of their starts. The starts of 4 and 9 minutes lie beyond the short tone, which
    // does not matter as nothing is played.
    MediaInfo tracks[] = {add("concert.flac", 1, 0), add("concert.flac", 1, 240000),
                          add("concert.flac", 1, 540000)};
    int list = gUserPlaylists.newPlaylist("Cue list");
    ASSERT_GT(list, 0);
    // The whole file, as an imported m3u names it.
    ASSERT_EQ(0, gUserPlaylists.insertToPlaylist(list, tracks[0].md5));
    gPlayer.showMusicOptionView(&tracks[1], OPERATE_TYPE_MUSIC_PLAYLIST, list);
    idle();
    tapAndAnswer(songTile(MusicOptionView::FN_DELETE), kYes);
    // One inserted md5 stood for all three tracks. Taking out the middle one must leave the first
    // and the last in order, with the file and its three rows still there.
    MusicArray left;
    gUserPlaylists.queryPlaylistSongs(list, &left);
    ASSERT_EQ(2, left.count());
    EXPECT_EQ(tracks[0]._id, left.get(0)->_id);
    EXPECT_EQ(tracks[2]._id, left.get(1)->_id);
    EXPECT_TRUE(fileThere(tracks[1]));
    EXPECT_EQ(3, rowsOf(tracks[1]));

    gPlayer.showMusicOptionView(&tracks[2], OPERATE_TYPE_MUSIC_PLAYLIST, list);
    idle();
    tapAndAnswer(songTile(MusicOptionView::FN_DELETE), kYes);
    // Emptied first, so that the count below covers only the new query.
    left.clear();
    gUserPlaylists.queryPlaylistSongs(list, &left);
    ASSERT_EQ(1, left.count());
    EXPECT_EQ(tracks[0]._id, left.get(0)->_id);
    gUserPlaylists.delPlaylist(list);
}

TEST_F(Options, ASidewaysSwipeClosesTheOptionsWithoutActing) {
    MediaInfo a = add("swiped.flac");
    for (bool group : {false, true}) {
        SCOPED_TRACE(group ? "group" : "song");
        MusicArray songs;
        songs.add(a);
        if (group)
            gPlayer.showMusicGroupOption(songs);
        else
            gPlayer.showMusicOptionView(&a);
        idle();
        View* options = top();
        // Makes sure the options did open; otherwise finding now playing on top after the swipe
        // would prove nothing.
        ASSERT_NE(view, options);
        // Across the play tile: no tap, a swipe.
        drag(60, 300, 300, 300, 4);
        EXPECT_EQ(view, top());
        EXPECT_FALSE(playing());
        // The old pointer is only compared here and never followed.
        EXPECT_NE(options, top());
    }
}

TEST_F(Options, GroupPlayQueuesTheGroupInOrderAndStartsTheFirst) {
    MediaInfo a = add("g1.flac"), b = add("g2.flac"), c = add("g3.flac"), other = add("other.flac");
    queue({other._id}, 0);
    MusicArray group;
    // The order g2, g1, g3 is neither that of adding nor that of the titles, so any sorting on the
    // way would show. Unlike a single song, a group replaces the queue: "other" must be gone.
    for (const MediaInfo* m : {&b, &a, &c}) group.add(*m);
    gPlayer.showMusicGroupOption(group);
    idle();
    ASSERT_EQ(gPlayer.mMusicGroupOption, top());
    EXPECT_EQ(3, gPlayer.mMusicGroupOption->songs().count());
    tapTile(groupTile(MusicGroupOption::FN_PLAY));
    std::vector<std::string> want = {"g2", "g1", "g3"};
    EXPECT_EQ(want, queueTitles());
    EXPECT_EQ("g2", currentTitle());
    EXPECT_TRUE(runUntil([&] { return playing(); }, 5000));
    EXPECT_NE(gPlayer.mMusicGroupOption, top());

    // An empty group plays nothing and leaves the queue alone.
    gPlayer.showMusicGroupOption(MusicArray());
    idle();
    tapTile(groupTile(MusicGroupOption::FN_PLAY));
    EXPECT_EQ(want, queueTitles());
}

TEST_F(Options, GroupDeleteTakesEveryFileOnceAndKeepsTheRest) {
    // Both cue tracks lie on one file, so the second one meets a file that is already deleted, and
    // that must not stop the rest. Four entries are queued, and only "d2", which is not in the
    // group, may remain.
    MediaInfo a = add("d1.flac"), cue1 = add("sheet.flac", 1, 0), cue2 = add("sheet.flac", 1, 2000);
    MediaInfo keep = add("d2.flac");
    queue({a._id, cue1._id, cue2._id, keep._id}, 0);
    MusicArray group;
    for (const MediaInfo* m : {&a, &cue1, &cue2}) group.add(*m);
    gPlayer.showMusicGroupOption(group);
    idle();
    tapAndAnswer(groupTile(MusicGroupOption::FN_DELETE), kYes);
    EXPECT_FALSE(fileThere(a));
    EXPECT_FALSE(fileThere(cue1));
    EXPECT_EQ(0, rowsOf(a));
    EXPECT_EQ(0, rowsOf(cue1));
    EXPECT_TRUE(fileThere(keep));
    std::vector<std::string> want = {"d2"};
    EXPECT_EQ(want, queueTitles());
}

TEST_F(Options, TilesAreDarkUntilPressedAndTheScreenBelowShowsThroughDimmed) {
    MediaInfo a = add("look.flac");
    idle();
    // Taken before the options open, as the measure for the dimming below.
    const uint32_t below = pixel(240, 200);
    gPlayer.showMusicOptionView(&a);
    idle();
    const FrameTile& play = songTile(MusicOptionView::FN_PLAY);
    // The mask drops the top byte, so only the three colour channels are compared.
    auto rgb = [&](int x, int y) { return pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(0x0F0F0Fu, rgb(play.x + 5, play.y + 5));
    // The outermost column is the tile's lighter border; five pixels further in lies the dark
    // fill.
    EXPECT_EQ(0x525252u, rgb(play.x, play.y + 5));
    // Outside the tiles the screen below is dimmed, not hidden.
    uint32_t dim = rgb(240, 200);
    // Goes channel by channel: each may keep at most a third of its brightness, plus one for
    // rounding. A channel of 255 below may thus be at most 86 here.
    for (int shift : {0, 8, 16})
        EXPECT_LE((dim >> shift) & 0xFF, ((below >> shift) & 0xFF) / 3 + 1) << std::hex << dim;
    press(centre(play).x, centre(play).y);
    idle();
    // The finger is still down. The light fill is set in from the edge, so two pixels inside the
    // tile the dark colour remains.
    EXPECT_EQ(0x969696u, rgb(play.x + 5, play.y + 5));
    EXPECT_EQ(0x0F0F0Fu, rgb(play.x + 2, play.y + 20));
    // The finger lifts far to the side: a swipe, so nothing plays and the options close.
    release(centre(play).x + 200, centre(play).y);
    idle();
    EXPECT_FALSE(playing());
    EXPECT_EQ(view, top());
}

}  // namespace
