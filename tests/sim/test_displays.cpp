// The window and framebuffer back ends. The window runs on SDL's dummy video driver, fed
// with the events a person's mouse and keyboard would make.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "app/InputReader.h"
#include "app/ViewManager.h"
#include "platform/DevicePath.h"
#include "platform/Display.h"
#include "platform/InputRecord.h"
#include "platform/display/DisplayBackends.h"
#include "platform/display/FbDisplay.h"
#include "platform/display/SdlDisplay.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "sim/InputInjector.h"
#include "sim/RootBuilder.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

// Everything the window wrote into a FIFO within about a second.
std::vector<InputRecord> collect(const std::string& fifo, size_t atLeast) {
    std::vector<InputRecord> out;
    // O_NONBLOCK lets the open return even when nobody holds the write end, and makes an empty
    // FIFO end the inner read loop instead of hanging the test.
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return out;
    // atLeast ends the wait but limits nothing: one drain may bring more records, and when fewer
    // come the loop returns what it has after 100 rounds of 10 ms.
    for (int tries = 0; tries < 100 && out.size() < atLeast; ++tries) {
        InputRecord ev;
        while (read(fd, &ev, sizeof ev) == ssize_t(sizeof ev)) out.push_back(ev);
        tavro::sleep(10);
    }
    close(fd);
    return out;
}

// Motion events claim a held button, even the test's first one, which no press precedes and which
// must still give no touch. SDL_PushEvent copies the event, so a local will do.
void push(Uint32 type, int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// Only the keycode is filled in; the scancode stays 0, so a key must be recognised by its symbol.
void pushKey(Uint32 type, SDL_Keycode key, int repeat) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = Uint8(repeat);
    SDL_PushEvent(&e);
}

}  // namespace

