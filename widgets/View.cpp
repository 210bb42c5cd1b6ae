/*
 * Gives every view its place, text, cached texture and handle, and passes stack, timer and capture
 * requests on to the shared view host. A change goes through invalidate, which marks the view
 * dirty and tells the stack; a later paint runs onDraw if needed and composes the texture.
 * Subclasses draw between beginDraw and endDraw, which fills that texture. Most event handlers
 * here are neutral defaults meant for overriding.
 */
#include "widgets/View.h"

#include <stdlib.h>
#include <string.h>

#include <unordered_map>

#include "runtime/Log.h"
#include "widgets/ViewHost.h"
#include "widgets/ViewZAxis.h"

namespace tavro {

namespace {

// Live views by handle. The mutex is there because fromHandle may run on any thread; it covers the
// lookup only and does not keep the returned view alive. Handles start at 1, so 0 finds nothing.
struct HandleTable {
    Mutex mutex;
    std::unordered_map<int32_t, View*> views;
    int32_t next = 1;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

}  // namespace

View* View::fromHandle(int32_t handle) {
    HandleTable& t = handles();
    MutexGuard guard(t.mutex);
    auto it = t.views.find(handle);
    return it != t.views.end() ? it->second : nullptr;
}

View::View(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state)
    : mStyle(style),
      mParent(parent),
      mState(state),
      mEngine(&gSurfaceEngine),
      mQueue(&gMessageQueue) {
    if (rect != nullptr)
        mRect = *rect;
    else if (parent != nullptr)
        mRect = Rect(0, 0, parent->mRect.width(), parent->mRect.height());
    else
        mRect = Rect(0, 0, viewHost().screenWidth(), viewHost().screenHeight());
    // mRect is kept in screen coordinates: a rect at (10, 10) in a parent at (100, 50) ends up at
    // (110, 60). Moving the parent later does not move its children.
    if (parent != nullptr) mRect.offset(parent->mRect.left, parent->mRect.top);
    {
        HandleTable& t = handles();
        MutexGuard guard(t.mutex);
        mHandle = t.next++;
        if (t.next <= 0) t.next = 1;
        t.views[mHandle] = this;
    }
    // Runs View's own setText even for a subclass that overrides it, because the subclass is not
    // constructed yet.
    setText(text);
    viewHost().viewStack().add(this);
    mDirty = true;
    mCanvas.attach(nullptr);
}

View::~View() {
    // Comes before the removal, while the view is still on the stack and its rectangle can be
    // marked for repainting.
    if (mState == 1) viewHost().viewStack().invalidate(this, nullptr);
    viewHost().viewStack().remove(this);
    viewHost().killTimers(this);
    {
        HandleTable& t = handles();
        MutexGuard guard(t.mutex);
        t.views.erase(mHandle);
    }
    mTexture.destory();
    free(mText);
}

int View::onCreate() {
    invalidate();
    return 0;
}

int View::onDestroy() {
    // Posted rather than called, so the parent handles it later, when this view may be gone; the
    // handle then simply finds null, where a pointer would dangle.
    if (mParent != nullptr) postMessage(mParent, VM_CHILDDESTROYED, mHandle, 0);
    return -1;
}

int View::onChildDestroyed(View*, int32_t) {
    return -1;
}
int View::onActivate() {
    return -1;
}
int View::onInactivate() {
    return -1;
}

int View::setText(const wchar_t* text) {
    if (text == nullptr) {
        free(mText);
        mText = nullptr;
        mTextCapacity = 0;
        return -1;
    }
    size_t len = wcslen(text);
    // The buffer only grows. A text taken from this view's own buffer always fits, so realloc
    // never moves the memory that text points into. If the allocation fails, the old text stays
    // and the result is -1.
    if (len + 1 > mTextCapacity) {
        wchar_t* grown = static_cast<wchar_t*>(realloc(mText, (len + 1) * sizeof(wchar_t)));
        if (grown == nullptr) return -1;
        mText = grown;
        mTextCapacity = len + 1;
    }
    // The text may be this view's own (or a tail of it): a copy that overlaps.
    memmove(mText, text, (len + 1) * sizeof(wchar_t));
    invalidate();
    return int(len);
}

const wchar_t* View::getText() {
    return mText;
}
void View::getClientRect(Rect* out) {
    if (out != nullptr) *out = clientRect();
}
void View::setRect(const Rect& rect) {
    mRect = rect;
}
void View::getRect(Rect* out) {
    if (out != nullptr) *out = mRect;
}
int View::onKey(int32_t, int32_t) {
    return 1;
}
int View::onKeyDown(int32_t, int32_t) {
    return 0;
}
int View::onKeyUp(int32_t, int32_t) {
    return 0;
}
int View::onTouchDown(int, int, int32_t) {
    return 0;
}
int View::onTouchMove(int, int, int32_t) {
    return 0;
}
int View::onTouchUp(int, int, int32_t) {
    return 0;
}
int View::onNotify(View*, int32_t, int32_t) {
    return 0;
}
int View::onCommand(int, int, View*) {
    return 0;
}
int View::onTimer(int32_t) {
    return 0;
}

int View::paint() {
    if (mDirty) {
        // Cleared before onDraw, so that an invalidate made while drawing survives and causes
        // another draw at the next paint.
        mDirty = false;
        onDraw();
    }
    mEngine->drawTexture(mTexture, mRect.left, mRect.top, SurfaceEngine::FLAG_BLEND);
    return 0;
}

int View::onReserved() {
    return 0;
}
int View::onDraw() {
    return 0;
}

int View::setVisible(int state) {
    mState = state;
    // A hidden view is not invalidated by invalidate(); the screen under it still must be.
    mDirty = true;
    viewHost().viewStack().invalidate(this, nullptr);
    return 0;
}

int View::onDeviceChange(int32_t, int32_t) {
    return 0;
}
void View::onLanguageChanged() {
    invalidate();
}
int View::onMessage(int32_t, int32_t, int32_t) {
    return 0;
}

void View::invalidate(const Rect* rect) {
    mDirty = true;
    // A hidden view only remembers that it is dirty; setVisible tells the stack when it is shown.
    if (mState == 1) viewHost().viewStack().invalidate(this, rect);
}

int View::postMessage(View* target, int32_t code, int32_t param1, int32_t param2) {
    return mQueue->postMessage(target, code, param1, param2);
}

int View::setTimer(int32_t timerId, uint32_t intervalMs) {
    return viewHost().setTimer(this, timerId, intervalMs);
}

int View::killTimer(int32_t timerId) {
    return viewHost().killTimer(this, timerId);
}
void View::bringToTop() {
    viewHost().viewStack().bringViewToTop(this);
}
void View::pushToBottom() {
    viewHost().viewStack().pushViewToBottom(this);
}
void View::setCapture(View* view) {
    // Null means this view, so capture cannot be dropped by passing null; releaseCapture does
    // that.
    viewHost().viewStack().setCapture(view ? view : this);
}
void View::releaseCapture() {
    viewHost().viewStack().setCapture(nullptr);
}
View* View::getCapture() {
    return viewHost().viewStack().getCapture();
}
void View::setActive(View* view) {
    viewHost().viewStack().setActive(view ? view : this);
}

Bitmap* View::beginDraw(uint32_t colour, int width, int height) {
    if (width <= 0) width = mRect.width();
    if (height <= 0) height = mRect.height();
    if (width <= 0 || height <= 0) return nullptr;
    // The scratch bitmap comes from the engine and is not the caller's to free. A null result
    // means there is nothing to draw on, so onDraw must check it before using the canvas.
    Bitmap* bitmap = mEngine->getDrawBitmap(width, height);
    if (bitmap == nullptr) return nullptr;
    mCanvas.setBitmap(bitmap);
    mCanvas.setClipRect(Rect(0, 0, width, height));
    mCanvas.clear(colour);
    mCanvas.setBkMode(BK_TRANSPARENT);
    return bitmap;
}

void View::endDraw(Bitmap* bitmap) {
    // A null bitmap from a failed beginDraw may be passed straight in; the texture then keeps its
    // last picture.
    if (bitmap != nullptr) mTexture.create(*bitmap);
}

// The decision is stored in mLocked, so the destructor unlocks exactly when this constructor
// locked.
DrawingLockGuard::DrawingLockGuard() : mLocked(!viewHost().viewStack().renderingOnThisThread()) {
    if (mLocked) gSurfaceEngine.drawLock().lock();
}

DrawingLockGuard::~DrawingLockGuard() {
    if (mLocked) gSurfaceEngine.drawLock().unlock();
}

void View::startTransition(int kind) {
    viewHost().startTransition(kind);
}

}  // namespace tavro
