// Fonts, the glyph cache and text layout on the build's real faces and width tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/FontCache.h"
#include "graphics/GraphicSystem.h"
#include "platform/LogSink.h"
#include "tests/graphics/SystemImage.h"

using namespace tavro;

namespace {

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        test::startGraphics();
        ASSERT_TRUE(gGraphicSystem.faces().isLoaded(2));
        ASSERT_NE(nullptr, gGraphicSystem.widthTable(2));
        gGraphicSystem.setLanguage(0);
        pixels.assign(size_t(kW) * kH, 0xFFFFFFFFu);
        bitmap.set(kW, kH, 32, pixels.data());
        canvas.attach();
        canvas.setBitmap(&bitmap);
        canvas.setClipRect(Rect(0, 0, kW, kH));
        canvas.setFont(&font);
        canvas.setBkMode(BK_TRANSPARENT);
        font.setSize(16);
    }
    // Columns that hold ink (any non-white pixel) in rows top..bottom.
    int inkRight(int top = 0, int bottom = kH) const {
        int right = -1;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < kW; x++)
                if (pixels[size_t(y) * kW + x] != 0xFFFFFFFFu && x > right) right = x;
        return right;
    }
    int inkBottom() const {
        int bottom = -1;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                if (pixels[size_t(y) * kW + x] != 0xFFFFFFFFu) bottom = y;
        return bottom;
    }
    bool inkIn(const Rect& r) const {
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                if (pixels[size_t(y) * kW + x] != 0xFFFFFFFFu) return true;
        return false;
    }
    static const int kW = 400;
    static const int kH = 300;
    std::vector<uint32_t> pixels;
    Bitmap bitmap;
    Canvas canvas;
    Font font;
};

}  // namespace

TEST_F(Text, SizesAndAdvances) {
    struct {
        int ask, get;
    } sizes[] = {{10, 8}, {100, 72}, {5, 8}, {16, 16}, {47, 36}, {72, 72}};
    for (auto s : sizes) EXPECT_EQ(s.get, font.setSize(s.ask)) << s.ask;
    font.setSize(16);
    EXPECT_EQ(4 * font.defaultAdvance(), font.advance('\t'));
    EXPECT_GT(font.defaultAdvance(), 0);
    EXPECT_GT(font.lineHeight(), 16);
    // Every character that advances adds the spacing.
    int abc = font.advance('a') + font.advance('b') + font.advance('c');
    canvas.setSpacing(2);
    EXPECT_EQ(10 + abc + 6, canvas.textOut(10, 10, L"abc"));
    EXPECT_EQ(abc + 6, canvas.measureText(L"abc").width);
    EXPECT_EQ(abc + 6, canvas.measureText(L"abc\r").width);  // drawn as nothing
    EXPECT_EQ(10 + abc + 6, canvas.textOut(10, 10, L"abc\r"));
    canvas.setSpacing(0);
    EXPECT_EQ(10 + 4 * font.defaultAdvance(), canvas.textOut(10, 10, L"\t"));
}

TEST_F(Text, HebrewRunsAreReversed) {
    wchar_t out[257];
    const wchar_t two[] = L"\u05D0\u05D1 \u05D2\u05D3";
    EXPECT_EQ(5, reorderRightToLeft(two, -1, out));
    EXPECT_EQ(std::wstring(L"\u05D3\u05D2 \u05D1\u05D0"), std::wstring(out));
    reorderRightToLeft(L"x\u05D0y", -1, out);  // a lone letter before a Latin one stays
    EXPECT_EQ(std::wstring(L"x\u05D0y"), std::wstring(out));
    reorderRightToLeft(L"ab \u05D0\u05D1.", -1, out);
    EXPECT_EQ(std::wstring(L"ab \u05D1\u05D0."), std::wstring(out));
    // Spaces after a run keep separating it from the words that follow.
    reorderRightToLeft(L"\u05D0\u05D1 \u05D2\u05D3  abc", -1, out);
    EXPECT_EQ(std::wstring(L"\u05D3\u05D2 \u05D1\u05D0  abc"), std::wstring(out));
    reorderRightToLeft(L"\u05D0 - x", -1, out);  // a letter and a space: nothing to turn
    EXPECT_EQ(std::wstring(L"\u05D0 - x"), std::wstring(out));
    std::wstring longText(300, L'a');
    EXPECT_EQ(256, reorderRightToLeft(longText.c_str(), -1, out));
}

