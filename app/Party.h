// The application object's base: runtime start-up, the message and render loop, screen
// transitions, wake locks and the key-value store. The player derives from it; exactly
// one application object exists.
#pragma once

#include <stdint.h>

#include "platform/Surface.h"
#include "runtime/AppServices.h"
#include "runtime/Message.h"
#include "runtime/Note.h"
#include "runtime/Object.h"

namespace tavro {

class GraphicSystem;
class ViewManager;
class View;

class Party : public AppServices {
public:
    Party();
    ~Party() override;

    // Application thread, once, after the first wake lock: graphic system, surface
    // engine, key-value store, runtime threads. Answers 0.
    virtual int init();
    // Blocking loop without rendering; not used by the player.
    virtual int messageLoop();
    // Application thread. Runs until a VM_QUIT message is taken; answers its param1.
    // With a modal view, touches outside it and its descendants are dropped.
    virtual int messageAndRenderLoop(View* modal);
    // 1 when the message may be dispatched during the modal view's loop.
    virtual int isModelViewMessage(Message* message, View* modal);
    // Routes the message to its view's operation or to the default handler.
    virtual int dispatchMessage(Message* message);
    virtual int defaultMessageProcess(Message* message);
    virtual int defaultKeyProcess(int32_t key, int32_t keyParameter, int viewResult);
    // Writes the name to /sys/power/wake_lock (wake_unlock). 0, or -1 when it cannot.
    int wakeLock(const char* name) override;
    int wakeUnlock(const char* name) override;
    Note* note() override { return &mNote; }
    // Repaints at once (no transition, no error handling). Answers 0.
    virtual int renderNow();
    // The view that slides in and out for modes 3 and 4; none here.
    virtual View* getTransitionView();
    // Application thread, once per pass of messageAndRenderLoop, before the message is
    // taken; must not block. Does nothing here.
    virtual void onLoopPass();

    // Stores the mode; a mode other than 0 captures the present screen at once.
    void setTransition(int mode);
    int getTransition() const { return mTransitionMode; }
    // Key-value store access: 1 when the key exists (out receives its value), else 0.
    int getNoteInt(const char* name, int* out);
    int setNoteInt(const char* name, int value);

    // One pass of the loop's repaint check; answers 1 when it drew. Exposed for tests.
    int repaintIfDirty();
    // Application thread: the message being dispatched (gesture detectors read its time).
    const Message* currentMessage() const { return mCurrentMessage; }
    // Any thread: how many messageAndRenderLoop calls are running (a question's loop runs
    // inside the main one); 0 before the main loop starts.
    int loopDepth() const { return __atomic_load_n(&mLoopDepth, __ATOMIC_RELAXED); }

    int32_t mTransitionMode = 0;
    SurfaceTexture mBeforePicture;
    SurfaceTexture mAfterPicture;
    ViewManager* mViewManager;
    GraphicSystem* mGraphicSystem;
    SurfaceEngine* mSurfaceEngine;
    Note mNote;
    MessageQueue* mMessageQueue;

private:
    void playTransition();
    // The routing table behind dispatchMessage.
    int route(Message* m);
    const Message* mCurrentMessage = nullptr;
    int mLoopDepth = 0;
};

// The application object; null until one is constructed (tests may run without).
extern Party* gApplication;

}  // namespace tavro
