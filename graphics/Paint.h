// Drawing styles. Only a brush's colour is used by drawing; no operation strokes with a
// pen, which exists for the stock canvas.
#pragma once

#include <stdint.h>

#include "runtime/Object.h"

namespace tavro {

class Brush : public Object {
public:
    Brush() = default;
    explicit Brush(uint32_t colour) : mColor(colour) {}
    Brush(const Brush& o) : Object(), mStyle(o.mStyle), mColor(o.mColor), mHatch(o.mHatch) {}
    Brush& operator=(const Brush& o) {
        mStyle = o.mStyle;
        mColor = o.mColor;
        mHatch = o.mHatch;
        return *this;
    }
    void set(uint32_t style, uint32_t colour, uint32_t hatch) {
        mStyle = style;
        mColor = colour;
        mHatch = hatch;
    }
    uint32_t mStyle = 0;
    uint32_t mColor = 0;
    uint32_t mHatch = 0;
};

class Pen : public Object {
public:
    Pen() = default;
    Pen(const Pen& o) : Object(), mStyle(o.mStyle), mWidth(o.mWidth), mColor(o.mColor) {}
    Pen& operator=(const Pen& o) {
        mStyle = o.mStyle;
        mWidth = o.mWidth;
        mColor = o.mColor;
        return *this;
    }
    void set(uint32_t style, uint32_t width, uint32_t colour) {
        mStyle = style;
        mWidth = width;
        mColor = colour;
    }
    uint32_t mStyle = 0;
    uint32_t mWidth = 1;
    uint32_t mColor = 0;
};

}  // namespace tavro
