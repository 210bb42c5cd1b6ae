// The looks every screen draws with, each named once: the colours and the text sizes.
// Colour words are 0xAABBGGRR as the canvas takes them (0x0000FF is red). Text colours
// carry no alpha; a brush is drawn with the alpha its word has, so a fill keeps the alpha
// it was always given (opaque, veiled, or none for a frame line).
#pragma once

#include <stdint.h>

namespace tavro {
namespace theme {

// The translucent black that overlays and list rows lie on lets this much through.
constexpr uint32_t kVeilAlpha = 0xC8u;

constexpr uint32_t opaque(uint32_t rgb) {
    return 0xFF000000u | rgb;
}
constexpr uint32_t veiled(uint32_t rgb) {
    return kVeilAlpha << 24 | rgb;
}

// The palette.
constexpr uint32_t kBlack = 0x000000u;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kRed = 0x0000FFu;
constexpr uint32_t kOrange = 0xFFAA00u;
constexpr uint32_t kBlue = 0xFF0000u;
constexpr uint32_t kGrey0F = 0x0F0F0Fu;
constexpr uint32_t kGrey4D = 0x4D4D4Du;
constexpr uint32_t kGrey52 = 0x525252u;
constexpr uint32_t kGrey5C = 0x5C5C5Cu;
constexpr uint32_t kGrey63 = 0x636363u;
constexpr uint32_t kGrey66 = 0x666666u;
constexpr uint32_t kGrey80 = 0x808080u;
constexpr uint32_t kGrey85 = 0x858585u;
constexpr uint32_t kGrey96 = 0x969696u;
constexpr uint32_t kGreyB4 = 0xB4B4B4u;
constexpr uint32_t kGreyC0 = 0xC0C0C0u;
constexpr uint32_t kGreyEF = 0xEFEFEFu;
constexpr uint32_t kGreyFA = 0xFAFAFAu;

// Backgrounds.
constexpr uint32_t kScreen = opaque(kBlack);
constexpr uint32_t kVeil = veiled(kBlack);
constexpr uint32_t kVeilDark = veiled(kGrey0F);
constexpr uint32_t kBrightnessScreen = opaque(kGrey0F);

// Text.
constexpr uint32_t kText = kWhite;
// The playing or pressed row's text.
constexpr uint32_t kTextLit = kRed;
// Text on a pressed (light) tile or on the drop-down panel.
constexpr uint32_t kTextOnLight = kBlack;
constexpr uint32_t kTextTitle = kGreyB4;
constexpr uint32_t kTextFigure = kGreyEF;
// The second line of a row: a song's artist, and the queue's or an album's artist.
constexpr uint32_t kTextDetail = kGrey52;
constexpr uint32_t kTextDetailBright = kGrey66;
// Now playing: the song's title, and its artist and album.
constexpr uint32_t kTextPlayingTitle = kGreyC0;
constexpr uint32_t kTextPlayingDetail = kGrey80;
// The option pages set it before their wallpaper, which draws no text.
constexpr uint32_t kTextOptionPage = kBlue;

// Tiles of the frames and option screens.
constexpr uint32_t kTileBorder = opaque(kGrey52);
constexpr uint32_t kTileInside = opaque(kGrey0F);
constexpr uint32_t kTilePressed = opaque(kGrey96);
constexpr uint32_t kTilePressedLine = kGrey0F;

// Cells of the lists (album covers, playlist tiles, wallpapers).
constexpr uint32_t kCellFrame = veiled(kGrey52);
constexpr uint32_t kCellFrameLit = veiled(kGrey96);
constexpr uint32_t kCellLine = kGrey0F;
constexpr uint32_t kCellTextLit = opaque(kTextLit);
constexpr uint32_t kCellText = opaque(kText);

// The keys of the on-screen keyboard: as the tiles, lit when pressed.
constexpr uint32_t kKey = kTileInside;
constexpr uint32_t kKeyLine = kTileBorder;
constexpr uint32_t kKeyPressed = kTilePressed;

// The letter rail of the long lists: letters with rows, letters without (dimmed), and the
// large letter shown while the finger is on the rail.
constexpr uint32_t kRailLetter = kGreyB4;
constexpr uint32_t kRailLetterDim = kGrey4D;
constexpr uint32_t kRailLetterLit = kWhite;
constexpr uint32_t kRailStrip = veiled(kGrey0F);

// The question boxes' border: the message box's and the card dialog's.
constexpr uint32_t kQuestionBorder = opaque(kGrey52);
constexpr uint32_t kCardQuestionBorder = veiled(kGrey52);

// The drop-down panel.
constexpr uint32_t kPanel = opaque(kGrey85);
constexpr uint32_t kPanelFoot = opaque(kGrey63);
constexpr uint32_t kPanelUsb = opaque(kGrey4D);
constexpr uint32_t kPanelUsbChosen = opaque(kWhite);
constexpr uint32_t kPanelLeftDim = kGrey4D;
constexpr uint32_t kPanelRightDim = kGrey5C;

// The balance: each side's colour and the centre's.
constexpr uint32_t kBalanceLeft = kOrange;
constexpr uint32_t kBalanceRight = kRed;
constexpr uint32_t kBalanceCentre = kGreyFA;

// Text sizes, smallest first.
constexpr int kSizeEqBand = 13;
constexpr int kSizeTime = 18;
constexpr int kSizeSmall = 20;
constexpr int kSizeDetail = 22;
constexpr int kSizeTileLabel = 23;
constexpr int kSizeRowNumber = 24;
constexpr int kSizeOptionLabel = 24;
constexpr int kSizePanelChoice = 25;
constexpr int kSizeRail = 18;
constexpr int kSizeTitle = 28;
constexpr int kSizeKey = 28;
constexpr int kSizeRow = 30;
constexpr int kSizePlayingDetail = 31;
constexpr int kSizePanelLabel = 35;
constexpr int kSizeFrameTitle = 36;
constexpr int kSizePlayingTitle = 38;
constexpr int kSizeLarge = 40;
constexpr int kSizeSeek = 48;
constexpr int kSizePercent = 50;
constexpr int kSizeFigure = 72;
constexpr int kSizeRailBubble = 72;

}  // namespace theme
}  // namespace tavro
