// Raw input records (what the panel and the buttons deliver) through the touch and
// key readers' record handling, with a screen, a modal pop-up and a panel that comes and
// goes on the stack.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "app/InputReader.h"
#include "app/ViewManager.h"
#include "platform/InputRecord.h"
#include "runtime/Message.h"
#include "widgets/View.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavro;
    static View screen(nullptr, nullptr, nullptr, View::STYLE_SCREEN, 1);
    static Rect popupRect(40, 20, 440, 300);
    static View popup(nullptr, nullptr, &popupRect, View::STYLE_MODAL, 0);
    // A panel that comes and goes, so touches outlive their target.
    static Rect panelRect(0, 400, 480, 800);
    static View* panel = nullptr;
    TouchReader touch(&gViewManager);
    KeyReader keys(&gViewManager);
    const size_t n = sizeof(InputRecord);
    for (size_t off = 0; off + n <= size; off += n) {
        InputRecord e;
        memcpy(&e, data + off, n);
        // The record's seconds pick the reader and whether the pop-up shows.
        popup.mState = (e.seconds & 2) ? 1 : 0;
        if ((e.seconds & 4) != 0) {
            if (panel != nullptr) {
                delete panel;
                panel = nullptr;
            } else {
                panel = new View(nullptr, &screen, &panelRect, 0, 1);
            }
        }
        if (e.seconds & 1)
            keys.handle(e);
        else
            touch.handle(e);
        uint32_t key;
        while (gViewManager.takeQueuedKey(&key)) {
        }
    }
    Message m;
    while (gMessageQueue.peekMessage(&m)) {
    }
    return 0;
}
