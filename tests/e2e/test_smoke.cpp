// The whole player, headless on a fresh device root, driven the way a person or a script
// drives the simulator: through tavroctl and the control channel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "platform/DevicePath.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "tests/e2e/PlayerRun.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

const std::string kBin = TAVRO_BINARY_DIR;

using Player = e2e::PlayerRun;

// Polls tavroctl until the channel answers and start-up settled.
bool waitReady(Player& player) {
    for (int i = 0; i < 300 && player.waitEnd(0) == -1; ++i) {
        int rc = player.ctl({"wait-idle", "20000"});
        if (rc != 2) return rc == 0;
        tavro::sleep(100);
    }
    return false;
}

// What the X display shows at the window's place (the window fills the screen).
bool grabDisplay(const std::string& display, const std::string& png, PixelHolder* out) {
    if (test::runProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab",
                          "-draw_mouse", "0", "-video_size", "480x800", "-i", display + "+0,0",
                          "-frames:v", "1", png}) != 0)
        return false;
    return BitmapFactory::decodeFile(out, png.c_str(), 480, 800) == 1;
}

bool isLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

TEST(Smoke, HeadlessPlayerAnswersTheChannelAndEndsCleanly) {
    test::TempDir host;
    const std::string root = host.path() + "/root";
    const std::string log = host.path() + "/player.log";
    ASSERT_EQ(
        test::runProgram({kBin + "/tavro-mkroot", "--out", root, "--demo", "--demo-seconds", "2"}),
        0);
    Player player(root, log);
    ASSERT_TRUE(player.running());

    // The channel comes up with the program.
    ASSERT_TRUE(waitReady(player)) << test::readFile(log);

    // A second player on the same root would share its databases: it ends at once.
    {
        Player second(root, host.path() + "/second.log");
        EXPECT_EQ(second.waitEnd(20000), 1);
        EXPECT_NE(test::readFile(host.path() + "/second.log").find("another player runs on"),
                  std::string::npos);
    }
    EXPECT_EQ(player.ctl({"wait-idle", "20000"}), 0);

    std::string views;
    ASSERT_EQ(player.ctl({"views"}, &views), 0) << views;
    int count = -1;
    ASSERT_EQ(sscanf(views.substr(views.rfind("ok ")).c_str(), "ok %d views", &count), 1) << views;
    // The first screen is named, and the panel shows it.
    EXPECT_GT(count, 0) << views;
    EXPECT_NE(views.find("View "), std::string::npos) << views;
    const std::string shot = host.path() + "/screen.png";
    ASSERT_EQ(player.ctl({"screenshot", shot}), 0);
    PixelHolder pixels;
    ASSERT_EQ(BitmapFactory::decodeFile(&pixels, shot.c_str(), 480, 800), 1);
    bool uniform = true;
    for (int i = 1; i < 480 * 800 && uniform; ++i) uniform = pixels.pixels[i] == pixels.pixels[0];
    EXPECT_FALSE(uniform) << "the panel shows nothing";

    // The device manager's start-up: 165 on both channels, no balance, the DAC open.
    std::string volume = test::readFile(root + board::kCodecVolume);
    EXPECT_EQ(volume.substr(0, volume.find('\0')), "165165");
    EXPECT_EQ(test::readFile(root + board::kCodecMute)[0], '0');

    // A card taken out and put back reaches the player as device changes, which unmount
    // and mount it again.
    auto mounted = [&](bool want) {
        for (int i = 0; i < 100 && isLink(root + "/mnt/firstsd") != want; ++i) tavro::sleep(50);
        return isLink(root + "/mnt/firstsd") == want;
    };
    EXPECT_TRUE(mounted(true)) << "card 1 is mounted at start-up";
    ASSERT_EQ(player.ctl({"card", "remove", "1"}), 0);
    EXPECT_TRUE(player.logShows("dbt=2", 5000));
    EXPECT_TRUE(player.logShows("deviceChange id=2", 5000));
    EXPECT_TRUE(mounted(false));
    ASSERT_EQ(player.ctl({"card", "insert", "1"}), 0);
    EXPECT_TRUE(player.logShows("dbt=1", 5000));
    EXPECT_TRUE(player.logShows("deviceChange id=1", 5000));
    EXPECT_TRUE(mounted(true)) << "the card is mounted again";
    EXPECT_EQ(player.ctl({"wait-idle", "20000"}), 0);

    std::string answer;
    EXPECT_EQ(player.ctl({"bogus"}, &answer), 1);
    EXPECT_EQ(answer, "error unknown command bogus\n");

    ASSERT_EQ(player.ctl({"quit"}), 0);
    EXPECT_EQ(player.waitEnd(8000), 0) << test::readFile(log);
}