TEST(SdlDisplay, MouseIsTheFingerAndKeysAreTheButtons) {
    test::TempDir root;
    RootOptions o;
    o.out = root.path();
    ASSERT_EQ(buildDeviceRoot(o), 0);
    test::DeviceRootGuard underRoot(root.path());
    gInputInjector.close();
    // SDL picks its video driver when video starts, so this has to be set before the display is
    // opened.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("TAVRO_SCALE", "2", 1);

    registerDisplayBackends();
    std::unique_ptr<DisplayBackend> display(createDisplayBackend("sdl"));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->open(480, 800), 0);
    auto* sdl = static_cast<SdlDisplay*>(display.get());

    // Window pixels at scale 2: (400, 800) is the panel's (200, 400).
    push(SDL_MOUSEMOTION, 10, 10);  // no button held: no touch
    push(SDL_MOUSEBUTTONDOWN, 400, 800);
    push(SDL_MOUSEMOTION, 402, 810);
    push(SDL_MOUSEBUTTONUP, 402, 810);
    std::vector<InputRecord> touch = collect(root.path() + board::kTouchDevice, 14);
    TouchReader reader(&gViewManager);
    for (const InputRecord& ev : touch) reader.handle(ev);
    std::vector<Message> got;
    Message m;
    while (gMessageQueue.peekMessage(&m))
        if (m.message >= VM_TOUCHDOWN && m.message <= VM_TOUCHMOVE) got.push_back(m);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, VM_TOUCHDOWN);
    // x sits in the low 16 bits and y above them: (200, 400) gives 26214600. The move to window
    // pixel (402, 810) halves to (201, 405).
    EXPECT_EQ(got[0].param1, 200 + 400 * 65536);
    EXPECT_EQ(got[1].message, VM_TOUCHMOVE);
    EXPECT_EQ(got[1].param1, 201 + 405 * 65536);
    EXPECT_EQ(got[2].message, VM_TOUCHUP);

    // The window's own repeats never reach the board: they would read as releases.
    pushKey(SDL_KEYDOWN, SDLK_RIGHT, 0);
    pushKey(SDL_KEYDOWN, SDLK_RIGHT, 1);
    pushKey(SDL_KEYUP, SDLK_RIGHT, 0);
    pushKey(SDL_KEYDOWN, SDLK_q, 0);
    pushKey(SDL_KEYDOWN, SDLK_SPACE, 0);
    pushKey(SDL_KEYUP, SDLK_SPACE, 0);
    // Each entry is the key code times ten plus the value: 1621 is code 162 pressed, 1620 its
    // release. The right arrow gives 162 and the space bar 161; the repeat and the q add nothing.
    std::vector<int> keys;
    for (const InputRecord& ev : collect(root.path() + board::kKeyDevice, 8))
        if (ev.type == EV_KEY) keys.push_back(ev.code * 10 + ev.value);
    EXPECT_EQ(keys, (std::vector<int>{1621, 1620, 1611, 1610}));

    // A window that loses the focus during a press lifts the finger: the release may
    // never come back to it.
    push(SDL_MOUSEBUTTONDOWN, 100, 100);
    // No button-up is pushed after this press, so the VM_TOUCHUP expected below can come only from
    // the loss of focus.
    SDL_Event focus;
    SDL_zero(focus);
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    for (const InputRecord& ev : collect(root.path() + board::kTouchDevice, 8)) reader.handle(ev);
    std::vector<int> codes;
    while (gMessageQueue.peekMessage(&m))
        if (m.message >= VM_TOUCHDOWN && m.message <= VM_TOUCHMOVE) codes.push_back(m.message);
    EXPECT_EQ(codes, (std::vector<int>{VM_TOUCHDOWN, VM_TOUCHUP}));

    // Plus and equals share a key on many keyboards, so both raise the volume. A key without a
    // button gives -1.
    struct {
        SDL_Keycode key;
        int button;
    } table[] = {{SDLK_LEFT, KEY_CODE_PREVIOUS},  {SDLK_SPACE, KEY_CODE_PLAY_PAUSE},
                 {SDLK_RIGHT, KEY_CODE_NEXT},     {SDLK_MINUS, KEY_CODE_VOLUME_DOWN},
                 {SDLK_PLUS, KEY_CODE_VOLUME_UP}, {SDLK_EQUALS, KEY_CODE_VOLUME_UP},
                 {SDLK_p, KEY_CODE_POWER},        {SDLK_a, -1}};
    for (const auto& t : table) EXPECT_EQ(SdlDisplay::buttonForKey(t.key), t.button) << t.key;

    std::vector<uint32_t> frame(480 * 800, 0xFF0000FFu);
    // Taken before present, since a count read after it could already include the frame. The loop
    // then allows up to a second for the frame to be shown.
    unsigned before = sdl->shownCount();
    display->present(frame.data(), 480, 800);
    for (int i = 0; i < 100 && sdl->shownCount() == before; ++i) tavro::sleep(10);
    EXPECT_GT(sdl->shownCount(), before);
    display->setBlank(true);
    EXPECT_TRUE(sdl->blanked());
    sdl->stop();
    unsetenv("TAVRO_SCALE");
}

TEST(SdlDisplay, ScaleComesFromTheEnvironment) {
    // A value out of range falls back to 1 and is not clamped: 9 gives 1, not 4. The accepted
    // values are exact in binary, so EXPECT_EQ will do for floats.
    struct {
        const char* text;
        float scale;
    } cases[] = {{"1.5", 1.5f}, {"0.25", 0.25f}, {"4", 4.f},  {"9", 1.f},
                 {"0", 1.f},    {"big", 1.f},    {"2x", 1.f}, {"", 1.f}};
    for (const auto& c : cases) {
        setenv("TAVRO_SCALE", c.text, 1);
        EXPECT_EQ(SdlDisplay::scaleFromEnvironment(), c.scale) << c.text;
    }
    unsetenv("TAVRO_SCALE");
}

