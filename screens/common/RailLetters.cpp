#include "screens/common/RailLetters.h"

#include "library/LetterIndex.h"
#include "resources/ResourceIds.h"
#include "screens/common/Theme.h"

namespace tavro {
namespace railletters {

std::vector<RailLetter> build(int count, const std::function<int(int)>& letterOf, bool sorted) {
    std::vector<RailLetter> letters;
    if (count < ListView::kBarMinItems) return letters;
    if (!sorted && count > kMostUnsorted) return letters;
    const int n = gLetterIndex.count();
    letters.resize(size_t(n));
    for (int i = 0; i < n; ++i) gLetterIndex.label(i, letters[size_t(i)].text);
    if (!sorted) {
        for (int row = 0; row < count; ++row) {
            const int l = letterOf(row);
            if (l >= 0 && l < n && letters[size_t(l)].firstRow < 0)
                letters[size_t(l)].firstRow = row;
        }
        return letters;
    }
    // Missing values come last, after every letter.
    auto at = [&](int row) {
        const int l = letterOf(row);
        return l < 0 ? n : l;
    };
    int lo = 0;
    for (int l = 0; l < n; ++l) {
        int a = lo, b = count;
        while (a < b) {
            const int mid = a + (b - a) / 2;
            if (at(mid) < l)
                a = mid + 1;
            else
                b = mid;
        }
        lo = a;
        if (a < count && at(a) == l) letters[size_t(l)].firstRow = a;
    }
    return letters;
}

RailLook look() {
    RailLook r;
    r.letter = theme::kRailLetter;
    r.dim = theme::kRailLetterDim;
    r.lit = theme::kRailLetterLit;
    r.strip = theme::kRailStrip;
    r.size = theme::kSizeRail;
    r.bubbleSize = theme::kSizeRailBubble;
    r.bubbleImage = IMG_RAIL_BUBBLE;
    return r;
}

}  // namespace railletters
}  // namespace tavro
