// The control channel served inside this process, asked through its socket and through
// the tavroctl program; inputs checked by the player's own input-record handling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/InputReader.h"
#include "app/ViewManager.h"
#include "graphics/BitmapFactory.h"
#include "platform/DevicePath.h"
#include "platform/InputRecord.h"
#include "platform/Surface.h"
#include "runtime/KernelListener.h"
#include "runtime/Message.h"
#include "runtime/Shell.h"
#include "runtime/Thread.h"
#include "sim/BoardLayout.h"
#include "sim/CommandEmulation.h"
#include "sim/ControlChannel.h"
#include "sim/ControlSocket.h"
#include "sim/RootBuilder.h"
#include "tests/support/TestEnv.h"

using namespace tavro;

namespace {

// Stands in for the application: a loop that serves the channel, and a view stack.
class FakeApplication : public ControlHooks {
public:
    // Fills at most capacity records and returns how many it wrote. The views test expects the
    // text of these two exactly; the last two flags of the second become "active top".
    int listViews(ViewRecord* out, int capacity) override {
        const ViewRecord views[] = {
            {"Playing", "PlayingView", "shown", 0, 0, 480, 800, false, false},
            {"Volume", "VolumeView", "shown", 0, 200, 480, 400, true, true},
        };
        int n = 0;
        for (const ViewRecord& v : views)
            if (n < capacity) out[n++] = v;
        return n;
    }
    bool isSettled() override { return settled.load(); }
    void quit() override { quits++; }

    // Atomic because the test's thread changes it while another thread may be asking.
    std::atomic<bool> settled{false};
    std::atomic<int> quits{0};
};

// One instance serves several tests, so its settled flag and quit count outlast a fixture.
FakeApplication gApp;
// Keeps the loop going and also tells TearDown whether there is a thread to join.
std::atomic<bool> gLoopRuns{false};

void* loopRoutine(void*) {
    while (gLoopRuns.load()) {
        serviceControlChannel();
        tavro::sleep(5);
    }
    return nullptr;
}

// Gives each test a fresh root, a restarted channel and one open connection. The loop is not
// started by default, so tests without it show which commands are answered with no application
// serving them.
class Channel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.setup());
        // The message queue is shared by the whole process; leftovers would show up in this test's
        // counts.
        drain();
        // A channel from an earlier test may still run for its own root, so it is ended before a
        // new one starts.
        stopControlChannel();
        ASSERT_EQ(startControlChannel(), 0);
        fd = connectControlChannel(root.path().c_str());
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
        // exchange stops the loop and tells whether it ran. The join comes before the hooks are
        // removed, so the loop cannot be using them at that moment.
        if (gLoopRuns.exchange(false)) loop.join();
        setControlHooks(nullptr);
    }

    void startLoop() {
        setControlHooks(&gApp);
        // Set before the thread starts, otherwise the routine could see false at once and return
        // without serving anything.
        gLoopRuns = true;
        loop.start(loopRoutine, nullptr);
    }

    // Sends a line; answers the whole answer, data lines and status line.
    std::string ask(const std::string& line) {
        std::string out = line + "\n";
        EXPECT_EQ(writeAll(fd, out.data(), out.size()), 0);
        std::string answer;
        char text[kControlLineMax + 1];
        for (;;) {
            int n = readSocketLine(fd, carry, &carryLen, text, sizeof text);
            // A lost connection keeps whatever had arrived and adds a mark, so a failed comparison
            // shows how far the answer got.
            if (n < 0) return answer + "<closed>";
            answer += text;
            answer += "\n";
            if (isStatusLine(text)) return answer;
        }
    }

    // Empties the queue and returns the messages in the order they were taken. Tests use it both
    // to clear leftovers and to collect results.
    static std::vector<Message> drain() {
        std::vector<Message> all;
        Message m;
        while (gMessageQueue.peekMessage(&m)) all.push_back(m);
        return all;
    }

    test::SleepCounter sleeps;
    test::BoardRoot root;
    int fd = -1;
    // Bytes read past the end of a line wait here for the next read, so every read on fd must pass
    // this buffer and its length, including those made outside ask.
    char carry[kControlLineMax + 1];
    int carryLen = 0;
    Thread loop;
};

