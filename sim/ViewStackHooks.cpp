/*
 * Answers the control channel's two questions about the application: which views are stacked, and
 * whether the screen has come to rest. listViews walks the view manager's stack and fills one
 * record per view, with its text turned into UTF-8 and its class name taken from run-time type
 * information. isSettled combines the stack's dirty flag, the panel's blank state and the
 * application's transition.
 */
#include "sim/ViewStackHooks.h"

#include <cxxabi.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <typeinfo>

#include "app/Party.h"
#include "app/ViewManager.h"
#include "graphics/GraphicSystem.h"
#include "widgets/View.h"

namespace tavro {

ViewStackHooks gViewStackHooks;

namespace {

// The view's text as UTF-8, cut at a whole character; quotes and control characters,
// which would break the listing's line, show as '?'.
void copyName(const wchar_t* text, char* out, size_t size) {
    size_t n = 0;
    for (size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        uint32_t c = uint32_t(text[i]);
        char bytes[4];
        size_t len = 1;
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so they are replaced too.
        if (c < 0x20 || c == '"' || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            bytes[0] = '?';
        } else if (c < 0x80) {
            bytes[0] = char(c);
        } else if (c < 0x800) {
            bytes[0] = char(0xC0 | (c >> 6));
            bytes[1] = char(0x80 | (c & 0x3F));
            len = 2;
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
            len = 3;
        } else {
            bytes[0] = char(0xF0 | (c >> 18));
            bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = char(0x80 | (c & 0x3F));
            len = 4;
        }
        // The 1 keeps room for the NUL. With size 8 and n at 5, a three-byte character needs 9 and
        // ends the copy, leaving five whole bytes.
        if (n + len + 1 > size) break;
        memcpy(out + n, bytes, len);
        n += len;
    }
    if (size > 0) out[n] = '\0';
}

void copyClass(const View* view, char* out, size_t size) {
    // Dereferencing makes typeid report the object's dynamic class rather than View; view must not
    // be null.
    const char* mangled = typeid(*view).name();
    int status = -1;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const char* name = status == 0 && plain != nullptr ? plain : mangled;
    // "tavro::PlayingView" reads better as "PlayingView".
    if (strncmp(name, "tavro::", 7) == 0) name += 7;
    snprintf(out, size, "%s", name);
    // name may point into plain, so the buffer is released only after the copy; when demangling
    // gave null, free does nothing.
    free(plain);
}

}  // namespace

int ViewStackHooks::listViews(ViewRecord* out, int capacity) {
    ViewZAxis& stack = gViewManager.mViewZAxis;
    View* top = stack.getTop();
    View* active = stack.getActive();
    int count = 0;
    stack.forEach([&](View* v) {
        // The walk can't be broken off from here, so views past capacity are passed over and count
        // stays within the array.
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
    // A blanked panel draws nothing, so what waits to be drawn waits for the unblank.
    if (gViewManager.mViewZAxis.isDirty() && !gGraphicSystem.getScreenBlank()) return false;
    // With no application object there is no transition to wait for, which counts as settled.
    return gApplication == nullptr || gApplication->getTransition() == 0;
}

}  // namespace tavro
