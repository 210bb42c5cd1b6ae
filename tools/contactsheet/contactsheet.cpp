// tavro-contactsheet: review sheets of the resource file, drawn with the player's own
// reader, fonts and text layout.
//   images.png   every image with its id and size, on the dark tile colour and on the
//                light selection colour (pressed forms are meant for the latter)
//   strings.png  every string in every language at the size it is drawn, inside a frame
//                as wide as its narrowest place (red when a line does not fit)
// Usage: tavro-contactsheet --out DIR [--root DIR] [--ids FILE]
//   --root  device root holding /system/tavro (default: TAVRO_ROOT)
//   --ids   the table of drawn ids with their fits (default: the source tree's)
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "graphics/Canvas.h"
#include "graphics/GraphicSystem.h"
#include "platform/DevicePath.h"
#include "platform/PngWriter.h"
#include "platform/Surface.h"

using namespace tavro;

namespace {

// Draws two PNG pages from the resource pack, one of pictures and one of texts. main opens the
// font faces and the pack through the shared gGraphicSystem; drawImages and drawStrings then
// collect what there is to show, work out the page height from it, and build a Sheet of that size
// to draw on. readFits supplies the room each text has on screen. The current language is global
// state in gGraphicSystem, so drawStrings switches it per column and ends by setting it to 0.
// Texts that do not fit are marked and counted, but do not make the run fail.
const uint32_t kPage = 0xFF202020;
const uint32_t kTile = 0xFF0F0F0F;
const uint32_t kSelect = 0xFF969696;
const uint32_t kBorder = 0xFF525252;
const uint32_t kWhite = 0xFFFFFFFF;
const uint32_t kGrey = 0xFFB4B4B4;
// The lowest byte is red, so this value has red and alpha at 255. The greys above read the same in
// either byte order.
const uint32_t kRed = 0xFF0000FF;  // bytes red, green, blue, alpha

const int kLanguages = GraphicSystem::kLanguageCount;
const char* const kLanguageCodes[kLanguages] = {"en", "zh_CN", "zh_TW", "ja", "ko", "th", "ru",
                                                "es", "pt",    "fr",    "de", "nl", "sv", "it"};
// Runs parallel to kLanguageCodes: the index is the language number, the value the id of the
// string holding that language's name.
const int kLanguageNameIds[kLanguages] = {48, 47, 49,  50,  51,  52,  53,
                                          54, 55, 110, 111, 117, 127, 129};

// A page in memory with a canvas over it.
class Sheet {
public:
    Sheet(int width, int height)
        : mWidth(width), mHeight(height), mPixels(size_t(width) * height, kPage) {
        // The bitmap draws straight into mPixels, and save writes that same buffer out. The vector
        // must therefore keep its size and storage for the life of the sheet.
        mBitmap.set(width, height, 32, mPixels.data());
        mCanvas.setBitmap(&mBitmap);
        mCanvas.setClipRect(Rect(0, 0, width, height));
        mCanvas.setFont(&mFont);
        mCanvas.setBkMode(BK_TRANSPARENT);
        mCanvas.setTextColor(kWhite);
    }
    Canvas& canvas() { return mCanvas; }
    Font& font() { return mFont; }
    void fill(int x, int y, int w, int h, uint32_t colour) {
        mCanvas.fillRect(Rect(x, y, x + w, y + h), Brush(colour));
    }
    void frame(int x, int y, int w, int h, uint32_t colour) {
        mCanvas.frameRect(Rect(x, y, x + w, y + h), Brush(colour));
    }
    // Leaves the font at the given size and the canvas at the given colour, so code that measures
    // through font() has to set its own size first.
    void text(int x, int y, int size, uint32_t colour, const std::wstring& s) {
        mFont.setSize(size);
        mCanvas.setTextColor(colour);
        mCanvas.textOut(x, y, s.c_str(), int(s.size()));
    }
    // Rows are packed without padding, so the row stride equals the width. main takes a result of
    // 0 as success.
    int save(const std::string& path) {
        return writePng(path.c_str(), mPixels.data(), mWidth, mHeight, mWidth);
    }

private:
    int mWidth, mHeight;
    std::vector<uint32_t> mPixels;
    Bitmap mBitmap;
    Canvas mCanvas;
    Font mFont;
};

// Copies char by char without decoding, so it is right for ASCII such as numbers and language
// codes, not for UTF-8 text.
std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The fits of ids.tsv: string id -> (font size, width, lines) of its first and narrowest place.
struct Fit {
    // These defaults also serve strings that have no usable row in the table.
    int size = 24, width = 400, lines = 1;
};

// Reads tab-separated rows whose second cell is "string"; the third lists places as
// size:width:lines, split by commas. For "24:300:1,20:200:2,16:200:1" the result is size 20, width
// 200, 2 lines, because on equal widths the earlier place stays. A file that cannot be opened
// gives an empty map, and then every string is judged by the defaults of Fit.
std::map<int, Fit> readFits(const std::string& path) {
    std::map<int, Fit> fits;
    std::ifstream in(path);
    std::string line;
    // Drops the header line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        if (cells.size() < 3 || cells[1] != "string") continue;
        Fit best;
        bool any = false;
        std::stringstream items(cells[2]);
        std::string item;
        while (std::getline(items, item, ',')) {
            Fit f;
            // Two numbers are enough: without the third, lines keeps its default of 1. An item
            // with fewer is skipped.
            if (sscanf(item.c_str(), "%d:%d:%d", &f.size, &f.width, &f.lines) < 2) continue;
            if (!any || f.width < best.width) best = f;
            best.lines = std::max(best.lines, f.lines);
            any = true;
        }
        // A later row with the same id replaces the earlier one.
        if (any) fits[atoi(cells[0].c_str())] = best;
    }
    return fits;
}

