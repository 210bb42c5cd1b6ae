// Cue sheets: an album stored as one audio file with a sheet beside it becomes one row
// per track.
#pragma once

#include <stdint.h>

#include <vector>

#include "runtime/Object.h"

namespace tavro {

class CursorItem;
class MediaInfo;
class mediaprovider;

class CCue : public Object {
public:
    static const int kMaxTracks = 128;
    // A sheet of this many bytes or more is refused.
    static const int kMaxSheetBytes = 10000;
    static const int kTextSize = 256;

    struct Track {
        int32_t start = 0;   // ms
        int32_t length = 0;  // ms; the last track's is 0 (its file decides)
        char title[kTextSize] = {0};
        char performer[kTextSize] = {0};
    };

    CCue() = default;
    ~CCue() override;

    // Any thread (the caller holds the provider's lock). Reads and parses a sheet at a
    // device path. Answers 0, or -1 when it cannot be read whole or is too long.
    int songs_parser(const char* devicePath);
    // Parses sheet text already in memory (at most kMaxSheetBytes - 1 bytes). Answers
    // 0, or -1 when the text is too long.
    int parseText(const char* text, int length);

    int getTotal() const { return m_total_song; }
    // Null outside the table.
    const Track* getTrack(int index);

    int m_total_song = 0;

private:
    bool parseTrack(int begin, int end, Track* out);

    char mText[kMaxSheetBytes] = {0};
    int mLength = 0;
    int mLastAsked = -1;
    Track mTracks[kMaxTracks];
};

// Scanner threads. Inserts the tracks of the sheet into the provider; answers 1 when at
// least one track was inserted, else 0 (the file is then inserted as one row).
// With tracks (the ids of the tracks stored), the file's earlier tracks are re-read in
// place; without, every track is inserted.
int loadCueFile(mediaprovider* provider, const char* sheetPath, const MediaInfo& file,
                std::vector<int>* tracks = nullptr);

// The scanner's cue step for an analysed file: reads sheetPath, the sheet the walk found
// beside it (null or empty: none, nothing is looked up). Answers 1 when tracks were
// inserted in place of the file's row.
int offerCueSheet(mediaprovider* provider, const CursorItem& item, const char* sheetPath,
                  std::vector<int>* tracks = nullptr);

}  // namespace tavro
