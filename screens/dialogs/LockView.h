// The lock screen: a status bar and a slide-to-unlock knob that must be grabbed at the
// left and dragged almost to the right end.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class Statusbar;
class UnlockSlider;

class LockView : public View {
public:
    // Application thread, as View's constructor.
    LockView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~LockView() override;

    // Application thread. The status bar (started) and the knob (once). Answers 0.
    int onCreate() override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;
    // Application thread. Knob back to the start; the bar re-reads equaliser and volume.
    int onActivate() override;
    // Application thread. The knob's moves (3) and release (4). Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;

    Statusbar* statusbar() const { return mStatusbar.get(); }
    int sliderValue() const;

private:
    std::unique_ptr<Statusbar> mStatusbar;
    std::unique_ptr<UnlockSlider> mSlider;
};

}  // namespace tavro