int drawImages(ResourceFile& pack, const std::string& out) {
    std::vector<int> ids;
    for (uint32_t id = 0; id < pack.entryCount(); id++) {
        int w = 0, h = 0;
        // Entries that are not images fail this call, which is how the pictures are told apart
        // from the rest of the table.
        if (pack.imageSize(int(id), &w, &h)) ids.push_back(int(id));
    }
    const int box = 104, cellW = 2 * box + 18, cellH = box + 34, cols = 5;
    // Rounds up: 7 images in 5 columns give (7 + 4) / 5 = 2 rows.
    int rows = int((ids.size() + cols - 1) / cols);
    Sheet sheet(cols * cellW + 8, rows * cellH + 44);
    sheet.text(8, 10, 20, kWhite, widen("images: " + std::to_string(ids.size())));
    std::vector<uint32_t> buffer;
    for (size_t i = 0; i < ids.size(); i++) {
        // The position follows from the index alone, so an image that fails to load or scale below
        // leaves its cell blank and the others stay in place.
        int x = 8 + int(i % cols) * cellW, y = 40 + int(i / cols) * cellH;
        int w = 0, h = 0;
        pack.imageSize(ids[i], &w, &h);
        buffer.resize(3 + size_t(w) * h);
        uint32_t header[3];
        if (!pack.loadImage(ids[i], header, buffer.data() + 3, int(buffer.size() * 4))) continue;
        const uint32_t* pixels = buffer.data() + 3;
        int sw = w, sh = h;
        // Declared outside the branch because pixels may point into it until both tiles are drawn.
        PixelHolder scaled;
        if (w > box || h > box) {
            // The smaller ratio keeps the proportions and fits both sides: 208x52 gets k = 0.5 and
            // becomes 104x26. Images that already fit are drawn at their own size.
            double k = std::min(double(box) / w, double(box) / h);
            sw = std::max(1, int(w * k));
            // A very flat image would round down to nothing: 1000x4 gives 4 × 0.104 = 0, raised to
            // 1.
            sh = std::max(1, int(h * k));
            if (!BitmapFactory::scalePixels(&scaled, pixels, w, h, w, sw, sh)) continue;
            pixels = scaled.pixels;
        }
        for (int half = 0; half < 2; half++) {
            int bx = x + half * (box + 6);
            sheet.fill(bx, y, box, box, half ? kSelect : kTile);
            sheet.frame(bx, y, box, box, kBorder);
            sheet.canvas().drawPixels(pixels, bx + (box - sw) / 2, y + (box - sh) / 2, sw, sh);
        }
        sheet.text(x, y + box + 6, 16, kWhite, widen(std::to_string(ids[i])));
        // Prints the stored size, not the scaled one.
        sheet.text(x + 50, y + box + 6, 16, kGrey,
                   widen(std::to_string(w) + "x" + std::to_string(h)));
    }
    return sheet.save(out + "/images.png");
}

