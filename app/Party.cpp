#include "app/Party.h"

#include <stdio.h>
#include <string.h>

#include "app/ViewManager.h"
#include "graphics/GraphicSystem.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "widgets/View.h"

namespace tavro {

Party* gApplication = nullptr;

Party::Party()
    : mViewManager(&gViewManager),
      mGraphicSystem(&gGraphicSystem),
      mSurfaceEngine(&gSurfaceEngine),
      mMessageQueue(&gMessageQueue) {
    // The first object constructed claims both globals; one constructed while they are taken
    // leaves them alone.
    if (gApplication == nullptr) gApplication = this;
    if (gAppServices == nullptr) gAppServices = this;
}

// Clears a global only while it still points here, so destroying a second object leaves the first
// one registered.
Party::~Party() {
    if (gApplication == this) gApplication = nullptr;
    if (gAppServices == this) gAppServices = nullptr;
}

int Party::init() {
    gViewManager.mApplication = this;
    // The size has to be set before the surface engine is initialized from it below.
    gViewManager.mWidth = 480;
    gViewManager.mHeight = 800;
    gViewManager.mDepth = 32;
    gGraphicSystem.initialize(this);
    gSurfaceEngine.initialize(gViewManager.mWidth, gViewManager.mHeight);
    mNote.open();
    mViewManager = &gViewManager;
    mGraphicSystem = &gGraphicSystem;
    mSurfaceEngine = &gSurfaceEngine;
    mMessageQueue = &gMessageQueue;
    // Started last: its reader and timer threads may post messages as soon as they run, so
    // graphics and the store are set up by then.
    gViewManager.start();
    return 0;
}

int Party::messageLoop() {
    Message m;
    while (mMessageQueue->getMessage(&m)) dispatchMessage(&m);
    return 0;
}

int Party::repaintIfDirty() {
    ViewZAxis& stack = mViewManager->mViewZAxis;
    // While the screen is blank the dirty mark stays set, so the pending frame is drawn by the
    // first pass after the screen is back.
    if (!stack.isDirty() || mGraphicSystem->getScreenBlank()) return 0;
    kestin::Mutex::Autolock guard(mSurfaceEngine->drawLock());
    // Cleared before rendering, so that a mark set while render runs is kept and brings another
    // repaint.
    stack.clearDirty();
    mSurfaceEngine->errorHandling();
    mSurfaceEngine->clear();
    stack.render();
    playTransition();
    mSurfaceEngine->swapBuffer();
    return 1;
}

int Party::messageAndRenderLoop(View* modal) {
    struct Depth {
        int* count;
        explicit Depth(int* c) : count(c) { __atomic_add_fetch(count, 1, __ATOMIC_RELAXED); }
        ~Depth() { __atomic_sub_fetch(count, 1, __ATOMIC_RELAXED); }
    } depth(&mLoopDepth);
    Message m;
    for (;;) {
        onLoopPass();
        int took = mMessageQueue->peekMessage(&m);
        if (took) {
            if (m.message == VM_QUIT) return m.param1;
            if (modal == nullptr || isModelViewMessage(&m, modal)) dispatchMessage(&m);
        }
        if (repaintIfDirty()) continue;
        // Nothing to do until a message, a repaint or a control request wakes us.
        if (!took) mMessageQueue->waitForPost();
    }
}

int Party::isModelViewMessage(Message* message, View* modal) {
    int code = message->message;
    // The modal view holds back touches alone: keys, timers and commands pass whatever view they
    // are for.
    if (code != VM_TOUCHDOWN && code != VM_TOUCHUP && code != VM_TOUCHMOVE) return 1;
    if (message->view == nullptr) return 1;
    LOG_INFO("isModelViewMessage################");
    // A touch queued for a view destroyed since: its parents are gone with it.
    if (!mViewManager->mViewZAxis.contains(message->view)) return 0;
    {
        ViewZAxis& stack = mViewManager->mViewZAxis;
        MutexGuard guard(stack.mutex());
        for (View* v = message->view; v != nullptr; v = v->mParent)
            if (v == modal) return 1;
    }
    LOG_INFO("isModelViewMessage888888################");
    return 0;
}

int Party::dispatchMessage(Message* m) {
    // A handler may run a nested loop: the outer message is current again afterwards,
    // never the nested loop's finished one.
    const Message* outer = mCurrentMessage;
    mCurrentMessage = m;
    int result = route(m);
    mCurrentMessage = outer;
    return result;
}

int Party::route(Message* m) {
    View* v = m->view;
    // A message can outlive its view in the queue, so the pointer is looked up in the stack before
    // anything is called through it. A stale one ends in the default handler.
    if (v == nullptr || !mViewManager->mViewZAxis.contains(v)) return defaultMessageProcess(m);
    switch (m->message) {
        case VM_CREATE:
            return v->onCreate();
        case VM_DESTROY:
            return v->onDestroy();
        case VM_ACTIVATE:
            return v->onActivate();
        case VM_INACTIVATE:
            return v->onInactivate();
        case VM_NOTHING:
            return -1;
        case VM_TIMER:
            return v->onTimer(m->param1);
        case VM_KEYDOWN:
            LOG_INFO("VM_KEYDOWN");
            return v->onKeyDown(m->param1, m->param2);
        case VM_KEYUP:
            return v->onKeyUp(m->param1, m->param2);
        // The view sees the key first. Its result is handed to defaultKeyProcess, whose answer
        // replaces it as the result of the dispatch.
        case VM_KEY: {
            int result = v->onKey(m->param1, m->param2);
            LOG_INFO("result=%d", result);
            return defaultKeyProcess(m->param1, m->param2, result);
        }
        case VM_TOUCHDOWN:
            // For the three touch messages param1 packs the point relative to the view's origin,
            // and param2 carries the gesture detector's code.
            return v->onTouchDown(touchPointX(m->param1), touchPointY(m->param1), m->param2);
        case VM_TOUCHUP:
            return v->onTouchUp(touchPointX(m->param1), touchPointY(m->param1), m->param2);
        case VM_TOUCHMOVE:
            return v->onTouchMove(touchPointX(m->param1), touchPointY(m->param1), m->param2);
        case VM_COMMAND:
            // param1 packs the command's id and code. The view travels as a 32-bit handle and is
            // turned back into a pointer here.
            return v->onCommand(commandId(m->param1), commandCode(m->param1),
                                View::fromHandle(m->param2));
        case VM_CHILDDESTROYED:
            return v->onChildDestroyed(View::fromHandle(m->param1), m->param2);
        case VM_NOTIFY:
            return v->onNotify(nullptr, m->param1, m->param2);
        case VM_DEVICEBROADCAST:
            return v->onDeviceChange(m->param1, m->param2);
        default:
            return v->onMessage(m->message, m->param1, m->param2);
    }
}

int Party::defaultMessageProcess(Message*) {
    return -1;
}
int Party::defaultKeyProcess(int32_t, int32_t, int) {
    return -1;
}

static int writeWakeFile(const char* path, const char* name) {
    FILE* f = sysFopen(path, "w");
    if (f == nullptr) return -1;
    // The terminating zero is written too: a name of 4 letters sends 5 bytes.
    fwrite(name, 1, strlen(name) + 1, f);
    fclose(f);
    return 0;
}

int Party::wakeLock(const char* name) {
    if (writeWakeFile("/sys/power/wake_lock", name) != 0) {
        LOG_ERROR("Can't /sys/power/wake_lock");
        return -1;
    }
    return 0;
}

int Party::wakeUnlock(const char* name) {
    if (writeWakeFile("/sys/power/wake_unlock", name) != 0) {
        LOG_ERROR("Can't /sys/power/wake_unlock");
        return -1;
    }
    return 0;
}

// Clearing the dirty mark here spares the loop from drawing the same state again. A pending
// transition is left pending and plays at the loop's next repaint.
int Party::renderNow() {
    kestin::Mutex::Autolock guard(mSurfaceEngine->drawLock());
    mViewManager->mViewZAxis.clearDirty();
    mSurfaceEngine->clear();
    mViewManager->mViewZAxis.render();
    mSurfaceEngine->swapBuffer();
    return 0;
}

View* Party::getTransitionView() {
    return nullptr;
}
void Party::onLoopPass() {}

// Call this before changing the view stack: the stack is rendered as it stands to make the
// "before" picture, with no swap. The mode then waits for the next repaintIfDirty that draws. Mode
// 0 cancels a waiting transition.
void Party::setTransition(int mode) {
    mTransitionMode = mode;
    if (mode == 0) return;
    kestin::Mutex::Autolock guard(mSurfaceEngine->drawLock());
    mSurfaceEngine->clear();
    mViewManager->mViewZAxis.render();
    mSurfaceEngine->finish();
    mSurfaceEngine->genSceneTexture(mBeforePicture, 800, false);
}

// Runs inside a repaint, after the new stack was rendered and before the loop's swap.
void Party::playTransition() {
    if (mTransitionMode == 0) return;
    SurfaceEngine& e = *mSurfaceEngine;
    e.finish();
    e.genSceneTexture(mAfterPicture, 800, false);
    const int width = mViewManager->mWidth;
    switch (mTransitionMode) {
        case 1:
        case 2:
            for (int k = 1; k <= 23; ++k) {
                // Mode 1 moves left, mode 2 right. On a 480 wide screen in mode 1, k = 1 puts the
                // old picture at -20 and the new one at 460; k = 23 puts them at -460 and 20. The
                // last step, to 0, is the draw after the switch.
                int x = mTransitionMode == 1 ? -20 * k : 20 * k;
                e.clear();
                e.drawTexture(mBeforePicture, x, 0, SurfaceEngine::FLAG_COPY);
                e.drawTexture(mAfterPicture, mTransitionMode == 1 ? x + width : x - width, 0,
                              SurfaceEngine::FLAG_COPY);
                e.swapBuffer();
                sleep(1);
            }
            break;
        case 3:
        case 4: {
            View* v = getTransitionView();
            // Without a view or its texture the slide is skipped, but the code after the switch
            // still runs and shows the new screen.
            if (v == nullptr || v->mTexture.isEmpty()) break;
            int h = v->mRect.height();
            int step = h / (mTransitionMode == 3 ? 36 : 72);
            // A height below 36 (72 in mode 4) divides to 0, and the loop below would never
            // advance.
            if (step < 1) step = 1;
            // Mode 3 lowers the view over the old screen, mode 4 lifts it off the new one. With a
            // height of 720, mode 3 steps by 20 from y = -700 to -20, and mode 4 by 10 from -10 to
            // -710.
            for (int d = step; d < h; d += step) {
                e.clear();
                if (mTransitionMode == 3) {
                    e.drawTexture(mBeforePicture, 0, 0, SurfaceEngine::FLAG_COPY);
                    e.drawTexture(v->mTexture, 0, d - h, SurfaceEngine::FLAG_BLEND);
                } else {
                    e.drawTexture(mAfterPicture, 0, 0, SurfaceEngine::FLAG_COPY);
                    e.drawTexture(v->mTexture, 0, -d, SurfaceEngine::FLAG_BLEND);
                }
                e.swapBuffer();
            }
            break;
        }
        default:
            break;
    }
    mTransitionMode = 0;
    // The frames above were already swapped, so the final picture is drawn afresh and left for the
    // caller's swapBuffer to show.
    e.clear();
    e.drawTexture(mAfterPicture, 0, 0, SurfaceEngine::FLAG_COPY);
    mBeforePicture.destory();
    mAfterPicture.destory();
}

int Party::getNoteInt(const char* name, int* out) {
    return mNote.getInt(name, out);
}
int Party::setNoteInt(const char* name, int value) {
    return mNote.setInt(name, value);
}

}  // namespace tavro
