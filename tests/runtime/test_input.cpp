// The input readers on FIFOs carrying real input records, as on the virtual board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/InputReader.h"
#include "app/ViewManager.h"
#include "platform/DevicePath.h"
#include "platform/InputRecord.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "tests/support/TestEnv.h"
#include "widgets/Gesture.h"
#include "widgets/View.h"

using namespace tavro;

namespace {

InputRecord record(uint16_t type, uint16_t code, int32_t value) {
    InputRecord e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

void addReport(std::vector<InputRecord>* out, int x, int y, bool pressed) {
    if (pressed) {
        out->push_back(record(EV_ABS, ABS_MT_TOUCH_MAJOR, 8));
        out->push_back(record(EV_ABS, ABS_MT_POSITION_X, x));
        out->push_back(record(EV_ABS, ABS_MT_POSITION_Y, y));
    } else {
        out->push_back(record(EV_KEY, BTN_TOUCH, 0));
    }
    out->push_back(record(EV_SYN, SYN_REPORT, 0));
}

void drainQueue() {
    test::drainMessages();
}

std::vector<Message> takeAll() {
    std::vector<Message> out;
    Message m;
    while (gMessageQueue.peekMessage(&m)) out.push_back(m);
    return out;
}

// A device root with both input nodes as FIFOs; a reader thread runs on one of them
// until the writer closes it.
class InputFifo {
public:
    InputFifo(const char* node, Thread::Routine routine) {
        sysMkdir("/dev", 0755);
        sysMkdir("/dev/input", 0755);
        EXPECT_EQ(0, sysMkfifo(node, 0600));
        EXPECT_EQ(0, mThread.start(routine, &gViewManager));
        mFd = sysOpen(node, O_WRONLY);  // waits for the reader's open
        EXPECT_GE(mFd, 0);
    }
    ~InputFifo() { finish(); }
    // One write, so the reader sees the records in one chunk when they fit.
    void write(const std::vector<InputRecord>& records) {
        ssize_t n = ::write(mFd, records.data(), records.size() * sizeof records[0]);
        EXPECT_EQ(ssize_t(records.size() * sizeof records[0]), n);
    }
    void writeBytes(const std::string& bytes) {
        EXPECT_EQ(ssize_t(bytes.size()), ::write(mFd, bytes.data(), bytes.size()));
    }
    // Closing the writer ends the reader (end of file); answers after it ended, so every
    // record written has been handled.
    void finish() {
        if (mFd >= 0) close(mFd);
        mFd = -1;
        if (mThread.isStarted()) mThread.join();
    }

private:
    Thread mThread;
    int mFd = -1;
};

class InputReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        drainQueue();
        gViewManager.forgetTouch();
    }
    void TearDown() override { drainQueue(); }
    test::TempRoot mRoot;
};

// The two halves of the 480 by 800 panel, meeting at x = 240.
const Rect kLeftHalf(0, 0, 240, 800);
const Rect kRightHalf(240, 0, 480, 800);

}  // namespace

TEST_F(InputReaderTest, TapGivesDownThenUpWithPackedLocalPoint) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    std::vector<InputRecord> r;
    addReport(&r, 200, 400, true);
    addReport(&r, 200, 400, false);
    addReport(&r, 200, 400, false);  // a second release report changes nothing
    {
        InputFifo fifo("/dev/input/event0", touchReaderRoutine);
        fifo.write(r);
    }
    std::vector<Message> got = takeAll();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(VM_TOUCHDOWN, got[0].message);
    EXPECT_EQ(VM_TOUCHUP, got[1].message);
    for (const Message& m : got) {
        EXPECT_EQ(&screen, m.view);
        EXPECT_EQ(200 + 400 * 65536, m.param1);
    }
    EXPECT_EQ(0, got[0].param2);
}

