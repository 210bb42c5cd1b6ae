// Picture decoding on real files made by the ffmpeg command, and the cover-cache files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TestEnv.h"

extern "C" {
#include <libavutil/crc.h>
}

using namespace tavro;
using tavro::test::TempRoot;

namespace {

// Left half red, right half blue, 1000 × 1000, in every accepted container.
class PictureFiles : public ::testing::Test {
protected:
    // Runs once for the suite, so the six pictures are shared and a test must not change them. The
    // source is solid red; the filled box from x=500, 500 wide, makes the right half blue, with
    // the edge at the middle column.
    static void SetUpTestSuite() {
        sDir = new tavro::test::TempDir("tavro-pic");
        for (const char* ext : {"jpg", "png", "bmp", "gif", "tiff", "webp"}) {
            std::string out = sDir->path() + "/half." + ext;
            tavro::test::ffmpeg(
                {"-f", "lavfi", "-i", "color=c=red:s=1000x1000", "-vf",
                 "drawbox=x=500:y=0:w=500:h=1000:color=blue:t=fill", "-frames:v", "1"},
                out);
        }
    }
    static void TearDownTestSuite() {
        delete sDir;
        sDir = nullptr;
    }
    // The extension has to be one of the six that the suite's set-up writes.
    static std::string file(const char* ext) { return sDir->path() + "/half." + ext; }
    static tavro::test::TempDir* sDir;
};
tavro::test::TempDir* PictureFiles::sDir = nullptr;

// A pixel word keeps red in its low byte, blue in bits 16 to 23 and alpha on top, so 0xFF0000FF is
// opaque red and 0xFFFF0000 opaque blue.
int red(uint32_t c) {
    return int(c & 0xFF);
}
int blue(uint32_t c) {
    return int((c >> 16) & 0xFF);
}

}  // namespace

TEST_F(PictureFiles, EveryFormatIsStretchedToTheAskedSize) {
    for (const char* ext : {"jpg", "png", "bmp", "gif", "tiff", "webp"}) {
        SCOPED_TRACE(ext);
        PixelHolder holder;
        // Relative paths are host paths, so the files are read where ffmpeg wrote them.
        ASSERT_EQ(1, BitmapFactory::decodeFile(&holder, file(ext).c_str(), 220, 350));
        ASSERT_EQ(220, holder.width);
        ASSERT_EQ(350, holder.height);
        // Both samples lie in the middle row, 175 of 350. The colours meet at column 110 of 220,
        // so columns 40 and 180 are far from the blended edge, and the bounds 200 and 60 leave
        // room for lossy formats.
        uint32_t left = holder.pixels[175 * 220 + 40];
        uint32_t right = holder.pixels[175 * 220 + 180];
        EXPECT_GT(red(left), 200);
        EXPECT_LT(blue(left), 60);
        EXPECT_GT(blue(right), 200);
        EXPECT_LT(red(right), 60);
        // Alpha must come out opaque even for pictures that carry no alpha channel.
        EXPECT_EQ(0xFFu, holder.pixels[0] >> 24);
    }
}

TEST_F(PictureFiles, MemoryDecodeMatchesFileDecode) {
    std::string bytes = tavro::test::readFile(file("png"));
    ASSERT_FALSE(bytes.empty());
    PixelHolder a, b;
    ASSERT_EQ(1, BitmapFactory::decodeMemory(&a, reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size(), 91, 91));
    ASSERT_EQ(1, BitmapFactory::decodeFile(&b, file("png").c_str(), 91, 91));
    // Comparing 91 * 91 * 4 bytes in one go relies on the rows being packed with no padding
    // between them.
    EXPECT_EQ(0, memcmp(a.pixels, b.pixels, 91 * 91 * 4));
}

