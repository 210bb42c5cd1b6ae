/*
 * Lays out, hit-tests and draws a paged keyboard and turns completed taps into notifications to
 * the parent. KeyboardLayout holds the geometry, computed from a page and a size; the view builds
 * a fresh one for each touch and each drawing, so drawn keys and touched keys agree. A touch down
 * stores the box of the key it hit in mPressed; drawing highlights the key with that box, and the
 * touch up acts only if it lands in it. Pages have to be set before there is anything to hit or
 * draw.
 */
#include "widgets/Keyboard.h"

#include <algorithm>

#include "graphics/Paint.h"

namespace tavro {

namespace {

const int kSideKeys = 3;  // the switch and the delete are this many letter keys wide

int rowLength(const wchar_t* row) {
    return row != nullptr ? int(wcslen(row)) : 0;
}

}  // namespace

KeyboardView::KeyboardView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                           int state)
    : View(text, parent, rect, style, state) {}

void KeyboardView::setPages(const KeyboardPage* pages, int count) {
    mPages = pages;
    // A null array or a negative count gives zero pages, which layout() turns into a keyboard
    // without keys.
    mPageCount = pages != nullptr ? std::max(count, 0) : 0;
    showPage(0);
}

void KeyboardView::setLook(const KeyboardLook& look) {
    mLook = look;
    invalidate();
}

void KeyboardView::showPage(int page) {
    // Keeps mPage a valid index whenever there are pages; layout() and onDraw() index mPages with
    // it unchecked.
    mPage = page >= 0 && page < mPageCount ? page : 0;
    // The pressed box belongs to the page being left, so a press does not carry over to the new
    // one.
    mPressed = Rect();
    invalidate();
}

KeyboardLayout::KeyboardLayout(const KeyboardPage* page, int width, int height)
    : mPage(page), mWidth(std::max(width, 0)), mHeight(std::max(height, 0)) {
    // Starts at 1 so that a page without rows, or with only empty ones, does not divide by zero
    // below.
    int most = 1;
    if (mPage != nullptr) {
        // The first null row ends the page; rows after it are not looked at.
        while (mRows < KeyboardPage::kMaxRows && mPage->rows[mRows] != nullptr) {
            most = std::max(most, rowLength(mPage->rows[mRows]));
            ++mRows;
        }
    }
    // Rows of 10, 9 and 7 keys in a width of 480 give keys 48 wide; the division rounds down.
    mKeyWidth = mWidth / most;
}

int KeyboardLayout::rowHeight() const {
    // One share more than the letter rows, for the bottom row. With 4 rows and a height of 253
    // each letter row is 50 tall.
    return mHeight / (mRows + 1);
}

Rect KeyboardLayout::keyBox(int row, int col) const {
    // Also covers a null page, which has no rows. The column is not checked: the caller keeps it
    // within the row.
    if (row < 0 || row >= mRows) return Rect();
    const int w = mKeyWidth, h = rowHeight();
    const int n = rowLength(mPage->rows[row]);
    // Centres the row: 9 keys of 48 in a width of 480 start at (480 - 432) / 2 = 24.
    const int left = (mWidth - n * w) / 2 + col * w;
    const int top = row * h;
    return Rect(left, top, left + w, top + h);
}

Rect KeyboardLayout::switchKey() const {
    const int top = mRows * rowHeight();
    // The quarter limit leaves the space key at least half the width: at 480 with keys of 48,
    // min(144, 120) = 120, so the space runs from 120 to 360. Ending at mHeight gives the bottom
    // row the pixels lost to rounding, here 200 to 253 for a height of 253.
    return Rect(0, top, std::min(kSideKeys * mKeyWidth, mWidth / 4), mHeight);
}

Rect KeyboardLayout::deleteKey() const {
    const Rect s = switchKey();
    return Rect(mWidth - s.width(), s.top, mWidth, s.bottom);
}

Rect KeyboardLayout::spaceKey() const {
    const Rect s = switchKey();
    return Rect(s.right, s.top, mWidth - s.width(), s.bottom);
}