TEST_F(Text, ThaiMarkSitsOnItsConsonant) {
    int consonantEnd = canvas.textOut(10, 10, L"\u0E01");
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    EXPECT_EQ(consonantEnd, canvas.textOut(10, 10, L"\u0E01\u0E31"));
    // The mark's ink lies over the consonant, not after it.
    EXPECT_LE(inkRight(), consonantEnd);
    EXPECT_TRUE(inkIn(Rect(10, 0, consonantEnd, 14)));  // above the consonant's body

    // Measuring agrees with drawing, so Thai text that fits gets no ellipsis and a centred
    // line is centred. "การตั้งค่า" and "กำลังเล่น" hold both kinds of mark.
    for (const wchar_t* thai : {L"\u0E01\u0E32\u0E23\u0E15\u0E31\u0E49\u0E07\u0E04\u0E48\u0E32",
                                L"\u0E01\u0E33\u0E25\u0E31\u0E07\u0E40\u0E25\u0E48\u0E19"}) {
        for (int spacing : {0, 2}) {
            canvas.setSpacing(spacing);
            pixels.assign(pixels.size(), 0xFFFFFFFFu);
            int drawn = canvas.textOut(20, 40, thai) - 20;
            EXPECT_EQ(drawn, canvas.measureText(thai).width) << spacing;
            std::vector<uint32_t> plain = pixels;
            pixels.assign(pixels.size(), 0xFFFFFFFFu);
            canvas.drawText(thai, -1, Rect(20, 40, 20 + drawn, 100),
                            DT_SINGLELINE | DT_END_ELLIPSIS | DT_CENTER);
            EXPECT_EQ(plain, pixels) << spacing;
            TextLine lines[Canvas::kMaxLines];
            Size block;
            EXPECT_EQ(1, canvas.breakLines(thai, -1, drawn, lines, &block)) << spacing;
        }
    }
    canvas.setSpacing(0);
}

TEST_F(Text, DecomposedAccentsSitOnTheirLetters) {
    auto inkTop = [&]() {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                if (pixels[size_t(y) * kW + x] != 0xFFFFFFFFu) return y;
        return -1;
    };
    int e = font.advance('e');
    canvas.textOut(10, 10, L"e");
    int letterTop = inkTop();
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    // é as e and U+0301: the accent adds ink above the letter, inside its box, and no width.
    EXPECT_EQ(10 + e, canvas.textOut(10, 10, L"e\u0301"));
    EXPECT_LT(inkTop(), letterTop - 1);
    EXPECT_LT(inkRight(), 10 + e);
    EXPECT_FALSE(inkIn(Rect(0, 0, 10, kH)));

    // Over a capital the accent is lifted clear of it: every pixel it adds is above the E.
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    canvas.textOut(10, 10, L"E");
    int capitalTop = inkTop();
    std::vector<uint32_t> capital = pixels;
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    canvas.textOut(10, 10, L"E\u0301");
    int added = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        if (pixels[i] == capital[i]) continue;
        added++;
        EXPECT_LT(int(i / kW), capitalTop) << "accent pixel inside the capital";
    }
    EXPECT_GT(added, 0);

    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    int plain = canvas.textOut(10, 10, L"ete") - 10;
    const wchar_t* decomposed = L"e\u0301te\u0301";  // two accents: two letters carry them
    EXPECT_EQ(plain, canvas.textOut(10, 60, decomposed) - 10);
    EXPECT_EQ(plain, canvas.measureText(decomposed).width);
    EXPECT_LT(inkRight(), 10 + plain);
}

TEST_F(Text, EllipsisStaysInsideTheRectangle) {
    const wchar_t* text = L"A rather long title that cannot fit in the box";
    Rect box(10, 10, 130, 40);
    ASSERT_GT(canvas.measureText(text).width, box.width());
    canvas.drawText(text, -1, box, DT_SINGLELINE | DT_END_ELLIPSIS);
    int withEllipsis = inkRight();
    EXPECT_LT(withEllipsis, box.right);
    // The same picture as the prefix and three full stops drawn by hand.
    std::vector<uint32_t> drawn = pixels;
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    int d = font.advance('.');
    int limit = box.width() - 3 * d, running = 0, prefix = 0;
    while (running + font.advance(uint32_t(text[prefix])) < limit)
        running += font.advance(uint32_t(text[prefix++]));
    int x = canvas.textOut(box.left, box.top, text, prefix);
    canvas.textOut(x, box.top, L"...");
    EXPECT_EQ(drawn, pixels);

    // Without the flag the text runs to the rectangle's edge and is cut there.
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    canvas.drawText(text, -1, box, DT_SINGLELINE);
    EXPECT_GE(inkRight(), box.right - 4);
    EXPECT_LT(inkRight(), box.right);

    // Centred, the cut line still stays inside.
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    canvas.drawText(text, -1, box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CENTER);
    EXPECT_LT(inkRight(), box.right);
    EXPECT_FALSE(inkIn(Rect(0, 0, box.left, kH)));
}

