// How the screens' layout tables give the boxes of their widgets, and the boxes many
// screens share (the status bar, the title bar and the list under it, the dialog).
#pragma once

#include "graphics/Geometry.h"

namespace tavro {
namespace layout {

// A widget's box as the tables write it: left, top, width, height.
struct Box {
    int x, y, w, h;
    Rect rect() const { return Rect(x, y, x + w, y + h); }
};

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 800;
constexpr int kStatusbarHeight = 42;
constexpr int kTitleHeight = 72;

constexpr Box kStatusbar = {0, 0, kScreenWidth, kStatusbarHeight};
constexpr Box kTitleBar = {0, 0, kScreenWidth, kTitleHeight};
// The question boxes, in the middle of the panel.
constexpr Box kDialog = {32, 200, 416, 300};

// The title bar across a screen of that width, and the list under it down to height.
inline Rect titleBar(int width) {
    return Rect(0, 0, width, kTitleHeight);
}
inline Rect belowTitle(int width, int height) {
    return Rect(0, kTitleHeight, width, height);
}

}  // namespace layout
}  // namespace tavro
