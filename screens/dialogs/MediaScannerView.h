// The dimmed screen over a folder scan: the percentage, a progress bar and a note; its
// back button ends the scan after the current file.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class TitleView;
class TextView;
class Trackbar;

class MediaScannerView : public View {
public:
    // Application thread, as View's constructor.
    MediaScannerView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                     int state);
    ~MediaScannerView() override;

    // Application thread. Builds the children and becomes the scanner's progress target.
    int onCreate() override;
    // Application thread. The children's onDestroy, then the default.
    int onDestroy() override;
    // Application thread. The note text again; repaints. Answer 0.
    int onActivate() override;
    int onInactivate() override;
    // Application thread, in the render pass: the dimming veil. Answers 0.
    int onDraw() override;
    // Keys answer 0; touches -1 (the screen below gets nothing).
    int onKeyDown(int32_t key, int32_t param2) override;
    int onKeyUp(int32_t key, int32_t param2) override;
    int onTouchDown(int x, int y, int32_t param2) override;
    int onTouchMove(int x, int y, int32_t param2) override;
    int onTouchUp(int x, int y, int32_t param2) override;
    // Application thread. Progress (no sender, 26), the note (no sender, 5), and the
    // title bar's back. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;

    // Application thread. Bar at 0, percentage "0%" and hidden.
    void reset();

    int progress() const;
    TextView* percentText() const { return mPercent.get(); }

private:
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<TextView> mPercent;
    std::unique_ptr<Trackbar> mTrackbar;
    std::unique_ptr<TextView> mNote;
};

}  // namespace tavro
