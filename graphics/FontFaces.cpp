/*
 * Opens up to three font files as FreeType streams and turns code points into coverage bitmaps or
 * advances. Opening stops at the first failure, so the loaded faces always form a run from index
 * 0. FreeType pulls file pieces through readFont and gives the descriptor back through closeFont.
 * Each face remembers its current pixel size, which render and faceAdvance switch when needed
 * before they load a glyph.
 */
#include "graphics/FontFaces.h"

#include <errno.h>
#include <fcntl.h>
#include <ft2build.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

// The position in this list is the face number that the other methods take.
const char* const FontFaces::kDefaultPaths[FontFaces::kFaceCount] = {
    "/system/tavro/font/msyh.ttf",
    "/system/tavro/font/arial.ttf",
    "/system/tavro/font/DroidSansFallback.ttf",
};

namespace {

unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                       unsigned long count) {
    // A count of 0 is a seek: 0 answers that it succeeded.
    if (count == 0) return offset <= stream->size ? 0 : 1;
    // pread may deliver less than asked, so the loop collects pieces until count is reached. Each
    // read names its own offset, so the descriptor's position plays no part.
    unsigned long done = 0;
    while (done < count) {
        ssize_t n =
            pread(int(stream->descriptor.value), buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error ends the loop; FreeType takes the short count as a failed read.
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void closeFont(FT_Stream stream) {
    if (stream->descriptor.value >= 0) ::close(int(stream->descriptor.value));
    // The -1 turns a second close into a no-op.
    stream->descriptor.value = -1;
}

// Opens the device path as a stream FreeType reads in pieces. 0, or -1.
int openFontStream(const char* path, FT_StreamRec* stream) {
    int fd = sysOpen(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return -1;
    }
    // Zeroing leaves the base pointer null, which makes FreeType use the read callback instead of
    // memory.
    memset(stream, 0, sizeof *stream);
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->descriptor.value = fd;
    stream->read = readFont;
    stream->close = closeFont;
    return 0;
}

}  // namespace

// Frees only the record; the descriptor is closed earlier by closeFont.
void FontFaces::StreamFree::operator()(FT_StreamRec_* stream) const {
    delete stream;
}

FontFaces::~FontFaces() {
    close();
    if (mLibrary) FT_Done_FreeType(mLibrary);
    mLibrary = nullptr;
}

void FontFaces::close() {
    for (int i = 0; i < kFaceCount; i++) {
        // The face goes before its stream record, because FreeType calls the close callback
        // through that record.
        if (mFaces[i]) FT_Done_Face(mFaces[i]);  // closes its stream
        mFaces[i] = nullptr;
        mStreams[i].reset();
        mFaceSize[i] = 0;
    }
}

int FontFaces::open(const char* const paths[kFaceCount]) {
    close();
    // The library is created once and survives reopening; only the destructor ends it.
    if (mLibrary == nullptr && FT_Init_FreeType(&mLibrary) != 0) {
        mLibrary = nullptr;
        LOG_ERROR("FreeType init fail");
        return 0;
    }
    int loaded = 0;
    for (int i = 0; i < kFaceCount; i++) {
        FT_Face face = nullptr;
        std::unique_ptr<FT_StreamRec, StreamFree> stream(new FT_StreamRec);
        bool opened =
            paths != nullptr && paths[i] != nullptr && openFontStream(paths[i], stream.get()) == 0;
        FT_Open_Args args;
        memset(&args, 0, sizeof args);
        args.flags = FT_OPEN_STREAM;
        args.stream = stream.get();
        // A face that fails to open has closed its stream already.
        if (!opened || FT_Open_Face(mLibrary, &args, 0, &face) != 0) {
            LOG_ERROR("Can't open font file %s", paths && paths[i] ? paths[i] : "(null)");
            break;
        }
        // The move hands over ownership without changing the record's address, which the face
        // keeps using.
        mStreams[i] = std::move(stream);
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 16 * 64 = 1024 gives 16
        // pixels.
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        mFaces[i] = face;
        mFaceSize[i] = 16;
        mLoadFlags[i] = FT_LOAD_RENDER;
        loaded++;
    }
    return loaded;
}

bool FontFaces::isLoaded(int face) const {
    return face >= 0 && face < kFaceCount && mFaces[face] != nullptr;
}

// The face must be loaded; callers check that first. On failure the remembered size stays.
int FontFaces::setPixelSize(int face, int pixelSize) {
    if (mFaceSize[face] == pixelSize) return 1;
    if (FT_Set_Char_Size(mFaces[face], 0, pixelSize * 64, 72, 72) != 0) return 0;
    mFaceSize[face] = pixelSize;
    return 1;
}

int FontFaces::render(int face, uint32_t codePoint, int pixelSize, Rendered* out) {
    if (!isLoaded(face) || out == nullptr || !setPixelSize(face, pixelSize)) return 0;
    FT_Face f = mFaces[face];
    if (FT_Load_Char(f, codePoint, mLoadFlags[face]) != 0) return 0;
    const FT_Bitmap& bitmap = f->glyph->bitmap;
    // A glyph without ink, such as a space, skips this test and succeeds with zero size.
    if (bitmap.rows > 0 && bitmap.width > 0 &&
        (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < int(bitmap.width)))
        return 0;
    // The buffer belongs to the face's glyph slot, so the next load on this face, faceAdvance
    // included, overwrites it.
    out->buffer = bitmap.buffer;
    out->width = int(bitmap.width);
    out->rows = int(bitmap.rows);
    out->pitch = bitmap.pitch;
    out->top = pixelSize - f->glyph->bitmap_top;
    out->left = f->glyph->bitmap_left;
    return 1;
}

int FontFaces::faceAdvance(int face, uint32_t codePoint, int pixelSize) {
    if (!isLoaded(face) || !setPixelSize(face, pixelSize)) return 0;
    FT_Face f = mFaces[face];
    if (FT_Load_Char(f, codePoint, FT_LOAD_DEFAULT) != 0) return 0;
    // Adding 32 rounds 1/64 pixels to the nearest whole: 620 becomes 652 >> 6 = 10, while 600
    // becomes 9.
    return int((f->glyph->advance.x + 32) >> 6);
}

bool FontFaces::hasGlyph(int face, uint32_t codePoint) const {
    // Index 0 is FreeType's answer for a missing character.
    return isLoaded(face) && FT_Get_Char_Index(mFaces[face], codePoint) != 0;
}

}  // namespace tavro
