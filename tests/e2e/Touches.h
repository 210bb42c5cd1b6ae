// Where the flows' finger touches the panel: tile centres from the screens' own tables, and
// the answers of a question box, which sits over the middle of the screen.
#pragma once

#include <stddef.h>

#include "screens/common/FrameView.h"
#include "screens/library/MusicGroupOption.h"
#include "screens/library/MusicOptionView.h"
#include "screens/library/MyMusiceFrameView.h"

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
const Touch kYes = {130, 460};
const Touch kNo = {340, 460};

}  // namespace e2e
}  // namespace tavro
