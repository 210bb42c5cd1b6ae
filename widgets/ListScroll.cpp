// Touch behaviour of the list: press, tap, long press, drag with edge resistance, fling
// with an eased animation, bounce back, the fast-scroll bar and the leftward swipe.
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "runtime/Log.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "widgets/ListView.h"
#include "widgets/ViewHost.h"

namespace tavro {

int ListView::feedDetector(int code, int x, int y, int* speed, int* delta) {
    const bool horizontal = listStyle() == STYLE_STRIP;
    // Inside the loop's dispatch the detector reads the message itself (its posting time
    // decides flings); a direct call gets a message stamped now.
    const Message* current = viewHost().currentMessage();
    if (current != nullptr && current->view == this && current->message == code &&
        current->param1 == packTouchPoint(x, y))
        return mGesture.analyze(*current, speed, delta, horizontal);
    Message m(this, code, packTouchPoint(x, y), 0);
    m.time = Time::getMillisecond();
    return mGesture.analyze(m, speed, delta, horizontal);
}

int ListView::barDelta(int y) {
    // 64-bit: a long library times a long step passes 2^31.
    const int64_t travel = int64_t(mItems.size()) * 110 - 770;
    const int64_t d = int64_t(mBarLastY - y) * travel / (kBarHeight - kBarThumb);
    mBarLastY = y;
    return int(std::max<int64_t>(std::min<int64_t>(d, INT32_MAX), INT32_MIN));
}

int ListView::onTouchDown(int x, int y, int32_t) {
    takePostedItems();
    layoutIfDirty();
    setCapture();
    if (listStyle() == STYLE_STRIP) mScrollY = 0;
    int speed, delta;
    feedDetector(VM_TOUCHDOWN, x, y, &speed, &delta);
    mBarDrag = false;
    mPressed = nullptr;
    mRailDown = false;
    if (hasRail() && x >= mRect.width() - kRailWidth) {
        mRailDown = true;
        railTouch(y);
    } else if (int(mItems.size()) >= kBarMinItems && x > kBarZoneX) {
        mBarDrag = true;
        mBarLastY = y;
    } else {
        mPressed = itemAt(x - mScrollX, y - mScrollY);
        if (mPressed != nullptr) {
            mSelected = mPressed;
            mPressTime = Time::getMillisecond();
            killTimer(kLongPressTimer);
            setTimer(kLongPressTimer, kLongPressMs);
        }
    }
    invalidate();
    mDownPoint.set(x, y);
    mMoved = false;
    mDragging = false;
    mFling = false;
    mCartoon.stop();
    return 0;
}

int ListView::onTouchMove(int x, int y, int32_t) {
    if (getCapture() != this) return 0;
    if (mRailDown) {
        railTouch(y);
        return 0;
    }
    int speed, delta;
    int got = feedDetector(VM_TOUCHMOVE, x, y, &speed, &delta);
    if (abs(y - mDownPoint.y) > kMoveThreshold) mMoved = true;
    if (got && delta != 0) {
        if (listStyle() == STYLE_STRIP) {
            dragHorizontal(delta, true);
        } else {
            dragVertical(mBarDrag ? barDelta(y) : delta, true);
        }
        mMoved = true;
        mDragging = true;
    }
    return 0;
}

int ListView::onTouchUp(int x, int y, int32_t) {
    if (getCapture() != this) return 0;
    if (mRailDown) {
        int speed = 0, delta = 0;
        feedDetector(VM_TOUCHUP, x, y, &speed, &delta);
        railTouch(y);
        mRailDown = false;
        releaseCapture();
        mNeedRedraw = true;
        invalidate();
        return 0;
    }
    int speed = 0, delta = 0;
    int got = feedDetector(VM_TOUCHUP, x, y, &speed, &delta);
    releaseCapture();
    killTimer(kLongPressTimer);
    mDragging = false;
    if (got) {
        if (listStyle() == STYLE_STRIP) {
            if (delta != 0) dragHorizontal(delta, true);
        } else if (mBarDrag) {
            // The bar follows the finger; it never flings.
            if (delta != 0) dragVertical(barDelta(y), true);
        } else if (speed != 0) {
            mFlingStart = mScrollY;
            cartoonRiffle(speed);
        } else if (delta != 0) {
            dragVertical(delta, true);
        }
    }
    if (!mGesture.isDragging()) {
        int i = mPressed != nullptr ? mPressed->index : -1;
        int dx = x - mDownPoint.x;
        if (i >= 0) mClickedIndex = i;
        if (dx < kSwipeThreshold) {
            if (mParent != nullptr) postMessage(mParent, VM_COMMAND, kSwipeCommand, handle());
        } else if (i >= 0 && mParent != nullptr) {
            // The screen may close and delete this list from its handler.
            const int32_t self = handle();
            mParent->onNotify(this, NOTIFY_TAP, i);
            if (View::fromHandle(self) != this) return 0;
        }
    }
    if (mBarDrag) {
        mBarDrag = false;
        mNeedRedraw = true;
    }
    if (!mFling) {
        LOG_DEBUG("!mCartoonRiffle");
        mNeedRedraw = true;
        bounce();
    }
    mPressed = nullptr;
    mClickedIndex = -1;
    invalidate();
    return 0;
}

int ListView::onTimer(int32_t timerId) {
    if (timerId != kLongPressTimer) return 0;
    killTimer(kLongPressTimer);
    ListNode* pressed = mPressed;
    mPressed = nullptr;
    // Cleared first: the screen may delete this list from its handler.
    if (pressed != nullptr && !mMoved && mParent != nullptr)
        mParent->onNotify(this, NOTIFY_LONG_PRESS, pressed->index);
    return 0;
}

// ---------------------------------------------------------------------------------------

void ListView::dragVertical(int d, bool resist) {
    mSelected = nullptr;
    const int ch = mRect.height();
    const int h = mContentHeight;
    const int off = mScrollY;
    if (resist) {
        if (d <= 0) {
            if (d != 0 && off + h + d < ch)
                d /= 20;
            else if (off > 0)
                d /= 4;
        } else if (off == 0) {
            d = 0;
        } else if (off > 0) {
            d /= 4;
        }
    }
    if (d < 0) {
        const int q = ch / 4;
        const int limit = h < 2 * q ? 0 : q;  // where the content's end may come
        if (off + h + d < limit) d = std::min(limit - (off + h), 0);
    } else if (d > 0) {
        if (off + d > ch / 5) d = std::max(ch / 5 - off, 0);
    }
    if (d == 0) return;
    mScrollY += d;
    invalidate();
}

void ListView::dragHorizontal(int d, bool resist) {
    mSelected = nullptr;
    mScrollY = 0;
    const int cw = mRect.width();
    const int w = mContentWidth;
    const int off = mScrollX;
    if (resist && ((d < 0 && off + w + d < cw) || off > 0)) d = 2 * d / 3;
    if (d < 0) {
        const int t = cw / 3;
        const int limit = w < 2 * t ? 0 : t;
        if (off + w + d < limit) d = std::min(limit - (off + w), 0);
    } else if (d > 0) {
        if (off + d > 2 * cw / 3) d = std::max(2 * cw / 3 - off, 0);
    }
    if (d == 0) return;
    mScrollX += d;
    LOG_DEBUG("mZonePoint.x =%d", mScrollX);
    invalidate();
}

void ListView::cartoonRiffle(int speed) {
    mSelected = nullptr;
    LOG_DEBUG("mZoneSize.cy===%d", mContentHeight);
    const int ch = mRect.height();
    const int h = mContentHeight;
    const int off = mScrollY;
    int e = h < ch ? speed * ch / 50 : speed * std::min(h, kFlingCap) / 50;
    if (e < 0) {
        const int limit = h < ch ? 0 : ch;
        if (off + h + e < limit) e = std::min(limit - (off + h), 0);
    } else if (off + e > ch / 6) {
        e = std::max(ch / 6 - off, 0);
    }
    if (off + h > ch && off != 0)
        mCartoon.start(e, ch);
    else
        mCartoon.start(0, ch);
    mFling = true;
    invalidate();
}

void ListView::bounce() {
    const bool strip = listStyle() == STYLE_STRIP;
    if (strip) mScrollY = 0;
    const int size = strip ? mRect.width() : mRect.height();
    const int content = strip ? mContentWidth : mContentHeight;
    const int off = strip ? mScrollX : mScrollY;
    int distance = 0;
    if (off > 0) {
        distance = -off;
    } else if (off == 0) {
        mSelected = nullptr;
        invalidate();
        return;
    } else if (content > size) {
        if (off + content >= size) return;
        distance = size - (off + content);
    } else {
        distance = -off;
    }
    // The distance cap counts from where this animation starts; a start left from an
    // earlier fling would stop a bounce far down a long list at once, past its end.
    mFlingStart = mScrollY;
    mCartoon.start(distance, size);
}

void ListView::animateStep() {
    if (mScrollY > 0) {
        // The jump back to the top already covers that much of an upward animation (a
        // bounce from above the top is then done).
        if (mCartoon.mRemaining < 0)
            mCartoon.mRemaining = std::min(mCartoon.mRemaining + mScrollY, 0);
        mScrollY = 0;
    }
    if (!mCartoon.isRunning()) {
        if (!mFling) return;
        bounce();
        if (!mCartoon.isRunning()) {
            mFling = false;
            mNeedRedraw = true;
            return;
        }
    }
    // Input must stay responsive: anything waiting ends the animation now.
    if (mQueue->count() > 0 || abs(mScrollY - mFlingStart) > kFlingCap) {
        mCartoon.stop();
        // One more pass after the message settles the fling (a bounce when it stopped
        // beyond an edge).
        invalidate();
        return;
    }
    int s = mCartoon.step();
    if (listStyle() == STYLE_STRIP)
        dragHorizontal(s, false);
    else
        dragVertical(s, false);
    invalidate();
}

void ListView::drawScrollBar() {
    const int count = int(mItems.size());
    mBarCount = count;
    if (count < kBarMinItems) return;
    const int64_t travel = int64_t(count) * 110 - 770;
    int64_t thumb = travel > 0 ? int64_t(kBarHeight - kBarThumb) * -int64_t(mScrollY) / travel : 0;
    int top = int(std::min<int64_t>(thumb, kBarHeight - 34));
    // The travel is that of a full-height list; a shorter list keeps the thumb inside.
    top = std::min(top, mRect.height() - kBarThumb);
    top = std::max(top, 0);
    mBarThumbTop = top;
    if (mBarTexture.isEmpty()) {
        static uint32_t pixels[kBarWidth * kBarThumb];
        for (uint32_t& p : pixels) p = kBarColor;
        mBarTexture.create(kBarWidth, kBarThumb, pixels);
    }
    mEngine->drawTexture(mBarTexture, mRect.left + kBarX, mRect.top + top,
                         SurfaceEngine::FLAG_BLEND);
}

}  // namespace tavro
