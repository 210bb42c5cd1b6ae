// The one ordered stack of all views, bottom first. Painting, hit-testing and key focus
// work on it. Views change on the application thread; the mutex guards the walks that the
// touch reader makes from its own thread.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "graphics/Geometry.h"
#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

class View;
class MessageQueue;

class ViewZAxis : public Object {
public:
    static constexpr int kMaxPaintedAboveBase = 500;

    ViewZAxis();

    // Application thread: inserts a new view (see the topmost-bit rule).
    void add(View* view);
    // Application thread: unlinks; an active view falls back to the base view.
    void remove(View* view);
    // Application thread: view to the top, its children (and theirs) lifted above it in
    // their order, topmost views kept on top. Answers 1, or 0 for no view. pushViewToBottom
    // moves the view and its descendants to the bottom in their order.
    int bringViewToTop(View* view);
    int pushViewToBottom(View* view);
    // Any thread.
    bool contains(View* view);
    View* getTop();
    View* getTopRoot();
    View* getBaseView();
    // Any thread: the first shown view from the top that contains the point.
    View* hitTest(int x, int y);
    // Touch reader thread: the target of a press at a screen point, chosen in one locked
    // walk: while a shown modal pop-up (or one of its controls) is the top shown view, the
    // touch goes to the pop-up's control under the point, else to the pop-up; otherwise
    // the hit test decides, and a non-modal view loses the status-bar band (y <= 55,
    // 110 < x <= 369) to the application (null). origin receives the target's left-top
    // (0, 0 for null), handle its handle (0 for null).
    View* chooseTouchTarget(int x, int y, Point* origin, int32_t* handle = nullptr);
    // Any thread: the left-top of a view still on the stack into origin (and its handle
    // into handle); false (both untouched) when it is gone.
    bool originOf(View* view, Point* origin, int32_t* handle = nullptr);
    // Any thread: the view of a handle while it is still on the stack, with its left-top
    // into origin; null (origin untouched) once it is gone. Handles are never reused, so
    // a new view at a dead one's address is never taken for it.
    View* liveView(int32_t handle, Point* origin);
    // Application thread: records the area, sets the repaint flag.
    void invalidate(View* view, const Rect* rect);
    bool isDirty() const { return mDirty; }
    void clearDirty() { mDirty = false; }
    // Application thread, under the surface engine's drawing lock: paints the base view
    // and what is shown above it.
    void render();
    // Whether the calling thread is inside render (and so holds the drawing lock).
    bool renderingOnThisThread() const;
    // Any thread: posts the message to every view, bottom to top.
    void broadcast(int32_t code, int32_t param1, int32_t param2);
    static bool isDescendant(View* view, View* ancestor);

    View* getCapture() const { return mCapture; }
    void setCapture(View* view) { mCapture = view; }
    View* getActive() const { return mActive; }
    void setActive(View* view) { mActive = view; }
    // Walks bottom to top under the lock (the control channel's view listing).
    template <typename F>
    void forEach(F f) {
        MutexGuard guard(mMutex);
        for (View* v = first(); v != nullptr; v = nextOf(v)) f(v);
    }
    Mutex& mutex() { return mMutex; }
    int count();

private:
    View* first() const;
    View* last() const;
    View* nextOf(View* v) const;
    View* prevOf(View* v) const;
    void unlink(View* v);
    void insertAfter(View* v, View* after);  // after null: at the bottom
    bool containsLocked(View* view) const;
    View* baseLocked() const;
    void activateBase();

    volatile bool mDirty = false;
    volatile bool mRendering = false;
    pthread_t mRenderThread{};
    MessageQueue* mQueue;
    View* mHead = nullptr;  // bottom view
    View* mTail = nullptr;  // top view
    Mutex mMutex;
    View* mCapture = nullptr;
    View* mActive = nullptr;
};

}  // namespace tavro
