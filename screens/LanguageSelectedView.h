// The first-start language picker: fourteen languages, each named in its own script.
// Choosing one (or going back, which keeps language 0) makes it current and opens now
// playing.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class TitleView;
class ListView;

class LanguageSelectedView : public View {
public:
    static const int kLanguages = 14;
    // The rows' names, in language order.
    static const int kLanguageNames[kLanguages];

    // Application thread, as View's constructor.
    LanguageSelectedView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                         int state);
    ~LanguageSelectedView() override;

    // Application thread. The title bar and the fourteen rows (once). Answers 0.
    int onCreate() override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;
    // Application thread. The title bar's back or a tap on a row. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;

    ListView* list() const { return mList.get(); }

private:
    void choose(int language);
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<ListView> mList;
};

}  // namespace tavro
