// Where the flows' finger touches the panel: tile centres from the screens' own tables, and
// the answers of a question box, which sits over the middle of the screen.
#pragma once

#include <stddef.h>
#include <wchar.h>

#include "screens/common/FrameView.h"
#include "screens/library/MusicGroupOption.h"
#include "screens/library/MusicHistoryView.h"
#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/library/SearchKeys.h"
#include "screens/library/SearchLayout.h"
#include "widgets/Keyboard.h"

namespace tavro {
namespace e2e {

struct Touch {
    int x, y;
};

// The centre of the tile with that code; (0, 0) when the table has none.
template <size_t N>
Touch tileCentre(const FrameTile (&tiles)[N], int code) {
    for (const FrameTile& t : tiles)
        if (t.code == code) return Touch{t.x + t.width / 2, t.y + t.height / 2};
    return Touch{0, 0};
}

inline Touch myMusicTile(int code) {
    return tileCentre(MyMusiceFrameView::kTiles, code);
}
inline Touch historyTile(int code) {
    return tileCentre(MusicHistoryView::kTiles, code);
}
inline Touch songOption(int code) {
    return tileCentre(MusicOptionView::kTiles, code);
}
inline Touch groupOption(int code) {
    return tileCentre(MusicGroupOption::kTiles, code);
}

// The centre of the key that types c on page `page` of the search keyboard of a UI
// language, where the keyboard lays it out; (-1, -1) when it has none.
inline Touch searchKey(wchar_t c, int language = 0, int page = 0) {
    const layout::Box& box = layout::search::kKeyboard;
    const KeyboardPage* pages = nullptr;
    if (page < 0 || page >= searchkeys::pagesOf(language, &pages)) return Touch{-1, -1};
    Rect key;
    if (!KeyboardLayout(&pages[page], box.w, box.h).findKey(c, &key)) return Touch{-1, -1};
    return Touch{box.x + (key.left + key.right) / 2, box.y + (key.top + key.bottom) / 2};
}
// A result row of the search screen (headings count as rows).
inline Touch searchResult(int row) {
    const layout::Box& box = layout::search::kResults;
    return Touch{box.w / 2,
                 box.y + row * layout::search::kRowHeight + layout::search::kRowHeight / 2};
}

// A question box's two answers.
const Touch kYes = {130, 460};
const Touch kNo = {340, 460};

}  // namespace e2e
}  // namespace tavro
