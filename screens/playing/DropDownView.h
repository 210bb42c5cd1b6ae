// The quick panel pulled down from the status band: gapless playback, gain, digital
// filter, USB mode and play mode, each a row of fixed items that reflect the present
// setting at every draw. A tap on an item changes its setting; pulling the panel up
// closes it.
#pragma once

#include <stdint.h>

#include "widgets/View.h"

namespace tavro {

class DropDownView : public View {
public:
    enum Kind { KIND_LABEL, KIND_LEFT_TEXT, KIND_SWITCH, KIND_RIGHT_TEXT, KIND_USB, KIND_MODE };
    enum Action {
        ACT_NONE,
        ACT_GAPLESS_ON,
        ACT_GAPLESS_SWITCH,
        ACT_GAPLESS_OFF,
        ACT_GAIN_LOW,
        ACT_GAIN_SWITCH,
        ACT_GAIN_HIGH,
        ACT_FILTER_OFF,
        ACT_FILTER_SWITCH,
        ACT_FILTER_ON,
        ACT_USB_STORAGE,
        ACT_USB_AUDIO,
        ACT_USB_DEBUG,
        ACT_MODE_IN_ORDER,
        ACT_MODE_REPEAT_ALL,
        ACT_MODE_SHUFFLE,
        ACT_MODE_REPEAT_ONE,
    };
    struct Item {
        int kind;
        Rect rect;  // view-local, right and bottom exclusive
        int image;
        int selectedImage;
        int text;
        int action;
    };
    static constexpr int kItemCount = 19;
    // A release this far above the press closes the panel.
    static constexpr int kCloseDistance = 80;
    static const Item kItems[kItemCount];

    // Application thread, as View's constructor.
    DropDownView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    int onDraw() override;
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;

    // Application thread. The item whose rectangle strictly contains the point, or -1.
    static int itemAt(int x, int y);
    // Application thread. Whether an item shows as chosen with the present settings.
    static bool isSelected(const Item& item);
    // Application thread. Runs an item's tap action; blocks while a USB mode is applied.
    static void runAction(int action);

private:
    int mSelectedCount = -1;  // the item under the press
    int mDownY = 0;
};

}  // namespace tavro
