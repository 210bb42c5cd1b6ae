/*
 * Keeps waiting messages in a circular doubly linked list around a head record. Posting copies a
 * message to the heap, links it in under the mutex and then raises the semaphore; taking one
 * unlinks it, copies its fields to the caller's record and frees it. The mutex protects the list,
 * while the semaphore only tells a sleeper to look, so its count can differ from the number of
 * waiting messages.
 */
#include "runtime/Message.h"

#include "runtime/Thread.h"

namespace tavro {

// Priority 102 builds the queue before static objects without a priority of their own, so their
// constructors can already post.
MessageQueue gMessageQueue __attribute__((init_priority(102)));

Message::Message(const Message& other) : Object() {
    *this = other;
}

Message& Message::operator=(const Message& other) {
    if (this != &other) {
        view = other.view;
        message = other.message;
        param1 = other.param1;
        param2 = other.param2;
        time = other.time;
        reply = other.reply;
        flag = 0;
    }
    return *this;
}

MessageQueue::MessageQueue() : mSemaphore(0) {
    mHead.next = &mHead;
    mHead.prev = &mHead;
}

MessageQueue::~MessageQueue() {
    MutexGuard guard(mMutex);
    while (mHead.next != &mHead) delete takeFirst();
}

void MessageQueue::unlink(Message* m) {
    m->prev->next = m->next;
    m->next->prev = m->prev;
    m->next = nullptr;
    m->prev = nullptr;
    --mCount;
}

// The caller must hold mMutex and owns the returned record.
Message* MessageQueue::takeFirst() {
    Message* m = mHead.next;
    if (m == &mHead) return nullptr;
    unlink(m);
    return m;
}

int MessageQueue::postMessage(View* view, int32_t message, int32_t param1, int32_t param2) {
    Message local(view, message, param1, param2);
    local.time = Time::getMillisecond();
    Message* m = new Message(local);
    {
        MutexGuard guard(mMutex);
        m->prev = mHead.prev;
        m->next = &mHead;
        mHead.prev->next = m;
        mHead.prev = m;
        ++mCount;
    }
    // Raised after the record is linked, so the thread it wakes finds the message.
    mSemaphore.post();
    return 0;
}

static void copyOut(const Message* m, Message* out) {
    out->view = m->view;
    out->message = m->message;
    out->param1 = m->param1;
    out->param2 = m->param2;
    out->time = m->time;
}

int MessageQueue::peekMessage(Message* out) {
    Message* m;
    {
        MutexGuard guard(mMutex);
        m = takeFirst();
    }
    if (m == nullptr) return 0;
    copyOut(m, out);
    delete m;
    return 1;
}

int MessageQueue::getMessage(Message* out) {
    Message* m = nullptr;
    // A wake or an earlier peekMessage can leave a count without a message: after one post and one
    // peek, the first wait returns at once, takeFirst gives null and the loop sleeps again.
    while (m == nullptr) {
        mSemaphore.wait();
        MutexGuard guard(mMutex);
        m = takeFirst();
    }
    copyOut(m, out);
    delete m;
    return 1;
}

// Three posts can end in one return, so the caller must then peek until the list is empty; with
// the counts gone, getMessage would sleep despite waiting messages.
void MessageQueue::waitForPost() {
    mSemaphore.wait();
    // What was posted before now is in the list; what comes later posts again.
    while (mSemaphore.tryWait()) {
    }
}

void MessageQueue::wake() {
    mSemaphore.post();
}

// Walks from the newest back. For down, move A, move B, key, move C it keeps C, frees B and A and
// stops at the down.
void MessageQueue::removeTouchMoves() {
    MutexGuard guard(mMutex);
    bool keptNewest = false;
    for (Message* m = mHead.prev; m != &mHead;) {
        Message* older = m->prev;
        if (m->message == VM_TOUCHDOWN || m->message == VM_TOUCHUP) break;
        if (m->message == VM_TOUCHMOVE) {
            if (keptNewest) {
                unlink(m);
                delete m;
            }
            keptNewest = true;
        }
        m = older;
    }
}

void MessageQueue::removeKeyRepeats(int32_t keyCode) {
    MutexGuard guard(mMutex);
    for (Message* m = mHead.prev; m != &mHead;) {
        Message* older = m->prev;
        if (m->message == VM_KEY && m->param1 == keyCode && (m->param2 & 1) != 0) {
            // The semaphore count of the dropped message stays behind; getMessage absorbs it as an
            // empty pass.
            unlink(m);
            delete m;
        }
        m = older;
    }
}

int MessageQueue::hasInputMessage() {
    MutexGuard guard(mMutex);
    for (Message* m = mHead.next; m != &mHead; m = m->next) {
        switch (m->message) {
            case VM_KEYDOWN:
            case VM_KEYUP:
            case VM_TOUCHDOWN:
            case VM_TOUCHUP:
            case VM_TOUCHMOVE:
                return 1;
            default:
                break;
        }
    }
    return 0;
}

int MessageQueue::hasMessage(View* view, int32_t message) {
    MutexGuard guard(mMutex);
    for (Message* m = mHead.next; m != &mHead; m = m->next)
        if (m->view == view && m->message == message) return 1;
    return 0;
}

int MessageQueue::hasMessage(View* view, int32_t message, int32_t param1) {
    MutexGuard guard(mMutex);
    for (Message* m = mHead.next; m != &mHead; m = m->next)
        if (m->view == view && m->message == message && m->param1 == param1) return 1;
    return 0;
}

int MessageQueue::count() {
    MutexGuard guard(mMutex);
    return mCount;
}

}  // namespace tavro
