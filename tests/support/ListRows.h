// Where a finger finds the rows of a list under a screen's title bar (the library's
// lists, the settings pages): from the screens' own layout, not a copy of its numbers.
#pragma once

#include "screens/common/Layout.h"
#include "screens/library/LibraryAdapter.h"

namespace tavro {
namespace test {

// The top and the centre of the row-th row shown (0 first), in panel pixels.
inline int rowTop(int row) {
    return layout::kTitleHeight + kRowHeight * row;
}
inline int rowCentreY(int row) {
    return rowTop(row) + kRowHeight / 2;
}

}  // namespace test
}  // namespace tavro