// Scalers are kept and used again for pictures of the same size: a picture scaled after
// others gives the pixels it gave first, and a limited-range (WebP) picture scaled after a
// full-range (JPEG) one of the same size and layout keeps its true colours.
TEST_F(PictureFiles, PicturesScaledAfterOthersKeepTheirPixels) {
    // Same size and container as half.jpg but different content, so pixels left over from one
    // would show up in the other.
    std::string other = sDir->path() + "/other.jpg";
    ASSERT_TRUE(
        tavro::test::ffmpeg({"-f", "lavfi", "-i", "color=c=green:s=1000x1000", "-vf",
                             "drawbox=x=0:y=0:w=1000:h=300:color=yellow:t=fill", "-frames:v", "1"},
                            other));
    // The order matters: the WebP picture comes straight after the full-range JPEG of the same
    // size. A new entry needs the loop bound below changed too.
    const std::string files[] = {file("jpg"), file("webp"), other, file("png")};
    std::vector<std::string> first;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(files[i]);
            PixelHolder holder;
            ASSERT_EQ(1, BitmapFactory::decodeFile(&holder, files[i].c_str(), 219, 219));
            std::string pixels(reinterpret_cast<const char*>(holder.pixels), 219 * 219 * 4);
            // Round 0 records the reference pixels and rounds 1 and 2 compare with them. first[i]
            // matches files[i] because a failed decode ends the test before anything is pushed.
            if (round == 0)
                first.push_back(pixels);
            else
                EXPECT_TRUE(pixels == first[i]);
            // This picture is green and yellow, so the red and blue checks below do not apply to
            // it; its bytes have been compared already.
            if (files[i] == other) continue;
            uint32_t left = holder.pixels[100 * 219 + 40];
            uint32_t right = holder.pixels[100 * 219 + 180];
            // The bounds are tight to catch a wrong colour range. Limited-range BT.601 red is
            // about Y 81, Cb 90, Cr 240; read as full range it gives red 81 + 1.402 * 112 = 238
            // and blue 81 - 1.772 * 38 = 14, which fails both checks.
            EXPECT_GE(red(left), 250);
            EXPECT_LE(blue(left), 5);
            EXPECT_GE(blue(right), 250);
            EXPECT_LE(red(right), 5);
        }
    }
}

TEST_F(PictureFiles, FailuresEmptyTheHolder) {
    std::string png = tavro::test::readFile(file("png"));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(png.data());
    PixelHolder holder;
    // Puts a 4 × 4 picture in the holder before a failing call, so that isEmpty() afterwards shows
    // that the call cleared it, not that it was never filled. ASSERT_EQ needs a function returning
    // void, and on failure it leaves just this lambda.
    auto refill = [&] {
        ASSERT_EQ(1, BitmapFactory::decodeMemory(&holder, bytes, png.size(), 4, 4));
    };

    refill();
    EXPECT_EQ(0, BitmapFactory::decodeFile(&holder, nullptr, 10, 10));
    EXPECT_TRUE(holder.isEmpty());
    refill();
    // This is the text glibc's printf writes for a null string; as a path it must fail like any
    // missing file.
    EXPECT_EQ(0, BitmapFactory::decodeFile(&holder, "(null)", 10, 10));
    EXPECT_TRUE(holder.isEmpty());
    refill();
    EXPECT_EQ(0, BitmapFactory::decodeFile(&holder, "/no/such/file.jpg", 10, 10));
    EXPECT_TRUE(holder.isEmpty());
    refill();
    // The data starts as a real PNG but stops early: a partly decoded picture counts as a failure.
    EXPECT_EQ(0, BitmapFactory::decodeMemory(&holder, bytes, png.size() / 3, 10, 10));
    EXPECT_TRUE(holder.isEmpty());
    refill();
    // The picture is good here; the target width of zero is what must be refused.
    EXPECT_EQ(0, BitmapFactory::decodeMemory(&holder, bytes, png.size(), 0, 10));
    EXPECT_TRUE(holder.isEmpty());
    refill();
    const uint8_t text[] = "this is not a picture at all, just words";
    EXPECT_EQ(0, BitmapFactory::decodeMemory(&holder, text, sizeof(text), 10, 10));
    EXPECT_TRUE(holder.isEmpty());
    EXPECT_EQ(0, holder.width);
}