TEST_F(InputReaderTest, RecordsAreTheBoardsSixteenBytesLittleEndian) {
    // As the board's kernel writes them: seconds and microseconds (32 bits each), type and
    // code (16 bits each), value (signed 32), little-endian; laid out here byte by byte.
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    auto put = [](std::string* out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
    };
    struct Field {
        uint16_t type, code;
        int32_t value;
    } report[] = {{EV_ABS, ABS_MT_TOUCH_MAJOR, 8},  {EV_ABS, ABS_MT_POSITION_X, 300},
                  {EV_ABS, ABS_MT_POSITION_Y, 700}, {EV_SYN, SYN_REPORT, 0},
                  {EV_KEY, BTN_TOUCH, 0},           {EV_SYN, SYN_REPORT, 0}};
    std::string raw;
    for (const Field& f : report) {
        put(&raw, 0xFFFFFFF0u, 4);  // a time past 2038 fits the unsigned seconds
        put(&raw, 999999u, 4);
        put(&raw, f.type, 2);
        put(&raw, f.code, 2);
        put(&raw, uint32_t(f.value), 4);
    }
    ASSERT_EQ(16u * 6, raw.size());
    {
        InputFifo fifo("/dev/input/event0", touchReaderRoutine);
        fifo.writeBytes(raw);
    }
    std::vector<Message> got = takeAll();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(VM_TOUCHDOWN, got[0].message);
    EXPECT_EQ(300 + 700 * 65536, got[0].param1);
    EXPECT_EQ(VM_TOUCHUP, got[1].message);
}

TEST_F(InputReaderTest, StatusBandGoesToTheApplicationUnlessAModalViewIsOnTop) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    struct Case {
        int x, y;
        bool modal;
        bool toApplication;
    } cases[] = {
        {240, 30, false, true},  {111, 55, false, true},  {369, 10, false, true},
        {110, 30, false, false}, {370, 30, false, false}, {240, 56, false, false},
        {240, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " modal " << c.modal);
        Rect popupRect(40, 20, 440, 300);
        View popup(nullptr, nullptr, &popupRect, c.modal ? int(View::STYLE_MODAL) : 0,
                   c.modal ? 1 : 0);
        std::vector<InputRecord> r;
        addReport(&r, c.x, c.y, true);
        addReport(&r, c.x, c.y, false);
        {
            InputFifo fifo("/dev/input/event0", touchReaderRoutine);
            fifo.write(r);
        }
        sysUnlink("/dev/input/event0");
        std::vector<Message> got = takeAll();
        ASSERT_EQ(2u, got.size());
        View* expected = c.toApplication ? nullptr : c.modal ? &popup : &screen;
        Point origin = c.modal ? Point(40, 20) : Point(0, 0);
        for (const Message& m : got) {
            EXPECT_EQ(expected, m.view);
            TouchEvent e;
            ASSERT_TRUE(e.set(m));
            EXPECT_EQ(c.x - origin.x, e.mPoint.x);
            EXPECT_EQ(c.y - origin.y, e.mPoint.y);
        }
    }
}

TEST_F(InputReaderTest, DragKeepsThePressTargetAndWaitingMovesAreThinned) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    View left(nullptr, &screen, &kLeftHalf, 0, 1);
    View right(nullptr, &screen, &kRightHalf, 0, 1);
    std::vector<InputRecord> r;
    addReport(&r, 100, 300, true);
    addReport(&r, 200, 300, true);
    addReport(&r, 300, 300, true);  // over the right view now
    addReport(&r, 400, 300, true);
    {
        InputFifo fifo("/dev/input/event0", touchReaderRoutine);
        fifo.write(r);
        fifo.finish();
        // Nobody took anything yet: of three moves the newest two wait.
        std::vector<Message> got = takeAll();
        ASSERT_EQ(3u, got.size());
        EXPECT_EQ(VM_TOUCHDOWN, got[0].message);
        EXPECT_EQ(VM_TOUCHMOVE, got[1].message);
        EXPECT_EQ(VM_TOUCHMOVE, got[2].message);
        TouchEvent e;
        e.set(got[1]);
        EXPECT_EQ(300, e.mPoint.x);
        e.set(got[2]);
        EXPECT_EQ(400, e.mPoint.x);  // relative to the left view, outside it
        for (const Message& m : got) EXPECT_EQ(&left, m.view);
        // The moves have left the 32-pixel box and step 100 px to the right.
        EXPECT_TRUE(SimpleGestureDetector::moved(got[2].param2));
        EXPECT_EQ(int(68 * 100 / 90), SimpleGestureDetector::horizontalSpeed(got[2].param2));
    }
    r.clear();
    addReport(&r, 400, 300, false);
    {
        sysUnlink("/dev/input/event0");
        InputFifo fifo("/dev/input/event0", touchReaderRoutine);
        fifo.write(r);
    }
    std::vector<Message> got = takeAll();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(VM_TOUCHUP, got[0].message);
    EXPECT_EQ(&left, got[0].view);
}

