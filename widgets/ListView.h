// A scrollable set of items laid out as rows, as a grid or as a horizontal strip. Items are
// exchanged through item records; each visible item renders into its own pair of textures
// (normal and selected), drawn by the list itself or by an adapter. Touch, scrolling and
// the fast-scroll bar live in ListScroll.cpp.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include <atomic>
#include <vector>

#include "platform/Surface.h"
#include "runtime/Mutex.h"
#include "widgets/BaseAdapter.h"
#include "widgets/Gesture.h"
#include "widgets/View.h"

namespace tavro {

// The unit of exchange with callers.
struct ListItem {
    enum : uint32_t {
        MASK_TEXT = 0x1,
        MASK_IMAGE = 0x2,
        MASK_PARAM = 0x4,
        MASK_STATE = 0x8,
        MASK_STRING = 0x1000,
        MASK_ADAPTER = 0x10000,  // drawn by the adapter
        MASK_BOXED = 0x100000,   // boxed look; in the state word it centres string text
    };
    uint32_t mask = 0;
    int item = 0;     // 0-based index
    int subItem = 0;  // 0 for the item itself
    uint32_t state = 0;
    uint32_t stateMask = 0;
    wchar_t* text = nullptr;  // the caller's buffer (lists own copies of their texts)
    int textMax = 0;          // capacity of text in characters, terminator included
    int image = 0;            // resource image id
    int32_t param = 0;
    int32_t reserved = 0;
    int stringId = 0;  // resource string id
};

// One item as the list keeps it.
struct ListNode {
    Rect rect;  // content coordinates
    SurfaceTexture normal;
    SurfaceTexture selected;
    int32_t changed = -1;            // -1 whenever the item changes
    ListItem record;                 // text owned by the node
    std::vector<ListItem> subItems;  // texts owned by the node
    int index = 0;
    bool painted = false;  // holds textures from the last paint

    ListNode() = default;
    ~ListNode();
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
};

// A letter of a list's letter rail: its text and the first row listed under it (-1: none).
struct RailLetter {
    wchar_t text[4] = {0};
    int firstRow = -1;
};

// How the rail is drawn: colours of letters with rows, without (dimmed) and of the large
// letter, the strip under the letters, text sizes, and the large letter's backdrop.
struct RailLook {
    uint32_t letter = 0xB4B4B4;
    uint32_t dim = 0x4D4D4D;
    uint32_t lit = 0xFFFFFF;
    uint32_t strip = 0xC80F0F0F;
    int size = 18;
    int bubbleSize = 72;
    int bubbleImage = 0;
    int bubbleSide = 160;
};

// Row (styles 1 to 7) or grid (style 0) parameters; every caller gives only an item size.
struct ListLayout {
    int itemWidth = 0;
    int itemHeight = 0;
    int iconWidth = 0;
    int iconHeight = 0;
    int gapX = 0;
    int gapY = 0;
    int marginX = 0;
    int marginY = 0;
};

class ListView : public View {
public:
    enum { STYLE_GRID = 0, STYLE_ROWS = 3, STYLE_STRIP = 4, STYLE_MASK = 0x7 };
    enum { NOTIFY_TAP = 1, NOTIFY_LONG_PRESS = 6 };
    static constexpr int32_t kSwipeCommand = 0x11000;  // id 0x1000, code 1
    static constexpr int kLongPressTimer = 1600;
    static constexpr uint32_t kLongPressMs = 1500;
    static constexpr int kMoveThreshold = 16;
    static constexpr int kSwipeThreshold = -160;
    static constexpr int kBarZoneX = 440;
    static constexpr int kBarMinItems = 15;
    static constexpr int kBarHeight = 728;
    static constexpr int kBarThumb = 35;
    static constexpr int kBarX = 460;
    static constexpr int kBarWidth = 10;
    static constexpr uint32_t kBarColor = 0xFF636363;
    static constexpr int kFlingCap = 7700;
    static constexpr int kMaxPaintedRows = 9;

