// The letters of a list's rail and the first row under each: from the letter index of
// the UI language (library/LetterIndex), over the rows of a list. A list in the order of
// its letters is searched by halving (a few reads per letter, however long it is); any
// other is read row by row, up to kMostUnsorted rows (a longer one gets no rail).
#pragma once

#include <functional>
#include <vector>

#include "widgets/ListView.h"

namespace tavro {
namespace railletters {

const int kMostUnsorted = 20000;

// letterOf(row): the row's letter, -1 for a missing value (listed after the others).
// Any thread; empty when the list gets no rail.
std::vector<RailLetter> build(int count, const std::function<int(int)>& letterOf, bool sorted);
// The look of every rail, from the theme.
RailLook look();

}  // namespace railletters
}  // namespace tavro
