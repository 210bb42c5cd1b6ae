// A screen of text in every script class, composed through the surface engine onto the
// offscreen display and written as a PNG for a person to look at
// (build/tests/graphics-scripts.png). The checks here are that each line has ink from a
// real glyph, not an empty box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/GraphicSystem.h"
#include "platform/Display.h"
#include "platform/PngWriter.h"
#include "platform/Surface.h"
#include "tests/graphics/SystemImage.h"

using namespace tavro;

namespace {

// Ink pixels in a band of rows of the frame.
int inkCount(const OffscreenDisplay& display, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < display.width(); x++) {
            uint32_t p = display.pixel(x, y);
            n += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF) < 600;
        }
    return n;
}

}  // namespace

TEST(Screenshot, EveryScriptClassHasGlyphs) {
    test::startGraphics();
    struct Line {
        const char* name;
        const wchar_t* text;
        int language;
    } lines[] = {
        {"ASCII", L"Now Playing - Track 01", 0},
        {"Latin extensions", L"Café Señor Ærøskøbing ŁŻ", 0},
        {"Cyrillic", L"Сейчас играет: Чайковский", 6},
        {"Greek and symbols", L"Ωμέγα … © ★ ♪", 0},
        {"Hebrew", L"שלום עולם abc", 0},
        {"Thai", L"กำลังเล่น เพลงไทย", 5},
        {"Hangul", L"재생 중 - 한국어 노래", 4},
        {"CJK (Chinese)", L"正在播放：周杰伦《七里香》", 1},
        {"kana (Chinese face)", L"ひらがな カタカナ", 1},
        {"kana (Japanese)", L"再生中：ひらがな カタカナ", 3},
        {"CJK (traditional)", L"正在播放 設定 語言", 2},
    };
    const int w = 480, h = 800;
    std::vector<uint32_t> pixels(size_t(w) * h);
    Bitmap bitmap;
    bitmap.set(w, h, 32, pixels.data());
    Canvas canvas;
    canvas.attach();
    canvas.setBitmap(&bitmap);
    canvas.clear(0xFFFFFFFFu);
    Font font;
    font.setSize(24);
    canvas.setFont(&font);
    canvas.setBkMode(BK_TRANSPARENT);

    const int lineHeight = 60;
    SurfaceTexture texture;
    std::vector<int> tops;
    int y = 10;
    for (const Line& line : lines) {
        ASSERT_EQ(1, gGraphicSystem.setLanguage(line.language)) << line.name;
        canvas.setTextColor(0x000000);
        font.setSize(12);
        canvas.textOut(10, y, line.name, -1);
        font.setSize(24);
        canvas.setTextColor(0x802010);
        canvas.drawText(line.text, -1, Rect(10, y + 16, 470, y + lineHeight),
                        DT_SINGLELINE | DT_END_ELLIPSIS);
        tops.push_back(y + 16);
        y += lineHeight;
    }
    // Multi-line, centred, with an ellipsis at the end of the kept lines.
    gGraphicSystem.setLanguage(0);
    font.setSize(16);
    canvas.setBkMode(BK_OPAQUE);
    canvas.setBkColor(0xFFE0E0E0u);
    canvas.setTextColor(0x000000);
    canvas.drawText(
        L"Line breaking: a longer text that wraps across the width of its box and "
        L"is cut with an ellipsis when it runs out of room at the bottom.",
        -1, Rect(40, y, 440, y + 3 * font.lineHeight()), DT_CENTER | DT_END_ELLIPSIS);
    gGraphicSystem.setLanguage(1);

    // Pictures of the resource file, blended over a dark strip, and a string resource.
    canvas.fillRect(Rect(0, 732, 480, 800), Brush(0xFF202020u));
    int x = 10;
    for (int id : {2168, 2171, 2268, 2269, 2270, 2271}) {
        EXPECT_EQ(1, canvas.drawImage(id, x, 738, 1)) << id;
        int iw = 0;
        gGraphicSystem.resource().imageSize(id, &iw, nullptr);
        x += iw + 6;
    }
    canvas.setBkMode(BK_TRANSPARENT);
    canvas.setTextColor(0x000000);
    EXPECT_GT(canvas.textOutString(1, 400, 10), 400);  // "设置" in the current language

    ASSERT_EQ(0, texture.create(bitmap));
    gSurfaceEngine.initialize(w, h, "offscreen");
    OffscreenDisplay* display = new OffscreenDisplay();
    gSurfaceEngine.setDisplay(display);
    gSurfaceEngine.clear();
    gSurfaceEngine.drawTexture(texture, 0, 0, SurfaceEngine::FLAG_COPY);
    gSurfaceEngine.swapBuffer();
    ASSERT_NE(nullptr, display->frame());

    std::string out = std::string(TAVRO_BINARY_DIR) + "/tests/graphics-scripts.png";
    EXPECT_EQ(0, writePng(out.c_str(), display->frame(), display->width(), display->height(),
                          display->width()));
    EXPECT_EQ(0xFFFFFFFFu, display->pixel(470, 5));  // the white page came through
    for (size_t i = 0; i < tops.size(); i++) {
        int ink = inkCount(*display, tops[i], tops[i] + 40);
        // A missing face draws nothing; a missing glyph draws a hollow box with little ink.
        EXPECT_GT(ink, 400) << lines[i].name;
    }
    gSurfaceEngine.setDisplay(nullptr);
}