TEST_F(InputReaderTest, AModalPopUpWithControlsKeepsEveryTouch) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    Rect below(0, 600, 480, 700);
    View play(nullptr, &screen, &below, 0, 1);  // a control of the screen under the dialog
    // The button's rectangle is relative to the dialog: with the dialog at 32,200 it covers x from
    // 32 and y from 400 on the screen, so 100,450 hits it and 100,250 doesn't.
    Rect dialogRect(32, 200, 448, 500), yesRect(0, 200, 200, 300);
    View dialog(nullptr, nullptr, &dialogRect, View::STYLE_MODAL, 1);
    View yes(nullptr, &dialog, &yesRect, 0, 1);  // lifted above the dialog: the top view
    // The top view here is the button, which isn't modal itself. The cases below thus show that a
    // modal view lower in the order still holds back the screen.
    ASSERT_EQ(&yes, gViewManager.mViewZAxis.getTop());
    struct Case {
        int x, y;
        bool dialogShown;
        View* target;
    } cases[] = {
        {100, 450, true, &yes},     // the dialog's button
        {100, 250, true, &dialog},  // inside the dialog, off its controls
        {100, 650, true, &dialog},  // outside the dialog: not the screen under it
        {240, 30, true, &dialog},   // the status band too
        {100, 650, false, &play},   // a hidden dialog takes nothing
        {240, 30, false, nullptr},
    };
    // Calls the reader directly, without a FIFO or thread, so its messages are in the queue as
    // soon as deliver returns.
    TouchReader reader(&gViewManager);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " shown " << c.dialogShown);
        // Both states change together, so a hidden dialog leaves no visible button behind.
        dialog.mState = yes.mState = c.dialogShown ? 1 : 0;
        reader.deliver(c.x, c.y, true);
        // Ends the touch, so the next case picks its target afresh.
        reader.deliver(c.x, c.y, false);
        std::vector<Message> got = takeAll();
        ASSERT_EQ(2u, got.size());
        for (const Message& m : got) EXPECT_EQ(c.target, m.view);
    }
}

TEST_F(InputReaderTest, ATargetDestroyedDuringItsTouchLosesTheRest) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    Rect popupRect(100, 200, 400, 600);
    TouchReader reader(&gViewManager);
    // A pop-up closes under the finger and another opens in its place (often at the same
    // address): the moves and the release of the old touch reach neither.
    View* old = new View(nullptr, &screen, &popupRect, 0, 1);
    reader.deliver(150, 250, true);
    // Destroyed between the press and the first move, while it is still the touch target.
    delete old;
    View fresh(nullptr, &screen, &popupRect, 0, 1);
    reader.deliver(160, 260, true);
    reader.deliver(170, 270, false);
    std::vector<Message> got = takeAll();
    // The move and the release are still posted, but with a null view. Matching the target by
    // address alone would not be enough, since the new view may have the old one's.
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(VM_TOUCHDOWN, got[0].message);
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_EQ(nullptr, got[i].view) << i;
        TouchEvent e;
        ASSERT_TRUE(e.set(got[i]));
        EXPECT_EQ(150 + 10 * int(i), e.mPoint.x) << i;  // screen pixels
        EXPECT_EQ(250 + 10 * int(i), e.mPoint.y) << i;
    }
    EXPECT_EQ(VM_TOUCHUP, got[2].message);
    // The next touch goes to the new view.
    reader.deliver(150, 250, true);
    reader.deliver(150, 250, false);
    got = takeAll();
    ASSERT_EQ(2u, got.size());
    for (const Message& m : got) {
        EXPECT_EQ(&fresh, m.view);
        // Local again: 150 - 100 and 250 - 200 give 50 and 50.
        EXPECT_EQ(50 + 50 * 65536, m.param1);
    }
}

