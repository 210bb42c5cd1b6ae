// The first-start language picker: fourteen languages, each named in its own script.
// Choosing one (or going back, which keeps language 0) makes it current and opens now
// playing.
#pragma once

#include <stdint.h>

#include <memory>

#include "resources/ResourceIds.h"
#include "widgets/View.h"

namespace tavro {

class TitleView;
class ListView;

class LanguageSelectedView : public View {
public:
    static const int kLanguages = 14;
    // The rows' names, in language order.
    static constexpr int kLanguageNames[kLanguages] = {STR_LANGUAGE_ENGLISH,
                                                       STR_LANGUAGE_SIMPLIFIED_CHINESE,
                                                       STR_LANGUAGE_TRADITIONAL_CHINESE,
                                                       STR_LANGUAGE_JAPANESE,
                                                       STR_LANGUAGE_KOREAN,
                                                       STR_LANGUAGE_THAI,
                                                       STR_LANGUAGE_RUSSIAN,
                                                       STR_LANGUAGE_SPANISH,
                                                       STR_LANGUAGE_PORTUGUESE,
                                                       STR_LANGUAGE_FRENCH,
                                                       STR_LANGUAGE_GERMAN,
                                                       STR_LANGUAGE_DUTCH,
                                                       STR_LANGUAGE_SWEDISH,
                                                       STR_LANGUAGE_ITALIAN};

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
