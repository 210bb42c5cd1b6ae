// The letter rail of a list: its letters down the right edge, a touch or a drag there
// jumping to the first row of a letter, and the large letter while the finger is down.
// Everything is drawn into textures when it changes; a paint only composes them.
#include <algorithm>

#include "graphics/Paint.h"
#include "runtime/Log.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

// A letter is drawn at least this tall; a rail of more letters than fit shows every
// second (third, ...) one, while the finger still reaches each.
const int kMinLetterHeight = 18;

}  // namespace

void ListView::setLetters(const std::vector<RailLetter>& letters) {
    mLetters = letters;
    mRailTexture.destory();
    mBubbleTexture.destory();
    mBubbleLetter = -1;
    invalidate();
}

void ListView::setRailLook(const RailLook& look) {
    mRailLook = look;
    mRailTexture.destory();
    mBubbleTexture.destory();
    mBubbleLetter = -1;
    invalidate();
}

int ListView::railLetterAt(int y) const {
    const int n = int(mLetters.size());
    const int h = mRect.height();
    if (n == 0 || h <= 0) return -1;
    const int i = int(int64_t(std::min(std::max(y, 0), h - 1)) * n / h);
    return std::min(i, n - 1);
}

int ListView::railTarget(int i) const {
    const int n = int(mLetters.size());
    if (i < 0 || i >= n) return -1;
    for (int k = i; k < n; ++k)
        if (mLetters[size_t(k)].firstRow >= 0) return mLetters[size_t(k)].firstRow;
    // Nothing after it: the last letter that has rows.
    for (int k = i; k >= 0; --k)
        if (mLetters[size_t(k)].firstRow >= 0) return mLetters[size_t(k)].firstRow;
    return -1;
}

void ListView::railTouch(int y) {
    const int i = railLetterAt(y);
    if (i < 0) return;
    const bool moved = i != mRailLetter;
    mRailLetter = i;
    const int row = railTarget(i);
    takePostedItems(false);
    layoutIfDirty();
    const ListNode* node = nodeAt(row);
    mCartoon.stop();
    mFling = false;
    mSelected = nullptr;
    if (node != nullptr) {
        // The letter's first row at the top, unless the list would end above the bottom.
        const int lowest = std::min(0, mRect.height() - mContentHeight);
        const int offset = std::max(-node->rect.top, lowest);
        if (offset != mScrollY) {
            mScrollY = offset;
            mNeedRedraw = true;
        }
    }
    if (moved) LOG_DEBUG("rail letter %d: row %d", i, row);
    invalidate();
}

void ListView::drawRail() {
    if (!hasRail()) return;
    const int w = kRailWidth, h = mRect.height();
    const int n = int(mLetters.size());
    if (mRailTexture.isEmpty()) {
        Bitmap* bitmap = beginDraw(0, w, h);
        if (bitmap == nullptr) return;
        Canvas& c = mCanvas;
        c.fillRect(Rect(0, 0, w, h), Brush(mRailLook.strip));
        c.setBkMode(BK_TRANSPARENT);
        c.setFontSize(mRailLook.size);
        const int every = std::max(1, (n * kMinLetterHeight + h - 1) / std::max(h, 1));
        for (int i = 0; i < n; i += every) {
            const Rect cell(0, int(int64_t(h) * i / n), w, int(int64_t(h) * (i + every) / n));
            const RailLetter& l = mLetters[size_t(i)];
            c.setTextColor(l.firstRow >= 0 ? mRailLook.letter : mRailLook.dim);
            c.drawText(l.text, -1, cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        mRailTexture.create(*bitmap);
    }
    mEngine->drawTexture(mRailTexture, mRect.left + mRect.width() - w, mRect.top,
                         SurfaceEngine::FLAG_BLEND);
    if (!mRailDown || mRailLetter < 0 || mRailLetter >= n) return;
    const int side = mRailLook.bubbleSide;
    if (mBubbleTexture.isEmpty() || mBubbleLetter != mRailLetter) {
        Bitmap* bitmap = beginDraw(0, side, side);
        if (bitmap == nullptr) return;
        Canvas& c = mCanvas;
        if (mRailLook.bubbleImage != 0) c.drawImage(mRailLook.bubbleImage, 0, 0, 1);
        c.setBkMode(BK_TRANSPARENT);
        c.setFontSize(mRailLook.bubbleSize);
        const RailLetter& l = mLetters[size_t(mRailLetter)];
        c.setTextColor(l.firstRow >= 0 ? mRailLook.lit : mRailLook.dim);
        c.drawText(l.text, -1, Rect(0, 0, side, side), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        mBubbleTexture.destory();
        mBubbleTexture.create(*bitmap);
        mBubbleLetter = mRailLetter;
    }
    mEngine->drawTexture(mBubbleTexture, mRect.left + (mRect.width() - side) / 2,
                         mRect.top + (h - side) / 2, SurfaceEngine::FLAG_BLEND);
}

}  // namespace tavro