TEST_F(InputReaderTest, NegativeLocalCoordinatesDecodeSigned) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    Rect popupRect(100, 0, 480, 800);
    View popup(nullptr, nullptr, &popupRect, View::STYLE_MODAL, 1);
    std::vector<InputRecord> r;
    addReport(&r, 95, 10, true);
    addReport(&r, 95, 10, false);
    {
        InputFifo fifo("/dev/input/event0", touchReaderRoutine);
        fifo.write(r);
    }
    std::vector<Message> got = takeAll();
    ASSERT_EQ(2u, got.size());
    TouchEvent e;
    ASSERT_TRUE(e.set(got[0]));
    EXPECT_EQ(&popup, got[0].view);
    EXPECT_EQ(-5, e.mPoint.x);
    EXPECT_EQ(10, e.mPoint.y);
}

TEST_F(InputReaderTest, ReadingsOffThePanelAreClampedToItsEdges) {
    View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    Rect popupRect(100, 0, 480, 800);
    View popup(nullptr, nullptr, &popupRect, View::STYLE_MODAL, 1);
    struct Case {
        int x, y;
        int localX, localY;  // in the pop-up
    } cases[] = {
        {INT32_MIN, INT32_MAX, -100, 799},
        {INT32_MAX, INT32_MIN, 379, 0},
        {-1, 800, -100, 799},
        {480, -5, 379, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::vector<InputRecord> r;
        addReport(&r, 200, 400, true);
        addReport(&r, c.x, c.y, true);
        addReport(&r, c.x, c.y, false);
        {
            InputFifo fifo("/dev/input/event0", touchReaderRoutine);
            fifo.write(r);
        }
        std::vector<Message> got = takeAll();
        ASSERT_EQ(3u, got.size());
        TouchEvent e;
        ASSERT_TRUE(e.set(got[2]));
        EXPECT_EQ(c.localX, e.mPoint.x);
        EXPECT_EQ(c.localY, e.mPoint.y);
        EXPECT_TRUE(SimpleGestureDetector::moved(got[2].param2));
        sysUnlink("/dev/input/event0");
    }
}

TEST_F(InputReaderTest, KeyReaderTracksOneKeyAtATime) {
    uint32_t stale;
    while (gViewManager.takeQueuedKey(&stale)) {
    }
    std::vector<InputRecord> r = {
        record(EV_KEY, 114, 1), record(EV_SYN, SYN_REPORT, 0),
        record(EV_KEY, 115, 1),  // ignored while 114 is held
        record(EV_KEY, 115, 0),  // a release ends the held state, whichever key
        record(EV_KEY, 115, 1), record(EV_KEY, 115, 2),
        record(EV_MSC, 4, 7),
    };
    {
        InputFifo fifo("/dev/input/event1", keyReaderRoutine);
        fifo.write(r);
    }
    std::vector<uint32_t> events;
    uint32_t e;
    while (gViewManager.takeQueuedKey(&e)) events.push_back(e);
    std::vector<uint32_t> expected = {114 | 0x800, 115, 115 | 0x800, 115};
    EXPECT_EQ(expected, events);
}

TEST_F(InputReaderTest, MissingNodeEndsTheReaderWithALoggedError) {
    // No FIFO in this root: the routine answers at once.
    EXPECT_EQ(-1, runTouchReader(&gViewManager, "/dev/input/event0"));
    EXPECT_EQ(-1, runKeyReader(&gViewManager, "/dev/input/event1"));
    // A reader that can't open its node posts nothing.
    EXPECT_EQ(0, gMessageQueue.count());
}
