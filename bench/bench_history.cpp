// The History screen's lists on a generated library of 100,000 songs (rows written
// straight into the database with their card identities and sort keys, all first met by
// one scan, an album of 12 by a later one, one song in twenty played): the ids each list
// reads when it opens, beside the songs list's own read of all songs by title; and what
// dating every song of a first scan costs (the figures' rows and their indexes made).
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>

#include "BenchRoot.h"
#include "library/MediaProvider.h"
#include "library/SongStats.h"
#include "runtime/SqlStatement.h"

using namespace tavro;

namespace {

// The last 12 songs are added apart from the rest, so the library is 99,988 songs dated 1000 and
// 12 dated 2000. One song in 20 gets play figures, which makes 5,000 played and 95,000 never
// played.
const int kSongs = 100000;
const int kNewAlbum = 12;
const int kPlayedEvery = 20;

struct Library {
    Library() : root({"/data"}) {
        gMediaProvider.initialize();
        add(0, kSongs - kNewAlbum);
        gSongStats.markSeen(1000);
        add(kSongs - kNewAlbum, kSongs);
        gSongStats.markSeen(2000);
        gMediaProvider.renewSortKeys();
        gMediaProvider.exec("BEGIN", nullptr, nullptr);
        // An update changes only rows that exist, so this has to come after the markSeen() calls
        // that make the figures' rows. Run earlier, it would match nothing and leave every song
        // unplayed.
        SqlStatement played(gMediaProvider.connection(),
                            "update songstats set plays=?1,lastplayed=?2 where cardpath=?3");
        for (int i = 0; i < kSongs; i += kPlayedEvery) {
            char cardpath[96];
            cardPath(i, cardpath, sizeof cardpath);
            // As i is a multiple of 20, only the counts 1, 41, 31, 21 and 11 occur (i = 20 gives
            // 140 % 50 + 1 = 41), about a thousand songs for each. The most played list therefore
            // meets many ties, while lastplayed differs for every song.
            played.bindInt(1, 1 + (i * 7) % 50);
            played.bindInt(2, 3000 + i);
            played.bindText(3, cardpath);
            played.step();
            played.reset();
        }
        gMediaProvider.exec("COMMIT", nullptr, nullptr);
    }
    // The database is closed before its folder is removed. The member root is destroyed only after
    // this body, so its path is still valid here.
    ~Library() {
        gMediaProvider.close();
        std::string rm = "rm -rf '" + root.path() + "/data'";
        if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove the library\n");
    }
    // Both the insert and the play update build their key here. The two must give the same text
    // for a song, or the update finds no row.
    static void cardPath(int i, char* out, size_t size) {
        snprintf(out, size, "1A2B-3C4D/Music/a%05d/song%06d.flac", i / 10, i);
    }
    // Adds songs from up to but not including to, in one transaction, so that the rows are not
    // committed one by one.
    void add(int from, int to) {
        SqlStatement insert(gMediaProvider.connection(),
                            "insert into music (path,name,name_key,title,title_key,artist,"
                            "artist_key,album,album_key,genre,md5,track,disc_num,cardpath) "
                            "values (?1,?2,?2,?3,lower(?3),'Artist','artist',?4,lower(?4),"
                            "'Rock',?5,?6,1,?7)");
        gMediaProvider.exec("BEGIN", nullptr, nullptr);
        for (int i = from; i < to; ++i) {
            char path[96], name[32], title[48], album[24], md5[40], cardpath[96];
            snprintf(name, sizeof name, "song%06d.flac", i);
            snprintf(path, sizeof path, "/mnt/firstsd/Music/a%05d/%s", i / 10, name);
            // 31 shares no factor with 100,000, so each number occurs once and title order differs
            // from insertion order: song 1 becomes "A song 000031", song 3 "The song 000093". The
            // products stay below the range of int for 100,000 songs; a much larger kSongs would
            // overflow i * 7919.
            snprintf(title, sizeof title, "%s song %06d", (i * 7919) % 3 ? "A" : "The",
                     i * 31 % kSongs);
            snprintf(album, sizeof album, "Album %05d", i / 10);
            snprintf(md5, sizeof md5, "%032d", i);
            cardPath(i, cardpath, sizeof cardpath);
            insert.bindText(1, path);
            insert.bindText(2, name);
            insert.bindText(3, title);
            insert.bindText(4, album);
            insert.bindText(5, md5);
            insert.bindInt(6, i % 10 + 1);
            insert.bindText(7, cardpath);
            insert.step();
            insert.reset();
        }
        gMediaProvider.exec("COMMIT", nullptr, nullptr);
    }
    BenchRoot root;
};

// Built on the first call and shared by all cases here, so whatever changes the tables must put
// them back.
Library& library() {
    static Library l;
    return l;
}

enum List { SONGS_BY_NAME, RECENTLY_ADDED, MOST_PLAYED, NEVER_PLAYED };

int readList(int list, IntArray* ids) {
    switch (list) {
        case RECENTLY_ADDED:
            return gSongStats.recentlyAddedIds(ids);
        case MOST_PLAYED:
            return gSongStats.mostPlayedIds(ids);
        case NEVER_PLAYED:
            return gSongStats.neverPlayedIds(ids);
        default:
            return gMediaProvider.querySongIds(ids, MusicFilter(), SONGS_BY_TITLE);
    }
}

// The library is made before the timed loop. Each pass starts with an empty array, so growing it
// is part of the figure.
void BM_ListIds(benchmark::State& state, int list) {
    library();
    int n = 0;
    for (auto _ : state) {
        IntArray ids;
        n = readList(list, &ids);
    }
    state.counters["rows"] = n;
}
BENCHMARK_CAPTURE(BM_ListIds, songs_by_title, SONGS_BY_NAME)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListIds, recently_added, RECENTLY_ADDED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListIds, most_played, MOST_PLAYED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListIds, never_played, NEVER_PLAYED)->Unit(benchmark::kMillisecond);

void BM_FirstScanDatesEverySong(benchmark::State& state) {
    library();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The figures are set aside in a temporary table and emptied, so that markSeen() meets
        // every song as new on each pass.
        gMediaProvider.exec(
            "BEGIN;CREATE TEMP TABLE kept AS SELECT * FROM songstats;"
            "DELETE FROM songstats;COMMIT;",
            nullptr, nullptr);
        state.ResumeTiming();
        n = gSongStats.markSeen(1000);
        state.PauseTiming();
        // Deletes the rows markSeen() just made before the saved ones return. The temporary table
        // must go too, or creating it in the next pass would fail.
        gMediaProvider.exec(
            "BEGIN;DELETE FROM songstats;INSERT INTO songstats SELECT * FROM kept;"
            "DROP TABLE kept;COMMIT;",
            nullptr, nullptr);
        state.ResumeTiming();
    }
    state.counters["songs"] = n;
}
// The count is fixed because the copying out and back is not timed, and a count chosen from the
// timed part alone could make the run long.
BENCHMARK(BM_FirstScanDatesEverySong)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
