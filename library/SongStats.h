// What the user does with each song, in a table of its own (songstats) beside the music
// table: plays, skips, the last play, the date the library first met the song and, for a
// long song, its own place. A song is named by its card identity (the cardpath column)
// and its track (cue start, or kWholeFile), so rescans, slot moves and a card that goes
// and comes back keep it all. Rows of songs no longer in the library stay: the song may
// come back.
//
// Every operation may run on any thread: each takes the provider's lock (never call one
// with it held) and blocks on SQLite. Without a connection they answer -1 or nothing.
#pragma once

#include <stdint.h>

#include <unordered_map>

#include "library/MediaTypes.h"
#include "runtime/Object.h"

namespace tavro {

class mediaprovider;

// The figures kept for one song.
struct SongFigures {
    int32_t plays = 0;
    int32_t skips = 0;
    int64_t lastPlayed = 0;  // seconds since the epoch, 0: never
    int64_t firstSeen = 0;   // 0: not met by a scan yet
    int32_t place = 0;       // ms into the file, 0: none
};

class SongStats : public Object {
public:
    static const int32_t kWholeFile = -1;

    // library: the provider whose connection holds the table (null: gMediaProvider).
    explicit SongStats(mediaprovider* library = nullptr) : mLibrary(library) {}

    // Caller holds the provider's lock (the library's open). Creates the table.
    static void createTable(mediaprovider& library);

    // A song heard long enough to count / passed over before that, at the time now.
    // Songs without a card identity (rows of earlier builds before their rescan) are
    // not counted. 0 or -1.
    int notePlay(const MediaInfo& song, int64_t now);
    int noteSkip(const MediaInfo& song);
    // A long song's place (ms into the file; 0 forgets it). 0 or -1.
    int setPlace(const MediaInfo& song, int32_t placeMs);
    // The song's figures; 1 when it has a row, else 0 (out untouched).
    int figuresOf(const MediaInfo& song, SongFigures* out);
    // Every library song without a first-seen date gets now (after a scan). Answers the
    // songs dated, or -1.
    int markSeen(int64_t now);

    // Play counts of the library's songs by id (songs never played are absent).
    int playCounts(std::unordered_map<int, int>* out);
    // Library lists, ids appended: first seen newest first (a scan's songs by card and
    // path, songs a scan has not dated yet left out, rows without a card identity last);
    // by play count, most first (then the latest play); songs never played, in the songs
    // list's order by title. Answers the ids appended.
    int recentlyAddedIds(IntArray* out);
    int mostPlayedIds(IntArray* out);
    int neverPlayedIds(IntArray* out);

private:
    mediaprovider& library();
    int bumpLocked(const MediaInfo& song, const char* sql, int64_t value);
    int playedIds(IntArray* out);

    mediaprovider* mLibrary;
};

// The statistics of the one music library.
extern SongStats gSongStats;

}  // namespace tavro
