// An on-screen keyboard: pages of character keys in rows over a row of the space, the
// delete and the page switch. A tap on a key tells the parent's onNotify what it typed;
// the switch key turns to the next page itself. The pages and the looks are the
// screen's; the keyboard only lays them out (every key of a page as wide as the longest
// row allows, each row centred). Application thread throughout.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "widgets/View.h"

namespace tavro {

// One page: up to kMaxRows rows, each the characters of its keys in order.
struct KeyboardPage {
    static const int kMaxRows = 5;
    const wchar_t* rows[kMaxRows];
    const wchar_t* name;  // the switch key's caption on the page before this one
};

// Where the keys of a page lie in a keyboard of a size (keyboard-local): every key as
// wide as the longest row allows, each row centred, under the rows a row of the switch,
// the space and the delete. The view lays out and hit-tests its keys with it; so may
// whatever else must find a key.
class KeyboardLayout {
public:
    // page: null for a keyboard without keys.
    KeyboardLayout(const KeyboardPage* page, int width, int height);

    int rowCount() const { return mRows; }
    // The box of key col of letter row row.
    Rect keyBox(int row, int col) const;
    // The boxes of the bottom row's keys.
    Rect switchKey() const;
    Rect spaceKey() const;
    Rect deleteKey() const;
    // What the key under a point does (KeyboardView::HIT_...) and, for a character, which.
    int keyAt(int x, int y, wchar_t* character) const;
    // The box of the key that types c (the space: the space key); false when none.
    bool findKey(wchar_t c, Rect* out) const;

private:
    int rowHeight() const;

    const KeyboardPage* mPage;
    int mWidth;
    int mHeight;
    int mRows = 0;
    int mKeyWidth = 0;
};

// The colours and pictures the keys are drawn with (colour words as the canvas takes
// them; 0 images: none).
struct KeyboardLook {
    uint32_t key = 0;
    uint32_t keyPressed = 0;
    uint32_t keyLine = 0;
    uint32_t text = 0;
    uint32_t textPressed = 0;
    int textSize = 28;
    int deleteImage = 0;
    int spaceText = 0;   // resource string id of the space key's caption
    int imageSide = 40;  // the pictures are squares of this side
    int gap = 4;         // between keys
};

class KeyboardView : public View {
public:
    // onNotify codes; a character's value is its code point.
    enum { NOTIFY_CHARACTER = 1, NOTIFY_DELETE = 2, NOTIFY_PAGE = 3 };
    // What a key does.
    enum { HIT_NONE = 0, HIT_CHARACTER, HIT_SPACE, HIT_DELETE, HIT_SWITCH };

    KeyboardView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    // The pages (kept, not copied) the switch key cycles through; shows the first.
    void setPages(const KeyboardPage* pages, int count);
    void setLook(const KeyboardLook& look);
    // Shows a page (out of range: the first).
    void showPage(int page);
    int page() const { return mPage; }
    int pageCount() const { return mPageCount; }

    // The keys of the page shown where the view is now (view-local).
    KeyboardLayout layout() const;

    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    int onDraw() override;

private:
    void drawKey(const Rect& box, const wchar_t* caption, int stringId, int image, bool pressed);

    const KeyboardPage* mPages = nullptr;
    int mPageCount = 0;
    int mPage = 0;
    KeyboardLook mLook;
    Rect mPressed;  // empty when no key is down
};

}  // namespace tavro