// Reads what the channel wrote into an input FIFO.
std::vector<InputRecord> readRecords(const std::string& fifo) {
    std::vector<InputRecord> out;
    // Without O_NONBLOCK the open could wait for a writer, and the last read could wait for more
    // records instead of ending the loop.
    int rfd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (rfd < 0) return out;
    InputRecord ev;
    while (read(rfd, &ev, sizeof ev) == ssize_t(sizeof ev)) out.push_back(ev);
    close(rfd);
    return out;
}

}  // namespace

// One command on a fresh connection: its status line, or "<closed>". A refused
// connection may be closed before the command goes out; its refusal is still read.
std::string askOnce(int client, const char* line) {
    // The write's result is ignored on purpose: it may fail on a closed connection while the
    // refusal still waits to be read. Data lines are skipped, and the caller closes the
    // connection.
    std::string out = std::string(line) + "\n";
    writeAll(client, out.data(), out.size());
    char carry[kControlLineMax + 1];
    int carryLen = 0;
    char text[kControlLineMax + 1];
    for (;;) {
        if (readSocketLine(client, carry, &carryLen, text, sizeof text) < 0) return "<closed>";
        if (isStatusLine(text)) return text;
    }
}

TEST_F(Channel, IdleClientsGiveWayToANewOneOnceTheyHaveSatAFewSeconds) {
    // The fixture's connection and seven more, all silent: the limit is reached.
    std::vector<int> idle = {fd};
    for (int i = 0; i < 7; ++i) idle.push_back(connectControlChannel(root.path().c_str()));
    // Data lines begin with two spaces, so this tells a real answer from an error line.
    EXPECT_EQ(ask("help").substr(0, 2), "  ") << "the first still works";
    int early = connectControlChannel(root.path().c_str());
    // Refused and closed before it says anything, as a loaded machine may have it.
    struct pollfd closed = {early, POLLRDHUP, 0};
    // POLLRDHUP reports that the other side has closed, even with unread bytes pending, so the
    // command below is surely sent after the refusal.
    ASSERT_EQ(poll(&closed, 1, 30000), 1);
    EXPECT_EQ(askOnce(early, "help"), "error too many clients");
    close(early);
    std::string out;
    // The program has to show the same refusal and end with status 1, as it does for other error
    // answers.
    EXPECT_EQ(
        test::runProgram(
            {std::string(TAVRO_BINARY_DIR) + "/tavroctl", "--root", root.path(), "help"}, &out),
        1);
    EXPECT_EQ(out, "error too many clients\n");
    // Some seconds later the longest silent one gives way.
    tavro::sleep(3200);
    int late = connectControlChannel(root.path().c_str());
    EXPECT_EQ(askOnce(late, "help"), "ok");
    int dropped = 0;
    for (int client : idle) {
        struct pollfd p = {client, POLLIN, 0};
        char byte;
        // A dropped connection becomes readable and gives 0 bytes; a living, silent one runs into
        // the 500 ms limit. Exactly one of the eight may go for one newcomer.
        if (poll(&p, 1, 500) == 1 && read(client, &byte, 1) == 0) ++dropped;
    }
    EXPECT_EQ(dropped, 1);
    close(late);
    // Starts at 1 because the first entry is the fixture's own fd, which TearDown closes.
    for (size_t i = 1; i < idle.size(); ++i) close(idle[i]);
}

TEST_F(Channel, RefusesBadCommandsAndKeepsServing) {
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"bogus 1 2", "error unknown command bogus\n"},
        {"tap 10", "error usage: tap X Y\n"},
        {"tap x 10", "error usage: tap X Y\n"},
        {"swipe 1 2 3 4", "error usage: swipe X1 Y1 X2 Y2 MS\n"},
        {"key banana tap", "error unknown key banana\n"},
        {"key play hold", "error usage: key NAME press|release|tap|hold MS\n"},
        {"card insert 3", "error usage: card insert|remove 1|2\n"},
        {"card insert 1", "error card 1 already present\n"},
        {"card remove 2", "error card 2 not present\n"},
        {"usb-storage remove", "error usb storage not present\n"},
        {"headset sideways", "error usage: headset out|in|lineout\n"},
        {"battery 150 full", "error usage: battery PERCENT charging|discharging|full\n"},
        {"wait-idle soon", "error usage: wait-idle [MS]\n"},
        {"clock advance soon", "error usage: clock advance MS\n"},
        {"clock back 1000", "error usage: clock advance MS\n"},
        {"clock advance -5", "error usage: clock advance MS\n"},
    };
    // All lines go over one connection, so each refusal must leave it usable for the next. The
    // card cases rely on a root that starts with card 1 in and card 2 out.
    for (const Case& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
    // The surplus of the long line must be thrown away: read as a further command, it would put
    // its own error in front of the help answer below.
    EXPECT_EQ(ask(std::string(kControlLineMax + 100, 'x')), "error line too long\n");
    std::string help = ask("help");
    EXPECT_NE(help.find("\n  card insert|remove 1|2\n"), std::string::npos) << help;
    EXPECT_EQ(help.substr(help.size() - 3), "ok\n");
}

