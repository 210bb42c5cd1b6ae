// The search screen's boxes: the title bar, the line of what is typed, the results and
// the keyboard at the foot of the panel.
#pragma once

#include "screens/common/Layout.h"

namespace tavro {
namespace layout {
namespace search {

constexpr Box kQuery = {0, kTitleHeight, kScreenWidth, 64};
// The magnifier and the typed text inside the query line.
constexpr Box kQueryIcon = {12, kTitleHeight + 12, 40, 40};
constexpr Box kQueryText = {64, kTitleHeight, kScreenWidth - 76, 64};
constexpr Box kKeyboard = {0, 520, kScreenWidth, kScreenHeight - 520};
constexpr Box kResults = {0, kQuery.y + kQuery.h, kScreenWidth,
                          kKeyboard.y - (kQuery.y + kQuery.h)};
// One result or group heading.
constexpr int kRowHeight = 68;
// Inside a result row: its text and, under it, its artist.
constexpr Box kRowText = {20, 2, 440, 40};
constexpr Box kRowDetail = {20, 38, 440, 28};
// The text of a group's heading.
constexpr Box kHeadingText = {12, 0, 456, kRowHeight};
// The picture of the keyboard's delete and space keys (squares).
constexpr int kKeyImage = 40;

}  // namespace search
}  // namespace layout
}  // namespace tavro
