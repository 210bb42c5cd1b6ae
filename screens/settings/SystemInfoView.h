// The system information screen: model and version, and the free and total space of
// both cards. Opened as a child of the option page, which deletes it when it closes.
// Application thread throughout.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class TitleView;
class ValueTextView;

class SystemInfoView : public View {
public:
    enum { kRows = 4 };

    // Application thread, as View's constructor.
    SystemInfoView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~SystemInfoView() override;

    // Application thread; asks the file systems of both cards for their sizes. Answers 0.
    int onCreate() override;
    int onDestroy() override;
    // Application thread. The title bar's back closes the screen. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onDraw() override;

    // "<available> left/<total>" from sizes in kilobytes, each "%.2fG" of KB / 2^20.
    static void formatSpace(uint64_t availableKb, uint64_t totalKb, char* out, size_t size);
    // Blocks of a size in kilobytes, in 64 bits (a card over 4 GB overflows 32).
    static uint64_t kilobytes(uint64_t blocks, uint64_t blockSize);
    // Application thread. The space of a mounted card's folder in kilobytes; false (and
    // zeros) when the card is not there.
    static bool cardSpace(int card, uint64_t* availableKb, uint64_t* totalKb);

    ValueTextView* row(int i) const { return i >= 0 && i < kRows ? mRows[i].get() : nullptr; }

private:
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<ValueTextView> mRows[kRows];
};

}  // namespace tavro
