/*
 * Compares pictures of the screens with digests recorded earlier and keeps the pictures for a
 * person to look at. The constructor loads the reference, take() saves, digests and judges one
 * picture, and finish() lays the thumbnails out on a sheet and, when recording, rewrites the
 * reference. finish() must come after the last take(), as nothing else writes the sheet or the
 * reference.
 */
#include "tests/support/LookBook.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/PngWriter.h"

namespace tavro {
namespace test {

namespace {

const int kThumbScale = 4;
const int kSheetColumns = 6;
const int kSheetGap = 8;
const uint32_t kSheetBackground = 0xFF404040u;

std::string referencePath(const std::string& book) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/looks/" + book + ".txt";
}

bool recording() {
    // Unset, empty or starting with '0' means off; "1" turns recording on.
    const char* v = getenv("TAVRO_LOOKS_RECORD");
    return v != nullptr && v[0] != '\0' && v[0] != '0';
}

void makeFolder(const std::string& path) {
    // Starts at 1 so that the leading slash is not taken for a folder of its own. The results are
    // ignored because most parents exist already, where mkdir() merely fails.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

// Each kThumbScale square of the picture averaged into one pixel.
std::vector<uint32_t> thumbnail(const uint32_t* pixels, int width, int height, int* tw, int* th) {
    *tw = width / kThumbScale;
    *th = height / kThumbScale;
    // Sizes round down, so a width of 482 gives 120 columns and the last two pixels are left out.
    std::vector<uint32_t> out(size_t(*tw) * size_t(*th));
    for (int y = 0; y < *th; ++y)
        for (int x = 0; x < *tw; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < kThumbScale; ++dy)
                for (int dx = 0; dx < kThumbScale; ++dx) {
                    uint32_t p = pixels[(y * kThumbScale + dy) * width + x * kThumbScale + dx];
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            const unsigned n = kThumbScale * kThumbScale;
            out[size_t(y) * size_t(*tw) + size_t(x)] =
                0xFF000000u | (sum[2] / n) << 16 | (sum[1] / n) << 8 | (sum[0] / n);
        }
    return out;
}

}  // namespace

std::string lookDigest(const uint32_t* pixels, int width, int height,
                       const std::vector<LookMask>& masks) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha is dropped, and a masked pixel counts as black instead of being skipped, so
            // the pixels after it keep their place in the hash. A mask's right and bottom are
            // exclusive: left 10 and right 20 cover columns 10 to 19.
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
            for (const LookMask& m : masks)
                if (x >= m.left && x < m.right && y >= m.top && y < m.bottom) p = 0;
            for (int c = 0; c < 3; ++c) {
                h ^= (p >> (8 * c)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

LookBook::LookBook(const std::string& book) : mBook(book), mRecording(recording()) {
    // A book without a reference file simply loads nothing, and every look then counts as new.
    std::ifstream in(referencePath(book));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, digest;
        // Name and digest are split at white space, so a look's name must not contain any.
        if (words >> name >> digest) mRecorded[name] = digest;
    }
    makeFolder(folder());
}

std::string LookBook::folder() const {
    return std::string(TAVRO_BINARY_DIR) + "/tests/looks/" + mBook;
}

void LookBook::take(const std::string& look, const uint32_t* pixels, int width, int height,
                    const std::vector<LookMask>& masks) {
    ASSERT_TRUE(pixels != nullptr && width > 0 && height > 0) << look;
    // The name is both the key of the digest and the file name of the picture, so a second take
    // would replace the first.
    ASSERT_EQ(0u, mTaken.count(look)) << look << " taken twice";
    const std::string digest = lookDigest(pixels, width, height, masks);
    mTaken[look] = digest;
    mOrder.push_back(look);
    const std::string file = folder() + "/" + look + ".png";
    // Saved before the comparison, so the file named in a failure message is already there.
    writePng(file.c_str(), pixels, width, height, width);
    Shot shot;
    shot.name = look;
    int tw = 0, th = 0;
    shot.thumb = thumbnail(pixels, width, height, &tw, &th);
    mShots.push_back(shot);

    auto recorded = mRecorded.find(look);
    if (recorded == mRecorded.end()) {
        printf("[looks] %s/%s: new, not recorded yet (%s)\n", mBook.c_str(), look.c_str(),
               digest.c_str());
        return;
    }
    // New looks have returned above and are not counted here; finish() gets their number as the
    // looks taken less those compared.
    ++mCompared;
    if (recorded->second == digest) {
        ++mSame;
        return;
    }
    // While recording, a difference is expected and finish() stores the new digest.
    if (!mRecording)
        ADD_FAILURE() << mBook << "/" << look << " looks different: " << digest << " where "
                      << recorded->second << " was recorded; the picture is " << file
                      << " (TAVRO_LOOKS_RECORD=1 records it when the change is meant)";
}

void LookBook::finish() {
    printf("[looks] %s: %d compared, %d the same, %d new\n", mBook.c_str(), mCompared, mSame,
           int(mTaken.size()) - mCompared);
    if (!mShots.empty()) {
        // Cells are sized for a 480 × 800 picture, 120 × 200 as a thumbnail.
        const int tw = 480 / kThumbScale, th = 800 / kThumbScale;
        const int columns = std::min(kSheetColumns, int(mShots.size()));
        // Rounds up: 13 shots in 6 columns give (13 + 5) / 6 = 3 rows.
        const int rows = (int(mShots.size()) + columns - 1) / columns;
        const int w = columns * (tw + kSheetGap) + kSheetGap;
        const int h = rows * (th + kSheetGap) + kSheetGap;
        std::vector<uint32_t> sheet(size_t(w) * size_t(h), kSheetBackground);
        std::ofstream index(folder() + "-sheet.txt");
        for (size_t i = 0; i < mShots.size(); ++i) {
            // With 6 columns, shot 7 falls in column 1 of row 1, so its left is 8 + 128 = 136 and
            // its top 8 + 208 = 216.
            const int left = kSheetGap + int(i) % columns * (tw + kSheetGap);
            const int top = kSheetGap + int(i) / columns * (th + kSheetGap);
            // A thumbnail of another size would not fit the copy below; its cell stays background
            // and it gets no index line.
            if (mShots[i].thumb.size() != size_t(tw) * size_t(th)) continue;
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    sheet[size_t(top + y) * size_t(w) + size_t(left + x)] =
                        mShots[i].thumb[size_t(y) * size_t(tw) + size_t(x)];
            // Row and column count from 1 here, so shot 7 of a six-column sheet is listed as
            // "2,2".
            index << i / columns + 1 << "," << i % columns + 1 << " " << mShots[i].name << "\n";
        }
        writePng((folder() + "-sheet.png").c_str(), sheet.data(), w, h, w);
    }
    if (!mRecording) return;
    // Looks recorded earlier that this run did not reach are kept.
    std::map<std::string, std::string> all = mRecorded;
    // A digest from this run replaces the recorded one of the same name.
    for (const auto& t : mTaken) all[t.first] = t.second;
    // Looks of this run come first in the order taken, then the ones not reached, sorted by name
    // as the map holds them.
    std::vector<std::string> order = mOrder;
    for (const auto& r : mRecorded)
        if (mTaken.count(r.first) == 0) order.push_back(r.first);
    std::ofstream out(referencePath(mBook));
    out << "# The digest of each picture of the " << mBook
        << " book (tests/support/LookBook.h says how to record).\n";
    for (const std::string& name : order) out << name << " " << all[name] << "\n";
    printf("[looks] %s: recorded %zu looks in %s\n", mBook.c_str(), order.size(),
           referencePath(mBook).c_str());
}

}  // namespace test
}  // namespace tavro
