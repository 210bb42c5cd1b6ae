// The tiled frame screen on the offscreen display, driven through the real touch reader,
// dispatch and repaint: which tile a press takes, when a release opens it, the back
// corner and the swipe commands, and how a tile looks pressed and released; and the
// program's own tile tables, each on the panel with no tile over another.
#include <gtest/gtest.h>

#include <vector>

#include "tests/screens/test_playing_fixture.h"
// After the shell's header: linux/input.h names its keys as macros.
#include "app/InputReader.h"
#include "screens/common/FrameView.h"
#include "screens/library/MusicGroupOption.h"
#include "screens/library/MusicHistoryView.h"
#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/settings/SettingsFrameView.h"

namespace tavro {
namespace test {
namespace {

// Two framed tiles and one without frames.
const FrameTile kTiles[] = {
    {10, 100, 100, 200, 200, 2307, 2308, 8},
    {11, 320, 100, 140, 200, 2303, 2304, 128},
    {12, 100, 400, 200, 150, FrameView::kFramelessIcon, 2304, 10},
};

// A frame that records what reaches it instead of opening screens.
class RecordingFrame : public FrameView {
public:
    RecordingFrame() : FrameView(L"frame", nullptr, nullptr, View::STYLE_SCREEN, 1) {
        setTiles(kTiles, 3, 2300, 2258, 1);
    }
    int onFunction(const FrameTile* tile, int y) override {
        opened.push_back(tile->code);
        lastY = y;
        return 0;
    }
    int onCommand(int id, int code, View*) override {
        commands.push_back((code << 16) | id);
        return 0;
    }
    std::vector<int> opened;
    std::vector<int> commands;
    int lastY = -1;
};

class Frames : public PlayingTest {
protected:
    void SetUp() override {
        PlayingTest::SetUp();
        frame = new RecordingFrame();
        frame->onCreate();
        frame->setActive();
        idle();
    }
    void TearDown() override {
        delete frame;
        frame = nullptr;
        PlayingTest::TearDown();
    }
    RecordingFrame* frame = nullptr;
};

TEST_F(Frames, APressTakesTheTileThatStrictlyHoldsThePoint) {
    struct Case {
        int x, y;
        int code;  // -1: none
    } cases[] = {
        {200, 200, 10}, {101, 101, 10}, {299, 299, 10},  // inside
        {100, 200, -1}, {300, 200, -1}, {200, 100, -1},  // on an edge
        {310, 200, -1},                                  // between tiles
        {400, 150, 11}, {200, 500, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const FrameTile* t = frame->tileAt(c.x, c.y);
        EXPECT_EQ(c.code, t != nullptr ? t->code : -1);
    }
}

TEST_F(Frames, AStillTapOpensItsTileOnceWithTheReleasePoint) {
    tap(200, 220);
    ASSERT_EQ(frame->opened, std::vector<int>({10}));
    EXPECT_EQ(frame->lastY, 220);
    EXPECT_EQ(nullptr, frame->pressedTile()) << "the press is cleared";
    // A plain tap reports "no swipe" (code 3).
    EXPECT_EQ(frame->commands, std::vector<int>({0x31000}));

    // Released over another tile: nothing opens.
    frame->opened.clear();
    press(200, 220);
    idle();
    EXPECT_EQ(kTiles[0].code, frame->pressedTile() != nullptr ? frame->pressedTile()->code : -1);
    release(400, 150);
    idle();
    EXPECT_TRUE(frame->opened.empty());
}

TEST_F(Frames, TheBackCornerPostsBackAndStillPressesATileThere) {
    static const FrameTile corner[] = {{5, 10, 10, 100, 100, 2307, 2308, 8}};
    frame->opened.clear();
    frame->commands.clear();
    // Re-table the frame through a subclass hook: the corner holds a tile too.
    struct CornerFrame : RecordingFrame {
        CornerFrame() { setTiles(corner, 1, 2300, 2258, 1); }
    };
    delete frame;
    frame = new CornerFrame();
    frame->setActive();
    idle();
    tap(50, 50);
    EXPECT_EQ(frame->opened, std::vector<int>({5}));
    ASSERT_EQ(frame->commands.size(), 2u);
    EXPECT_EQ(frame->commands[0], FrameView::kBackCommand);
    EXPECT_EQ(frame->commands[1], 0x31000);
}

TEST_F(Frames, SidewaysReleasesAreSwipesAndOpenNothing) {
    struct Case {
        int x0, x1;
        int steps;  // 1: a fast flick; many: a slow drag
        int command;
    } cases[] = {
        {150, 260, 40, 0x21000},  // 110 to the right, slowly
        {150, 247, 40, 0x21000},  // exactly 97
        {150, 246, 40, 0x31000},  // 96: not yet a swipe
        {260, 150, 40, 0x11000},  // 110 to the left
        {260, 163, 40, 0x11000},  // 97 to the left
        {260, 164, 40, 0x31000},  // 96 to the left
        {150, 230, 1, 0x21000},   // a flick of 80 has speed
        {230, 150, 1, 0x11000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "->" << c.x1 << " in " << c.steps);
        frame->opened.clear();
        frame->commands.clear();
        drag(c.x0, 200, c.x1, 200, c.steps);
        EXPECT_TRUE(frame->opened.empty()) << "a tile under a swipe does not open";
        EXPECT_EQ(frame->commands, std::vector<int>({c.command}));
    }
}

TEST_F(Frames, ATileLooksPressedUntilTheFingerMovesAway) {
    idle();
    const Rect r(100, 100, 300, 300);
    // Released: grey border, dark inside.
    EXPECT_EQ(pixel(r.left, r.top + 50), 0xFF525252u);
    EXPECT_EQ(pixel(r.left + 2, r.top + 150), 0xFF0F0F0Fu);
    press(200, 290);
    idle();
    EXPECT_EQ(pixel(r.left, r.top + 50), 0xFF969696u);
    EXPECT_EQ(pixel(r.left + 5, r.top + 150), 0xFF969696u);
    EXPECT_NE(pixel(r.left + 2, r.top + 150), 0xFF969696u) << "a dark line inside the border";
    // A move out of the 32-pixel box cancels the press.
    press(200, 250);
    idle();
    EXPECT_EQ(pixel(r.left, r.top + 50), 0xFF525252u);
    release(200, 250);
    idle();
    EXPECT_TRUE(frame->opened.empty());
}

TEST_F(Frames, TheFramelessIconDrawsNoBorder) {
    idle();
    const uint32_t wallpaperAtEdge = pixel(100, 450);
    // Neither the grey border nor the dark fill of a framed tile.
    EXPECT_NE(wallpaperAtEdge, 0xFF525252u);
    press(200, 540);
    idle();
    EXPECT_NE(pixel(100, 450), 0xFF969696u);
    release(200, 540);
    idle();
}

struct TileTable {
    const char* screen;
    const FrameTile* tiles;
    int count;
};

template <size_t N>
TileTable tableOf(const char* screen, const FrameTile (&tiles)[N]) {
    return TileTable{screen, tiles, int(N)};
}

bool apart(const FrameTile& a, const FrameTile& b) {
    return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
           b.y + b.height <= a.y;
}

TEST(FrameTables, EveryTileLiesOnThePanelWithADistinctCodeAndOverNoOther) {
    const TileTable tables[] = {
        tableOf("My Music", MyMusiceFrameView::kTiles),
        tableOf("History", MusicHistoryView::kTiles),
        tableOf("settings", SettingsFrameView::kTiles),
        tableOf("song options", MusicOptionView::kTiles),
        tableOf("group options", MusicGroupOption::kTiles),
    };
    for (const TileTable& t : tables) {
        for (int i = 0; i < t.count; ++i) {
            const FrameTile& a = t.tiles[i];
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.width > 0 && a.height > 0 &&
                        a.x + a.width <= 480 && a.y + a.height <= 800)
                << t.screen << " tile " << a.code;
            for (int j = i + 1; j < t.count; ++j) {
                const FrameTile& b = t.tiles[j];
                EXPECT_NE(a.code, b.code) << t.screen;
                EXPECT_TRUE(apart(a, b)) << t.screen << ": tiles " << a.code << " and " << b.code;
            }
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace tavro
