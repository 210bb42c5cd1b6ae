// Geometry rules, the pixel kernels and the canvas's drawing on real bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Blit.h"
#include "graphics/Canvas.h"
#include "graphics/GraphicSystem.h"
#include "graphics/ResourceWriter.h"
#include "platform/Surface.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

TEST(Geometry, IntersectUniteContains) {
    Rect a(0, 0, 10, 10);
    EXPECT_FALSE(a.intersect(Rect(20, 20, 30, 30)));
    EXPECT_EQ(Rect(0, 0, 0, 0), a);
    Rect touching(0, 0, 10, 10);
    EXPECT_FALSE(touching.intersect(Rect(10, 0, 20, 10)));  // right edge is exclusive
    Rect overlap(0, 0, 10, 10);
    EXPECT_TRUE(overlap.intersect(Rect(5, -5, 15, 5)));
    EXPECT_EQ(Rect(5, 0, 10, 5), overlap);

    // The result is false when both rectangles are empty. A single empty one adds nothing to the
    // box, so its coordinates, such as (9, 9), must not stretch it.
    struct Case {
        Rect self, other;
        bool result;
        Rect expect;
    } cases[] = {
        {Rect(0, 0, 0, 0), Rect(1, 2, 3, 4), true, Rect(1, 2, 3, 4)},    // empty receiver copies
        {Rect(5, 5, 5, 9), Rect(1, 1, 1, 1), false, Rect(5, 5, 5, 9)},   // both empty: unchanged
        {Rect(1, 1, 4, 4), Rect(9, 9, 9, 9), true, Rect(1, 1, 4, 4)},    // other empty: unchanged
        {Rect(1, 1, 4, 4), Rect(2, -3, 8, 2), true, Rect(1, -3, 8, 4)},  // bounding box
    };
    for (const Case& c : cases) {
        Rect r = c.self;
        EXPECT_EQ(c.result, r.unite(&c.other));
        EXPECT_EQ(c.expect, r);
    }
    Rect r(1, 1, 2, 2);
    EXPECT_FALSE(r.unite(nullptr));

    Rect box(0, 0, 10, 20);
    EXPECT_TRUE(box.contains(0, 0));
    EXPECT_TRUE(box.contains(9, 19));
    EXPECT_FALSE(box.contains(10, 5));
    EXPECT_FALSE(box.contains(5, 20));

    Region empty(Rect(4, 4, 2, 9));
    EXPECT_EQ(Rect(0, 0, 0, 0), empty.getRect());
    // Mask rows are made of 32-bit words, so a 33rd column needs a second one.
    EXPECT_EQ(2, Region(Rect(0, 0, 33, 1)).maskWords());
}

TEST(Blit, AlphaRuleTable) {
    const uint32_t src = 0x00204080;  // colour channels of the source
    // The last row worked out: (32 * 128 + 17 * 127) / 255 = 24, (64 * 128 + 34 * 127) / 255 = 49
    // and (128 * 128 + 51 * 127) / 255 = 89, each division truncating, so 0xFF112233 becomes
    // 0xFF183159.
    struct Case {
        uint32_t sa, dst;
        uint32_t expect;
    } cases[] = {
        {0, 0x00000000, 0x00000000},
        {0, 0xFF112233, 0xFF112233},
        {255, 0x00000000, 0xFF204080},
        {255, 0xFF112233, 0xFF204080},
        // Over a transparent target the factor is 255: the source colour, alpha 128.
        {128, 0x00112233, 0x80204080},
        // Over an opaque target: A = 255, f = 128, each channel (s·128 + d·127) / 255.
        {128, 0xFF112233,
         0xFF000000u | ((0x20 * 128 + 0x11 * 127) / 255) << 16 |
             ((0x40 * 128 + 0x22 * 127) / 255) << 8 | (0x80 * 128 + 0x33 * 127) / 255},
    };
    for (const Case& c : cases) {
        uint32_t s = c.sa << 24 | src;
        EXPECT_EQ(c.expect, alphaOver(s, c.dst)) << std::hex << c.sa << " over " << c.dst;
        uint32_t d = c.dst;
        blockTransfer(&d, 1, 0, 0, 1, 1, &s, 1, 0, 0, ROP_ALPHA, 255);
        EXPECT_EQ(c.expect, d);
    }
}

