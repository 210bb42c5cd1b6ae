/*
 * Checks the message queue's order, blocking, searching and pruning, and what copying a message
 * record keeps. Each fixture has its own queue, so these tests do not touch the global one. Most
 * post a short sequence, apply one operation and drain the rest with peekMessage, which takes
 * messages from the front without waiting.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/Message.h"
#include "runtime/Thread.h"

namespace tavro {
namespace {

// Makes a distinct address that serves only as an identity to compare. No view exists there, so it
// must not be dereferenced.
View* fakeView(uintptr_t n) {
    return reinterpret_cast<View*>(n * 16);
}

class QueueTest : public ::testing::Test {
protected:
    MessageQueue q;
    std::vector<int> drainCodes() {
        std::vector<int> codes;
        Message m;
        while (q.peekMessage(&m)) codes.push_back(m.message);
        return codes;
    }
};

TEST_F(QueueTest, FourThreadsKeepTheirOwnOrder) {
    const int kPerThread = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) q.postMessage(nullptr, 100 + t, i, t);
        });
    for (auto& th : threads) th.join();
    // Holds the next counter value expected from each thread. Threads may interleave freely, but
    // param1 must rise by one within each param2.
    int next[4] = {0, 0, 0, 0};
    Message m;
    int total = 0;
    while (q.peekMessage(&m)) {
        ASSERT_EQ(m.param1, next[m.param2]) << "thread " << m.param2;
        ++next[m.param2];
        ++total;
    }
    EXPECT_EQ(total, 4 * kPerThread);
}

TEST_F(QueueTest, PeekOnEmptyLeavesRecordAlone) {
    Message m(fakeView(3), 77, 1, 2);
    EXPECT_EQ(q.peekMessage(&m), 0);
    EXPECT_EQ(m.message, 77);
    EXPECT_EQ(m.view, fakeView(3));
}

TEST_F(QueueTest, GetMessageAfterSurplusPeeksBlocksUntilNextPost) {
    for (int i = 0; i < 100; ++i) q.postMessage(nullptr, 5, i, 0);
    Message m;
    // Empties the queue without one blocking call. Whatever wake-ups the 100 posts left behind
    // must not make the later getMessage return before a new message exists.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q.peekMessage(&m), 1);
    std::thread producer([this] {
        sleep(50);
        q.postMessage(fakeView(1), 42, 9, 8);
    });
    uint32_t start = Time::getMillisecond();
    EXPECT_EQ(q.getMessage(&m), 1);
    // The producer waits 50 ms, but its wait may begin before start is read, so 40 leaves some
    // slack.
    EXPECT_GE(Time::getMillisecond() - start, 40u);
    EXPECT_EQ(m.message, 42);
    EXPECT_EQ(m.param1, 9);
    producer.join();
}

TEST_F(QueueTest, RemoveTouchMovesKeepsNewestBehindLastPressOrRelease) {
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
    } cases[] = {
        {{23, 25, 25, 25}, {23, 25}},
        {{25, 24, 25}, {25, 24, 25}},
        {{25, 25, 19, 25}, {19, 25}},
        {{23, 25, 24, 25, 25}, {23, 25, 24, 25}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        for (int code : c.before) q.postMessage(nullptr, code, 0, 0);
        q.removeTouchMoves();
        EXPECT_EQ(drainCodes(), c.after);
    }
}

TEST_F(QueueTest, RemoveKeyRepeatsDropsPressesAndRepeatsOfThatKeyOnly) {
    q.postMessage(nullptr, VM_KEY, 115, 1);
    // The low bit of the second parameter tells the kinds apart: odd values such as 1 and 701 are
    // presses or repeats and go, while the even 700 is a release and must stay, or the key would
    // seem held.
    q.postMessage(nullptr, VM_KEY, 115, 701);
    q.postMessage(nullptr, VM_KEY, 115, 700);
    q.postMessage(nullptr, VM_KEY, 114, 1);
    q.postMessage(nullptr, 19, 115, 1);
    q.removeKeyRepeats(115);
    Message m;
    std::vector<std::pair<int, int>> left;
    while (q.peekMessage(&m)) left.emplace_back(m.param1, m.param2);
    // The last pair comes from the message with code 19, which survives because only key messages
    // are pruned, even with the same parameters.
    EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{115, 700}, {114, 1}, {115, 1}}));
}

TEST_F(QueueTest, HasMessageAndHasInputMessage) {
    View* v = fakeView(7);
    EXPECT_EQ(q.hasMessage(v, VM_TIMER), 0);
    q.postMessage(v, VM_TIMER, 3, 0);
    q.postMessage(nullptr, VM_NOTIFY, 0, 0);
    EXPECT_EQ(q.hasMessage(v, VM_TIMER), 1);
    // The optional third argument must match the message's first parameter as well.
    EXPECT_EQ(q.hasMessage(v, VM_TIMER, 3), 1);
    EXPECT_EQ(q.hasMessage(v, VM_TIMER, 4), 0);
    EXPECT_EQ(q.hasMessage(fakeView(8), VM_TIMER), 0);
    EXPECT_EQ(q.hasInputMessage(), 0);
    for (int code : {20, 21, 23, 24, 25}) {
        // A fresh queue for each code, so a hit can come only from the code under test.
        MessageQueue other;
        other.postMessage(nullptr, code, 0, 0);
        EXPECT_EQ(other.hasInputMessage(), 1) << code;
    }
    Message m;
    // Takes the timer message from the front; the notification left behind must not count as a
    // match.
    q.peekMessage(&m);
    EXPECT_EQ(q.hasMessage(v, VM_TIMER), 0);
}

TEST(MessageRecord, CopyClearsFlagAndKeepsLinksAndResult) {
    Message a(fakeView(2), 9, 10, 11);
    a.time = 1234;
    a.flag = 5;
    Message b;
    Message sentinel;
    // Links and result are set beforehand to show that assignment leaves them alone. A record
    // already in a list thus keeps its place when new contents are copied into it.
    b.next = &sentinel;
    b.result = 66;
    b.flag = 3;
    b = a;
    EXPECT_EQ(b.view, fakeView(2));
    EXPECT_EQ(b.message, 9);
    EXPECT_EQ(b.param1, 10);
    EXPECT_EQ(b.param2, 11);
    EXPECT_EQ(b.time, 1234u);
    EXPECT_EQ(b.flag, 0);
    EXPECT_EQ(b.result, 66);
    EXPECT_EQ(b.next, &sentinel);
}

}  // namespace
}  // namespace tavro
