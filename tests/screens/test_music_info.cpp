// The song information screen: its lines laid out by the lengths of their texts, the
// stream figures of the current song and blanks for any other, the cached cover, and
// closing by the title bar both as a screen of its own and as another screen's child.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "library/MediaProvider.h"
#include "screens/library/MusicInfoView.h"
#include "screens/shell/Player.h"
#include "tests/screens/test_playing_fixture.h"
#include "widgets/TextView.h"

using namespace tavro;
using namespace tavro::test;

namespace {

std::string bytes(int n) {
    return std::string(size_t(n), 'x');
}

// Makes the record by hand, with no library row behind it, so a test can give each text any
// length. The literal "(null)" marks a missing text; the cover path starts out that way, and a
// test that needs a cover sets img_path afterwards.
MediaInfo song(const std::string& name, const std::string& title, const std::string& album,
               const std::string& artist) {
    MediaInfo m;
    m._id = 999999;
    m.setText(&MediaInfo::path, "/mnt/firstsd/Music/some song.flac");
    m.setText(&MediaInfo::name, name.c_str());
    m.setText(&MediaInfo::title, title.c_str());
    m.setText(&MediaInfo::album, album.c_str());
    m.setText(&MediaInfo::artist, artist.c_str());
    m.setText(&MediaInfo::img_path, "(null)");
    return m;
}

class MusicInfo : public PlayingTest {
protected:
    // The screen is deleted before the base fixture takes down the rest. The pointer is cleared
    // because gPlayer outlives the test, and the next show() would otherwise meet a screen that is
    // gone.
    void TearDown() override {
        delete gPlayer.mMusicInfoView;
        gPlayer.mMusicInfoView = nullptr;
        PlayingTest::TearDown();
    }
    // Lets the loop settle before the screen is read. The screen is kept between calls, so a
    // second show() in one test answers the same pointer with new contents.
    MusicInfoView* show(const MediaInfo& m) {
        gPlayer.showMusicInfoView(&m);
        idle();
        return gPlayer.mMusicInfoView;
    }
    // A figure may have a null text, from which no std::string can be built, so null reads as "".
    // That keeps it apart from a blanked figure, which holds one space.
    std::string value(MusicInfoView* v, int figure) {
        const char* text = v->figure(figure)->getValue();
        return text != nullptr ? text : "";
    }
};

struct LayoutCase {
    const char* what;
    int name, title, album, artist;  // text lengths; 0: missing
    // Five tops but only four heights: the fifth line is the path, whose height is 200 in every
    // case.
    int tops[5];
    int heights[4];
};

TEST_F(MusicInfo, LinesGrowForLongTextsUnlessOneIsMissing) {
    // Each top is the top above plus the height above. With a 40-byte title the title line starts
    // at 305 and is 70 high, so the album moves from 340 to 375 and the lines after it by the same
    // 35. In the last two cases one text is missing, and then even 40 or 50 bytes keep the height
    // of 35.
    const LayoutCase cases[] = {
        {"all short", 10, 10, 10, 10, {270, 305, 340, 375, 410}, {35, 35, 35, 35}},
        {"a 40-byte title", 10, 40, 10, 10, {270, 305, 375, 410, 445}, {35, 70, 35, 35}},
        {"35 bytes stay short, 36 grow",
         35,
         36,
         10,
         36,
         {270, 305, 375, 410, 480},
         {35, 70, 35, 70}},
        {"a long title but no artist", 10, 40, 10, 0, {270, 305, 340, 375, 410}, {35, 35, 35, 35}},
        {"a long album but no name", 0, 10, 50, 10, {270, 305, 340, 375, 410}, {35, 35, 35, 35}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = [](int n) { return n > 0 ? bytes(n) : std::string("(null)"); };
        MusicInfoView* v = show(song(text(c.name), text(c.title), text(c.album), text(c.artist)));
        ASSERT_NE(nullptr, v);
        // The index runs over tops as well, so a sixth line would need a sixth entry there;
        // heights is read for the first four only.
        for (int i = 0; i < MusicInfoView::kLines; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.tops[i], v->line(i)->mRect.top);
            EXPECT_EQ(20, v->line(i)->mRect.left);
            EXPECT_EQ(450, v->line(i)->mRect.width());
            EXPECT_EQ(i < 4 ? c.heights[i] : 200, v->line(i)->mRect.height());
        }
        // A missing text shows nothing, never the library's spelling of it.
        const int lengths[4] = {c.name, c.title, c.album, c.artist};
        // The order name, title, album, artist must match the order of the lines on the screen,
        // since the index is used for both.
        for (int i = 0; i < 4; ++i) {
            const char* shown = v->line(i)->getValue();
            if (lengths[i] == 0) {
                EXPECT_EQ(nullptr, shown);
            } else {
                EXPECT_EQ(bytes(lengths[i]), shown != nullptr ? shown : "");
            }
        }
        EXPECT_STREQ("/mnt/firstsd/Music/some song.flac",
                     v->line(MusicInfoView::LINE_PATH)->getValue());
    }
}

TEST_F(MusicInfo, TheCurrentSongShowsItsFiguresAndAnotherShowsBlanks) {
    // Three seconds at 96 kHz. The samples are asked for as s32, but ffmpeg's FLAC encoder stores
    // them as 24 bits by default, hence the 24Bit expected below.
    std::string hires =
        audioFixture("hires.flac", {"-f", "lavfi", "-i", "sine=f=500:d=3:r=96000", "-ar", "96000",
                                    "-sample_fmt", "s32", "-c:a", "flac"});
    // The library row takes the device path, while the file itself must be copied to the matching
    // place on the host.
    std::string target = world.root.at("/mnt/firstsd/Info/hires.flac");
    makeDirs(target.substr(0, target.rfind('/')));
    ASSERT_TRUE(copyFile(hires, target));
    int playing = world.addSong("/mnt/firstsd/Info/hires.flac", "Hires", 3000);
    // Only a row, with no file behind it. Its length of 125 minutes is known to the library, so a
    // blank duration below shows that the row is not used to fill the figures.
    int other = world.addSong("/mnt/firstsd/Info/other.flac", "Other", 125 * 60000);
    queue({playing, other}, 0);

    MediaInfo current, another;
    ASSERT_EQ(1, gMediaProvider.getMusicById(&current, playing));
    ASSERT_EQ(1, gMediaProvider.getMusicById(&another, other));
    MusicInfoView* v = show(current);
    EXPECT_EQ("96.0KHz", value(v, MusicInfoView::FIGURE_SAMPLE_RATE));
    EXPECT_EQ("24Bit", value(v, MusicInfoView::FIGURE_BIT_DEPTH));
    std::string rate = value(v, MusicInfoView::FIGURE_BIT_RATE);
    // The rate depends on how well the encoder packs the tone, so only a positive number and the
    // unit are checked; atoi stops at the unit.
    EXPECT_GT(atoi(rate.c_str()), 0) << rate;
    EXPECT_EQ("Kbps", rate.substr(rate.size() - 4));
    EXPECT_EQ("00:03", value(v, MusicInfoView::FIGURE_DURATION));
    EXPECT_STREQ("Hires", v->line(MusicInfoView::LINE_TITLE)->getValue());

    // The same screen for a song that does not play: nothing of the first song stays.
    EXPECT_EQ(v, show(another));
    for (int f = 0; f < MusicInfoView::kFigures; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(" ", value(v, f));
    }
    EXPECT_STREQ("Other", v->line(MusicInfoView::LINE_TITLE)->getValue());
}

TEST_F(MusicInfo, ACueTrackShowsItsOwnLength) {
    std::string hires =
        audioFixture("hires.flac", {"-f", "lavfi", "-i", "sine=f=500:d=3:r=96000", "-ar", "96000",
                                    "-sample_fmt", "s32", "-c:a", "flac"});
    std::string target = world.root.at("/mnt/firstsd/Info/sheet.flac");
    makeDirs(target.substr(0, target.rfind('/')));
    ASSERT_TRUE(copyFile(hires, target));
    // The track starts at 2000 and lasts 1000 ms in a file of 3 seconds. The duration must
    // therefore read 00:01 and not the file's 00:03, while the sample rate still comes from the
    // stream.
    int track = world.addSong("/mnt/firstsd/Info/sheet.flac", "Second", 1000, "(null)", 1, 2000, 2);
    queue({track}, 0);
    MediaInfo m;
    ASSERT_EQ(1, gMediaProvider.getMusicById(&m, track));
    MusicInfoView* v = show(m);
    EXPECT_EQ("00:01", value(v, MusicInfoView::FIGURE_DURATION));
    EXPECT_EQ("96.0KHz", value(v, MusicInfoView::FIGURE_SAMPLE_RATE));
}

TEST_F(MusicInfo, TheCachedCoverIsShownAndAMissingOneFallsBackToThePicture) {
    std::vector<uint32_t> red(200 * 200, 0xFFFF0000u);
    const char* cache = "/data/.album_img/info_cover";
    // The folder is made at its host place, but the writer and the record are both given the
    // device path.
    makeDirs(world.root.at("/data/.album_img"));
    ASSERT_EQ(1, BitmapFactory::writeRawImage(cache, red.data(), 200, 200));
    MediaInfo m = song("a.flac", "A", "B", "C");
    m.setText(&MediaInfo::img_path, cache);
    MusicInfoView* v = show(m);
    EXPECT_TRUE(v->showsCoverPicture());
    // A path to a file that does not exist and a missing path must end alike. The red cover was
    // shown first, so a false answer also proves that the old picture was dropped.
    m.setText(&MediaInfo::img_path, "/data/.album_img/not_there");
    show(m);
    EXPECT_FALSE(v->showsCoverPicture());
    m.setText(&MediaInfo::img_path, "(null)");
    show(m);
    EXPECT_FALSE(v->showsCoverPicture());
}

// A screen that keeps the information screen as its child.
class Holder : public View {
public:
    Holder() : View(L"Holder", nullptr, nullptr, View::STYLE_SCREEN, 1) {}
    // The holder owns its child and frees it here, once the child reports that it has closed. The
    // pointer check keeps it from acting on another view, and the counter lets the test see that
    // the report came exactly once.
    int onChildDestroyed(View* child, int32_t) override {
        if (child == info) {
            delete info;
            info = nullptr;
            ++closed;
        }
        return 0;
    }
    MusicInfoView* info = nullptr;
    int closed = 0;
};

TEST_F(MusicInfo, TheTitleBarClosesTheScreenAndTheChildOfAnother) {
    MusicInfoView* v = show(song("a.flac", "A", "B", "C"));
    ASSERT_EQ(v, gViewManager.mViewZAxis.getTopRoot());
    // The tap lands on the title bar's corner. Here the player owns the screen, so closing only
    // takes it off the stack and the object stays.
    tap(36, 36);
    idle();
    EXPECT_EQ(view, gViewManager.mViewZAxis.getTopRoot());
    EXPECT_EQ(v, gPlayer.mMusicInfoView) << "kept for the next time";

    Holder holder;
    holder.onCreate();
    // The holder is passed as the parent, so closing is reported to it and not to the player. The
    // song is set after onCreate() and before the refresh that shows it.
    holder.info = new MusicInfoView(L"MusicInfo", &holder, nullptr, View::STYLE_SCREEN, 1);
    holder.info->onCreate();
    holder.info->setMusicInfo(song("b.flac", "B", "C", "D"));
    holder.info->refresh();
    holder.info->setActive();
    idle();
    tap(36, 36);
    idle();
    EXPECT_EQ(1, holder.closed);
    EXPECT_EQ(nullptr, holder.info);
}

}  // namespace