TEST(Blit, OpaqueTargetsMatchTheRuleExactly) {
    // The row kernel's shortcut for opaque targets against the rule, over every alpha.
    for (uint32_t sa = 0; sa < 256; sa++) {
        for (uint32_t v : {0u, 1u, 127u, 128u, 254u, 255u}) {
            uint32_t s = sa << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A);
            uint32_t d = 0xFF000000u | (v ^ 0x33) << 16 | v << 8 | (255 - v);
            uint32_t out = d;
            // The last argument is 0 here and 255 in the table test, and both must follow the same
            // rule: ROP_ALPHA takes its strength from the source pixel alone.
            blockTransfer(&out, 1, 0, 0, 1, 1, &s, 1, 0, 0, ROP_ALPHA, 0);
            ASSERT_EQ(alphaOver(s, d), out) << sa << " " << v;
            // Recomputes the red channel from the formula itself, so an error shared by alphaOver
            // and blockTransfer would still show. Over an opaque target the result alpha is 255
            // and the factor is just the source alpha.
            uint32_t a = 255, f = sa;
            uint32_t r = ((s & 0xFF) * f + (d & 0xFF) * (255 - f)) / 255;
            if (sa != 0 && sa != 255) {
                ASSERT_EQ(r, out & 0xFF);
            }
            (void)a;
        }
    }
}