TEST_F(Text, LineBreakingKeepsTenLines) {
    TextLine lines[Canvas::kMaxLines];
    Size block;
    const wchar_t* twelve = L"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    EXPECT_EQ(10, canvas.breakLines(twelve, -1, 300, lines, &block));
    EXPECT_EQ(10 * font.lineHeight(), block.height);
    EXPECT_EQ(9 * 2, lines[9].start);  // "10"
    canvas.drawText(twelve, -1, Rect(0, 0, 300, 300), 0);
    EXPECT_LT(inkBottom(), 10 * font.lineHeight());
    EXPECT_GT(inkBottom(), 9 * font.lineHeight());

    // Width breaks: each line stays within the maximum; carriage returns are not counted.
    int n = canvas.breakLines(L"aaaa\r\nbbbbbbbbbbbbbbbbbbbbbbbbbbbb", -1, 5 * font.advance('b'),
                              lines, &block);
    EXPECT_EQ(4 * font.advance('a'), lines[0].width);
    EXPECT_GT(n, 3);
    for (int i = 0; i < n; i++) EXPECT_LE(lines[i].width, 5 * font.advance('b'));
    EXPECT_EQ(1, canvas.breakLines(L"", 0, 100, lines, &block));
    EXPECT_EQ(0, lines[0].width);

    // A block taller than its rectangle keeps the lines that fit, the last one cut.
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    int lh = font.lineHeight();
    canvas.drawText(L"one\ntwo\nthree", -1, Rect(0, 0, 200, 2 * lh + 3), DT_END_ELLIPSIS);
    EXPECT_LT(inkBottom(), 2 * lh + 3);
}

// A byte string laid out over lines (a song's path) is drawn whole, as its wide form is,
// not cut at the one-line forms' 80 characters.
TEST_F(Text, ALongByteStringIsLaidOutWhole) {
    std::string path = "/mnt/firstsd/Music";
    while (path.size() < 150) path += "/A folder";
    path += "/song.flac";
    std::wstring wide(path.begin(), path.end());
    const Rect box(0, 0, 300, 300);
    canvas.drawText(wide.c_str(), -1, box, DT_END_ELLIPSIS);
    std::vector<uint32_t> fromWide = pixels;
    pixels.assign(pixels.size(), 0xFFFFFFFFu);
    canvas.drawText(path.c_str(), -1, box, DT_END_ELLIPSIS);
    EXPECT_TRUE(fromWide == pixels);
    EXPECT_GT(inkBottom(), 3 * font.lineHeight()) << "more lines than 80 characters fill";
}

TEST_F(Text, OpaqueModeFillsTheBlock) {
    canvas.setBkMode(BK_OPAQUE);
    canvas.setBkColor(0xFF00FF00u);
    canvas.drawText(L"Hi", -1, Rect(20, 20, 200, 100), DT_VCENTER);
    Size m = canvas.measureText(L"Hi");
    int top = 20 + (80 - font.lineHeight()) / 2;
    EXPECT_EQ(0xFF00FF00u, pixels[size_t(top) * kW + 20 + m.width - 1]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[size_t(top) * kW + 20 + m.width + 1]);
    EXPECT_EQ(0xFFFFFFFFu, pixels[size_t(top - 1) * kW + 20]);

    // Text too wide or too tall for its rectangle paints nothing outside it, background
    // included.
    const Rect box(40, 150, 120, 160);  // narrower than the text, lower than a line
    for (uint32_t flags : {uint32_t(DT_SINGLELINE), uint32_t(DT_SINGLELINE | DT_END_ELLIPSIS),
                           uint32_t(DT_SINGLELINE | DT_RIGHT | DT_BOTTOM), uint32_t(0),
                           uint32_t(DT_CENTER | DT_VCENTER)}) {
        for (int mode : {BK_OPAQUE, BK_TRANSPARENT}) {
            pixels.assign(pixels.size(), 0xFFFFFFFFu);
            canvas.setBkMode(mode);
            canvas.drawText(L"A title much wider than its box", -1, box, flags);
            std::vector<uint32_t> outside = pixels;
            for (int y = box.top; y < box.bottom; y++)
                for (int x = box.left; x < box.right; x++)
                    outside[size_t(y) * kW + x] = 0xFFFFFFFFu;
            EXPECT_EQ(std::vector<uint32_t>(pixels.size(), 0xFFFFFFFFu), outside)
                << flags << " " << mode;
            // Laid out in lines, not even one fits; a single line shows its part.
            EXPECT_EQ((flags & DT_SINGLELINE) != 0, inkIn(box)) << flags << " " << mode;
        }
    }
}

