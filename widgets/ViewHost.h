// What views need of the application layer that owns the view stack: the stack itself,
// the screen size, view timers, the message being dispatched and screen transitions. The
// view manager implements it and registers itself when it is built.
#pragma once

#include <stdint.h>

#include "runtime/Message.h"

namespace tavro {

class View;
class ViewZAxis;

class ViewHost {
public:
    virtual ~ViewHost() = default;

    // Application thread unless said otherwise.
    virtual ViewZAxis& viewStack() = 0;
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // A periodic timer of the view (a null view does nothing). Answers 0.
    virtual int setTimer(View* view, int32_t id, uint32_t periodMs) = 0;
    // Removes the view's first timer with that id; answers 1 or 0.
    virtual int killTimer(View* view, int32_t id) = 0;
    // Removes every timer of a view (when it is destroyed). Answers the count.
    virtual int killTimers(View* view) = 0;
    // The message being dispatched, or null outside the loop's dispatch.
    virtual const Message* currentMessage() const = 0;
    // Asks for an animation of the next screen change (1 to 4).
    virtual void startTransition(int kind) = 0;
};

// Registered once, before any view exists; a second registration replaces the first.
void setViewHost(ViewHost* host);
// The registered host; a view made without one is a programming error (the process ends
// with a logged error).
ViewHost& viewHost();

}  // namespace tavro
