#include "widgets/ViewZAxis.h"

#include "runtime/Log.h"
#include "runtime/Message.h"
#include "widgets/View.h"

namespace tavro {

ViewZAxis::ViewZAxis() : mQueue(&gMessageQueue) {}

View* ViewZAxis::first() const {
    return mHead;
}
View* ViewZAxis::last() const {
    return mTail;
}
View* ViewZAxis::nextOf(View* v) const {
    return v->mStackNext;
}
View* ViewZAxis::prevOf(View* v) const {
    return v->mStackPrev;
}

// The view must be on the stack: one with two null links would be taken for the sole entry, and
// both mHead and mTail would become null. Callers moving or removing a view therefore check
// containsLocked first.
void ViewZAxis::unlink(View* v) {
    if (v->mStackPrev != nullptr)
        v->mStackPrev->mStackNext = v->mStackNext;
    else
        mHead = v->mStackNext;
    if (v->mStackNext != nullptr)
        v->mStackNext->mStackPrev = v->mStackPrev;
    else
        mTail = v->mStackPrev;
    v->mStackNext = v->mStackPrev = nullptr;
}

// Expects a view that is not linked, since its old links are overwritten. The new view reads its
// upper neighbour from after before after is redirected to it.
void ViewZAxis::insertAfter(View* v, View* after) {
    v->mStackPrev = after;
    v->mStackNext = after != nullptr ? after->mStackNext : mHead;
    if (v->mStackNext != nullptr)
        v->mStackNext->mStackPrev = v;
    else
        mTail = v;
    if (after != nullptr)
        after->mStackNext = v;
    else
        mHead = v;
}

// Compares addresses without reading through the argument, so a pointer to a view that has already
// left the stack can be tested.
bool ViewZAxis::containsLocked(View* view) const {
    for (View* v = mHead; v != nullptr; v = v->mStackNext)
        if (v == view) return true;
    return false;
}

static bool topmost(const View* v) {
    return (v->mStyle & View::STYLE_TOPMOST) != 0;
}

// A topmost view goes to the very top, an ordinary one directly above the highest ordinary view.
// With A, B ordinary and T topmost in the order A, B, T, a new ordinary C gives A, B, C, T.
void ViewZAxis::add(View* view) {
    if (view == nullptr) return;
    MutexGuard guard(mMutex);
    View* below = mTail;
    if (!topmost(view)) {
        while (below != nullptr && topmost(below)) below = below->mStackPrev;
        if (below == nullptr) below = mTail;  // no ordinary view: at the top
    }
    insertAfter(view, below);
}

View* ViewZAxis::baseLocked() const {
    for (View* v = mTail; v != nullptr; v = v->mStackPrev)
        if (v->mState == 1 && (v->mStyle & View::STYLE_SCREEN) != 0) return v;
    return nullptr;
}

// Call without holding the mutex, as getBaseView takes it. With no shown screen the active view
// becomes null and nothing is notified.
void ViewZAxis::activateBase() {
    View* base = getBaseView();
    mActive = base;
    if (base != nullptr) {
        base->invalidate();
        base->onActivate();
    }
}

void ViewZAxis::remove(View* view) {
    if (view == nullptr) return;
    {
        MutexGuard guard(mMutex);
        if (!containsLocked(view)) return;
        unlink(view);
        if (mCapture == view) mCapture = nullptr;
    }
    if (mActive == view) activateBase();
}

int ViewZAxis::bringViewToTop(View* view) {
    if (view == nullptr) {
        gLog.log(LOG_INFO, nullptr, "bringViewToTop", __LINE__, "null");
        return 0;
    }
    MutexGuard guard(mMutex);
    if (!containsLocked(view)) return 0;
    unlink(view);
    insertAfter(view, mTail);
    // Lift the children: each one found below moves directly above the view; restart the
    // walk after every move until a walk finds none. Controls inside a child panel are
    // lifted too, or they would stay buried under the screen.
    for (bool moved = true; moved;) {
        moved = false;
        for (View* v = view->mStackPrev; v != nullptr; v = v->mStackPrev) {
            if (isDescendant(v->mParent, view)) {
                unlink(v);
                insertAfter(v, view);
                moved = true;
                break;
            }
        }
    }
    // Topmost views stay above every ordinary view.
    View* ordinary = mTail;
    while (ordinary != nullptr && topmost(ordinary)) ordinary = ordinary->mStackPrev;
    if (ordinary != nullptr) {
        for (View* v = ordinary->mStackPrev; v != nullptr;) {
            // Saved first, because unlink clears the links of the moved view.
            View* below = v->mStackPrev;
            if (topmost(v)) {
                unlink(v);
                insertAfter(v, ordinary);
            }
            v = below;
        }
    }
    return 1;
}

int ViewZAxis::pushViewToBottom(View* view) {
    if (view == nullptr) return 0;
    {
        MutexGuard guard(mMutex);
        if (!containsLocked(view)) return 0;
        unlink(view);
        insertAfter(view, nullptr);
        View* after = view;
        // Children and their own controls follow, or those would stay on top of the
        // screen that is now shown.
        for (View* v = view->mStackNext; v != nullptr;) {
            View* above = v->mStackNext;
            if (isDescendant(v->mParent, view)) {
                // A descendant already in its place is left linked; either way it becomes the new
                // insertion point, which keeps the order. From view, a, c1, b, c2 the result is
                // view, c1, c2, a, b.
                if (v != after->mStackNext) {
                    unlink(v);
                    insertAfter(v, after);
                }
                after = v;
            }
            v = above;
        }
    }
    activateBase();
    return 1;
}

bool ViewZAxis::contains(View* view) {
    MutexGuard guard(mMutex);
    return containsLocked(view);
}

View* ViewZAxis::getTop() {
    MutexGuard guard(mMutex);
    return mTail;
}

View* ViewZAxis::getTopRoot() {
    MutexGuard guard(mMutex);
    View* v = mTail;
    while (v != nullptr && v->mParent != nullptr) v = v->mParent;
    return v;
}

View* ViewZAxis::getBaseView() {
    MutexGuard guard(mMutex);
    return baseLocked();
}

View* ViewZAxis::hitTest(int x, int y) {
    MutexGuard guard(mMutex);
    for (View* v = mTail; v != nullptr; v = v->mStackPrev)
        if (v->mState == 1 && v->mRect.contains(x, y)) return v;
    return nullptr;
}

View* ViewZAxis::chooseTouchTarget(int x, int y, Point* origin, int32_t* handle) {
    MutexGuard guard(mMutex);
    // A modal pop-up is on top when the top shown view is the pop-up or one of its
    // controls (bringViewToTop lifts them above it): then the touch stays with it, on
    // the control under the finger or else on the pop-up itself.
    View* top = mTail;
    while (top != nullptr && top->mState != 1) top = top->mStackPrev;
    View* modal = top;
    while (modal != nullptr && (modal->mStyle & View::STYLE_MODAL) == 0) modal = modal->mParent;
    // A pop-up that is itself hidden does not hold the touch, even if one of its controls is
    // shown.
    if (modal != nullptr && modal->mState != 1) modal = nullptr;
    View* target = modal;
    if (modal != nullptr) {
        // Stops at the pop-up, so controls lying below it in the stack are not candidates.
        for (View* v = mTail; v != nullptr && v != modal; v = v->mStackPrev) {
            if (v->mState == 1 && v->mRect.contains(x, y) && isDescendant(v, modal)) {
                target = v;
                break;
            }
        }
    } else {
        for (View* v = mTail; v != nullptr; v = v->mStackPrev) {
            if (v->mState == 1 && v->mRect.contains(x, y)) {
                target = v;
                break;
            }
        }
        // The band belongs to the application's pull-down gesture.
        if (target != nullptr && (target->mStyle & View::STYLE_MODAL) == 0 && y <= 55 && x > 110 &&
            x <= 369)
            target = nullptr;
    }
    if (origin != nullptr) {
        if (target != nullptr)
            origin->set(target->mRect.left, target->mRect.top);
        else
            origin->set(0, 0);
    }
    if (handle != nullptr) *handle = target != nullptr ? target->handle() : 0;
    return target;
}

bool ViewZAxis::originOf(View* view, Point* origin, int32_t* handle) {
    MutexGuard guard(mMutex);
    if (view == nullptr || !containsLocked(view)) return false;
    if (origin != nullptr) origin->set(view->mRect.left, view->mRect.top);
    if (handle != nullptr) *handle = view->handle();
    return true;
}

View* ViewZAxis::liveView(int32_t handle, Point* origin) {
    if (handle == 0) return nullptr;
    MutexGuard guard(mMutex);
    // A view leaves the stack before its handle is dropped: found in both, it is alive.
    View* view = View::fromHandle(handle);
    if (view == nullptr || !containsLocked(view)) return nullptr;
    if (origin != nullptr) origin->set(view->mRect.left, view->mRect.top);
    return view;
}

void ViewZAxis::invalidate(View* view, const Rect* rect) {
    if (view == nullptr) return;
    bool wasDirty;
    {
        MutexGuard guard(mMutex);
        view->mInvalidRect = rect != nullptr ? *rect : view->mRect;
        wasDirty = mDirty;
        mDirty = true;
    }
    // The loop sleeps until something happens: from another thread this is what happens.
    if (!wasDirty) mQueue->wake();
}

bool ViewZAxis::renderingOnThisThread() const {
    return mRendering && pthread_equal(mRenderThread, pthread_self());
}

void ViewZAxis::render() {
    View* base = getBaseView();
    if (base == nullptr || base->mState != 1) return;
    // A render nested inside a paint leaves the flag set, so that only the outermost call clears
    // it.
    bool outer = !mRendering;
    mRenderThread = pthread_self();
    mRendering = true;
    base->paint();
    int visited = 0;
    // Hidden and empty views count towards the limit too, as it bounds the views walked, not those
    // painted.
    for (View* v = base->mStackNext; v != nullptr && visited < kMaxPaintedAboveBase;
         v = v->mStackNext, ++visited) {
        if (v->mState == 1 && !v->mRect.isEmpty()) v->paint();
    }
    if (outer) mRendering = false;
}

void ViewZAxis::broadcast(int32_t code, int32_t param1, int32_t param2) {
    MutexGuard guard(mMutex);
    for (View* v = mHead; v != nullptr; v = v->mStackNext)
        mQueue->postMessage(v, code, param1, param2);
}

// A view counts as its own descendant. Callers that want only true children start from mParent,
// and a null start gives false.
bool ViewZAxis::isDescendant(View* view, View* ancestor) {
    for (View* v = view; v != nullptr; v = v->mParent)
        if (v == ancestor) return true;
    return false;
}

int ViewZAxis::count() {
    MutexGuard guard(mMutex);
    int n = 0;
    for (View* v = mHead; v != nullptr; v = v->mStackNext) ++n;
    return n;
}

}  // namespace tavro
