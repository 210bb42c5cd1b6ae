// A framed picture: a resource image or a caller's pixel buffer.
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

// Pixels owned by the caller (width × height words, stride width).
struct PixelSource {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

class ImageView : public View {
public:
    enum { NOTIFY_RELEASED = 4 };

    ImageView(int id, const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
              int state);

    int onDraw() override;
    int onTouchUp(int x, int y, int32_t param2) override;

    // Application thread. Below 1 switches the image off; else shows it.
    void setImage(int imageId);
    // The buffer must outlive the view's use of it; composed at (x, y).
    void setPixels(const PixelSource& source, int x = 0, int y = 0);
    // With drawing disabled the texture keeps its last content.
    void setDrawEnabled(int enabled) { mDrawEnabled = enabled; }

protected:
    int mImage = 0;
    int mImageMode = 0;
    PixelSource mSource;
    int mSourceX = 0;
    int mSourceY = 0;
    int mDrawEnabled = 1;
};

}  // namespace tavro
