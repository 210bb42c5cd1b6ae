// The graphic system's start-up and blanking, with and without a framebuffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/GraphicSystem.h"
#include "platform/Display.h"
#include "platform/LogSink.h"
#include "platform/Surface.h"
#include "tests/graphics/SystemImage.h"

using namespace tavro;

namespace {

// A display that counts what it is asked to do.
class CountingDisplay : public OffscreenDisplay {
public:
    // Counts first, then forwards to the base class, so blanked() still reports the real state and
    // the tests can check the request count and the result separately.
    void setBlank(bool blank) override {
        blankRequests++;
        OffscreenDisplay::setBlank(blank);
    }
    int blankRequests = 0;
};

// Collects every log line from construction to destruction. The hook holds a raw pointer to this
// object, so it must stay at one address while it is installed. Create it before the calls whose
// messages matter, and keep one at a time: the destructor clears the hook and does not put back an
// earlier one.
struct LogLines {
    LogLines() {
        setLogHook([](int, const char*, const char* text,
                      void* self) { static_cast<LogLines*>(self)->lines.push_back(text); },
                   this);
    }
    ~LogLines() { setLogHook(nullptr, nullptr); }
    int count(const char* text) const {
        int n = 0;
        // A line adds one however often the text occurs in it, because the comparison gives 0 or
        // 1.
        for (const std::string& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

}  // namespace

TEST(GraphicSystem, StartsWithoutAFramebuffer) {
    test::startGraphics();
    EXPECT_FALSE(gGraphicSystem.hasFramebuffer());
    for (int i = 0; i < 3; i++) EXPECT_TRUE(gGraphicSystem.faces().isLoaded(i)) << i;
    for (int i = 0; i < Font::kSizeCount; i++)
        EXPECT_NE(nullptr, gGraphicSystem.widthTable(i)) << i;
    EXPECT_TRUE(gGraphicSystem.resource().isOpen());
    EXPECT_GE(gGraphicSystem.resource().entryCount(), 2143u);
    EXPECT_NE(nullptr, gGraphicSystem.codePage());
    Bitmap& stock = gGraphicSystem.stockBitmap();
    EXPECT_EQ(480, stock.getWidth());
    EXPECT_NE(nullptr, stock.getPixels());
    Canvas& canvas = gGraphicSystem.stockCanvas();
    EXPECT_EQ(&stock, canvas.getBitmap());
    EXPECT_EQ(Rect(0, 0, 480, 800), canvas.getClipRect());
    EXPECT_EQ(16, canvas.getFont()->getSize());
    EXPECT_EQ(0xFFFFFFu, canvas.getBrush()->mColor);
    EXPECT_EQ(1, canvas.fillRect(Rect(0, 0, 2, 2), Brush(0xFF123456u)));  // real memory
    // One element longer than the capacity passed below, because loadString writes its terminator
    // after the last counted character.
    wchar_t text[258];
    EXPECT_GT(gGraphicSystem.resource().loadString(1, text, 257), 0);  // resources/ strings
}

TEST(GraphicSystem, BlankingReachesTheDisplayOnce) {
    test::startGraphics();
    gSurfaceEngine.initialize(480, 800, "offscreen");
    CountingDisplay* display = new CountingDisplay();
    gSurfaceEngine.setDisplay(display);
    LogLines log;
    gGraphicSystem.setScreenBlank(1);
    // Repeating the same state is deliberate: the display must hear of it once, while the log line
    // appears for both calls, hence 1 request and 2 lines below.
    gGraphicSystem.setScreenBlank(1);
    EXPECT_EQ(1, gGraphicSystem.getScreenBlank());
    EXPECT_EQ(1, display->blankRequests);
    EXPECT_TRUE(display->blanked());
    EXPECT_EQ(2, log.count("setScreenBlank\xA1\xA1powerdown"));
    gGraphicSystem.setScreenBlank(0);
    EXPECT_EQ(0, gGraphicSystem.getScreenBlank());
    EXPECT_FALSE(display->blanked());
    // The engine is global, so the display is detached before the next test. Everything read
    // through the display pointer comes before this line.
    gSurfaceEngine.setDisplay(nullptr);
}

TEST(GraphicSystem, FramebufferThatRefusesItsRequests) {
    test::startGraphics();
    // A plain file stands where the framebuffer should be: it opens, every request fails.
    test::SystemRoot root;
    test::makeDirs(root.at("/dev/graphics"));
    test::writeFile(root.at("/dev/graphics/fb0"), "");
    // A separate instance, because the global one has already started without a framebuffer. The
    // fake fb0 must exist before initialize runs, and the log hook must be in place by then to
    // catch its message.
    GraphicSystem system;
    LogLines log;
    EXPECT_EQ(0, system.initialize(nullptr));
    // Opening the file is enough to count as having a framebuffer. The refused request is logged,
    // yet initialize still returns 0 and goes on to load the faces and resources.
    EXPECT_TRUE(system.hasFramebuffer());
    EXPECT_EQ(1, log.count("FBIOGET_VSCREENINFO set yres_virtual to 480 fail"));
    EXPECT_TRUE(system.faces().isLoaded(0));
    EXPECT_TRUE(system.resource().isOpen());
    system.setScreenBlank(1);
    EXPECT_EQ(0, system.getScreenBlank());  // the request failed: the state is kept
    // The count covers everything since the hook was set, so the failed request in initialize must
    // not log this text as well.
    EXPECT_EQ(1, log.count("err="));
    system.flipDisplay();
}