TEST_F(Channel, TouchesAndKeysTakeTheReadersPath) {
    ASSERT_EQ(ask("tap 200 400"), "ok\n");
    ASSERT_EQ(ask("swipe 100 700 100 100 100"), "ok\n");
    ASSERT_EQ(ask("touch down 479 799"), "ok\n");
    ASSERT_EQ(ask("touch up"), "ok\n");
    // Fed to the player's own touch reader: an empty stack sends every touch to the
    // application, with screen coordinates.
    TouchReader reader(&gViewManager);
    for (const InputRecord& ev : readRecords(root.path() + board::kTouchDevice)) reader.handle(ev);
    std::vector<Message> got = drain();
    // Guards the fixed indexes below. The tap gives two messages, the swipe at least three, and
    // the separate down and up two more.
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[0].message, VM_TOUCHDOWN);
    // A position travels in one number, x in the low 16 bits and y above: 200 + 400 * 65536 is
    // 26214600.
    EXPECT_EQ(got[0].param1, 200 + 400 * 65536);
    EXPECT_EQ(got[0].view, nullptr);
    EXPECT_EQ(got[1].message, VM_TOUCHUP);
    EXPECT_EQ(got[1].param1, 200 + 400 * 65536);
    EXPECT_EQ(got[2].message, VM_TOUCHDOWN);
    EXPECT_EQ(got[2].param1, 100 + 700 * 65536);
    // Index 2 is the swipe's touch down. How many moves follow is left open, so the end is found
    // by skipping them.
    size_t up = 3;
    while (up < got.size() && got[up].message == VM_TOUCHMOVE) ++up;
    ASSERT_LT(up, got.size());
    EXPECT_GT(up, 3u) << "a swipe moves";
    // The last move must reach the swipe's end point exactly, not stop one step short.
    EXPECT_EQ(got[up - 1].param1, 100 + 100 * 65536);
    EXPECT_EQ(got[up].message, VM_TOUCHUP);
    EXPECT_EQ(got.back().message, VM_TOUCHUP);
    // The message before the final up is the separate touch down at 479, 799, the last pixel of a
    // 480 by 800 screen.
    EXPECT_EQ(got[got.size() - 2].param1, 479 + 799 * 65536);

    ASSERT_EQ(ask("key next tap"), "ok\n");
    ASSERT_EQ(ask("key voldown hold 30"), "ok\n");
    std::vector<int> keys;
    for (const InputRecord& ev : readRecords(root.path() + board::kKeyDevice))
        if (ev.type == EV_KEY) keys.push_back(ev.code * 10 + ev.value);
    // Each event is packed as code times ten plus value: 1621 is key 162 pressed, 1620 the same
    // key released. Both a tap and a hold give exactly one such pair.
    EXPECT_EQ(keys, (std::vector<int>{1621, 1620, 1141, 1140}));
}

