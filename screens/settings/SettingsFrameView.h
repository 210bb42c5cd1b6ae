// The settings home: nine tiles over the chosen wallpaper. The equaliser, balance and
// music information tiles open those screens, the others a page of the settings tree
// (OptionView). Its child screens are made on first use and deleted when they close; a
// swipe to the right or the back corner returns to now playing. Application thread.
#pragma once

#include <stdint.h>

#include <memory>

#include "screens/common/FrameView.h"

namespace tavro {

class EqView;
class BalanceView;
class OptionView;
class MusicInfoView;
struct OptionPage;

class SettingsFrameView : public FrameView {
public:
    // What each tile opens (its code).
    enum Function {
        FN_EQUALISER = 0,
        FN_BALANCE = 1,
        FN_GAPLESS = 2,
        FN_SYSTEM = 3,
        FN_MUSIC_INFO = 4,
        FN_USB_MODE = 5,
        FN_NONE = 6,
        FN_PLAY_MODE = 7,
        FN_FILTER = 8,
        FN_GAIN = 9,
    };
    static constexpr int kTileCount = 9;
    static const FrameTile kTiles[kTileCount];

    // Application thread, as View's constructor.
    SettingsFrameView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                      int state);
    ~SettingsFrameView() override;

    // Application thread. Back corner and swipe right: now playing. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread. Opens the tile's screen or page (creating it on first use).
    // The system tile reads whether an update image is on the second card. Answers 0.
    int onFunction(const FrameTile* tile, int y) override;
    // Application thread. One of its screens ended: deleted, the home shows again.
    int onChildDestroyed(View* child, int32_t param2) override;
    int onDestroy() override;

    // Application thread. Brings up the option page on that page (an existing page is
    // only brought to the top and keeps where it is).
    void showOptionView(const OptionPage* page);
    // Application thread. The USB mode changed elsewhere: an open USB page shows it.
    void usbModeChanged();

    // The tile of a function code, or null.
    static const FrameTile* tileFor(int code);

    EqView* eqView() const { return mEqView.get(); }
    BalanceView* balanceView() const { return mBalanceView.get(); }
    OptionView* optionView() const { return mOptionView.get(); }
    MusicInfoView* musicInfoView() const { return mMusicInfoView.get(); }

private:
    // The home back on top, drawn and active (after a child screen went).
    void comeBack();
    void focusChild(View* child);

    std::unique_ptr<EqView> mEqView;
    std::unique_ptr<BalanceView> mBalanceView;
    std::unique_ptr<OptionView> mOptionView;
    std::unique_ptr<MusicInfoView> mMusicInfoView;
};

}  // namespace tavro
