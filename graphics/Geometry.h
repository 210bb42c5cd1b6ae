// Integer geometry of the toolkit: points, sizes and rectangles in screen pixels
// (right and bottom exclusive), and the clipping region.
#pragma once

#include <stdint.h>

#include "runtime/Object.h"

namespace tavro {

class Point : public Object {
public:
    Point() = default;
    Point(int32_t px, int32_t py) : x(px), y(py) {}
    Point(const Point& o) : Object(), x(o.x), y(o.y) {}
    Point& operator=(const Point& o) {
        x = o.x;
        y = o.y;
        return *this;
    }
    void set(int32_t px, int32_t py) {
        x = px;
        y = py;
    }
    void offset(int32_t dx, int32_t dy) {
        x += dx;
        y += dy;
    }
    int32_t x = 0;
    int32_t y = 0;
};

class Size : public Object {
public:
    Size() = default;
    Size(int32_t w, int32_t h) : width(w), height(h) {}
    Size(const Size& o) : Object(), width(o.width), height(o.height) {}
    Size& operator=(const Size& o) {
        width = o.width;
        height = o.height;
        return *this;
    }
    void set(int32_t w, int32_t h) {
        width = w;
        height = h;
    }
    int32_t width = 0;
    int32_t height = 0;
};

class Rect : public Object {
public:
    Rect() = default;
    Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    Rect(const Rect& o) : Object(), left(o.left), top(o.top), right(o.right), bottom(o.bottom) {}
    Rect& operator=(const Rect& o) {
        left = o.left;
        top = o.top;
        right = o.right;
        bottom = o.bottom;
        return *this;
    }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    void set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void setBounds(int32_t x, int32_t y, int32_t w, int32_t h) { set(x, y, x + w, y + h); }
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool isEmpty() const { return left >= right || top >= bottom; }
    void offset(int32_t dx, int32_t dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void inflate(int32_t dx, int32_t dy) {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    // Moves the edges inwards by the insets' fields; answers whether the result is empty.
    bool deflate(const Rect& insets) {
        left += insets.left;
        top += insets.top;
        right -= insets.right;
        bottom -= insets.bottom;
        return isEmpty();
    }
    bool contains(int32_t x, int32_t y) const {
        return left <= x && x < right && top <= y && y < bottom;
    }
    // This becomes the overlap; an empty overlap zeroes all four fields and answers false.
    bool intersect(const Rect& other) {
        int32_t l = left > other.left ? left : other.left;
        int32_t t = top > other.top ? top : other.top;
        int32_t r = right < other.right ? right : other.right;
        int32_t b = bottom < other.bottom ? bottom : other.bottom;
        if (l >= r || t >= b) {
            set(0, 0, 0, 0);
            return false;
        }
        set(l, t, r, b);
        return true;
    }
    // Bounding box of both; see the rules for empty rectangles and a missing other.
    bool unite(const Rect* other) {
        if (other == nullptr) return false;
        bool thisEmpty = isEmpty();
        bool otherEmpty = other->isEmpty();
        if (thisEmpty && otherEmpty) return false;
        if (thisEmpty) {
            *this = *other;
            return true;
        }
        if (otherEmpty) return true;
        if (other->left < left) left = other->left;
        if (other->top < top) top = other->top;
        if (other->right > right) right = other->right;
        if (other->bottom > bottom) bottom = other->bottom;
        return true;
    }
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A clipping rectangle. The row-mask word count is recorded for its width; no mask is
// ever attached, so a region clips to its rectangle only.
class Region : public Object {
public:
    Region() = default;
    explicit Region(const Rect& rect) { setRect(rect); }
    Region(const Region& o) : Object(), mRect(o.mRect), mMaskWords(o.mMaskWords) {}
    Region& operator=(const Region& o) {
        mRect = o.mRect;
        mMaskWords = o.mMaskWords;
        return *this;
    }
    // An empty rectangle is stored as (0, 0, 0, 0).
    void setRect(const Rect& rect) {
        if (rect.isEmpty())
            mRect.set(0, 0, 0, 0);
        else
            mRect = rect;
        mMaskWords = ((mRect.width() + 7) / 8 + 3) / 4;
    }
    const Rect& getRect() const { return mRect; }
    int32_t maskWords() const { return mMaskWords; }

private:
    Rect mRect;
    int32_t mMaskWords = 0;
};

}  // namespace tavro
