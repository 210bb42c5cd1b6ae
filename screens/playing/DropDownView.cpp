/*
 * Draws a panel of settings from one table and changes them on a tap. kItems drives everything:
 * onDraw paints each entry in the state isSelected reports, itemAt finds the entry under the
 * finger, and runAction carries out its action. The settings are read from the device manager or
 * the playlist at each draw, not kept here, so the redraw after a tap shows what is then in force.
 * The touch handlers share mDownY and mSelectedCount, which a press sets and a release uses.
 */
#include "screens/playing/DropDownView.h"

#include <algorithm>
#include <vector>

#include "graphics/GraphicSystem.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/playing/PlayingView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

// Turns a position and size into edges: box(155, 92, 155, 92) spans 155 to 310 across and 92 to
// 184 down.
Rect box(int x, int y, int w, int h) {
    return Rect(x, y, x + w, y + h);
}

// Without a playlist the answer is 0, so the row shows as off.
int gaplessSetting() {
    return gPlayinglist != nullptr ? gPlayinglist->getGapless() : 0;
}

// Without a playlist the answer is 0, the number runAction sends for playing in order.
int playModeSetting() {
    return gPlayinglist != nullptr ? gPlayinglist->getPlayMode() : 0;
}

// The gapless row reads "On, switch, Off" while the other rows put their 0 side first, so
// the shared switch images are drawn mirrored there: the knob points at the chosen word.
void drawMirrored(Canvas& c, int imageId, int x, int y) {
    // Room for one 92 by 92 picture, the size of a switch's box, at four bytes a pixel, plus the
    // image header.
    const int capacity = 92 * 92 * 4 + ResourceFile::kImageHeaderSize;
    std::vector<uint32_t> pixels(size_t(capacity) / 4);
    uint32_t header[3] = {0, 0, 0};
    // The load fills header with the width and height; an answer of 0 or less leaves the switch
    // undrawn.
    if (gGraphicSystem.resource().loadImage(imageId, header, pixels.data(), capacity) <= 0) return;
    const int w = int(header[0]), h = int(header[1]);
    // Reverses each row in place: in a row 92 wide, pixel 0 changes places with pixel 91. The rows
    // keep their order, so only left and right swap.
    for (int row = 0; row < h; ++row) std::reverse(&pixels[row * w], &pixels[row * w + w]);
    c.drawPixels(pixels.data(), x, y, w, h);
}

}  // namespace

// The order is kind, box, plain image, selected image, text and action. A switch has its "on"
// picture as the plain one and "off" as the selected one, because isSelected answers true for it
// while the setting is 0. The three switch rows start at 0, 92 and 184, the USB buttons at 276 and
// the play modes at 380.
const DropDownView::Item DropDownView::kItems[kItemCount] = {
    {KIND_LABEL, box(20, 0, 155, 92), 0, 0, STR_PANEL_GAPLESS, ACT_NONE},
    {KIND_LEFT_TEXT, box(155, 0, 155, 92), 0, 0, STR_PANEL_GAPLESS_ON, ACT_GAPLESS_ON},
    {KIND_SWITCH, box(310, 0, 92, 92), IMG_SWITCH_ON, IMG_SWITCH_OFF, 0, ACT_GAPLESS_SWITCH},
    {KIND_RIGHT_TEXT, box(402, 0, 78, 92), 0, 0, STR_PANEL_GAPLESS_OFF, ACT_GAPLESS_OFF},
    {KIND_LABEL, box(20, 92, 135, 92), 0, 0, STR_PANEL_GAIN, ACT_NONE},
    {KIND_LEFT_TEXT, box(155, 92, 155, 92), 0, 0, STR_PANEL_GAIN_LOW, ACT_GAIN_LOW},
    {KIND_SWITCH, box(310, 92, 92, 92), IMG_SWITCH_ON, IMG_SWITCH_OFF, 0, ACT_GAIN_SWITCH},
    {KIND_RIGHT_TEXT, box(402, 92, 78, 92), 0, 0, STR_PANEL_GAIN_HIGH, ACT_GAIN_HIGH},
    {KIND_LABEL, box(20, 184, 135, 92), 0, 0, STR_PANEL_FILTER, ACT_NONE},
    {KIND_LEFT_TEXT, box(155, 184, 155, 92), 0, 0, STR_PANEL_FILTER_OFF, ACT_FILTER_OFF},
    {KIND_SWITCH, box(310, 184, 92, 92), IMG_SWITCH_ON, IMG_SWITCH_OFF, 0, ACT_FILTER_SWITCH},
    {KIND_RIGHT_TEXT, box(402, 184, 78, 92), 0, 0, STR_PANEL_FILTER_ON, ACT_FILTER_ON},
    {KIND_USB, box(0, 276, 156, 92), 0, 0, STR_PANEL_USB_STORAGE, ACT_USB_STORAGE},
    {KIND_USB, box(162, 276, 156, 92), 0, 0, STR_PANEL_USB_DAC, ACT_USB_AUDIO},
    {KIND_USB, box(324, 276, 156, 92), 0, 0, STR_PANEL_ADB, ACT_USB_DEBUG},
    {KIND_MODE, box(16, 380, 88, 88), IMG_DROP_DOWN_PLAY_MODE_IN_ORDER,
     IMG_DROP_DOWN_PLAY_MODE_IN_ORDER_SELECTED, 0, ACT_MODE_IN_ORDER},
    {KIND_MODE, box(136, 380, 88, 88), IMG_DROP_DOWN_PLAY_MODE_REPEAT_ALL,
     IMG_DROP_DOWN_PLAY_MODE_REPEAT_ALL_SELECTED, 0, ACT_MODE_REPEAT_ALL},
    {KIND_MODE, box(256, 380, 88, 88), IMG_DROP_DOWN_PLAY_MODE_SHUFFLE,
     IMG_DROP_DOWN_PLAY_MODE_SHUFFLE_SELECTED, 0, ACT_MODE_SHUFFLE},
    {KIND_MODE, box(376, 380, 88, 88), IMG_DROP_DOWN_PLAY_MODE_REPEAT_ONE,
     IMG_DROP_DOWN_PLAY_MODE_REPEAT_ONE_SELECTED, 0, ACT_MODE_REPEAT_ONE},
};

DropDownView::DropDownView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                           int state)
    : View(text, parent, rect, style, state) {}

// The index in kItems of the first entry around the point, or -1. The edges do not count: x = 310
// lies between a left text and its switch and belongs to neither.
int DropDownView::itemAt(int x, int y) {
    for (int i = 0; i < kItemCount; ++i) {
        const Rect& r = kItems[i].rect;
        if (x > r.left && x < r.right && y > r.top && y < r.bottom) return i;
    }
    return -1;
}

bool DropDownView::isSelected(const Item& item) {
    DeviceManager& device = gPlayer.mDeviceManager;
    switch (item.action) {
        // The text that names the present value is the chosen one; the switch shows its
        // second image while the setting is 0.
        case ACT_GAPLESS_ON:
            return gaplessSetting() != 0;
        case ACT_GAPLESS_OFF:
        case ACT_GAPLESS_SWITCH:
            return gaplessSetting() == 0;
        case ACT_GAIN_LOW:
        case ACT_GAIN_SWITCH:
            return device.getGainFilter() == 0;
        case ACT_GAIN_HIGH:
            return device.getGainFilter() != 0;
        case ACT_FILTER_OFF:
        case ACT_FILTER_SWITCH:
            return device.getDigitalFilter() == 0;
        case ACT_FILTER_ON:
            return device.getDigitalFilter() != 0;
        // The numbers 1 to 3 are the ones runAction passes when it sets the mode.
        case ACT_USB_STORAGE:
            return device.getUsbMode() == 1;
        case ACT_USB_AUDIO:
            return device.getUsbMode() == 2;
        case ACT_USB_DEBUG:
            return device.getUsbMode() == 3;
        case ACT_MODE_IN_ORDER:
            return playModeSetting() == PLAY_IN_ORDER;
        case ACT_MODE_REPEAT_ALL:
            return playModeSetting() == PLAY_REPEAT_ALL;
        case ACT_MODE_SHUFFLE:
            return playModeSetting() == PLAY_SHUFFLE;
        case ACT_MODE_REPEAT_ONE:
            return playModeSetting() == PLAY_REPEAT_ONE;
        default:
            return false;
    }
}

int DropDownView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    Canvas& c = mCanvas;
    // The panel reaches down to 485, and the foot, painted later from 480, covers its last five
    // rows.
    c.fillRect(Rect(0, 0, 480, 485), Brush(theme::kPanel));
    for (const Item& item : kItems) {
        const bool selected = isSelected(item);
        switch (item.kind) {
            case KIND_LABEL:
                c.setFontSize(theme::kSizePanelLabel);
                c.setTextColor(theme::kTextOnLight);
                c.drawTextString(item.text, item.rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
                break;
            case KIND_LEFT_TEXT:
            case KIND_RIGHT_TEXT:
                c.setFontSize(theme::kSizePanelChoice);
                // The chosen word is dark; the other takes the dim colour of its own side.
                c.setTextColor(selected                      ? theme::kTextOnLight
                               : item.kind == KIND_LEFT_TEXT ? theme::kPanelLeftDim
                                                             : theme::kPanelRightDim);
                c.drawTextString(item.text, item.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                break;
            case KIND_USB:
                c.fillRect(item.rect, Brush(selected ? theme::kPanelUsbChosen : theme::kPanelUsb));
                c.setFontSize(theme::kSizePanelLabel);
                c.setTextColor(theme::kTextOnLight);
                c.drawTextString(item.text, item.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                break;
            case KIND_SWITCH:
            case KIND_MODE: {
                const int image = selected ? item.selectedImage : item.image;
                // Both pictures of the gapless switch go through the mirror, whichever state is
                // chosen.
                if (item.action == ACT_GAPLESS_SWITCH)
                    drawMirrored(c, image, item.rect.left, item.rect.top);
                else
                    c.drawImage(image, item.rect.left, item.rect.top, 1);
                break;
            }
            default:
                break;
        }
    }
    // Drawn after the entries, since the USB buttons fill their boxes right down to 368 and would
    // paint over a line there.
    for (int y : {92, 184, 276, 368, 480}) c.drawImage(IMG_HORIZONTAL_SEPARATOR, 0, y, 1);
    c.fillRect(Rect(0, 480, 480, 505), Brush(theme::kPanelFoot));
    c.drawImage(IMG_PULL_UP_HANDLE_MARK, 224, 482, 1);
    endDraw(bitmap);
    return 0;
}

// Only notes where the press began; nothing is changed until the release.
int DropDownView::onTouchDown(int x, int y, int32_t) {
    mDownY = y;
    mSelectedCount = itemAt(x, y);
    LOG_DEBUG("count=%d", kItemCount);
    LOG_DEBUG("mSelectedCount############=%d", mSelectedCount);
    return 0;
}

int DropDownView::onTouchUp(int x, int y, int32_t) {
    // Taken and cleared first, so that no way out of this method leaves an old press behind.
    const int pressed = mSelectedCount;
    mSelectedCount = -1;
    // y grows downwards, so a positive difference is a pull up. It is tested before the tap: a
    // long enough pull closes the panel even if it ends on the item where it began.
    if (mDownY - y > kCloseDistance) {
        startTransition(4);
        gPlayer.dismissView(this);
        return 0;
    }
    // Sliding off an item before letting go cancels it. A label can be pressed too, but its
    // ACT_NONE falls to runAction's default and changes nothing.
    if (pressed >= 0 && itemAt(x, y) == pressed) {
        LOG_DEBUG("touch up ################");
        runAction(kItems[pressed].action);
    }
    invalidate();
    return 0;
}

// Playlist actions do nothing while there is no playlist; device actions work without one.
void DropDownView::runAction(int action) {
    DeviceManager& device = gPlayer.mDeviceManager;
    Playlist* list = gPlayinglist;
    switch (action) {
        case ACT_GAPLESS_ON:
            if (list != nullptr) list->setGapless(kGaplessOn);
            break;
        case ACT_GAPLESS_SWITCH:
            // Zero or a negative value counts as off and turns to kGaplessOn; a positive one turns
            // to 0.
            if (list != nullptr) list->setGapless(list->getGapless() <= 0 ? kGaplessOn : 0);
            break;
        case ACT_GAPLESS_OFF:
            if (list != nullptr) list->setGapless(0);
            break;
        case ACT_GAIN_LOW:
            device.setGainFilter(0);
            break;
        case ACT_GAIN_SWITCH:
            // Flips between 0 and 1, whatever nonzero value the device reports; the filter's
            // switch does the same.
            device.setGainFilter(device.getGainFilter() ? 0 : 1);
            break;
        case ACT_GAIN_HIGH:
            device.setGainFilter(1);
            break;
        case ACT_FILTER_OFF:
            device.setDigitalFilter(0);
            break;
        case ACT_FILTER_SWITCH:
            device.setDigitalFilter(device.getDigitalFilter() ? 0 : 1);
            break;
        case ACT_FILTER_ON:
            device.setDigitalFilter(1);
            break;
        case ACT_USB_STORAGE:
        case ACT_USB_AUDIO:
        case ACT_USB_DEBUG:
            // Storage gives 1, and the other two give 2 and 3 as long as the three actions are
            // numbered in a row; isSelected compares with the same numbers.
            device.setUSBComputerConnectionMode(action - ACT_USB_STORAGE + 1);
            device._setVolume();
            // Each of the three buttons stops playback, even a tap on the mode already chosen;
            // only the audio mode goes on to open the USB view.
            if (list != nullptr) list->stopPlayback();
            if (action == ACT_USB_AUDIO) gPlayer.showUSBView();
            break;
        case ACT_MODE_IN_ORDER:
        case ACT_MODE_REPEAT_ALL:
        case ACT_MODE_SHUFFLE:
        case ACT_MODE_REPEAT_ONE:
            // The difference from the first mode action is the play mode itself, so these actions
            // must be numbered in the order of the PLAY_ constants that isSelected compares with.
            if (list != nullptr) list->setPlayMode(action - ACT_MODE_IN_ORDER);
            // The playing screen shows the mode as well and is told here, after the playlist has
            // taken the new one.
            if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->updatePlayMode();
            break;
        default:
            break;
    }
}

}  // namespace tavro
