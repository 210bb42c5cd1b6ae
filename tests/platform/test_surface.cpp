/*
 * Draws small textures into an offscreen 480 by 800 engine and compares single pixels with exact
 * values. Most tests read the back buffer straight after drawing; the last one follows a scene
 * through finish, capture and swap to the display, then out to a PNG that ffprobe and ffmpeg read
 * back. Pixels are 32-bit words with alpha in the top byte, then blue, green and red, so
 * 0xFF0000FF is opaque red.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Display.h"
#include "platform/PngWriter.h"
#include "platform/Surface.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cast below relies on this driver name giving an OffscreenDisplay, since static_cast
        // checks nothing at run time.
        engine.initialize(480, 800, "offscreen");
        display = static_cast<OffscreenDisplay*>(engine.display());
    }
    // The pixel vector dies on return, so this works only because create() takes a copy.
    SurfaceTexture solid(int w, int h, uint32_t colour) {
        std::vector<uint32_t> px(size_t(w) * size_t(h), colour);
        SurfaceTexture t;
        t.create(w, h, px.data());
        return t;
    }
    // Rows are 480 pixels apart and nothing is range-checked: x must stay below 480 and y below
    // 800.
    uint32_t at(int x, int y) { return engine.backBuffer()[y * 480 + x]; }
    SurfaceEngine engine;
    OffscreenDisplay* display = nullptr;
};

TEST_F(SurfaceTest, BlendComposesByTheTexturesAlphaAndCopyReplaces) {
    struct Case {
        uint32_t src;
        uint32_t expected;  // over opaque 0xFF204080
    } cases[] = {
        {0x00FFFFFF, 0xFF204080},  // transparent: what lies below
        {0xFFFFFFFF, 0xFFFFFFFF},  // opaque: the texture
        {0x80FFFFFF, 0xFF90A0C0},  // half: (s·128 + d·127) / 255 per channel, rounded
        {0x800000FF, 0xFF1020C0},
    };
    for (const Case& c : cases) {
        // The arguments run red, green, blue, alpha, the reverse of the hex digits: red 0x80,
        // green 0x40 and blue 0x20 give 0xFF204080.
        engine.clear(0x80 / 255.f, 0x40 / 255.f, 0x20 / 255.f, 1.f);
        EXPECT_EQ(at(0, 0), 0xFF204080u);
        // For 0x80FFFFFF the red channel is (255·128 + 128·127) / 255 = 191.75, which rounds to
        // 192 or 0xC0.
        engine.drawTexture(solid(4, 4, c.src), 0, 0, SurfaceEngine::FLAG_BLEND);
        EXPECT_EQ(at(1, 1), c.expected) << std::hex << c.src;
    }
    engine.clear();
    // Copying keeps the source's alpha of 0x10 in the buffer, where blending over the opaque clear
    // would not.
    engine.drawTexture(solid(4, 4, 0x10FFFFFF), 0, 0, SurfaceEngine::FLAG_COPY);
    EXPECT_EQ(at(2, 2), 0x10FFFFFFu);
}

TEST_F(SurfaceTest, DrawingClipsAtEveryEdge) {
    engine.clear();
    SurfaceTexture t = solid(100, 100, 0xFFFFFFFF);
    // Of the 100 pixels each way, 0 to 49 stay visible here. The next draw keeps x 430 to 479 and
    // y 750 to 799, and the third lies wholly outside and must change nothing.
    engine.drawTexture(t, -50, -50, SurfaceEngine::FLAG_BLEND);
    engine.drawTexture(t, 430, 750, SurfaceEngine::FLAG_COPY);
    engine.drawTexture(t, 2000, 2000, SurfaceEngine::FLAG_COPY);
    EXPECT_EQ(at(49, 49), 0xFFFFFFFFu);
    EXPECT_EQ(at(50, 50), 0xFF000000u);
    EXPECT_EQ(at(479, 799), 0xFFFFFFFFu);
    EXPECT_EQ(at(429, 799), 0xFF000000u);
}

TEST_F(SurfaceTest, ScaledDrawStretchesTheSourceRectangle) {
    std::vector<uint32_t> px = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    SurfaceTexture t;
    t.create(2, 2, px.data());
    engine.clear();
    // The source rectangle comes first, then the target's position and size. Each source pixel
    // covers 100 by 50, so x 250, y 120 falls in the top right one, and x 300 is the first column
    // outside.
    engine.drawTexture(t, 0, 0, 2, 2, 100, 100, 200, 100);
    EXPECT_EQ(at(100, 100), 0xFF0000FFu);
    EXPECT_EQ(at(299, 199), 0xFFFFFFFFu);
    EXPECT_EQ(at(250, 120), 0xFF00FF00u);
    EXPECT_EQ(at(150, 180), 0xFFFF0000u);
    EXPECT_EQ(at(300, 100), 0xFF000000u);
    // One source pixel column of the right half only.
    engine.clear();
    engine.drawTexture(t, 1, 0, 1, 2, 0, 0, 10, 10);
    EXPECT_EQ(at(5, 2), 0xFF00FF00u);
    EXPECT_EQ(at(5, 7), 0xFFFFFFFFu);
}

TEST_F(SurfaceTest, TexturesShareContentOnAssignmentAndCopyTheBitmap) {
    Bitmap* b = engine.getDrawBitmap(3, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getWidth(), 3);
    EXPECT_EQ(b->getHeight(), 2);
    for (int i = 0; i < 6; ++i) b->getPixels()[i] = 0xFF000000u + uint32_t(i);
    SurfaceTexture a;
    EXPECT_TRUE(a.isEmpty());
    ASSERT_EQ(a.create(*b), 0);
    // The texture must hold its own copy by now, or the value read through c below would change
    // too.
    b->getPixels()[0] = 0xDEADBEEF;  // the bitmap may be reused at once
    SurfaceTexture c;
    c = a;
    // Equal addresses prove that assignment shares the pixels instead of copying them.
    EXPECT_EQ(c.getPixels(), a.getPixels());
    EXPECT_EQ(c.getPixels()[0], 0xFF000000u);
    // This gives up only a's hold on the pixels; c must keep them alive.
    a.destory();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(c.isEmpty());
    EXPECT_EQ(c.getWidth(), 3);
    // The scratch bitmap is reused by the next call.
    Bitmap* again = engine.getDrawBitmap(2, 2);
    // Both pointers name one object, so an earlier bitmap must not be used as its old size after
    // another call.
    EXPECT_EQ(again, b);
    EXPECT_EQ(engine.getDrawBitmap(0, 5), nullptr);
}

TEST_F(SurfaceTest, SceneCaptureSwapAndScreenshot) {
    engine.clear(0.f, 0.f, 1.f, 1.f);
    engine.drawTexture(solid(10, 10, 0xFF00FF00), 5, 5, SurfaceEngine::FLAG_COPY);
    SurfaceTexture scene;
    engine.finish();
    engine.genSceneTexture(scene, 800, false);
    EXPECT_EQ(scene.getWidth(), 480);
    EXPECT_EQ(scene.getHeight(), 800);
    EXPECT_EQ(scene.getPixels()[6 * 480 + 6], 0xFF00FF00u);
    // Counted relative to this point, so presents made during setup do not matter.
    unsigned presents = display->presentCount();
    engine.swapBuffer();
    EXPECT_EQ(display->presentCount(), presents + 1);
    EXPECT_EQ(display->pixel(0, 0), 0xFFFF0000u);
    engine.setBlank(true);
    EXPECT_EQ(display->pixel(0, 0), 0xFF000000u);
    // The PNG checks below expect the scene, not black, so the display's frame must hold it after
    // blanking ends.
    engine.setBlank(false);

    test::TempDir dir;
    std::string png = dir.path() + "/shot.png";
    ASSERT_EQ(writePng(png.c_str(), display->frame(), 480, 800, 480), 0);
    std::string out;
    ASSERT_EQ(test::runProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height",
                                "-of", "csv=p=0", png},
                               &out),
              0);
    EXPECT_EQ(out, "480,800\n");
    // Decoding the PNG back gives the same blue at the corner and green in the square.
    std::string raw;
    ASSERT_EQ(
        test::runProgram(
            {"ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgba", "-"}, &raw),
        0);
    ASSERT_EQ(raw.size(), size_t(480 * 800 * 4));
    // In rgba output, red is byte 0 of a pixel, green byte 1 and blue byte 2.
    EXPECT_EQ(uint8_t(raw[2]), 255);  // blue channel of pixel 0
    EXPECT_EQ(uint8_t(raw[(6 * 480 + 6) * 4 + 1]), 255);
}

}  // namespace
}  // namespace tavro
