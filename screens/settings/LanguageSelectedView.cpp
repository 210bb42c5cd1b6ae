/*
 * Lists the languages and applies the one tapped. onCreate fills the list once, using the language
 * number as the row index, so onNotify can pass a tapped row straight to choose(), which sets the
 * language, brings up the playing screen and posts this view's own destruction.
 */
#include "screens/settings/LanguageSelectedView.h"

#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

namespace tavro {

LanguageSelectedView::LanguageSelectedView(const wchar_t* text, View* parent, const Rect* rect,
                                           uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

LanguageSelectedView::~LanguageSelectedView() = default;

int LanguageSelectedView::onCreate() {
    if (!mTitle) {
        Rect r = layout::kTitleBar.rect();
        mTitle.reset(new TitleView(L"Title", this, &r, TitleView::STYLE_BACK, 1));
        mTitle->setTitle(STR_LANGUAGE);
        r = layout::belowTitle(layout::kScreenWidth, mRect.height());
        mList.reset(new ListView(L"Language List", this, &r, ListView::STYLE_ROWS, 1));
        mList->onCreate();
        mList->setTextColors(theme::kText, theme::kTextLit);
        // Row, parameter and position in kLanguageNames are the same number, and that number goes
        // to setLanguageId. Sorting or skipping rows here would select the wrong language.
        for (int i = 0; i < kLanguages; ++i) {
            ListItem item;
            item.mask = ListItem::MASK_STRING | ListItem::MASK_PARAM;
            item.item = i;
            item.param = i;
            item.stringId = kLanguageNames[i];
            mList->insertItem(&item);
        }
    }
    invalidate();
    return 0;
}

int LanguageSelectedView::onDraw() {
    // Nothing is drawn between begin and end: this pass only lays down the background colour.
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    endDraw(bitmap);
    return 0;
}

int LanguageSelectedView::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr) return 0;
    if (source == mTitle.get() && code == TitleView::NOTIFY_BACK) {
        // Back is a choice too: it sets language 0, the first row, and leaves by the same path as
        // a tap.
        choose(0);
    } else if (source == mList.get() && code == ListView::NOTIFY_TAP) {
        LOG_INFO("index=%d", value);
        if (value >= 0 && value < kLanguages) choose(value);
    }
    return 0;
}

void LanguageSelectedView::choose(int language) {
    // The language is set first, so the playing screen is brought up after the change.
    gPlayer.setLanguageId(language);
    gPlayer.showPlayingView();
    // Posted because choose() runs inside a notification from the title or the list, and both are
    // owned by this view.
    postMessage(this, VM_DESTROY, 0, 0);
}

}  // namespace tavro
