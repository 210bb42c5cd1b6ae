#include "app/ViewManager.h"

#include "app/Party.h"
#include "runtime/Log.h"
#include "runtime/Message.h"
#include "widgets/View.h"

namespace tavro {

// The priority has it constructed before globals that carry no priority, in whatever source file
// they are, so the view host is registered by the time their constructors run.
ViewManager gViewManager __attribute__((init_priority(110)));

namespace {

const int kTestClockLookMs = 10;

void postKeyToManager(int32_t keyCode, int32_t keyParameter, void* manager) {
    static_cast<ViewManager*>(manager)->postKey(keyCode, keyParameter);
}
}  // namespace

ViewManager::ViewManager() {
    setViewHost(this);
    mKeyTimingTask.setKeySink(postKeyToManager, this);
}

const Message* ViewManager::currentMessage() const {
    return gApplication != nullptr ? gApplication->currentMessage() : nullptr;
}

void ViewManager::startTransition(int kind) {
    if (gApplication != nullptr) gApplication->setTransition(kind);
}

ViewManager::~ViewManager() {
    MutexGuard guard(mMutex);
    while (mTimers != nullptr) {
        ViewTimer* next = mTimers->next;
        delete mTimers;
        mTimers = next;
    }
}

void ViewManager::start() {
    if (mStarted) return;
    mStarted = true;
    // The key task is set up and added before the threads start, because the key reader pushes
    // into it and the timer thread ticks it.
    mKeyTimingTask.setPeriod(5);
    mKeyTimingTask.setState(1);
    mTimingTaskManager.add(&mKeyTimingTask);
    mTouchThread.start(touchReaderRoutine, this);
    mKeyThread.start(keyReaderRoutine, this);
    mTimerThread.start(timerRoutine, this);
    mKernelListener.start();
}

void ViewManager::routeTouch(int x, int y, bool pressed, TouchFollow* follow) {
    if (!mLastPressed && !pressed) return;
    mLastPressed = pressed;
    if (!mTouchInProgress && pressed)
        mTouchTarget = mViewZAxis.chooseTouchTarget(x, y, &follow->origin, &follow->handle);
    else if (mTouchInProgress && follow->handle == 0 && mTouchTarget != nullptr)
        // A reader that takes over a touch in progress (the node reopened) follows its
        // target from now on.
        mViewZAxis.originOf(mTouchTarget, &follow->origin, &follow->handle);
    // The target is followed by its handle: once it is destroyed the rest of the touch
    // goes to the application, never to a new view that took the dead one's address.
    View* target = mViewZAxis.liveView(follow->handle, &follow->origin);
    if (target == nullptr) {
        follow->handle = 0;
        follow->origin.set(0, 0);
    }
    mTouchTarget = target;
    int32_t local = packTouchPoint(x - follow->origin.x, y - follow->origin.y);
    Point screen(x, y);
    if (mTouchInProgress) {
        if (pressed) {
            gMessageQueue.removeTouchMoves();
            int32_t code = mGestureDetector.update(VM_TOUCHMOVE, screen);
            gMessageQueue.postMessage(target, VM_TOUCHMOVE, local, code);
        } else {
            int32_t code = mGestureDetector.update(VM_TOUCHUP, screen);
            gMessageQueue.postMessage(target, VM_TOUCHUP, local, code);
            mTouchInProgress = false;
        }
    } else if (pressed) {
        int32_t code = mGestureDetector.update(VM_TOUCHDOWN, screen);
        gMessageQueue.postMessage(target, VM_TOUCHDOWN, local, code);
        mTouchInProgress = true;
    }
}

void ViewManager::queueKey(int code, bool pressed) {
    mKeyTimingTask.pushKey(uint32_t(code) | (pressed ? KeyTimingTask::kPressBit : 0));
}

int ViewManager::takeQueuedKey(uint32_t* event) {
    return mKeyTimingTask.mRing.read(event, sizeof *event) == sizeof *event ? 1 : 0;
}

void ViewManager::forgetTouch() {
    mTouchInProgress = false;
    mLastPressed = false;
    mTouchTarget = nullptr;
}

int ViewManager::setTimer(View* view, int32_t id, uint32_t periodMs) {
    if (view == nullptr) return 0;
    ViewTimer* t = new ViewTimer{view, id, periodMs, Time::getMillisecond(), 0, nullptr, nullptr};
    {
        MutexGuard guard(mMutex);
        t->handle = mNextHandle++;
        if (mNextHandle <= 0) mNextHandle = 1;
        t->next = mTimers;
        if (mTimers != nullptr) mTimers->prev = t;
        mTimers = t;
    }
    mTimingTaskManager.wake();
    return 0;
}

int ViewManager::killTimer(View* view, int32_t id) {
    MutexGuard guard(mMutex);
    for (ViewTimer* t = mTimers; t != nullptr; t = t->next) {
        bool match = view != nullptr ? (t->view == view && t->id == id) : t->handle == id;
        if (!match) continue;
        if (t->prev != nullptr)
            t->prev->next = t->next;
        else
            mTimers = t->next;
        if (t->next != nullptr) t->next->prev = t->prev;
        delete t;
        return 1;
    }
    return 0;
}

int ViewManager::killTimers(View* view) {
    int n = 0;
    MutexGuard guard(mMutex);
    for (ViewTimer* t = mTimers; t != nullptr;) {
        // Read before the record may be deleted below.
        ViewTimer* next = t->next;
        if (t->view == view) {
            if (t->prev != nullptr)
                t->prev->next = t->next;
            else
                mTimers = t->next;
            if (t->next != nullptr) t->next->prev = t->prev;
            delete t;
            ++n;
        }
        t = next;
    }
    return n;
}

void ViewManager::serveViewTimers(uint32_t now) {
    MutexGuard guard(mMutex);
    for (ViewTimer* t = mTimers; t != nullptr; t = t->next) {
        // A timer set after `now` was read starts later than now: not due yet.
        int32_t elapsed = int32_t(now - t->lastFire);
        // Strictly more than the period: with period 100 and lastFire 1000, time 1100 does not
        // fire and 1101 does.
        if (elapsed > 0 && uint32_t(elapsed) > t->period) {
            // A slow application never accumulates timer messages.
            if (!gMessageQueue.hasMessage(t->view, VM_TIMER, t->id))
                gMessageQueue.postMessage(t->view, VM_TIMER, t->id, t->handle);
            // Restarts from now even when the message was left out, so missed periods are not made
            // up later.
            t->lastFire = now;
        }
    }
}

int ViewManager::postKey(int32_t keyCode, int32_t keyParameter) {
    View* active = mViewZAxis.getActive();
    if (active == nullptr) return 0;
    // With bit 0 set, queued repeats of the same key are removed first, so a slow view does not
    // work through a backlog of them.
    if (keyParameter & 1) gMessageQueue.removeKeyRepeats(keyCode);
    gMessageQueue.postMessage(active, VM_KEY, keyCode, keyParameter);
    return 1;
}

int ViewManager::viewTimersDueIn(uint32_t now) {
    MutexGuard guard(mMutex);
    int soonest = -1;
    for (ViewTimer* t = mTimers; t != nullptr; t = t->next) {
        // Due once strictly more than the period has passed.
        int32_t left = int32_t(t->lastFire + t->period + 1 - now);
        if (left < 0) left = 0;
        if (soonest < 0 || left < soonest) soonest = int(left);
    }
    return soonest;
}

int ViewManager::serveTimers() {
    uint32_t now = Time::getMillisecond();
    serveViewTimers(now);
    mTimingTaskManager.tick(now);
    now = Time::getMillisecond();
    int views = viewTimersDueIn(now);
    int tasks = mTimingTaskManager.dueIn(now);
    int wait = views < 0 || (tasks >= 0 && tasks < views) ? tasks : views;
    // A test's clock may jump ahead without a word: look at it as often as the old tick.
    if (Time::hasOwnClock() && (wait < 0 || wait > kTestClockLookMs)) wait = kTestClockLookMs;
    if (wait != 0) mTimingTaskManager.sleep(wait);
    return wait;
}

void* ViewManager::timerRoutine(void* arg) {
    ViewManager* self = static_cast<ViewManager*>(arg);
    for (;;) self->serveTimers();
    return nullptr;
}

}  // namespace tavro
