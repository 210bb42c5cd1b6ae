// The screens as the tests photograph them, kept as one digest per picture in
// tests/looks/<book>.txt, so that a tidy of the drawing code shows it moved no pixel.
// A picture whose digest differs from the recorded one fails; one with no recorded digest
// passes and is listed, so a new screen needs no reference before it is recorded.
// After an intended change of the looks, record again (from build-test):
//   TAVRO_LOOKS_RECORD=1 ctest -R 'Looks\.'
// Every picture and a contact sheet of the book land in build-test/tests/looks/.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace tavro {
namespace test {

// A rectangle left out of a digest (a figure the host gives, such as free card space).
struct LookMask {
    int left, top, right, bottom;
};

class LookBook {
public:
    explicit LookBook(const std::string& book);
    LookBook(const LookBook&) = delete;
    LookBook& operator=(const LookBook&) = delete;

    // Compares (or, recording, keeps) one picture of width × height 0xAABBGGRR words;
    // alpha is ignored. A changed picture is a test failure naming the file it was saved to.
    void take(const std::string& look, const uint32_t* pixels, int width, int height,
              const std::vector<LookMask>& masks = {});
    // Writes the contact sheet, and the reference when recording.
    void finish();

    // The folder the pictures are saved in.
    std::string folder() const;
    int compared() const { return mCompared; }
    int same() const { return mSame; }

private:
    struct Shot {
        std::string name;
        std::vector<uint32_t> thumb;
    };

    std::string mBook;
    std::map<std::string, std::string> mRecorded;
    std::map<std::string, std::string> mTaken;
    std::vector<std::string> mOrder;
    std::vector<Shot> mShots;
    bool mRecording = false;
    int mCompared = 0;
    int mSame = 0;
};

// FNV-1a over the colour bytes of the pixels, masks blanked; as 16 hex digits.
std::string lookDigest(const uint32_t* pixels, int width, int height,
                       const std::vector<LookMask>& masks);

}  // namespace test
}  // namespace tavro