int drawStrings(ResourceFile& pack, const std::map<int, Fit>& fits, const std::string& out) {
    const int capacity = 1024;
    std::vector<wchar_t> buffer(capacity + 1);
    std::vector<int> ids;
    for (int id = int(pack.firstStringId());
         pack.stringEntry(id, 0) >= 0 &&
         pack.stringEntry(id, kLanguages - 1) < int64_t(pack.entryCount());
         id++) {
        // The text in language 0 decides whether an id gets a row; an id that is empty there is
        // left out even if another language has text.
        if (pack.loadString(id, 0, buffer.data(), capacity) > 0) ids.push_back(id);
    }
    const int labelW = 70, colW = 410, headH = 50;
    // Row heights are needed before the sheet exists, since its pixels are allocated at their
    // final size.
    std::vector<int> rowH(ids.size());
    int height = headH + 8;
    Font probe;
    for (size_t i = 0; i < ids.size(); i++) {
        auto f = fits.find(ids[i]);
        Fit fit = f == fits.end() ? Fit() : f->second;
        probe.setSize(std::min(fit.size, 36));
        // Takes the larger of the font's line height and size + 4. With a size of 24 and a line
        // height of at most 28, two lines need 28 × 2 + 14 = 70.
        rowH[i] = std::max(probe.lineHeight(), probe.getSize() + 4) * fit.lines + 14;
        height += rowH[i];
    }
    Sheet sheet(labelW + kLanguages * colW + 8, height);
    for (int l = 0; l < kLanguages; l++) {
        gGraphicSystem.setLanguage(l);
        int x = labelW + l * colW;
        sheet.text(x + 4, 6, 16, kGrey, widen(kLanguageCodes[l]));
        int n = pack.loadString(kLanguageNameIds[l], l, buffer.data(), capacity);
        sheet.text(x + 4, 24, 20, kWhite, std::wstring(buffer.data(), size_t(n)));
    }
    int y = headH + 8;
    int overflows = 0;
    for (size_t i = 0; i < ids.size(); i++) {
        auto f = fits.find(ids[i]);
        Fit fit = f == fits.end() ? Fit() : f->second;
        sheet.fill(0, y, labelW + kLanguages * colW + 8, 1, 0xFF303030);
        sheet.text(6, y + 6, 20, kWhite, widen(std::to_string(ids[i])));
        sheet.text(6, y + 30, 12, kGrey,
                   widen(std::to_string(Font::kSizes[Font::sizeIndex(fit.size)]) + "px"));
        for (int l = 0; l < kLanguages; l++) {
            // Must come before measuring and drawing, because the face chosen for a code point can
            // depend on the language.
            gGraphicSystem.setLanguage(l);
            int n = pack.loadString(ids[i], l, buffer.data(), capacity);
            std::wstring s(buffer.data(), size_t(std::max(n, 0)));
            // The frame is capped at the column, 402 pixels, but the check below uses the full
            // fit.width. A 480-wide place can thus pass while its text runs into the next column.
            int x = labelW + l * colW + 4, boxW = std::min(fit.width, colW - 8);
            sheet.font().setSize(fit.size);
            // Each line on its own, as the screens draw them; the frame shows the room.
            bool fits = true;
            std::vector<std::wstring> lines;
            size_t start = 0;
            for (;;) {
                size_t nl = s.find(L'\n', start);
                lines.push_back(
                    s.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start));
                // The piece after the last newline is kept too, so an empty string gives one empty
                // line and "a\n" counts as two lines.
                if (nl == std::wstring::npos) break;
                start = nl + 1;
            }
            int lineH = std::max(sheet.font().lineHeight(), sheet.font().getSize() + 4);
            for (size_t k = 0; k < lines.size(); k++) {
                Size m = sheet.canvas().measureText(lines[k].c_str(), int(lines[k].size()));
                // Here fits is the flag of this one cell, which hides the map of the same name.
                // One line that is too wide is enough to fail the cell.
                if (m.width > fit.width) fits = false;
                sheet.text(x + 2, y + 6 + int(k) * lineH, fit.size, kWhite, lines[k]);
            }
            // A text missing in this language fails as well, though its frame is empty.
            if (n <= 0 || int(lines.size()) > fit.lines) fits = false;
            // Counts cells, so one id can add up to one per language.
            if (!fits) overflows++;
            sheet.frame(x, y + 4, boxW + 4, rowH[i] - 8, fits ? kBorder : kRed);
        }
        y += rowH[i];
    }
    gGraphicSystem.setLanguage(0);
    if (overflows) printf("tavro-contactsheet: %d strings do not fit their place\n", overflows);
    return sheet.save(out + "/strings.png");
}

void usage() {
    fprintf(stderr, "usage: tavro-contactsheet --out DIR [--root DIR] [--ids FILE]\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The macro has to be a string literal, since it is joined to the path at compile time.
    std::string out, root, ids = TAVRO_SOURCE_DIR "/resources/ids.tsv";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if ((a == "--out" || a == "--root" || a == "--ids") && i + 1 < argc) {
            (a == "--out" ? out : a == "--root" ? root : ids) = argv[++i];
        } else {
            usage();
            return a == "--help" ? 0 : 2;
        }
    }
    if (out.empty()) {
        usage();
        return 2;
    }
    // Has to precede opening the faces and the pack, which are looked up under the device root.
    if (!root.empty()) setDeviceRoot(root.c_str());
    // Creates the last folder level alone; the parent must exist. A path that is already there is
    // accepted.
    if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "tavro-contactsheet: cannot create %s\n", out.c_str());
        return 1;
    }
    // A missing face is a warning, whereas a missing resource file ends the run.
    if (gGraphicSystem.faces().open() < FontFaces::kFaceCount)
        fprintf(stderr, "tavro-contactsheet: not every font face opened\n");
    gGraphicSystem.initializeStockGraphic();
    ResourceFile& pack = gGraphicSystem.resource();
    if (!pack.isOpen()) {
        fprintf(stderr, "tavro-contactsheet: no resource file under %s/system/tavro/apps\n",
                deviceRoot());
        return 1;
    }
    int rc = drawImages(pack, out);
    // Combining with |= draws the second sheet even when the first could not be saved.
    rc |= drawStrings(pack, readFits(ids), out);
    if (rc == 0) printf("%s/images.png\n%s/strings.png\n", out.c_str(), out.c_str());
    return rc == 0 ? 0 : 1;
}