TEST(FbDisplay, RefusesWhatIsNoFramebuffer) {
    test::TempRoot root;
    FbDisplay missing;
    EXPECT_EQ(missing.open(480, 800), -1);
    ASSERT_TRUE(test::makeDirs(root.at("/dev/graphics")));
    // 480 * 1600 * 4 bytes hold two 480x800 frames of 32-bit pixels, so the file is not refused
    // for being short; a plain file does not answer the framebuffer ioctls.
    ASSERT_TRUE(test::writeFile(root.at("/dev/graphics/fb0"), std::string(480 * 1600 * 4, '\0')));
    FbDisplay plainFile;
    EXPECT_EQ(plainFile.open(480, 800), -1);
    // Nothing is shown or blanked without a device, and nothing breaks either.
    std::vector<uint32_t> frame(480 * 800, 0xFFFFFFFFu);
    plainFile.present(frame.data(), 480, 800);
    plainFile.setBlank(true);
}

TEST(FbDisplay, ConvertsColourWordsToThePanelsLayout) {
    // Each field is bit offset, length and msb_right. This layout has no transp bits, so the top
    // byte comes out 0: the red word 0xFF0000FF becomes 0x00FF0000.
    fb_var_screeninfo rgb{};
    rgb.red = {16, 8, 0};
    rgb.green = {8, 8, 0};
    rgb.blue = {0, 8, 0};
    fb_var_screeninfo bgra{};
    bgra.red = {0, 8, 0};
    bgra.green = {8, 8, 0};
    bgra.blue = {16, 8, 0};
    bgra.transp = {24, 8, 0};
    // Colour words hold red in the low byte (RGBA bytes in memory).
    const uint32_t src[3] = {0xFF0000FFu, 0xFF00FF00u, 0x80FF0000u};
    uint32_t out[3];
    FbDisplay::convertRow(out, src, 3, rgb);
    EXPECT_EQ(out[0], 0x00FF0000u);
    EXPECT_EQ(out[1], 0x0000FF00u);
    EXPECT_EQ(out[2], 0x000000FFu);
    // The third word comes in with alpha 0x80 and must leave with 0xFF: the source alpha is not
    // carried over.
    FbDisplay::convertRow(out, src, 3, bgra);
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFFFF0000u) << "the panel is opaque";
}

TEST(DisplayChoice, WithoutADisplayServerTheBoardsFramebufferIsChosen) {
    test::TempDir root;
    test::makeDirs(root.path() + "/dev/graphics");
    const std::string fb = root.path() + "/dev/graphics/fb0";
    test::DeviceRootGuard underRoot(root.path());
    registerDisplayBackends();
    setDisplayName("");
    // A desktop session may set these, and DISPLAY alone would turn the choice to sdl, so they are
    // cleared and put back at the end. One that was set but empty comes back unset.
    const char* keep[] = {"DISPLAY", "WAYLAND_DISPLAY", "TAVRO_DISPLAY"};
    std::vector<std::string> kept;
    for (const char* name : keep) {
        const char* v = getenv(name);
        kept.push_back(v != nullptr ? v : "");
        unsetenv(name);
    }
    // A character device, as the panel's framebuffer is on the board.
    ASSERT_EQ(symlink("/dev/null", fb.c_str()), 0);
    // The link is followed to /dev/null, a character device the host already has, so the test
    // needs no privileged mknod.
    EXPECT_STREQ(chosenDisplayName(), "fb");
    // fb0 is still in place here, so this shows that a display server goes before the framebuffer.
    setenv("DISPLAY", ":9", 1);
    EXPECT_STREQ(chosenDisplayName(), "sdl");
    unsetenv("DISPLAY");
    // The virtual board's plain file is no panel.
    ASSERT_EQ(unlink(fb.c_str()), 0);
    test::writeFile(fb, "");
    EXPECT_STREQ(chosenDisplayName(), "offscreen");
    for (size_t i = 0; i < kept.size(); ++i)
        if (!kept[i].empty()) setenv(keep[i], kept[i].c_str(), 1);
}
