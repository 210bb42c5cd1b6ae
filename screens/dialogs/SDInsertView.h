// The question asked when a card arrives: scan it now? Yes starts a library scan of that
// card; either answer closes the box through the application.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/Button.h"
#include "widgets/View.h"

namespace tavro {

class SDInsertView : public View {
public:
    enum { ID_YES = 40, ID_NO = 41 };

    // Application thread, as View's constructor.
    SDInsertView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~SDInsertView() override;

    // Application thread. 1 the first card, anything else the external card.
    void setCard(int card);
    int card() const { return mCard; }
    int message() const { return mTextId; }
    // The card's mount point.
    const char* cardPath() const;

    // Application thread. The two answer buttons (once). Answers 0.
    int onCreate() override;
    // Application thread. The buttons' onDestroy, then the default.
    int onDestroy() override;
    // Application thread. 40 starts the scan; every command dismisses the box. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;

private:
    int mCard = 1;
    int mTextId = 134;
    std::unique_ptr<Button> mYes;
    std::unique_ptr<Button> mNo;
};

}  // namespace tavro
