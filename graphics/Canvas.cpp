/*
 * Selects drawing objects into the canvas and paints fills, frames and pictures into its bitmap.
 * The selected objects are plain pointers the canvas never frees, and each setter hands back the
 * old one so a caller can put it back afterwards. Clipped drawing asks effectiveClip for a
 * rectangle, cuts its own area to it, and only then passes rows to the word kernels, which check
 * no bounds themselves. Coordinates are those of the bitmap: no drawing method here adds the
 * origin that attach records.
 */
#include "graphics/Canvas.h"

#include <stdlib.h>

#include "graphics/Blit.h"
#include "graphics/GraphicSystem.h"
#include "platform/Surface.h"

namespace tavro {

namespace {
// setBitmap accepts any pointer, so the check is made at drawing time. The kernels address whole
// 32-bit words, which is why other depths are refused.
bool usable(const Bitmap* bitmap) {
    return bitmap != nullptr && bitmap->getBitsPerPixel() == 32 && bitmap->getPixels() != nullptr &&
           bitmap->getWidth() > 0 && bitmap->getHeight() > 0;
}
}  // namespace

Canvas::Canvas() {
    attach(nullptr);
}

void Canvas::attach(const Rect* area) {
    GraphicSystem& gs = gGraphicSystem;
    mClipRegion = nullptr;
    // Must be selected before the clip below, which takes its size from mBitmap when no area is
    // given.
    mBitmap = &gs.stockBitmap();
    mPen = &gs.stockPen();
    mBrush = &gs.stockBrush();
    mFont = &gs.stockFont();
    if (area != nullptr) {
        mOrigin.set(area->left, area->top);
        mClipRect = *area;
    } else {
        mOrigin.set(0, 0);
        mClipRect.set(0, 0, mBitmap->getWidth(), mBitmap->getHeight());
    }
    mSpacing = 0;
    mTextColor = 0x000000;
    mBkColor = 0xFFFFFF;
    mBkMode = BK_OPAQUE;
}

Bitmap* Canvas::setBitmap(Bitmap* bitmap) {
    Bitmap* old = mBitmap;
    mBitmap = bitmap;
    return old;
}
Pen* Canvas::setPen(Pen* pen) {
    Pen* old = mPen;
    mPen = pen;
    return old;
}
Brush* Canvas::setBrush(Brush* brush) {
    Brush* old = mBrush;
    mBrush = brush;
    return old;
}
Font* Canvas::setFont(Font* font) {
    Font* old = mFont;
    mFont = font;
    return old;
}
Region* Canvas::setClipRegion(Region* region) {
    Region* old = mClipRegion;
    mClipRegion = region;
    return old;
}
Rect Canvas::setClipRect(const Rect& rect) {
    Rect old = mClipRect;
    mClipRect = rect;
    return old;
}
uint32_t Canvas::setTextColor(uint32_t colour) {
    uint32_t old = mTextColor;
    mTextColor = colour;
    return old;
}
uint32_t Canvas::setBkColor(uint32_t colour) {
    uint32_t old = mBkColor;
    mBkColor = colour;
    return old;
}
int Canvas::setBkMode(int mode) {
    // The answer -1 cannot be mistaken for a previous mode, since stored modes lie in 1..9.
    if (mode < 1 || mode > 9) return -1;
    int old = mBkMode;
    mBkMode = mode;
    return old;
}
int Canvas::setSpacing(int spacing) {
    int old = mSpacing;
    mSpacing = spacing;
    return old;
}
int Canvas::setFontSize(int size) {
    return mFont ? mFont->setSize(size) : 0;
}

// The result is written only once every intersection has succeeded, so a failure leaves the empty
// rectangle. Region (100, 100, 300, 300) with clip rectangle (0, 0, 200, 200) on a 480 × 800
// bitmap gives (100, 100, 200, 200).
bool Canvas::effectiveClip(Rect* out) const {
    out->set(0, 0, 0, 0);
    if (!usable(mBitmap)) return false;
    Rect clip(0, 0, mBitmap->getWidth(), mBitmap->getHeight());
    if (mClipRegion != nullptr && !clip.intersect(mClipRegion->getRect())) return false;
    if (!clip.intersect(mClipRect)) return false;
    *out = clip;
    return true;
}

int Canvas::clear(uint32_t colour) {
    if (!usable(mBitmap)) return 0;
    // Ignores the clip region and clip rectangle: the rows lie end to end, so one fill covers the
    // whole bitmap.
    fillWords(mBitmap->getPixels(), colour, mBitmap->getWidth() * mBitmap->getHeight());
    return 1;
}

int Canvas::fillRect(const Rect& rect, const Brush& brush) {
    Rect clip;
    if (!effectiveClip(&clip)) return 0;
    Rect r = rect;
    // Leaves r as the visible overlap. The colour word is then stored unblended, alpha byte
    // included.
    if (!r.intersect(clip)) return 0;
    uint32_t* pixels = mBitmap->getPixels();
    int stride = mBitmap->getWidth();
    for (int y = r.top; y < r.bottom; y++)
        fillWords(pixels + (long)y * stride + r.left, brush.mColor, r.width());
    return 1;
}

int Canvas::frameRect(const Rect& rect, const Brush& brush) {
    Rect clip;
    if (!effectiveClip(&clip) || rect.isEmpty()) return 0;
    // Four strips one pixel thick, all inside the rectangle because right and bottom are
    // exclusive: (10, 10, 20, 15) paints rows 10 and 14 and columns 10 and 19. Corners are written
    // twice with the same colour.
    const Rect edges[4] = {
        Rect(rect.left, rect.top, rect.right, rect.top + 1),
        Rect(rect.left, rect.top, rect.left + 1, rect.bottom),
        Rect(rect.right - 1, rect.top, rect.right, rect.bottom),
        Rect(rect.left, rect.bottom - 1, rect.right, rect.bottom),
    };
    int drawn = 0;
    for (const Rect& edge : edges) {
        Rect e = edge;
        if (e.intersect(rect)) drawn |= fillRect(e, brush);
    }
    return drawn;
}

int Canvas::drawImage(int imageId, int x, int y, int blend) {
    if (imageId <= 0) return 0;
    Rect clip;
    if (!effectiveClip(&clip)) return 0;
    uint32_t* buffer = static_cast<uint32_t*>(malloc(kImageBufferBytes));
    if (buffer == nullptr) return 0;
    uint32_t header[3] = {0, 0, 0};
    int ok = 0;
    if (gGraphicSystem.resource().loadImage(imageId, header, buffer, kImageBufferBytes) > 0) {
        int w = int(header[0]), h = int(header[1]);
        Rect dest(x, y, x + w, y + h);
        if (dest.intersect(clip)) {
            // The source offset is what clipping cut away: with x = -10 and a clip starting at 0,
            // dest.left is 0 and copying starts at source column 10. The stride stays the full
            // picture width w.
            ok = blockTransfer(mBitmap->getPixels(), mBitmap->getWidth(), dest.left, dest.top,
                               dest.width(), dest.height(), buffer, w, dest.left - x, dest.top - y,
                               blend ? ROP_ALPHA : ROP_COPY, 255);
        }
    }
    free(buffer);
    return ok;
}

int Canvas::drawPixels(const uint32_t* pixels, int x, int y, int width, int height) {
    if (pixels == nullptr) return 0;
    Rect clip;
    if (!effectiveClip(&clip)) return 0;
    // An empty block or one wholly outside the clip counts as done and answers 1, whereas
    // drawImage answers 0 for a picture outside the clip.
    if (width <= 0 || height <= 0) return 1;
    Rect dest(x, y, x + width, y + height);
    if (!dest.intersect(clip)) return 1;
    return blockTransfer(mBitmap->getPixels(), mBitmap->getWidth(), dest.left, dest.top,
                         dest.width(), dest.height(), pixels, width, dest.left - x, dest.top - y,
                         ROP_ALPHA, 0);
}

int Canvas::loadImageTexture(SurfaceTexture* texture, int imageId) {
    if (texture == nullptr || imageId <= 0) return 0;
    const int w = GraphicSystem::kScreenWidth, h = GraphicSystem::kScreenHeight;
    Bitmap* scratch = gSurfaceEngine.getDrawBitmap(w, h);
    if (scratch == nullptr || scratch->getPixels() == nullptr) return 0;
    uint32_t header[3] = {0, 0, 0};
    if (gGraphicSystem.resource().loadImage(imageId, header, scratch->getPixels(),
                                            w * h * 4 + ResourceFile::kImageHeaderSize) <= 0)
        return 0;
    // The old texture is given up only after the load has succeeded, so a failed load leaves it as
    // it was.
    texture->destory();
    texture->create(int(header[0]), int(header[1]), scratch->getPixels());
    return 1;
}

void Canvas::flipDisplay() {
    gGraphicSystem.flipDisplay();
}

}  // namespace tavro