TEST(Window, ShowsThePanelAndGoesBlackWhenBlanked) {
    std::string devices;
    test::runProgram({"ffmpeg", "-hide_banner", "-devices"}, &devices);
    if (!test::haveProgram("Xvfb") || devices.find("x11grab") == std::string::npos)
        GTEST_SKIP() << "needs Xvfb and ffmpeg's x11grab";
    int number = 90 + int(getpid() % 400);
    struct stat st;
    while (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &st) == 0) ++number;
    const std::string display = ":" + std::to_string(number);
    test::Process server({"Xvfb", display, "-screen", "0", "480x800x24", "-nolisten", "tcp"}, {});
    for (int i = 0;
         i < 200 && stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &st) != 0; ++i)
        tavro::sleep(50);
    ASSERT_TRUE(server.running());

    test::TempDir host;
    const std::string root = host.path() + "/root";
    const std::string log = host.path() + "/player.log";
    ASSERT_EQ(
        test::runProgram({kBin + "/tavro-mkroot", "--out", root, "--demo", "--demo-seconds", "2"}),
        0);
    Player player(root, log, "null", display);
    ASSERT_TRUE(waitReady(player)) << test::readFile(log);
    ASSERT_TRUE(player.logShows("sdl display 480x800", 0)) << "the window opened";

    // The window shows what the panel shows, pixel for pixel, once the frame reached the
    // server (a slow machine presents it a moment after the loop went idle).
    const std::string panelPng = host.path() + "/panel.png";
    ASSERT_EQ(player.ctl({"screenshot", panelPng}), 0);
    PixelHolder panel, window;
    ASSERT_EQ(BitmapFactory::decodeFile(&panel, panelPng.c_str(), 480, 800), 1);
    int differ = -1;
    for (int i = 0; i < 50 && differ != 0; ++i) {
        if (i > 0) tavro::sleep(100);
        ASSERT_TRUE(grabDisplay(display, host.path() + "/window.png", &window));
        differ = 0;
        for (int y = 5; y < 800; y += 10)
            for (int x = 5; x < 480; x += 10) {
                uint32_t a = panel.pixels[y * 480 + x], b = window.pixels[y * 480 + x];
                for (int shift = 0; shift < 24; shift += 8)
                    if (abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
                        ++differ;
                        break;
                    }
            }
    }
    EXPECT_EQ(differ, 0) << "of 3840 points";

    // A short press of power blanks the panel: the window goes black.
    ASSERT_EQ(player.ctl({"key", "power", "tap"}), 0);
    bool black = false;
    for (int i = 0; i < 50 && !black; ++i) {
        tavro::sleep(100);
        ASSERT_TRUE(grabDisplay(display, host.path() + "/blank.png", &window));
        black = true;
        for (int p = 0; p < 480 * 800 && black; p += 97)
            black = (window.pixels[p] & 0xFFFFFFu) == 0;
    }
    EXPECT_TRUE(black);
    ASSERT_EQ(player.ctl({"quit"}), 0);
    EXPECT_EQ(player.waitEnd(8000), 0);
}
