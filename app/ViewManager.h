// The view manager: one global holding the view stack and the runtime's input and timing
// machinery (view timers, timing tasks, key task, kernel listener, reader threads).
#pragma once

#include <stdint.h>

#include "graphics/Geometry.h"
#include "runtime/KernelListener.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"
#include "runtime/TimingTask.h"
#include "widgets/Gesture.h"
#include "widgets/ViewHost.h"
#include "widgets/ViewZAxis.h"

namespace tavro {

class Party;
class View;

// A periodic timer of a view. param2 of its timer messages carries mHandle, a 32-bit
// number that stands for the record (an address does not fit 32 bits on 64-bit hosts).
struct ViewTimer {
    View* view;
    int32_t id;
    uint32_t period;
    uint32_t lastFire;
    int32_t handle;
    ViewTimer* next;
    ViewTimer* prev;
};

class ViewManager : public ViewHost {
public:
    // Registers itself as the views' host.
    ViewManager();
    ~ViewManager() override;
    ViewManager(const ViewManager&) = delete;
    ViewManager& operator=(const ViewManager&) = delete;

    // Application thread, from Party::init: key task, reader threads, timer thread,
    // kernel listener.
    void start();

    // Application thread. A null view does nothing. Answers 0.
    int setTimer(View* view, int32_t id, uint32_t periodMs) override;
    // Application thread. With a view: removes its first timer with that id; with a null
    // view, id is a timer handle (param2 of a timer message). Answers 1 or 0.
    int killTimer(View* view, int32_t id) override;
    // Removes every timer of a view (when it is destroyed). Answers the count.
    int killTimers(View* view) override;
    ViewZAxis& viewStack() override { return mViewZAxis; }
    int screenWidth() const override { return mWidth; }
    int screenHeight() const override { return mHeight; }
    // The application object's message being dispatched (null without one).
    const Message* currentMessage() const override;
    // Hands the kind to the application object (nothing without one).
    void startTransition(int kind) override;

    // Timer thread: one pass over the view timers at time now.
    void serveViewTimers(uint32_t now);
    // Milliseconds from now until the first view timer is due (0: due already), or -1
    // without one.
    int viewTimersDueIn(uint32_t now);
    // Timer thread: one pass over the view timers and the timing tasks, then a sleep
    // until the next is due or a change wakes the thread. Answers the sleep's length
    // (-1: until woken).
    int serveTimers();
    // Timer thread: posts a key message to the active view (dropped without one).
    int postKey(int32_t keyCode, int32_t keyParameter);

    // --- input, from the reader threads ---
    // Where a reader's touch goes, kept by the reader from report to report: the
    // target's left-top and handle (0: the application).
    struct TouchFollow {
        Point origin;
        int32_t handle = 0;
    };
    // Touch reader thread: one report of the panel at screen point (x, y). A press
    // chooses the target; the rest of the touch follows it by its handle, and goes to the
    // application once it is destroyed. Posts down, move and up with the gesture code.
    void routeTouch(int x, int y, bool pressed, TouchFollow* follow);
    // Key reader thread: a press or a release for the key task.
    void queueKey(int code, bool pressed);
    // Takes the oldest key event the key task has not read yet (the code, with
    // KeyTimingTask::kPressBit for a press). Answers 1, or 0 when none waits.
    int takeQueuedKey(uint32_t* event);
    // Application thread, tests between cases: no touch in progress, no target.
    void forgetTouch();

    Party* mApplication = nullptr;
    int mWidth = 480;
    int mHeight = 800;
    int mDepth = 32;
    ViewZAxis mViewZAxis;
    Mutex mMutex;  // guards the view-timer list
    ViewTimer* mTimers = nullptr;
    KernelListener mKernelListener;
    TimingTaskManger mTimingTaskManager;
    Thread mTouchThread;
    Thread mKeyThread;
    Thread mTimerThread;

private:
    KeyTimingTask mKeyTimingTask;
    // The touch as the readers report it; it outlives a reader whose node reopens.
    bool mTouchInProgress = false;
    View* mTouchTarget = nullptr;
    bool mLastPressed = false;
    SimpleGestureDetector mGestureDetector;
    static void* timerRoutine(void* arg);
    int32_t mNextHandle = 1;
    bool mStarted = false;
};

extern ViewManager gViewManager;

// The reader threads' routines (input readers).
void* touchReaderRoutine(void* manager);
void* keyReaderRoutine(void* manager);

}  // namespace tavro
