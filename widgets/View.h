// The base of every visible element: screens, pop-ups and the controls inside them. Every
// view is also a member of the one view stack (ViewZAxis); painting, hit-testing and key
// focus work on the stack, the parent link decides placement and notifications.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "graphics/Canvas.h"
#include "graphics/Geometry.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "runtime/Object.h"

namespace tavro {

class ViewZAxis;

class View : public Object {
public:
    enum : uint32_t {
        STYLE_SCREEN = 0x10000000u,   // base of painting
        STYLE_MODAL = 0x08000000u,    // takes every touch while on top
        STYLE_TOPMOST = 0x80000000u,  // stays above views without it
    };

    // Application thread. rect relative to the parent (null: the parent's rectangle, or
    // the whole screen without a parent). The view joins the stack, dirty.
    View(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Virtual operations, in the order of the dispatch table. Application thread.
    virtual int onCreate();
    virtual int onDestroy();
    virtual int onChildDestroyed(View* child, int32_t param2);
    virtual int onActivate();
    virtual int onInactivate();
    // Copies the text (none frees it): the length, or -1.
    virtual int setText(const wchar_t* text);
    virtual const wchar_t* getText();
    virtual void getClientRect(Rect* out);
    virtual void setRect(const Rect& rect);
    virtual void getRect(Rect* out);
    virtual int onKey(int32_t key, int32_t param2);
    virtual int onKeyDown(int32_t key, int32_t param2);
    virtual int onKeyUp(int32_t key, int32_t param2);
    virtual int onTouchDown(int x, int y, int32_t param2);
    virtual int onTouchMove(int x, int y, int32_t param2);
    virtual int onTouchUp(int x, int y, int32_t param2);
    virtual int onNotify(View* source, int32_t code, int32_t value);
    virtual int onCommand(int id, int code, View* source);
    virtual int onTimer(int32_t timerId);
    // Runs onDraw when dirty, then composes the texture at the view's left-top.
    virtual int paint();
    virtual int onReserved();
    virtual int onDraw();
    virtual int setVisible(int state);
    virtual int onDeviceChange(int32_t event, int32_t param2);
    virtual int onMessage(int32_t message, int32_t param1, int32_t param2);
    // Application thread: the language changed. Here a redraw; a view that keeps texts
    // of the old language makes them again.
    virtual void onLanguageChanged();

    // Marks the view dirty and hands the rectangle (or the whole view) to the stack.
    void invalidate(const Rect* rect = nullptr);
    int postMessage(View* target, int32_t code, int32_t param1, int32_t param2);
    int setTimer(int32_t timerId, uint32_t intervalMs);
    int killTimer(int32_t timerId);
    void bringToTop();
    void pushToBottom();
    void setCapture(View* view = nullptr);
    void releaseCapture();
    View* getCapture();
    void setActive(View* view = nullptr);
    View* getParent() const { return mParent; }
    Rect clientRect() const { return Rect(0, 0, mRect.width(), mRect.height()); }
    // Asks the application to animate the next screen change (1 to 4).
    void startTransition(int kind);

    // Application thread, inside onDraw: selects a scratch bitmap of width × height (the
    // view's size when 0) into the canvas with a clip of the whole bitmap, clears it to
    // colour and sets background mode 1. The bitmap stays valid until the next scratch
    // request; endDraw uploads it into the texture.
    Bitmap* beginDraw(uint32_t colour, int width = 0, int height = 0);
    void endDraw(Bitmap* bitmap);

    // Messages carry views in 32-bit parameters (VM_COMMAND's source, VM_CHILDDESTROYED's
    // child); a pointer does not fit on 64-bit hosts, so they carry this handle instead.
    int32_t handle() const { return mHandle; }
    // Any thread: the live view of a handle, or null once it is destroyed.
    static View* fromHandle(int32_t handle);

    uint32_t mStyle;
    View* mParent;
    int mState;  // 0 hidden, 1 shown
    Rect mRect;
    Rect mInvalidRect;
    int32_t mClassWord = 0;  // a button's command id
    SurfaceTexture mTexture;
    SurfaceEngine* mEngine;
    Canvas mCanvas;
    bool mDirty = true;
    wchar_t* mText = nullptr;
    View* mStackNext = nullptr;
    View* mStackPrev = nullptr;
    MessageQueue* mQueue;

private:
    size_t mTextCapacity = 0;
    int32_t mHandle = 0;
};

// Holds the surface engine's drawing lock for drawing outside the render pass; inside the
// render pass (which already holds it on this thread) it does nothing.
class DrawingLockGuard {
public:
    DrawingLockGuard();
    ~DrawingLockGuard();
    DrawingLockGuard(const DrawingLockGuard&) = delete;
    DrawingLockGuard& operator=(const DrawingLockGuard&) = delete;

private:
    bool mLocked;
};

}  // namespace tavro