TEST_F(PictureFiles, HugeClaimedSizeIsRefused) {
    std::string png = tavro::test::readFile(file("png"));
    // 33 bytes cover the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13, CRC
    // 4. All the patches below stay inside them.
    ASSERT_GT(png.size(), 33u);
    // IHDR starts at byte 8: length, "IHDR", width, height, ...; fix its CRC after patching.
    auto put32 = [&](size_t at, uint32_t v) {
        // PNG numbers are big-endian: 60000 is 0xEA60 and is stored as 00 00 EA 60.
        for (int i = 0; i < 4; i++) png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, 60000);
    put32(20, 60000);
    // The CRC covers the chunk type and its 13 data bytes, 17 in all from byte 12. It has to be
    // right, or the decoder could refuse the file for its checksum and the size limit would go
    // untested.
    uint32_t crc = av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xFFFFFFFFu,
                          reinterpret_cast<const uint8_t*>(png.data()) + 12, 17) ^
                   0xFFFFFFFFu;
    put32(29, crc);
    PixelHolder holder;
    EXPECT_EQ(0, BitmapFactory::decodeMemory(&holder, reinterpret_cast<const uint8_t*>(png.data()),
                                             png.size(), 220, 350));
    EXPECT_TRUE(holder.isEmpty());
}

TEST(CoverCache, RoundTripAndStretch) {
    TempRoot root;
    tavro::test::makeDirs(root.at("/data/.album_img"));
    uint32_t pixels[219 * 219];
    // Columns 0 to 109 are red and 110 to 218 blue.
    for (int i = 0; i < 219 * 219; i++) pixels[i] = (i % 219) < 110 ? 0xFF0000FFu : 0xFFFF0000u;
    ASSERT_EQ(1, BitmapFactory::writeRawImage("/data/.album_img/ABC", pixels, 219, 219));
    // 219 * 219 * 4 = 191844 bytes of pixels after an 8-byte header of width and height.
    EXPECT_EQ(191852u, tavro::test::readFile(root.at("/data/.album_img/ABC")).size());

    PixelHolder same, small;
    ASSERT_EQ(1, BitmapFactory::loadRawImage(&same, "/data/.album_img/ABC", 219, 219));
    // At the stored size the pixels must come back bit for bit, with no resampling.
    EXPECT_EQ(0, memcmp(same.pixels, pixels, sizeof(pixels)));
    ASSERT_EQ(1, BitmapFactory::loadRawImage(&small, "/data/.album_img/ABC", 91, 91));
    EXPECT_EQ(91, small.width);
    // Scaled to 91 columns the edge falls near 110 * 91 / 219 = 45.7, so columns 10 and 80 are
    // well inside their halves.
    EXPECT_GT(red(small.pixels[45 * 91 + 10]), 200);
    EXPECT_GT(blue(small.pixels[45 * 91 + 80]), 200);
}