namespace {
// Couples a pixel buffer, a bitmap laid over it and a canvas drawing on that bitmap, so a test
// draws through canvas and reads the outcome from pixels. The bitmap keeps the vector's data
// pointer; resizing the vector or copying a Target would leave it pointing at the wrong memory.
struct Target {
    explicit Target(int w, int h, uint32_t fill = 0) : pixels(size_t(w) * h, fill), width(w) {
        bitmap.set(w, h, 32, pixels.data());
        canvas.attach();
        canvas.setBitmap(&bitmap);
        canvas.setClipRect(Rect(0, 0, w, h));
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    int count(uint32_t colour) const {
        int n = 0;
        for (uint32_t p : pixels) n += p == colour;
        return n;
    }
    std::vector<uint32_t> pixels;
    int width;
    Bitmap bitmap;
    Canvas canvas;
};
}  // namespace

TEST(Canvas, StateAndClipping) {
    Target t(20, 10);
    EXPECT_EQ(2, t.canvas.getBkMode());
    // setBkMode() returns the previous mode, or -1 for a refused value, which changes nothing: the
    // next accepted call still returns 2.
    EXPECT_EQ(-1, t.canvas.setBkMode(0));
    EXPECT_EQ(-1, t.canvas.setBkMode(10));
    EXPECT_EQ(2, t.canvas.setBkMode(1));
    EXPECT_EQ(1, t.canvas.getBkMode());

    Brush red(0xFF0000FF);
    // The effective clip is the overlap of region and clip rectangle: columns 5 to 19 and 0 to 7
    // leave 5 to 7, and 3 columns of 10 rows are 30 pixels.
    Region region(Rect(5, 0, 20, 10));
    t.canvas.setClipRegion(&region);
    t.canvas.setClipRect(Rect(0, 0, 8, 10));
    EXPECT_EQ(1, t.canvas.fillRect(Rect(-5, -5, 100, 100), red));
    EXPECT_EQ(30, t.count(0xFF0000FF));  // columns 5..7
    EXPECT_EQ(0xFF0000FFu, t.at(5, 0));
    EXPECT_EQ(0u, t.at(8, 0));
    t.canvas.setClipRect(Rect(10, 0, 20, 10));  // disjoint with nothing left
    t.canvas.setClipRegion(nullptr);
    EXPECT_EQ(0, t.canvas.fillRect(Rect(0, 0, 5, 5), red));
    t.canvas.setClipRegion(&region);
    t.canvas.setClipRect(Rect(0, 0, 4, 10));
    EXPECT_EQ(0, t.canvas.fillRect(Rect(0, 0, 20, 10), red));  // empty effective clip
    t.canvas.setClipRegion(nullptr);

    // clear ignores every clip.
    EXPECT_EQ(1, t.canvas.clear(0xFF010203));
    EXPECT_EQ(200, t.count(0xFF010203));

    Bitmap wrongDepth;
    // Same size and memory, but 16 bits deep: the canvas refuses to draw on it, and both calls
    // return 0.
    wrongDepth.set(20, 10, 16, t.pixels.data());
    t.canvas.setBitmap(&wrongDepth);
    EXPECT_EQ(0, t.canvas.clear(0));
    EXPECT_EQ(0, t.canvas.fillRect(Rect(0, 0, 5, 5), red));
}

TEST(Canvas, Frames) {
    Target t(10, 10);
    Brush white(0xFFFFFFFF);
    EXPECT_EQ(1, t.canvas.frameRect(Rect(3, 3, 4, 4), white));
    EXPECT_EQ(1, t.count(0xFFFFFFFF));
    EXPECT_EQ(0xFFFFFFFFu, t.at(3, 3));
    Target u(10, 10);
    // Right and bottom are exclusive: the frame covers columns 1 to 4 and rows 1 to 3, one pixel
    // thick, leaving only (2, 2) and (3, 2) open.
    EXPECT_EQ(1, u.canvas.frameRect(Rect(1, 1, 5, 4), white));
    EXPECT_EQ(10, u.count(0xFFFFFFFF));  // 4 + 4 + 1 + 1
    EXPECT_EQ(0u, u.at(2, 2));
    EXPECT_EQ(0xFFFFFFFFu, u.at(4, 3));
}

TEST(Canvas, PixelsAndResourceImages) {
    tavro::test::TempRoot root;
    // A 4 × 2 image whose columns are numbered in their red channel.
    uint32_t image[8];
    for (int i = 0; i < 8; i++) image[i] = 0xFF000000u | uint32_t(i % 4 + 1);
    uint32_t translucent[4] = {0x80FF0000u, 0x80FF0000u, 0, 0xFFFFFFFFu};
    ResourceWriter writer(1, 14);
    writer.setImage(5, 4, 2, image);
    writer.setImage(6, 2, 2, translucent);
    writer.setImage(7, 480, 800, std::vector<uint32_t>(480 * 800, 0xFF00FF00u).data());
    tavro::test::makeDirs(root.at("/res"));
    ASSERT_EQ(1, writer.writeTo(root.at("/res/pack.data")));
    ResourceFile& res = gGraphicSystem.resource();
    ASSERT_EQ(1, res.open("/res/pack.data"));

    Target t(6, 4, 0xFF000000u);
    // Drawn at x -2, the 4-column image loses its first two columns; source column 2, numbered 3,
    // lands at x 0, and x 2 is already past its right edge.
    EXPECT_EQ(1, t.canvas.drawImage(5, -2, 1, 0));
    EXPECT_EQ(3u, t.at(0, 1) & 0xFF);  // source column 2 at x 0
    EXPECT_EQ(4u, t.at(1, 1) & 0xFF);
    EXPECT_EQ(0xFF000000u, t.at(2, 1));
    EXPECT_EQ(0, t.canvas.drawImage(5, 6, 0, 0));   // wholly outside
    EXPECT_EQ(0, t.canvas.drawImage(0, 0, 0, 0));   // ids from 1
    EXPECT_EQ(0, t.canvas.drawImage(99, 0, 0, 0));  // no such entry

    // The 2 × 2 image fills the target's bottom right corner. Blue 0xFF at alpha 128 over 0 gives
    // 255 * 128 / 255 = 128, so the first pixel becomes 0xFF800000.
    EXPECT_EQ(1, t.canvas.drawImage(6, 4, 2, 1));  // blended
    EXPECT_EQ(0xFF000000u | ((0xFF * 128) / 255) << 16, t.at(4, 2));
    EXPECT_EQ(0xFF000000u, t.at(4, 3));  // transparent pixel leaves the target
    EXPECT_EQ(0xFFFFFFFFu, t.at(5, 3));

    // A null source fails, but pixels that fall wholly outside do not, unlike drawImage(), which
    // returned 0 for an image beyond the right edge.
    EXPECT_EQ(0, t.canvas.drawPixels(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(1, t.canvas.drawPixels(translucent, 50, 50, 2, 2));  // outside still succeeds
    EXPECT_EQ(1, t.canvas.drawPixels(translucent + 3, 0, 0, 1, 1));
    EXPECT_EQ(0xFFFFFFFFu, t.at(0, 0));

    SurfaceTexture texture;
    EXPECT_EQ(1, t.canvas.loadImageTexture(&texture, 7));
    EXPECT_EQ(480, texture.getWidth());
    EXPECT_EQ(0xFF00FF00u, texture.getPixels()[480 * 800 - 1]);
    EXPECT_EQ(0, t.canvas.loadImageTexture(&texture, 0));
    // The resource file belongs to the program-wide graphic system, so it is closed before the
    // TempRoot holding the pack goes away.
    res.close();
}