int KeyboardLayout::keyAt(int x, int y, wchar_t* character) const {
    if (mPage == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return KeyboardView::HIT_NONE;
    if (switchKey().contains(x, y)) return KeyboardView::HIT_SWITCH;
    if (spaceKey().contains(x, y)) return KeyboardView::HIT_SPACE;
    if (deleteKey().contains(x, y)) return KeyboardView::HIT_DELETE;
    // The bottom row was tested first, so what remains is a letter row; the lower bound of 1
    // avoids dividing by zero in a view too low for its rows.
    const int row = y / std::max(rowHeight(), 1);
    if (row >= mRows) return KeyboardView::HIT_NONE;
    const wchar_t* keys = mPage->rows[row];
    for (int col = 0; col < rowLength(keys); ++col) {
        if (!keyBox(row, col).contains(x, y)) continue;
        if (character != nullptr) *character = keys[col];
        return KeyboardView::HIT_CHARACTER;
    }
    // Reached in the margins beside a row shorter than the longest one.
    return KeyboardView::HIT_NONE;
}

bool KeyboardLayout::findKey(wchar_t c, Rect* out) const {
    if (mPage == nullptr) return false;
    if (c == L' ') {
        if (out != nullptr) *out = spaceKey();
        return true;
    }
    for (int row = 0; row < mRows; ++row) {
        const wchar_t* keys = mPage->rows[row];
        for (int col = 0; col < rowLength(keys); ++col) {
            // Rows are searched from the top and left to right, and the first match wins.
            if (keys[col] != c) continue;
            if (out != nullptr) *out = keyBox(row, col);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------

KeyboardLayout KeyboardView::layout() const {
    return KeyboardLayout(mPageCount > 0 ? &mPages[mPage] : nullptr, mRect.width(), mRect.height());
}

int KeyboardView::onTouchDown(int x, int y, int32_t) {
    const KeyboardLayout k = layout();
    wchar_t c = 0;
    const int kind = k.keyAt(x, y, &c);
    mPressed = Rect();
    if (kind == HIT_SWITCH) mPressed = k.switchKey();
    if (kind == HIT_SPACE) mPressed = k.spaceKey();
    if (kind == HIT_DELETE) mPressed = k.deleteKey();
    if (kind == HIT_CHARACTER) k.findKey(c, &mPressed);
    // With the capture held, the release is meant to reach this view even when the finger has left
    // it.
    setCapture();
    invalidate();
    return 0;
}

int KeyboardView::onTouchUp(int x, int y, int32_t) {
    if (getCapture() == this) releaseCapture();
    // Both are worked out before mPressed is cleared; a release outside the pressed key only
    // removes the highlight.
    const bool wasDown = !mPressed.isEmpty();
    const bool same = wasDown && mPressed.contains(x, y);
    mPressed = Rect();
    invalidate();
    if (!same) return 0;
    wchar_t c = 0;
    const int kind = layout().keyAt(x, y, &c);
    // The parent may close the screen from its handler: nothing of this view after it.
    switch (kind) {
        case HIT_SWITCH:
            // The switch wraps round: with 3 pages, page 2 leads to page 0. The parent is then
            // told the index of the new page.
            showPage((mPage + 1) % std::max(mPageCount, 1));
            if (mParent != nullptr) mParent->onNotify(this, NOTIFY_PAGE, mPage);
            break;
        case HIT_SPACE:
            if (mParent != nullptr) mParent->onNotify(this, NOTIFY_CHARACTER, L' ');
            break;
        case HIT_DELETE:
            if (mParent != nullptr) mParent->onNotify(this, NOTIFY_DELETE, 0);
            break;
        case HIT_CHARACTER:
            if (mParent != nullptr) mParent->onNotify(this, NOTIFY_CHARACTER, int32_t(c));
            break;
        default:
            break;
    }
    return 0;
}

void KeyboardView::drawKey(const Rect& box, const wchar_t* caption, int stringId, int image,
                           bool pressed) {
    // Half the gap comes off each side, so neighbours stand a whole gap apart, while touches still
    // use the full box. A 48 by 50 box with a gap of 4 is painted 44 by 46.
    Rect inside(box.left + mLook.gap / 2, box.top + mLook.gap / 2, box.right - mLook.gap / 2,
                box.bottom - mLook.gap / 2);
    mCanvas.fillRect(inside, Brush(pressed ? mLook.keyPressed : mLook.key));
    mCanvas.frameRect(inside, Brush(mLook.keyLine));
    if (image != 0) {
        mCanvas.drawImage(image, inside.left + (inside.width() - mLook.imageSide) / 2,
                          inside.top + (inside.height() - mLook.imageSide) / 2, 1);
    }
    mCanvas.setTextColor(pressed ? mLook.textPressed : mLook.text);
    if (caption != nullptr && caption[0] != 0)
        mCanvas.drawText(caption, -1, inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (stringId != 0)
        mCanvas.drawTextString(stringId, inside, DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
}

int KeyboardView::onDraw() {
    Bitmap* bitmap = beginDraw(0);
    if (bitmap == nullptr) return 0;
    mCanvas.setBkMode(BK_TRANSPARENT);
    if (mPageCount > 0) {
        const KeyboardLayout k = layout();
        mCanvas.setFontSize(mLook.textSize);
        for (int row = 0; row < k.rowCount(); ++row) {
            const wchar_t* captions = mPages[mPage].rows[row];
            for (int col = 0; col < rowLength(captions); ++col) {
                const Rect box = k.keyBox(row, col);
                const wchar_t caption[2] = {captions[col], 0};
                // The highlight depends on exact equality with the box stored at touch down, so
                // both must come from the same layout arithmetic.
                drawKey(box, caption, 0, 0, box == mPressed);
            }
        }
        // The switch key shows the name of the page it leads to; with a single page that is the
        // page itself.
        const KeyboardPage& next = mPages[(mPage + 1) % mPageCount];
        drawKey(k.switchKey(), next.name, 0, 0, k.switchKey() == mPressed);
        drawKey(k.spaceKey(), nullptr, mLook.spaceText, 0, k.spaceKey() == mPressed);
        drawKey(k.deleteKey(), nullptr, 0, mLook.deleteImage, k.deleteKey() == mPressed);
    }
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro
