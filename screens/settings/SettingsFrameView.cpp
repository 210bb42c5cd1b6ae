/*
 * Opens the screens behind the settings tiles and owns them as children of the frame. A tap
 * arrives in onFunction, which raises the tile's screen if it already exists or else makes it, and
 * then gives it the input. The five option tiles and the system tile share a single OptionView and
 * differ only in the page it is given. When a child ends, onChildDestroyed deletes it and the
 * frame takes the input back, so the next tap builds that screen afresh.
 */
#include "screens/settings/SettingsFrameView.h"

#include "app/ViewManager.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/library/MusicInfoView.h"
#include "screens/playing/BalanceView.h"
#include "screens/playing/EqView.h"
#include "screens/settings/OptionPages.h"
#include "screens/settings/OptionView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

ViewZAxis& stack() {
    return gViewManager.mViewZAxis;
}

// Brings a child screen to the top, or makes it (named, a child of the frame, the whole
// screen) and runs its onCreate.
template <class T>
T* bringUpChild(std::unique_ptr<T>& member, const wchar_t* name, View* parent, bool* created) {
    *created = !member;
    // A screen that is still held is only raised: it is not created a second time and keeps its
    // state.
    if (member) {
        stack().bringViewToTop(member.get());
        return member.get();
    }
    // With no rectangle given, the screen belongs to the member from here on, before its onCreate
    // runs.
    member.reset(new T(name, parent, nullptr, View::STYLE_SCREEN, 1));
    member->onCreate();
    return member.get();
}

}  // namespace

// The code links a tile to its case in onFunction; a tile without a case there does nothing when
// tapped.
const FrameTile SettingsFrameView::kTiles[kTileCount] = {
    {FN_EQUALISER, 244, 30, 217, 217, IMG_SETTINGS_TILE_EQUALISER,
     IMG_SETTINGS_TILE_EQUALISER_PRESSED, STR_EQUALIZER},
    {FN_BALANCE, 19, 254, 143, 217, IMG_SETTINGS_TILE_BALANCE, IMG_SETTINGS_TILE_BALANCE_PRESSED,
     STR_BALANCE},
    {FN_GAPLESS, 169, 254, 142, 217, IMG_SETTINGS_TILE_GAPLESS, IMG_SETTINGS_TILE_GAPLESS_PRESSED,
     STR_GAPLESS},
    {FN_GAIN, 318, 254, 143, 217, IMG_SETTINGS_TILE_GAIN, IMG_SETTINGS_TILE_GAIN_PRESSED, STR_GAIN},
    {FN_MUSIC_INFO, 19, 478, 142, 145, IMG_SETTINGS_TILE_MUSIC_INFORMATION,
     IMG_SETTINGS_TILE_MUSIC_INFORMATION_PRESSED, STR_MUSIC_INFO},
    {FN_USB_MODE, 169, 478, 142, 145, IMG_SETTINGS_TILE_USB_MODE,
     IMG_SETTINGS_TILE_USB_MODE_PRESSED, STR_USB_MODE},
    {FN_PLAY_MODE, 19, 630, 142, 145, IMG_SETTINGS_TILE_PLAY_MODE,
     IMG_SETTINGS_TILE_PLAY_MODE_PRESSED, STR_PLAY_MODE},
    {FN_FILTER, 169, 630, 142, 145, IMG_SETTINGS_TILE_DIGITAL_FILTER,
     IMG_SETTINGS_TILE_DIGITAL_FILTER_PRESSED, STR_DIGITAL_FILTER},
    {FN_SYSTEM, 318, 478, 143, 297, IMG_SETTINGS_TILE_SYSTEM, IMG_SETTINGS_TILE_SYSTEM_PRESSED,
     STR_SYSTEM},
};

// Answers a pointer into the static table, which callers must not delete, or null for a code that
// has no tile.
const FrameTile* SettingsFrameView::tileFor(int code) {
    for (const FrameTile& t : kTiles)
        if (t.code == code) return &t;
    return nullptr;
}

SettingsFrameView::SettingsFrameView(const wchar_t* text, View* parent, const Rect* rect,
                                     uint32_t style, int state)
    : FrameView(text, parent, rect, style, state) {
    setTiles(kTiles, kTileCount, IMG_SETTINGS_HEADER, IMG_SECOND_FRAME_PICTURE, STR_SETTINGS);
}

// Deletes the children in a fixed order, whatever the order in which the members are declared.
SettingsFrameView::~SettingsFrameView() {
    mOptionView.reset();
    mMusicInfoView.reset();
    mBalanceView.reset();
    mEqView.reset();
}

