// The brightness and wallpaper screen: a slider that sets the backlight at once, and a
// strip of the wallpapers to choose from (three built-in pictures and the card's own).
// Opened as a child of the option page, which deletes it when it closes. Application
// thread throughout.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class ListView;
class TitleView;
class Trackbar;
class WallPaperListAdapter;

class BrightnessView : public View {
public:
    enum { kSliderId = 1 };

    // Application thread, as View's constructor.
    BrightnessView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~BrightnessView() override;

    // Application thread; the strip's refresh reads the cards. Answers 0.
    int onCreate() override;
    int onDestroy() override;
    // Application thread. Back closes; the slider writes the brightness (a board node
    // and the settings file); a strip row sets the wallpaper. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onDraw() override;

    Trackbar* slider() const { return mSlider.get(); }
    ListView* strip() const { return mList.get(); }
    WallPaperListAdapter* adapter() const { return mAdapter.get(); }

private:
    void releaseChildren();

    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<Trackbar> mSlider;
    std::unique_ptr<ListView> mList;
    std::unique_ptr<WallPaperListAdapter> mAdapter;
};

}  // namespace tavro