    // Application thread, as View's constructor; the low style bits choose the layout.
    ListView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~ListView() override;

    // View operations.
    int onCreate() override;
    int onDestroy() override;
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchMove(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    int onTimer(int32_t timerId) override;
    int paint() override;
    // VM_LISTITEMS takes the posted items in.
    int onMessage(int32_t message, int32_t param1, int32_t param2) override;

    // Item operations, application thread.
    // Inserts before the item at record->item (appends past the end): 0, or -1 when the
    // sub-item is not 0, the index is negative or the mask names nothing to show.
    virtual int insertItem(const ListItem* record);
    // Sets the masked fields on the item or on a sub-item (created when missing): 1, or
    // 0 for a negative or unknown index or sub-item, or no memory.
    virtual int setItem(const ListItem* record);
    virtual int deleteItem(int index);  // 1, or -1
    virtual int deleteAllItems();
    // Copies the masked fields (text only when it fits textMax): 0, or -1.
    virtual int getItem(ListItem* record);
    virtual int getItemCount();
    virtual int getClickedIndex();
    virtual int getScrollY();
    virtual int getContentHeight();
    virtual int setScrollY(int offset);                           // answers the old offset
    virtual int setItemState(int index, const ListItem* record);  // 0, or -1
    virtual ListItem* getSelectedRecord();
    virtual int getSelectedIndex();
    // Sort order: negative when a comes first, positive when after, 0 when equal. By text
    // (ignoring case) when both have one, else by param.
    virtual int compareItems(const ListItem* a, const ListItem* b);
    virtual int setSelection(int index);
    // Renders the node into its normal (0) or selected (1) texture.
    virtual int drawItem(ListNode* node, int selected);
    virtual int renderItem(ListNode* node, int selected);
    // Draws the node's texture on the screen, clipped to the list.
    virtual int paintItem(ListNode* node);

    // Any thread (painter threads fill long lists while the user looks at them): appends
    // an item after every item and every item posted before it. The application thread
    // takes posted items in at its next paint, touch, item query or VM_LISTITEMS, so only
    // it ever touches the item array. Answers 0, or -1 as insertItem refuses.
    int postItem(const ListItem* record);
    // Any thread: once the items posted before this call are in, the vertical offset
    // becomes offset.
    void postScrollY(int offset);
    // Application thread: takes the posted items (and scroll) in, invalidating the list
    // when anything came unless repaint is false (the paint itself). Answers how many.
    int takePostedItems(bool repaint = true);
    // Any thread: items posted and not yet taken in.
    int postedCount();

    // Application thread: the item renders again at the next paint (its look changed).
    void redrawItem(int index);
    // Application thread: every item renders again at the next paint.
    void redrawItems();

    void setItemLayout(const ListLayout& layout);
    void setItemLayout(int itemWidth, int itemHeight);
    uint32_t setTextColors(uint32_t normal, uint32_t selected);
    int refreshAdapter();
    void setAdapter(BaseAdapter* adapter) { mAdapter = adapter; }
    BaseAdapter* getAdapter() const { return mAdapter; }
    // Stable binary insertion by compareItems.
    void sortItems();
    int getItemIndex(const ListNode* node) const { return node != nullptr ? node->index : -1; }
    ListNode* nodeAt(int index) const;

    int listStyle() const { return int(mStyle & STYLE_MASK); }
    int getScrollX() const { return mScrollX; }
    int getContentWidth() const { return mContentWidth; }
    bool isFlinging() const { return mFling; }
    bool isAnimating() const { return mCartoon.isRunning(); }
    // Application thread: no finger drag, fling or bounce moves the items.
    bool isAtRest() const { return !mFling && !mCartoon.isRunning() && !mDragging; }
    // Runs the layout now when it is dirty (tests, adapters measuring).
    void layoutIfDirty();
    // Items painted by the last paint (their nodes hold textures).
    int paintedCount() const { return int(mPaintedNodes.size()); }
    int barThumbTop() const { return mBarThumbTop; }

    // The letter rail (LetterRail.cpp), application thread. The letters down the right
    // edge (none: no rail); a touch or a drag there moves the list to the first row of
    // the letter under the finger, or of the next letter with rows, and shows the letter
    // large while the finger is down. It takes the fast-scroll bar's touches; the thumb
    // still shows where the list is.
    void setLetters(const std::vector<RailLetter>& letters);
    void setRailLook(const RailLook& look);
    bool hasRail() const { return !mLetters.empty() && int(mItems.size()) >= kBarMinItems; }
    const std::vector<RailLetter>& letters() const { return mLetters; }
    // The letter under a list-local y (letters share the height evenly), or -1.
    int railLetterAt(int y) const;
    // The letter the finger is on, or -1.
    int railTouched() const { return mRailDown ? mRailLetter : -1; }
    // The row a jump to letter i shows at the top, or -1.
    int railTarget(int i) const;
    static constexpr int kRailWidth = 40;

protected:
    void layout();
    // The item under a content point, or null.
    ListNode* itemAt(int cx, int cy);
    // First node that may be visible (binary search on the layout), or count.
    int firstVisibleIndex();
    bool isVisible(const ListNode* node) const;
    int maxPaintedItems() const;
    void releaseTextures(ListNode* node);
    void renumberFrom(int index);
    // Scrolling (ListScroll.cpp).
    void dragVertical(int d, bool resist);
    void dragHorizontal(int d, bool resist);
    void cartoonRiffle(int speed);
    void bounce();
    void animateStep();
    void drawScrollBar();
    int feedDetector(int code, int x, int y, int* speed, int* delta);
    // The rail's touches and drawing (LetterRail.cpp).
    void railTouch(int y);
    void drawRail();
    int barDelta(int y);

    std::vector<ListNode*> mItems;
    int mScrollX = 0;
    int mScrollY = 0;
    int mContentWidth = 0;
    int mContentHeight = 0;
    bool mLayoutDirty = true;
    int mFirstVisible = -1;
    ListNode* mPressed = nullptr;
    ListNode* mSelected = nullptr;
    uint32_t mPressTime = 0;
    int mClickedIndex = -1;
    ListLayout mGrid;
    ListLayout mRow;
    Point mDownPoint;
    bool mMoved = false;
    bool mFling = false;
    bool mNeedRedraw = false;
    bool mBarDrag = false;
    bool mDragging = false;  // a finger drag moved the items during this touch
    int mFlingStart = 0;
    BaseAdapter* mAdapter = nullptr;
    uint32_t mNormalColor = 0x000000;
    uint32_t mSelectedColor = 0xFFFFFF;
    GestureDetector mGesture;
    int mBarLastY = 0;
    int mBarThumbTop = 0;
    int mBarCount = 0;
    Cartoon mCartoon;
    SurfaceTexture mBarTexture;  // the thumb, drawn over the items
    std::vector<ListNode*> mPaintedNodes;
    int mPaintedLanguage = -1;  // the language the rows' textures were drawn in
    std::vector<RailLetter> mLetters;
    RailLook mRailLook;
    bool mRailDown = false;
    int mRailLetter = -1;
    SurfaceTexture mRailTexture;    // the letters, drawn when they change
    SurfaceTexture mBubbleTexture;  // the large letter of mBubbleLetter
    int mBubbleLetter = -1;

private:
    void setDefaults();
    void dropPosted();

    static constexpr int kNoScroll = 1;  // offsets are never positive at rest
    Mutex mPostLock;                     // guards mPosted and mPostedScroll
    std::vector<ListNode*> mPosted;
    int mPostedScroll = kNoScroll;
    std::atomic<bool> mWakePosted{false};  // a VM_LISTITEMS is on its way
};

}  // namespace tavro
