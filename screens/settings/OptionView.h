// One level of the settings tree as a list under a title bar: a page of entries, each a
// row that either changes a setting (the page's select callback) or opens a deeper page.
// The pages walked into are kept on a stack, so the back button returns page by page; at
// the first page it closes the option screen, and its parent deletes it. A detail screen
// (brightness, system information) opens as this screen's child. Application thread.
#pragma once

#include <stdint.h>

#include <memory>

#include "widgets/View.h"

namespace tavro {

class ListView;
class TitleView;
class OptionView;
struct OptionPage;

// One row of a page. A string id of 0 without text is an empty spacer row.
struct OptionEntry {
    int32_t index;
    int32_t image;   // 0: none
    int32_t string;  // resource string id
    int32_t boxed;   // drawn as a centred box
    const OptionPage* subPage;
    const wchar_t* text = nullptr;  // shown instead of the string: the same in every language
};

// One page of the tree. The callbacks run on the application thread: initialise selects
// the row of the current value after the rows are shown; select runs for a tapped row
// without a sub-page.
struct OptionPage {
    int32_t reserved;
    int32_t title;  // resource string id
    int32_t count;
    const OptionEntry* entries;
    void (*initialise)(OptionView* view, const OptionPage* page);
    void (*select)(OptionView* view, const OptionPage* page, const OptionEntry* entry);
};

class OptionView : public View {
public:
    static constexpr int kMaxDepth = 7;
    static constexpr int kTitleHeight = 72;
    // Posted to itself after a tap: the list drops its selection when the finger lifts,
    // so the row of the current value is selected again after that.
    static constexpr int32_t kShowValueMessage = 0x7200;

    // Application thread, as View's constructor.
    OptionView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~OptionView() override;

    // Application thread. The title bar and the list (once). Answers 0.
    int onCreate() override;
    // Application thread. Ends the children, then tells the parent. Answers -1.
    int onDestroy() override;
    // Application thread. The detail screen ended: deleted. Answers 0.
    int onChildDestroyed(View* child, int32_t param2) override;
    // Application thread. A row tapped, or the title bar's back. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onKeyDown(int32_t key, int32_t param2) override;
    // Application thread. The current value is shown again once a tap is over.
    int onMessage(int32_t message, int32_t param1, int32_t param2) override;
    int onDraw() override;

    // Application thread. The page becomes the only one on the stack and is shown.
    void setPage(const OptionPage* page);
    // Application thread. Runs the current page's initialise callback again (the value
    // changed, or a tap moved the selection away from it).
    void showCurrentValue();
    // Application thread. Opens a detail screen as this screen's child (it takes the
    // screen): created, drawn and active.
    void openChild(View* child);

    const OptionPage* currentPage() const { return mPage; }
    int depth() const { return mDepth; }
    ListView* list() const { return mList.get(); }
    TitleView* titleBar() const { return mTitle.get(); }
    View* child() const { return mChild.get(); }

private:
    // Title, rows and the initialise callback of a page.
    void showPage(const OptionPage* page);
    void back();

    const OptionPage* mPage = nullptr;
    const OptionPage* mStack[kMaxDepth] = {};
    int mDepth = 0;
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<ListView> mList;
    std::unique_ptr<View> mChild;
};

}  // namespace tavro