TEST_F(Text, GlyphCacheOfRealGlyphs) {
    gFontCache.reset();
    Size size;
    int top = 0;
    font.setSize(16);
    ASSERT_NE(nullptr, font.getGlyph('g', &size, &top));
    EXPECT_EQ(1u, gFontCache.misses());
    ASSERT_NE(nullptr, font.getGlyph('g', &size, &top));
    EXPECT_EQ(1u, gFontCache.hits());
    // A space is cached without coverage.
    bool found = false;
    EXPECT_EQ(nullptr, font.getGlyph(' ', &size, &top, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(0, size.width);
    font.getGlyph(' ', &size, &top, &found);
    EXPECT_EQ(2u, gFontCache.hits());
    // A big glyph is rendered every time.
    font.setSize(72);
    uint32_t misses = gFontCache.misses();
    ASSERT_NE(nullptr, font.getGlyph(0x4E2D, &size, &top));
    EXPECT_GT(size.width * size.height, 256);
    font.getGlyph(0x4E2D, &size, &top);
    EXPECT_EQ(misses + 2, gFontCache.misses());
}

TEST_F(Text, SwitchingToJapaneseDrawsJapaneseShapesOfCachedCharacters) {
    // 直 and 骨 are drawn differently in Chinese and Japanese type.
    const wchar_t* text = L"\u76F4\u9AA8";
    auto draw = [&] {
        std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
        canvas.textOut(4, 4, text);
        return pixels;
    };
    ASSERT_EQ(1, gGraphicSystem.setLanguage(1));
    std::vector<uint32_t> chinese = draw();  // now cached
    ASSERT_EQ(1, gGraphicSystem.setLanguage(3));
    std::vector<uint32_t> switched = draw();
    gFontCache.reset();
    std::vector<uint32_t> japanese = draw();
    EXPECT_NE(chinese, japanese);
    EXPECT_EQ(japanese, switched);
    ASSERT_EQ(1, gGraphicSystem.setLanguage(0));
}

TEST(FontCacheArena, SlotsLruAndLimits) {
    FontCache cache;
    EXPECT_EQ(3324u, cache.slotCount());
    uint8_t coverage[17 * 16];
    for (size_t i = 0; i < sizeof(coverage); i++) coverage[i] = uint8_t(i);
    FontCache::Glyph g;
    EXPECT_EQ(0, cache.store('A', 16, 0, 17, 16, 2, coverage, 17));  // 272 bytes: too big
    EXPECT_FALSE(cache.lookup('A', 16, 0, &g));
    EXPECT_EQ(1, cache.store('A', 16, 0, 16, 16, 2, coverage, 16));
    ASSERT_TRUE(cache.lookup('A', 16, 0, &g));
    EXPECT_EQ(16, g.width);
    EXPECT_EQ(2, g.top);
    EXPECT_EQ(255, g.coverage[255]);
    EXPECT_FALSE(cache.lookup('A', 20, 0, &g));                      // another size
    EXPECT_EQ(0, cache.store('A', 16, 0, 16, 16, 2, coverage, 16));  // already there
    EXPECT_EQ(1, cache.store(' ', 16, 0, 0, 0, 0, nullptr, 0));
    ASSERT_TRUE(cache.lookup(' ', 16, 0, &g));
    EXPECT_EQ(nullptr, g.coverage);

    // Fill every slot; touching 'A' keeps it, the oldest other glyph goes first.
    for (uint32_t cp = 0x4E00; cp < 0x4E00 + 3322; cp++)
        ASSERT_EQ(1, cache.store(cp, 16, 0, 2, 2, 0, coverage, 2));
    ASSERT_TRUE(cache.lookup('A', 16, 0, &g));
    EXPECT_EQ(1, cache.store(0x5000 + 3322, 16, 0, 2, 2, 0, coverage, 2));
    EXPECT_TRUE(cache.lookup('A', 16, 0, &g));
    EXPECT_FALSE(cache.lookup(' ', 16, 0, &g));  // least recently used, evicted
    EXPECT_TRUE(cache.lookup(0x4E00, 16, 0, &g));

    std::vector<std::string> lines;
    setLogHook([](int, const char*, const char* text,
                  void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); },
               &lines);
    FontCache small(1000);
    setLogHook(nullptr, nullptr);
    EXPECT_EQ(0u, small.slotCount());
    EXPECT_FALSE(small.lookup('A', 16, 0, &g));
    EXPECT_EQ(0, small.store('A', 16, 0, 1, 1, 0, coverage, 1));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("init"));
    EXPECT_NE(std::string::npos, lines[0].find("memory is too small"));
}