TEST_F(Channel, BoardCommandsReachTheKernelListener) {
    const std::string r = root.path();
    ASSERT_EQ(ask("card remove 1"), "ok\n");
    struct stat st;
    // lstat makes sure the device entry itself is gone, not just something it points to.
    EXPECT_NE(lstat((r + "/dev/block/mmcblk1p1").c_str(), &st), 0);
    ASSERT_EQ(ask("card insert 2"), "ok\n");
    ASSERT_EQ(ask("usb-storage insert"), "ok\n");
    ASSERT_EQ(ask("headset lineout"), "ok\n");
    ASSERT_EQ(ask("usb-cable connect"), "ok\n");
    ASSERT_EQ(ask("battery 5 discharging"), "ok\n");
    ASSERT_EQ(ask("spdif in"), "ok\n");
    ASSERT_EQ(ask("usb-audio insert"), "ok\n");
    EXPECT_EQ(ask("usb-audio insert"), "error usb audio already present\n");
    ASSERT_EQ(ask("usb-audio remove"), "ok\n");
    // The C++ source yields a backslash and a zero, since a command line can't carry the NUL byte
    // that separates the fields of a kernel event.
    ASSERT_EQ(ask("uevent change@/devices/virtual/switch/h2w\\0ACTION=change"), "ok\n");
    ASSERT_EQ(ask("uevent add@/devices/nothing/we/know"), "ok\n");
    std::vector<int> ids;
    for (const Message& m : drain())
        if (m.message == VM_DEVICECHANGE) ids.push_back(m.param1);
    // Each card change is announced twice, the other changes once. The spdif command, the refused
    // second insert and the unknown device add nothing, which leaves eleven entries.
    EXPECT_EQ(ids,
              (std::vector<int>{DBT_SDCARD_REMOVE, DBT_SDCARD_REMOVE, DBT_SDCARD_ARRIVAL,
                                DBT_SDCARD_ARRIVAL, DBT_OTG_STORAGE_ARRIVAL, DBT_CHANGE_HEADSET,
                                DBT_ANDROID_USB_CHANGE, DBT_BATTERY_CHANGE, DBT_OTG_AUDIO_ARRIVAL,
                                DBT_OTG_AUDIO_REMOVE, DBT_CHANGE_HEADSET}));
    EXPECT_EQ(test::readFile(r + board::kHeadsetSwitch), "2");
    EXPECT_EQ(test::readFile(r + board::kCodecSpdif), "1");
}

namespace {

int gExitClient = -1;
// Stays at -1 if the hook never runs; 0 means there was no answer yet, 1 that it could be read.
std::atomic<int> gAnsweredAtExit{-1};

// Stands in for the program's end: whether the client could read its answer by then.
void noteAnswerAtExit(int) {
    // A zero timeout, because the answer has to be there already when the hook is called.
    struct pollfd p = {gExitClient, POLLIN, 0};
    gAnsweredAtExit = poll(&p, 1, 0);
}

}  // namespace

