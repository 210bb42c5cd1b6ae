// Where the flows' finger touches the panel: tile centres from the screens' own tables, and
// the answers of a question box, which sits over the middle of the screen.
#pragma once

#include <stddef.h>
#include <wchar.h>

#include <algorithm>

#include "screens/common/FrameView.h"
#include "screens/library/MusicGroupOption.h"
#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/library/SearchKeys.h"
#include "screens/library/SearchLayout.h"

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
inline Touch songOption(int code) {
    return tileCentre(MusicOptionView::kTiles, code);
}
inline Touch groupOption(int code) {
    return tileCentre(MusicGroupOption::kTiles, code);
}

// A question box's two answers.
// The centre of the key that types c on page `page` of the search keyboard of a UI
// language, laid out as the keyboard lays out its keys; (-1, -1) when it has none.
inline Touch searchKey(wchar_t c, int language = 0, int page = 0) {
    const layout::Box& box = layout::search::kKeyboard;
    const KeyboardPage* pages = nullptr;
    if (page >= searchkeys::pagesOf(language, &pages)) return Touch{-1, -1};
    const KeyboardPage& p = pages[page];
    int rows = 0, most = 1;
    for (; rows < KeyboardPage::kMaxRows && p.rows[rows] != nullptr; ++rows)
        most = std::max(most, int(wcslen(p.rows[rows])));
    const int w = box.w / most, h = box.h / (rows + 1);
    for (int r = 0; r < rows; ++r) {
        const int n = int(wcslen(p.rows[r]));
        for (int i = 0; i < n; ++i)
            if (p.rows[r][i] == c)
                return Touch{(box.w - n * w) / 2 + i * w + w / 2, box.y + r * h + h / 2};
    }
    return Touch{-1, -1};
}
// A result row of the search screen (headings count as rows).
inline Touch searchResult(int row) {
    const layout::Box& box = layout::search::kResults;
    return Touch{box.w / 2,
                 box.y + row * layout::search::kRowHeight + layout::search::kRowHeight / 2};
}

const Touch kYes = {130, 460};
const Touch kNo = {340, 460};

}  // namespace e2e
}  // namespace tavro