TEST(CoverCache, WritersOfOnePictureNeverSpoilEachOther) {
    TempRoot root;
    tavro::test::makeDirs(root.at("/data/.album_img"));
    std::vector<uint32_t> a(219 * 219, 0xFF0000FFu), b(219 * 219, 0xFFFF0000u);
    std::atomic<int> failures{0};
    // Runs on both threads at once, so failures are counted in an atomic and checked after the
    // joins.
    auto write = [&](const std::vector<uint32_t>& pixels) {
        for (int i = 0; i < 40; i++)
            if (BitmapFactory::writeRawImage("/data/.album_img/SAME", pixels.data(), 219, 219) != 1)
                ++failures;
    };
    std::thread one(write, std::cref(a)), two(write, std::cref(b));
    one.join();
    two.join();
    EXPECT_EQ(0, failures.load());
    PixelHolder read;
    ASSERT_EQ(1, BitmapFactory::loadRawImage(&read, "/data/.album_img/SAME", 219, 219));
    // Either writer may finish last. The first pixel tells which one did, and the rest must then
    // match that solid colour, so a file mixing both pictures fails.
    const std::vector<uint32_t>& won = read.pixels[0] == a[0] ? a : b;
    EXPECT_EQ(0, memcmp(read.pixels, won.data(), won.size() * 4));
    // No temporary is left behind.
    std::vector<std::string> names;
    if (DIR* d = opendir(root.at("/data/.album_img").c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(std::vector<std::string>{"SAME"}, names);
}

TEST(CoverCache, LyingHeadersAreRefused) {
    TempRoot root;
    // The claimed sizes disagree with the pixel bytes that follow: "short" lacks a single byte,
    // and "overflow" claims 0x40000000 * 4 pixels, which is 2^32 and becomes 0 in 32-bit
    // arithmetic, so an unwidened check would accept its 64 bytes.
    struct Case {
        const char* name;
        uint32_t width, height;
        size_t pixelBytes;
    } cases[] = {
        {"absurd", 60000, 60000, 16},
        {"short", 219, 219, 219 * 219 * 4 - 1},
        {"zero", 0, 219, 0},
        {"overflow", 0x40000000, 4, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content(8 + c.pixelBytes, '\x7f');
        // The cache header is little-endian, width first and then height, unlike the PNG header
        // patched above.
        for (int i = 0; i < 4; i++) {
            content[i] = char(c.width >> (8 * i));
            content[4 + i] = char(c.height >> (8 * i));
        }
        tavro::test::writeFile(root.at(std::string("/") + c.name), content);
        PixelHolder holder;
        EXPECT_EQ(
            0, BitmapFactory::loadRawImage(&holder, (std::string("/") + c.name).c_str(), 91, 91));
        EXPECT_TRUE(holder.isEmpty());
        // The same bytes go in through memory, so both ways of loading have to check the header.
        EXPECT_EQ(0, BitmapFactory::loadRawMemory(&holder,
                                                  reinterpret_cast<const uint8_t*>(content.data()),
                                                  content.size(), 91, 91));
    }
    PixelHolder holder;
    EXPECT_EQ(0, BitmapFactory::loadRawImage(&holder, "/missing", 91, 91));
}

namespace {

// Pixels whose last byte is the last one before a page that may not be read, so a read past
// them faults (the scaler is not instrumented by the sanitizers).
class GuardedPixels {
public:
    GuardedPixels(int width, int height) {
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_t bytes = size_t(width) * height * 4;
        // Rounds the pixels up to whole pages and adds one guard page. With 4096-byte pages, 219 ×
        // 219 takes 191844 bytes, so 47 pages plus the guard, 196608 in all.
        mLength = (bytes + page - 1) / page * page + page;
        void* map =
            mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On failure both pointers stay null: pixels() returns null, which the caller must check,
        // and the destructor unmaps nothing.
        if (map == MAP_FAILED) return;
        mMap = static_cast<uint8_t*>(map);
        mprotect(mMap + mLength - page, page, PROT_NONE);
        // The pixels are pushed against the guard page, at offset 192512 - 191844 = 668 in the
        // example above. Starting them at the front of the mapping would leave slack in which an
        // overread goes unnoticed. The byte count is a multiple of 4, so the pointer stays
        // aligned.
        mPixels = reinterpret_cast<uint32_t*>(mMap + mLength - page - bytes);
        for (size_t i = 0; i < size_t(width) * height; i++)
            mPixels[i] = (i % size_t(width)) < size_t(width) / 2 ? 0xFF0000FFu : 0xFFFF0000u;
    }
    ~GuardedPixels() {
        if (mMap) munmap(mMap, mLength);
    }
    const uint32_t* pixels() const { return mPixels; }

private:
    uint8_t* mMap = nullptr;
    size_t mLength = 0;
    uint32_t* mPixels = nullptr;
};

}  // namespace

TEST(CoverCache, ScalingReadsNothingPastTheSourcePixels) {
    // The sizes mix strong and mild shrinking, near 1:1 and enlarging. Rows of 120 pixels are 480
    // bytes, a multiple of 16, while rows of 219 or 77 are 876 and 308 bytes and are not, which is
    // where block-wise reads tend to run over.
    struct Case {
        int side, target;
    } cases[] = {{219, 91}, {120, 91}, {300, 91}, {219, 220}, {219, 480}, {77, 91}, {219, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " to " + std::to_string(c.target));
        GuardedPixels source(c.side, c.side);
        ASSERT_NE(nullptr, source.pixels());
        PixelHolder holder;
        ASSERT_EQ(1, BitmapFactory::scalePixels(&holder, source.pixels(), c.side, c.side, c.side,
                                                c.target, c.target));
        // Samples the middle row at one eighth and seven eighths of the width. For target 13 that
        // is row 6, columns 1 and 11, either side of the edge near 6.5.
        EXPECT_GT(red(holder.pixels[c.target / 2 * c.target + c.target / 8]), 200);
        EXPECT_GT(blue(holder.pixels[c.target / 2 * c.target + c.target * 7 / 8]), 200);
    }
}
