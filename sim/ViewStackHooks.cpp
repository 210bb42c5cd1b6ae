#include "sim/ViewStackHooks.h"

#include <cxxabi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <typeinfo>

#include "runtime/Party.h"
#include "runtime/ViewManager.h"
#include "widgets/View.h"

namespace tavro {

ViewStackHooks gViewStackHooks;

namespace {

void copyName(const wchar_t* text, char* out, size_t size) {
    size_t n = 0;
    for (; text != nullptr && text[n] != 0 && n + 1 < size; ++n) {
        // Names are ASCII; anything else shows as '?' rather than as broken bytes.
        wchar_t c = text[n];
        out[n] = c >= 0x20 && c < 0x7F && c != '"' ? char(c) : '?';
    }
    out[n] = '\0';
}

void copyClass(const View* view, char* out, size_t size) {
    const char* mangled = typeid(*view).name();
    int status = -1;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const char* name = status == 0 && plain != nullptr ? plain : mangled;
    // "tavro::PlayingView" reads better as "PlayingView".
    if (strncmp(name, "tavro::", 7) == 0) name += 7;
    snprintf(out, size, "%s", name);
    free(plain);
}

}  // namespace

int ViewStackHooks::listViews(ViewRecord* out, int capacity) {
    ViewZAxis& stack = gViewManager.mViewZAxis;
    View* top = stack.getTop();
    View* active = stack.getActive();
    int count = 0;
    stack.forEach([&](View* v) {
        if (count >= capacity) return;
        ViewRecord& r = out[count++];
        copyName(v->mText, r.name, sizeof r.name);
        copyClass(v, r.className, sizeof r.className);
        snprintf(r.state, sizeof r.state, "%s", v->mState != 0 ? "shown" : "hidden");
        r.left = v->mRect.left;
        r.top = v->mRect.top;
        r.right = v->mRect.right;
        r.bottom = v->mRect.bottom;
        r.active = v == active;
        r.onTop = v == top;
    });
    return count;
}

bool ViewStackHooks::isSettled() {
    if (gViewManager.mViewZAxis.isDirty()) return false;
    return gApplication == nullptr || gApplication->getTransition() == 0;
}

}  // namespace tavro
