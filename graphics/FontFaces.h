// The three TrueType faces, opened at start-up in order; glyphs are rendered from them
// into 8-bit coverage.
#pragma once

#include <stdint.h>

#include <memory>

#include "runtime/Object.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
struct FT_StreamRec_;

namespace tavro {

class FontFaces : public Object {
public:
    static const int kFaceCount = 3;
    static const char* const kDefaultPaths[kFaceCount];

    FontFaces() = default;
    ~FontFaces() override;
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // Application thread at start-up. Opens the device paths in order (default: the three
    // system fonts) at 16 pixels; stops at the first that fails. Answers the number of
    // faces loaded. Reopening closes the earlier faces.
    int open(const char* const paths[kFaceCount] = kDefaultPaths);
    void close();
    bool isLoaded(int face) const;

    // Renders a code point at a pixel size with the face. On success points the caller at
    // FreeType's coverage rows (pitch bytes apart) and answers 1; else 0.
    struct Rendered {
        const uint8_t* buffer;
        int width;
        int rows;
        int pitch;
        int top;   // face size minus the bitmap's top
        int left;  // the bitmap's left edge from the pen position
    };
    int render(int face, uint32_t codePoint, int pixelSize, Rendered* out);
    // The face's horizontal advance in pixels at a size (the width-table tool uses it).
    int faceAdvance(int face, uint32_t codePoint, int pixelSize);
    // Whether the face has a glyph for the code point.
    bool hasGlyph(int face, uint32_t codePoint) const;

private:
    int setPixelSize(int face, int pixelSize);

    FT_Library mLibrary = nullptr;
    FT_Face mFaces[kFaceCount] = {nullptr, nullptr, nullptr};
    // Each face reads its file through one of these: pieces as FreeType asks for them,
    // not a mapping of the whole file, whose pages would stay resident as it is touched.
    struct StreamFree {
        void operator()(FT_StreamRec_* stream) const;
    };
    std::unique_ptr<FT_StreamRec_, StreamFree> mStreams[kFaceCount];
    int mFaceSize[kFaceCount] = {0, 0, 0};
    int32_t mLoadFlags[kFaceCount] = {0, 0, 0};
};

}  // namespace tavro
