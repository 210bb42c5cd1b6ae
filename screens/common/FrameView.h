// The tiled home-style screen: the chosen wallpaper, a header picture, a title and a table
// of large tiles, each opening a function. A tap on a tile calls onFunction; the top-left
// corner and sideways swipes become commands to the frame itself, which the screens built
// on it (the settings home, the My Music frame) answer. Application thread throughout.
#pragma once

#include <stdint.h>

#include "resources/ResourceIds.h"
#include "widgets/Gesture.h"
#include "widgets/View.h"

namespace tavro {

// One tile of a frame's table (the tables are the program's own, one per frame screen).
struct FrameTile {
    int32_t code;  // what onFunction is told
    int32_t x, y, width, height;
    int32_t icon;
    int32_t pressedIcon;
    int32_t label;  // resource string id
};

class FrameView : public View {
public:
    // Commands the frame posts to itself (VM_COMMAND param1: id low, code high).
    static constexpr int kBackCommand = 1;  // the back corner
    static constexpr int kSwipeCommand = 0x1000;
    enum { SWIPE_LEFT = 1, SWIPE_RIGHT = 2, SWIPE_NONE = 3 };
    // A press inside this corner (x and y below it) also asks to go back.
    static constexpr int kBackCorner = 90;
    // A release this far sideways from the press is a swipe (right from 97, left below -96).
    static constexpr int kSwipeRight = 97;
    static constexpr int kSwipeLeft = -96;
    // A tile with this icon is drawn without frames.
    static constexpr int kFramelessIcon = IMG_TITLE_BAR_BACK;

    // Application thread, as View's constructor. The frame starts without tiles.
    FrameView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~FrameView() override;

    // Application thread. Touch points are view-local; param2 is the gesture code of the
    // touch reader. Answer 0.
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchMove(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    // Application thread. A swipe right opens the settings home, a swipe left the music
    // home. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;

    // Application thread: a tile was tapped (y of the release). Nothing here. Answers 0.
    virtual int onFunction(const FrameTile* tile, int y);

    // The tile whose inside strictly holds the point, or null.
    const FrameTile* tileAt(int x, int y) const;
    const FrameTile* pressedTile() const { return mPressed; }
    int tileCount() const { return mTileCount; }
    const FrameTile* tiles() const { return mTiles; }
    int titleString() const { return mTitle; }
    int headerImage() const { return mHeaderImage; }

protected:
    // The frame's table (kept, not copied), its header picture, an image not drawn, and
    // its title string.
    void setTiles(const FrameTile* tiles, int count, int headerImage, int secondImage,
                  int titleString);
    void drawTile(Canvas& canvas, const FrameTile& tile, bool pressed);

    const FrameTile* mPressed = nullptr;
    int mTileCount = 0;
    const FrameTile* mTiles = nullptr;
    int mHeaderImage = 0;
    int mSecondImage = 0;
    int mTitle = -1;
    Point mDown{-1, -1};
    GestureDetector mGesture;
    int mPressedShown = 0;
};

}  // namespace tavro
