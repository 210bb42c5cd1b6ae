// Text on a canvas: one line with textOut, laid-out text with drawText, measuring and
// line breaking. Advances come from the width tables, glyphs from the glyph cache.
#include <limits.h>
#include <string.h>

#include <vector>

#include "graphics/Blit.h"
#include "graphics/Canvas.h"
#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "platform/Surface.h"

namespace tavro {

namespace {

// Covers the whole Hebrew block, points and punctuation as well as letters. Characters outside
// this range never start or extend a reversed run in reorderRightToLeft.
bool isHebrew(wchar_t c) {
    return c >= 0x0590 && c <= 0x05FF;
}

// Accents of decomposed text (names written by some systems spell é as e and U+0301):
// drawn over the character before them, without advancing.
bool isCombiningAccent(uint32_t c) {
    return c >= 0x0300 && c <= 0x036F;
}

}  // namespace

// Works in place on the copy, so text stays untouched. A run is reversed as a whole, words
// included: two Hebrew words "ab cd" come out as "dc ba", while digits and Latin around them keep
// their order.
int reorderRightToLeft(const wchar_t* text, int length, wchar_t* out) {
    int n = 0;
    while (n < Canvas::kLineBuffer && (length < 0 || n < length) && text[n] != 0) {
        out[n] = text[n];
        n++;
    }
    // At the full 256 characters this lands on element 256, which is why out needs 257.
    out[n] = 0;
    int i = 0;
    while (i < n) {
        if (isHebrew(out[i]) && i + 1 < n && (out[i + 1] == ' ' || isHebrew(out[i + 1]))) {
            int j = i + 1;
            while (j < n && (out[j] == ' ' || isHebrew(out[j]))) j++;
            // Spaces after the last letter separate it from what follows; they stay put.
            while (j - 1 > i && out[j - 1] == ' ') j--;
            for (int a = i, b = j - 1; a < b; a++, b--) {
                wchar_t t = out[a];
                out[a] = out[b];
                out[b] = t;
            }
            // The trimming above stops at the run's first letter, so j is at least i + 1 and the
            // scan moves forward even for one letter followed by spaces.
            i = j;
        } else {
            i++;
        }
    }
    return n;
}

namespace {

// Ends at the terminating 0 even when length is larger, so the single line that drawText builds
// never reaches past the text.
int boundedLength(const wchar_t* text, int length) {
    int n = 0;
    while ((length < 0 || n < length) && text[n] != 0) n++;
    return n;
}

}  // namespace

int Canvas::charWidth(uint32_t codePoint) const {
    return (mFont ? mFont->advance(codePoint) : 0) + mSpacing;
}

// Has to agree with the steps textOutClipped takes: measuring, line breaking and the ellipsis cut
// all place text by this sum, and a difference would shift centred and right-aligned lines.
int Canvas::drawnWidth(uint32_t codePoint) const {
    if (codePoint == 13) return 0;  // textOut skips carriage returns
    int mark = thaiMarkKind(codePoint);
    bool accent = isCombiningAccent(codePoint);
    if ((mark == 0 && !accent) || mFont == nullptr) return charWidth(codePoint);
    Size size;
    bool found = false;
    mFont->getGlyph(codePoint, &size, nullptr, &found);
    if (!found) return mFont->advance(codePoint);
    return mark == 2 ? size.width / 2 + mSpacing : 0;
}

// coverage holds width bytes per row, 0 for no ink and 255 for full ink. Pixels are written
// without a further bounds check, so clip must already lie inside the bitmap.
void Canvas::composeGlyph(const uint8_t* coverage, int width, int height, int gx, int gy,
                          const Rect& clip) {
    Rect box(gx, gy, gx + width, gy + height);
    if (!box.intersect(clip)) return;
    uint32_t* pixels = mBitmap->getPixels();
    int stride = mBitmap->getWidth();
    uint32_t c = mTextColor & 0x00FFFFFFu;
    uint32_t b = mBkColor;
    for (int y = box.top; y < box.bottom; y++) {
        // Shifted back by gx so that the bitmap's own x indexes both the coverage row and the
        // target row.
        const uint8_t* row = coverage + (y - gy) * width - gx;
        uint32_t* d = pixels + (long)y * stride;
        for (int x = box.left; x < box.right; x++) {
            uint32_t g = row[x];
            // Opaque mode ignores what is in the bitmap: it mixes ink with the background colour
            // and keeps that colour's alpha byte. Black ink at coverage 128 on 0xFFFFFF gives 255
            // * 127 / 255 = 127 in each channel.
            if (mBkMode == BK_OPAQUE) {
                if (g == 0) {
                    d[x] = b;
                } else if (g == 255) {
                    d[x] = c | (b & 0xFF000000u);
                } else {
                    uint32_t ng = 255 - g;
                    uint32_t r = ((c & 0xFF) * g + (b & 0xFF) * ng) / 255;
                    uint32_t gr = (((c >> 8) & 0xFF) * g + ((b >> 8) & 0xFF) * ng) / 255;
                    uint32_t bl = (((c >> 16) & 0xFF) * g + ((b >> 16) & 0xFF) * ng) / 255;
                    d[x] = (b & 0xFF000000u) | bl << 16 | gr << 8 | r;
                }
            } else {
                // Mode 1, and the other accepted modes alike: ink over the target.
                if (g == 255)
                    d[x] = c | 0xFF000000u;
                else if (g != 0)
                    d[x] = alphaOver(c | g << 24, d[x]);
            }
        }
    }
}

// Answers the x reached, which drawText uses as the start of its dots. Drawing ends at a line
// feed, at character 11, after 256 characters or once x is past the clip, so the answer is not a
// measure of the whole text.
int Canvas::textOutClipped(int x, int y, const wchar_t* text, int length, const Rect& clip) {
    if (text == nullptr || mFont == nullptr) return x;
    wchar_t line[kLineBuffer + 1];
    int n = reorderRightToLeft(text, length, line);
    int previousAdvance = 0;
    // The last character that is not an accent, and the highest ink over it so far:
    // accents above a capital are lifted clear of it, and stacked ones of each other.
    int baseX = x, baseAdvance = 0, ceiling = INT_MAX;
    for (int i = 0; i < n; i++) {
        wchar_t ch = line[i];
        if (ch == 0 || ch == 10 || ch == 11) break;
        if (ch == 13) continue;
        int a = mFont->advance(uint32_t(ch));
        Size size;
        int top = 0;
        bool found = false;
        const uint8_t* coverage = mFont->getGlyph(uint32_t(ch), &size, &top, &found);
        int mark = thaiMarkKind(uint32_t(ch));
        bool accent = isCombiningAccent(uint32_t(ch));
        if (!accent) {
            baseX = x;
            baseAdvance = a;
            ceiling = coverage != nullptr ? y + top : INT_MAX;
        }
        if (!found) {
            x += a;
        } else {
            // Centres the glyph in its advance: with an advance of 10 and a glyph 6 wide it starts
            // 2 pixels after x.
            int gx = x + (a - size.width) / 2;
            int gy = y + top;
            // x already stands after the previous character, so a mark steps back by that
            // character's advance to land on it.
            if (mark != 0) gx -= previousAdvance;
            if (accent) {
                gx = baseX + (baseAdvance - size.width) / 2;
                // Above the middle of the line: an accent over the letter, not under it.
                if (coverage != nullptr && gy + size.height <= y + mFont->getSize() / 2) {
                    // Keeps one empty row between the accent and the ink below it. With ceiling 4,
                    // an accent 3 high that would end at 6 moves to 4 - 1 - 3 = 0; ceiling becomes
                    // 0, and a second one like it goes to -4.
                    if (ceiling != INT_MAX && gy + size.height >= ceiling)
                        gy = ceiling - 1 - size.height;
                    ceiling = gy;
                }
            }
            if (coverage != nullptr) composeGlyph(coverage, size.width, size.height, gx, gy, clip);
            if (mark == 1 || accent) {
                // sits on the previous character
            } else if (mark == 2) {
                x += size.width / 2 + mSpacing;
            } else {
                x += a + mSpacing;
            }
        }
        previousAdvance = a;
        // Later characters would start right of the clip, so the rest of the line is skipped.
        if (x > clip.right) break;
    }
    return x;
}

int Canvas::textOut(int x, int y, const wchar_t* text, int length) {
    Rect clip;
    if (text == nullptr || !effectiveClip(&clip)) return x;
    return textOutClipped(x, y, text, length, clip);
}

Size Canvas::measureText(const wchar_t* text, int length) const {
    Size size;
    if (mFont == nullptr) return size;
    int width = 0;
    for (int i = 0; text && (length < 0 || i < length) && text[i] != 0; i++)
        width += drawnWidth(uint32_t(text[i]));
    int h = mFont->lineHeight();
    size.set(width, mFont->getSize() > h ? mFont->getSize() : h);
    return size;
}

// Breaks between any two characters, not at spaces. With maxWidth 25 and characters 10 wide, three
// characters give lines of 20 and 10. The answer is at least 1, as even a null text yields one
// empty line.
int Canvas::breakLines(const wchar_t* text, int length, int maxWidth, TextLine lines[kMaxLines],
                       Size* block) const {
    int complete = 0;
    TextLine current = {0, 0, 0};
    if (text != nullptr) {
        for (int i = 0; (length < 0 || i < length) && text[i] != 0; i++) {
            wchar_t ch = text[i];
            if (ch == 13) continue;
            if (ch == 10) {
                // The last slot is kept for the line in progress, which is stored after the loop;
                // going on here would write past lines[kMaxLines - 1].
                if (complete == kMaxLines - 1) break;
                lines[complete++] = current;
                current = {i + 1, 0, 0};
                continue;
            }
            int w = drawnWidth(uint32_t(ch));
            // The count test lets a character wider than maxWidth stand alone on a line instead of
            // leaving an empty line before it.
            if (current.count > 0 && current.width + w > maxWidth) {
                if (complete == kMaxLines - 1) break;
                lines[complete++] = current;
                current = {i, 1, w};
            } else {
                // Counted from the start index rather than by one, so skipped carriage returns
                // inside the line stay within its span.
                current.count = i + 1 - current.start;
                current.width += w;
            }
        }
    }
    lines[complete++] = current;
    int lineHeight = mFont ? mFont->lineHeight() : 0;
    if (block != nullptr)
        block->set(complete == 1 ? lines[0].width : maxWidth, complete * lineHeight);
    return complete;
}

int Canvas::drawText(const wchar_t* text, int length, const Rect& rect, uint32_t flags) {
    Rect clip;
    if (text == nullptr || mFont == nullptr || !effectiveClip(&clip)) return 0;
    TextLine lines[kMaxLines];
    int lineCount = 1;
    int lineHeight = 0;
    int blockWidth = 0, blockHeight = 0;
    bool ellipsis = false;
    if (flags & DT_SINGLELINE) {
        Size m = measureText(text, length);
        lines[0] = {0, boundedLength(text, length), m.width};
        lineHeight = m.height;
        blockWidth = m.width;
        blockHeight = m.height;
        ellipsis = (flags & DT_END_ELLIPSIS) && m.width > rect.width();
    } else {
        Size block;
        lineCount = breakLines(text, length, rect.width(), lines, &block);
        blockWidth = block.width;
        blockHeight = block.height;
        lineHeight = lineCount > 0 ? blockHeight / lineCount : 0;
        if (blockHeight > rect.height() && lineHeight > 0) {
            // Only whole lines are kept: 5 lines of 20 in a height of 50 become 2 lines and a
            // block 40 high, and the second takes the ellipsis if it was asked for.
            lineCount = rect.height() / lineHeight;
            blockHeight = lineCount * lineHeight;
            ellipsis = (flags & DT_END_ELLIPSIS) != 0;
        }
    }
    int top = rect.top;
    // A block as high as the rectangle or higher stays at its top, whatever the vertical flags
    // say.
    if (blockHeight < rect.height()) {
        if (flags & DT_VCENTER)
            top += (rect.height() - blockHeight) / 2;
        else if (flags & DT_BOTTOM)
            top = rect.bottom - blockHeight;
    }
    Rect drawClip = clip;
    if (!drawClip.intersect(rect)) return 0;
    if (mBkMode == BK_OPAQUE) {
        // Within the rectangle: a line wider or taller than it must not paint its
        // neighbours.
        Rect fill(rect.left, top, rect.left + blockWidth, top + blockHeight);
        // Filled before any glyph, because composeGlyph paints only glyph boxes and the gaps
        // between them would keep the old pixels.
        if (fill.intersect(rect)) fillRect(fill, Brush(mBkColor));
    }
    for (int k = 0; k < lineCount; k++) {
        const TextLine& line = lines[k];
        bool cut = ellipsis && k == lineCount - 1;
        int prefix = line.count;
        int width = line.width;
        if (cut) {
            int d = charWidth('.');
            // Room left for text before three dots. In a width of 100 with dots of 4 the limit is
            // 88: eight characters of 10 fit, the ninth would reach 90, and the drawn width is 80
            // + 12 = 92.
            int limit = rect.width() - 3 * d;
            int running = 0;
            prefix = 0;
            while (prefix < line.count) {
                int w = drawnWidth(uint32_t(text[line.start + prefix]));
                if (running + w >= limit) break;
                running += w;
                prefix++;
            }
            // Placement by the width actually drawn keeps a centred or right-aligned
            // ellipsis inside the rectangle.
            width = running + 3 * d;
        }
        int x = rect.left;
        if (flags & DT_CENTER)
            x = rect.left + (rect.width() - width) / 2;
        else if (flags & DT_RIGHT)
            x = rect.right - width;
        // Each line is reordered on its own here, after breaking and cutting in reading order, so
        // a cut Hebrew line loses the end of its text and not its beginning.
        x = textOutClipped(x, top, text + line.start, prefix, drawClip);
        if (cut) textOutClipped(x, top, L"...", 3, drawClip);
        top += lineHeight;
        if (rect.bottom < top + lineHeight) break;
    }
    return 1;
}

int Canvas::textOut(int x, int y, const char* text, int length) {
    wchar_t wide[kByteStringChars + 1];
    toWideAuto(text, length, wide, kByteStringChars + 1);
    return textOut(x, y, wide, -1);
}

int Canvas::drawText(const char* text, int length, const Rect& rect, uint32_t flags) {
    if (text == nullptr) return 0;
    // Taken whole (a path laid out over lines): a text longer than its rectangle ends in
    // the layout's ellipsis, not cut here unmarked. A character takes a byte or more.
    size_t bytes = length < 0 ? strlen(text) : size_t(length);
    if (bytes > kLaidOutBytesMax) bytes = kLaidOutBytesMax;
    wchar_t small[kByteStringChars + 1];
    std::vector<wchar_t> large;
    wchar_t* wide = small;
    // Up to 80 bytes fit the stack buffer with its terminator; from 81 on the vector is used, and
    // the capacity given to toWideAuto must follow the same test.
    if (bytes > kByteStringChars) {
        large.resize(bytes + 1);
        wide = large.data();
    }
    toWideAuto(text, int(bytes), wide,
               int(bytes > kByteStringChars ? bytes + 1 : sizeof small / sizeof small[0]));
    return drawText(wide, -1, rect, flags);
}

// On success the answer is textOut's x after the last character, not the string's length.
int Canvas::textOutString(int stringId, int x, int y) {
    wchar_t text[kStringResourceChars + 1];
    int n = gGraphicSystem.resource().loadString(stringId, text, kStringResourceChars);
    if (n <= 0) return n;
    return textOut(x, y, text, n);
}

int Canvas::drawTextString(int stringId, const Rect& rect, uint32_t flags) {
    wchar_t text[kStringResourceChars + 1];
    int n = gGraphicSystem.resource().loadString(stringId, text, kStringResourceChars);
    if (n <= 0) return n;
    return drawText(text, n, rect, flags);
}

}  // namespace tavro
