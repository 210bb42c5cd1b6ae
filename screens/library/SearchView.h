// The search screen of My Music: what is typed on the on-screen keyboard, and the
// artists, albums and songs it finds, under one heading each, as the user types. A tap
// on an artist opens its albums, on an album its songs, on a song plays it within its
// album; back from there comes back here, with the results as they were, and back here
// returns to My Music. Application thread throughout.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "library/MediaSearch.h"
#include "widgets/BaseAdapter.h"
#include "widgets/View.h"

namespace tavro {

class KeyboardView;
class ListView;
class MyMusiceFrameView;
class TitleView;

// The rows of the results: headings and hits.
class SearchResultsAdapter : public BaseAdapter {
public:
    enum Group { GROUP_ARTISTS = 0, GROUP_ALBUMS = 1, GROUP_SONGS = 2 };
    // A row: its group and the hit's index there, or -1 for the group's heading.
    struct Row {
        int group;
        int hit;
    };

    explicit SearchResultsAdapter(ListView* list) : BaseAdapter(list) {}
    // Fills the list with the results' rows (a group without hits has no heading).
    void show(const SearchResults& results);
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    int getCount() override { return int(mRows.size()); }
    // The row at a list index; false when none.
    bool rowAt(int index, Row* out) const;
    const SearchHit* hitOf(const Row& row) const;

private:
    SearchResults mResults;
    std::vector<Row> mRows;
};

class SearchView : public View {
public:
    // Most hits of each group shown.
    static const int kMostHits = 50;

    SearchView(const wchar_t* text, MyMusiceFrameView* frame, uint32_t style, int state);
    ~SearchView() override;

    int onCreate() override;
    int onDraw() override;
    // The keyboard's keys, the results' taps, the title bar's back.
    int onNotify(View* source, int32_t code, int32_t value) override;
    // A swipe to the left on the results: back.
    int onCommand(int id, int code, View* source) override;
    // The search a keystroke asked for.
    int onMessage(int32_t message, int32_t param1, int32_t param2) override;

    // Types or erases as the keys do; the search follows once the keys already queued
    // are typed too (it blocks on SQLite), so a fast typist's passing prefixes are not
    // looked up.
    void type(wchar_t c);
    void erase();
    // The results anew from the library (after a scan or a deletion).
    void refresh();
    const std::wstring& typed() const { return mTyped; }
    const SearchResults& results() const { return mResults; }
    ListView* list() const { return mList.get(); }
    KeyboardView* keyboard() const { return mKeyboard.get(); }

private:
    static constexpr int32_t kSearchMessage = 0x7300;

    void search();
    void searchSoon();
    void tapRow(int index);
    void leave();

    MyMusiceFrameView* mFrame;
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<ListView> mList;
    std::unique_ptr<KeyboardView> mKeyboard;
    std::unique_ptr<SearchResultsAdapter> mAdapter;
    std::wstring mTyped;
    std::wstring mSearched;  // what mResults were found for
    bool mSearchPending = false;
    SearchResults mResults;
    int mKeyboardLanguage = -1;
};

}  // namespace tavro