int SettingsFrameView::onDestroy() {
    if (mEqView) mEqView->onDestroy();
    if (mBalanceView) mBalanceView->onDestroy();
    if (mOptionView) mOptionView->onDestroy();
    if (mMusicInfoView) mMusicInfoView->onDestroy();
    return View::onDestroy();
}

int SettingsFrameView::onCommand(int id, int code, View*) {
    // The back command and a swipe to the right both lead to the playing screen; swipes in other
    // directions are ignored.
    if (id == kBackCommand || (id == kSwipeCommand && code == SWIPE_RIGHT)) {
        startTransition(2);
        gPlayer.showPlayingView();
    }
    return 0;
}

void SettingsFrameView::focusChild(View* child) {
    if (child == nullptr) return;
    child->invalidate();
    stack().setActive(child);
}

int SettingsFrameView::onFunction(const FrameTile* tile, int) {
    if (tile == nullptr) return 0;
    bool created = false;
    switch (tile->code) {
        case FN_EQUALISER:
            focusChild(bringUpChild(mEqView, L"EqView", this, &created));
            if (created) LOG_INFO("mEqView");
            break;
        case FN_BALANCE:
            focusChild(bringUpChild(mBalanceView, L"BalanceView", this, &created));
            break;
        case FN_MUSIC_INFO: {
            MusicInfoView* info = bringUpChild(mMusicInfoView, L"MusicInfo", this, &created);
            const MediaInfo* playing =
                gPlayinglist != nullptr ? gPlayinglist->getPlayingItem() : nullptr;
            // Filled at each opening, because a screen that was kept would still show an earlier
            // track. With nothing playing, an empty MediaInfo clears the old details.
            info->setMusicInfo(playing != nullptr ? *playing : MediaInfo());
            info->refresh();
            focusChild(info);
            break;
        }
        case FN_GAPLESS:
            showOptionView(&kGaplessPage);
            break;
        case FN_SYSTEM:
            // The page is chosen at each tap, so the firmware update row follows what is on the
            // card at that moment.
            showOptionView(currentSystemPage());
            break;
        case FN_USB_MODE:
            showOptionView(&kUsbModePage);
            break;
        case FN_PLAY_MODE:
            showOptionView(&kPlayModePage);
            break;
        case FN_FILTER:
            showOptionView(&kFilterPage);
            break;
        case FN_GAIN:
            showOptionView(&kGainPage);
            break;
        default:
            break;
    }
    return 0;
}

// The page is used only when a new view is made; a view that is still held comes back with the
// page it was showing. Normally there is none, as closing the option screen deletes it.
void SettingsFrameView::showOptionView(const OptionPage* page) {
    LOG_INFO("showOptionView");
    if (mOptionView) {
        LOG_INFO("mOptionView not NULL");
        stack().bringViewToTop(mOptionView.get());
    } else {
        mOptionView.reset(new OptionView(L"OptionView", this, nullptr, View::STYLE_SCREEN, 1));
        LOG_INFO("mOptionView");
        mOptionView->onCreate();
        LOG_INFO("mOptionView oncreate");
        // Has to follow onCreate, which makes the list that setPage fills.
        mOptionView->setPage(page);
    }
    focusChild(mOptionView.get());
}

void SettingsFrameView::usbModeChanged() {
    // Comparing the page's address is enough to tell that the USB page is on show. On any other
    // page nothing needs refreshing, since usbInit reads the mode when the USB page is opened.
    if (mOptionView && mOptionView->currentPage() == &kUsbModePage) mOptionView->showCurrentValue();
}

void SettingsFrameView::comeBack() {
    invalidate();
    // Only the base view takes the input back; if another screen has that place by now, the frame
    // is redrawn but does not become active.
    if (stack().getBaseView() == this) stack().setActive(this);
}

int SettingsFrameView::onChildDestroyed(View* child, int32_t) {
    if (child == nullptr) return 0;
    // The pointer serves only to find the owner. After the reset it refers to a deleted screen, so
    // nothing further down may use it.
    if (child == mEqView.get()) {
        mEqView.reset();
    } else if (child == mBalanceView.get()) {
        mBalanceView.reset();
    } else if (child == mOptionView.get()) {
        mOptionView.reset();
    } else if (child == mMusicInfoView.get()) {
        mMusicInfoView.reset();
    } else {
        // Not a screen held here: nothing is deleted and the input stays where it is.
        return 0;
    }
    comeBack();
    return 0;
}

}  // namespace tavro
