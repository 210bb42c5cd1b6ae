// The per-card companion of one scan: a working copy of an empty music table that is
// left on the card as .audio_data/audio.db, with an album_img folder beside it.
#pragma once

#include <stdint.h>

#include "runtime/Object.h"
#include "runtime/SqlStatement.h"

namespace tavro {

class SdcardAudioData : public Object {
public:
    static const int kRootSize = 17;  // card root: at most 16 characters

    // Scanner thread; blocks on file I/O. Derives the card root from the scanned path
    // and opens a fresh working copy /data/tavro-ex.db.
    explicit SdcardAudioData(const char* scannedPath);
    ~SdcardAudioData() override = default;
    SdcardAudioData(const SdcardAudioData&) = delete;
    SdcardAudioData& operator=(const SdcardAudioData&) = delete;

    // Closes the working copy. Safe to call twice.
    void closeCopy();
    // End of the scan: copies the working copy onto the card when it has none yet, and
    // makes the card's album_img folder.
    void copyData();

    // The card root of a scanned path: cut before its third '/', at most 16 characters,
    // A-Z lowered. out holds kRootSize bytes.
    static void cardRoot(const char* path, char* out);

    SqlDatabase mDb;
    char mRoot[kRootSize] = {0};
    char mCopyPath[64] = {0};
    char mCopyFolder[64] = {0};
    char mPath[1024] = {0};
    uint8_t isSdcard = 0;
    uint8_t existBack = 0;
    int32_t insertItemCount = 0;
    int32_t mProgressBase = 0;

private:
    void albumImageBack();
};

}  // namespace tavro