// A command whose effect ends the program (a tap on a reset's "yes") is still answered:
// the board's power-off or reboot waits for the answers in flight.
TEST_F(Channel, ABoardExitWaitsForTheCommandsInFlightToBeAnswered) {
    // Opened before the command goes out, so the test can see the press arrive.
    int keys = open((root.path() + board::kKeyDevice).c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(keys, 0);
    const std::string line = "key voldown hold 300\n";
    // Written directly because ask would wait for the answer, and by then the command would no
    // longer be in flight.
    ASSERT_EQ(writeAll(fd, line.data(), line.size()), 0);
    // The press is in the key FIFO: the command runs.
    struct pollfd p = {keys, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    gExitClient = fd;
    setBoardExitHook(noteAnswerAtExit);
    // The hold still has most of its 300 ms to go, so this call must wait for it before calling
    // the hook.
    EXPECT_EQ(0, emulateCommandLine("reboot recovery", nullptr));
    setBoardExitHook(nullptr);
    EXPECT_EQ(gAnsweredAtExit.load(), 1) << "the answer had gone out";
    char text[64];
    // The return value is the length of the line, 2 for "ok".
    EXPECT_EQ(readSocketLine(fd, carry, &carryLen, text, sizeof text), 2);
    EXPECT_STREQ(text, "ok");
    close(keys);
}

TEST_F(Channel, ApplicationCommandsRunInTheLoop) {
    startLoop();
    EXPECT_EQ(ask("views"),
              "  \"Playing\" PlayingView shown 0,0,480,800\n"
              "  \"Volume\" VolumeView shown 0,200,480,400 active top\n"
              "ok 2 views\n");
    gApp.settled = false;
    EXPECT_EQ(ask("wait-idle 100"), "error timeout\n");
    gApp.settled = true;
    // The test's loop serves the channel but takes no messages, so this one stays in the queue
    // until drain removes it.
    gMessageQueue.postMessage(nullptr, VM_NOTHING, 0, 0);
    EXPECT_EQ(ask("wait-idle 100"), "error timeout\n") << "a waiting message is not idle";
    drain();
    EXPECT_EQ(ask("wait-idle"), "ok\n");

    // The order matters: this has to be asked before the first swapBuffer gives the channel a
    // frame.
    EXPECT_EQ(ask("screenshot " + root.path() + "/early.png"), "error no frame yet\n");
    ASSERT_EQ(gSurfaceEngine.initialize(480, 800, "offscreen"), 0);
    gSurfaceEngine.clear(1.f, 0.f, 0.f, 1.f);
    gSurfaceEngine.swapBuffer();
    ASSERT_EQ(ask("screenshot " + root.path() + "/shot.png"), "ok 480x800\n");
    PixelHolder shot;
    // The command took a host path, while the decoder gets the name as seen from the device root;
    // both mean the same file.
    ASSERT_EQ(BitmapFactory::decodeFile(&shot, "/shot.png", 480, 800), 1);
    // The mask leaves out the top byte. Red is in the lowest byte of the pixel.
    EXPECT_EQ(shot.pixels[0] & 0xFFFFFFu, 0x0000FFu) << "red, as bytes in memory";
    gSurfaceEngine.setBlank(true);
    ASSERT_EQ(ask("screenshot " + root.path() + "/blank.png"), "ok 480x800\n");
    ASSERT_EQ(BitmapFactory::decodeFile(&shot, "/blank.png", 480, 800), 1);
    // With rows of 480 pixels, index 240 * 400 = 96000 is the start of row 200. It was red in the
    // shot before.
    EXPECT_EQ(shot.pixels[240 * 400] & 0xFFFFFFu, 0u) << "a blanked panel is black";
    EXPECT_EQ(ask("screenshot /no/such/folder/x.png"), "error can't write /no/such/folder/x.png\n");

    // This quit must not end the test process, unlike the short graces of 200 and 100 used in
    // child processes below.
    setQuitGrace(-1);
    EXPECT_EQ(ask("quit"), "ok\n");
    char text[64];
    EXPECT_EQ(readSocketLine(fd, carry, &carryLen, text, sizeof text), -1) << "closed after quit";
    // The instance is shared, so this also means that no earlier test in the process reached quit
    // through it.
    EXPECT_EQ(gApp.quits.load(), 1);
}

TEST(ChannelQuit, AHungApplicationIsEndedAfterTheGrace) {
    // No loop takes the quit message: the channel ends the process itself, status 0.
    // A fresh process for it: earlier cases left threads and a quit behind.
    GTEST_FLAG_SET(death_test_style, test::freshDeathTestStyle());
    // The child's status tells the outcomes apart: 3 for a wrong answer or no quit message in the
    // queue, 4 if it was still alive after 10 seconds, 0 when the channel ended it.
    EXPECT_EXIT(
        {
            setQuitGrace(200);
            std::string answer;
            runControlCommand("quit", &answer);
            Message m;
            bool posted = false;
            while (gMessageQueue.peekMessage(&m)) posted = posted || m.message == VM_QUIT;
            if (answer != "ok\n" || !posted) _exit(3);
            tavro::sleep(10000);
            _exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

// An application whose thread never comes back; its save marks itself in a file, or
// never comes back either.
class BusyApplication : public FakeApplication {
public:
    // The hang of 100 seconds is far longer than the child's own 20, so only an exit that doesn't
    // wait for the save can pass. The marker file appears only if the save gets past the hang.
    void saveForForcedExit() override {
        if (hangs) tavro::sleep(100000);
        FILE* f = fopen(marker.c_str(), "w");
        if (f != nullptr) fclose(f);
    }
    std::string marker;
    bool hangs = false;
};

TEST(ChannelQuit, TheForcedExitSavesWithoutTheBusyThreadAndEndsEvenIfTheSaveHangs) {
    GTEST_FLAG_SET(death_test_style, test::freshDeathTestStyle());
    for (bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "the save hangs" : "the save ends");
        // The child process runs the test again from its start: a fixed name.
        std::string marker = std::string(TAVRO_BINARY_DIR) + "/tests/forced-exit-saved";
        // Removed before each round, so a file found afterwards comes from this round's child.
        unlink(marker.c_str());
        // The child's main thread only sleeps, playing the busy application. The object is static,
        // so it stays valid while the channel uses it from elsewhere. Status 4 means that no
        // forced exit came.
        EXPECT_EXIT(
            {
                static BusyApplication busy;
                busy.marker = marker;
                busy.hangs = hangs;
                setControlHooks(&busy);
                setQuitGrace(100);
                std::string answer;
                runControlCommand("quit", &answer);
                tavro::sleep(20000);
                _exit(4);
            },
            ::testing::ExitedWithCode(0), "");
        // access gives 0 for a file that exists and -1 otherwise: a hung save must leave no
        // marker, yet the exit status is the same.
        EXPECT_EQ(hangs ? -1 : 0, access(marker.c_str(), F_OK));
        unlink(marker.c_str());
    }
}

// Written by the askViews thread and read only after its join, so it needs no lock.
std::string gEarlyViews;

// Runs on a thread of its own so that the views question and the long wait-idle go on at the same
// time.
void* askViews(void*) {
    runControlCommand("views", &gEarlyViews);
    return nullptr;
}

TEST(ChannelStartUp, WaitIdleAndViewsWaitForTheApplicationsLoop) {
    // A player still starting has an empty stack and queue, yet it has not settled, and
    // its views are not to be walked from the channel's thread. A fresh process, so that
    // no loop of an earlier case served the channel.
    GTEST_FLAG_SET(death_test_style, test::freshDeathTestStyle());
    // The application already claims to be settled, so only the missing loop can hold wait-idle
    // back. Status 3 means that it did not time out, 5 a wrong views answer, and 4 that it still
    // failed once the loop ran.
    EXPECT_EXIT(
        {
            gApp.settled = true;
            setControlHooks(&gApp);
            Thread views;
            views.start(askViews, nullptr);
            // Long enough for three checks of a loop that never serves (5 s each).
            std::string early;
            runControlCommand("wait-idle 15500", &early);
            if (early != "error timeout\n") _exit(3);
            views.join();
            if (gEarlyViews != "error the application serves no view stack yet\n") _exit(5);
            gLoopRuns = true;
            Thread loop;
            loop.start(loopRoutine, nullptr);
            std::string later;
            runControlCommand("wait-idle 20000", &later);
            _exit(later == "ok\n" ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Channel, TavroctlPrintsAnswersAndExitStatus) {
    const std::string ctl = std::string(TAVRO_BINARY_DIR) + "/tavroctl";
    std::string out;
    // The exit status is 0 for an ok answer, 1 for an error answer from the channel, and 2 when
    // the program gets no answer at all.
    EXPECT_EQ(test::runProgram({ctl, "--root", root.path(), "card", "remove", "1"}, &out), 0);
    EXPECT_EQ(out, "ok\n");
    out.clear();
    EXPECT_EQ(test::runProgram({ctl, "--root", root.path(), "card", "remove", "1"}, &out), 1);
    EXPECT_EQ(out, "error card 1 not present\n");
    // A line break inside an argument would make two commands out of one, so it is turned down
    // before sending.
    EXPECT_EQ(test::runProgram({ctl, "--root", root.path(), "help\ncard insert 1"}), 2);
    out.clear();
    // Card 1 was removed above; had the smuggled insert gone through, this one would answer that
    // it is already present.
    EXPECT_EQ(test::runProgram({ctl, "--root", root.path(), "card", "insert", "1"}, &out), 0)
        << "the second line was never sent";
    EXPECT_EQ(out, "ok\n");
    out.clear();
    EXPECT_EQ(test::runProgram({ctl, "--root", root.path(), "help"}, &out), 0);
    EXPECT_NE(out.find("\nviews\n"), std::string::npos) << "data lines lose their indent";
    test::TempDir empty;
    // An empty root has no channel to connect to.
    EXPECT_EQ(test::runProgram({ctl, "--root", empty.path(), "views"}), 2);
    EXPECT_EQ(test::runProgram({ctl, "views"}), 2) << "no root given";
}
