// The message record and the one message queue through which every thread talks to the
// application thread.
#pragma once

#include <stdint.h>

#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

class View;

// Message codes and how the application loop routes them.
enum MessageCode {
    VM_CREATE = 1,
    VM_DESTROY = 2,
    VM_ACTIVATE = 3,
    VM_INACTIVATE = 4,
    VM_NOTHING = 12,
    VM_QUIT = 14,  // ends the running loop; param1 is its return value
    VM_TIMER = 19,
    VM_KEYDOWN = 20,
    VM_KEYUP = 21,
    VM_KEY = 22,
    VM_TOUCHDOWN = 23,
    VM_TOUCHUP = 24,
    VM_TOUCHMOVE = 25,
    VM_COMMAND = 26,
    VM_CHILDDESTROYED = 27,
    VM_NOTIFY = 28,
    VM_DEVICECHANGE = 29,     // application only
    VM_DEVICEBROADCAST = 30,  // to every view on the stack
    VM_PLAYEREVENT = 31,
    VM_POWEROFF = 32,         // application only
    VM_BACKLIGHTOFF = 33,     // application only
    VM_LISTITEMS = 34,        // items posted from another thread wait for a list
    VM_BACKGROUND_DONE = 35,  // a view's own thread has finished its work
};

class Message : public Object {
public:
    Message() = default;
    Message(View* target, int32_t code, int32_t p1, int32_t p2)
        : view(target), message(code), param1(p1), param2(p2) {}
    // Copies view, code, parameters, time and reply; clears flag; keeps this record's
    // list links and result.
    Message(const Message& other);
    Message& operator=(const Message& other);

    View* view = nullptr;  // null: the application itself
    int32_t message = 0;
    int32_t param1 = 0;  // touch messages: x in the low, y in the high 16 bits
    int32_t param2 = 0;
    uint32_t time = 0;  // Time::getMillisecond at posting
    int32_t result = 0;
    uint8_t flag = 0;
    Semaphore* reply = nullptr;  // always null: nothing sends synchronously
    Message* next = nullptr;
    Message* prev = nullptr;
};

// The point of a touch message's param1: x in the low 16 bits (signed), y in the high.
// Any thread; pure.
inline int32_t packTouchPoint(int x, int y) {
    return int32_t((uint32_t(x) & 0xFFFFu) | (uint32_t(y) << 16));
}
inline int touchPointX(int32_t packed) {
    return int16_t(uint32_t(packed) & 0xFFFFu);
}
inline int touchPointY(int32_t packed) {
    return packed >> 16;
}

// The word of a command message's param1: the sender's id in the low 16 bits, a code in
// the high ones (0 for a plain tap). Any thread; pure.
inline int32_t packCommand(int id, int code) {
    return int32_t((uint32_t(code) << 16) | (uint32_t(id) & 0xFFFFu));
}
inline int commandId(int32_t word) {
    return int(uint32_t(word) & 0xFFFFu);
}
inline int commandCode(int32_t word) {
    return int(uint32_t(word) >> 16);
}

// Unbounded FIFO of heap messages: every thread posts, only the application thread takes.
// Every operation holds the queue's mutex for its whole duration; the mutex is innermost.
class MessageQueue : public Object {
public:
    MessageQueue();
    ~MessageQueue() override;

    // Any thread. Stamps the time, appends, posts the semaphore. Never blocks; answers 0.
    int postMessage(View* view, int32_t message, int32_t param1, int32_t param2);
    // Application thread. Non-blocking take of the oldest message into out: 1, or 0 when
    // empty (out untouched). Does not touch the semaphore.
    int peekMessage(Message* out);
    // Application thread. Blocking take; surplus semaphore counts left by peekMessage
    // only cause extra empty passes. Answers 1.
    int getMessage(Message* out);
    // Application thread. Sleeps until a message is posted or wake is called; a post or
    // wake since the last sleep returns at once. Counts left by peekMessage are dropped.
    void waitForPost();
    // Any thread: the application thread's waitForPost returns (it has work that is not
    // a message, such as a repaint or a control request).
    void wake();
    // Keeps only the newest touch move behind the last touch down or up.
    void removeTouchMoves();
    // Drops waiting key messages (22) of this key that are a press or a repeat (bit 0).
    void removeKeyRepeats(int32_t keyCode);
    // 1 when a key or touch message (20, 21, 23, 24, 25) is waiting.
    int hasInputMessage();
    // 1 when a message with exactly this target and code is waiting.
    int hasMessage(View* view, int32_t message);
    // The timer thread's question: target, code and param1 (the timer id) all match.
    int hasMessage(View* view, int32_t message, int32_t param1);
    // Number of waiting messages (tests and the control channel's idle check).
    int count();

private:
    void unlink(Message* m);
    Message* takeFirst();

    Message mHead;  // ring head: mHead.next is the oldest, mHead.prev the newest
    Mutex mMutex;
    Semaphore mSemaphore;
    int mCount = 0;
};

// The one queue, built during static initialisation.
extern MessageQueue gMessageQueue;

}  // namespace tavro
