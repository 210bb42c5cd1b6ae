#include "library/SongStats.h"

#include <unordered_set>

#include "library/MediaProvider.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

SongStats gSongStats;

namespace {

const char* const kCreate =
    "CREATE TABLE IF NOT EXISTS songstats(cardpath TEXT NOT NULL,track INTEGER NOT NULL,"
    "plays INTEGER NOT NULL DEFAULT 0,skips INTEGER NOT NULL DEFAULT 0,lastplayed INTEGER,"
    "firstseen INTEGER,place INTEGER,PRIMARY KEY(cardpath,track));"
    // Recently added read in its order, without sorting the whole library.
    "CREATE INDEX IF NOT EXISTS songstats_seen ON songstats(firstseen DESC,cardpath,track);";

// A music row and its figures: the same identity and the same track.
#define STATS_OF_ROW \
    "s.cardpath=m.cardpath and s.track=(case when m.iscue=1 then m.cuestart else -1 end)"

// One figure of the song with id ?1 and track ?2 set or raised (?3 the value); the row
// is made when the song has none.
const char* const kPlay =
    "insert into songstats(cardpath,track,plays,lastplayed) select cardpath,?2,1,?3 from "
    "music where _id=?1 and cardpath is not null on conflict(cardpath,track) do update set "
    "plays=plays+1,lastplayed=?3";
const char* const kSkip =
    "insert into songstats(cardpath,track,skips) select cardpath,?2,1 from music where "
    "_id=?1 and cardpath is not null on conflict(cardpath,track) do update set skips=skips+1";
const char* const kPlace =
    "insert into songstats(cardpath,track,place) select cardpath,?2,?3 from music where "
    "_id=?1 and cardpath is not null on conflict(cardpath,track) do update set place=?3";

int32_t trackOf(const MediaInfo& song) {
    return song.iscue == 1 ? song.cuestart : SongStats::kWholeFile;
}

}  // namespace

void SongStats::createTable(mediaprovider& library) {
    library.exec(kCreate, nullptr, nullptr);
}

mediaprovider& SongStats::library() {
    return mLibrary != nullptr ? *mLibrary : gMediaProvider;
}

int SongStats::bumpLocked(const MediaInfo& song, const char* sql, int64_t value) {
    SqlStatement stmt(library().connection(), sql);
    stmt.bindInt(1, song._id);
    stmt.bindInt(2, trackOf(song));
    stmt.bindInt(3, value);
    if (!stmt.ok() || stmt.step() != SQLITE_DONE) {
        LOG_ERROR("song figures of %d not stored", song._id);
        return -1;
    }
    return 0;
}

int SongStats::notePlay(const MediaInfo& song, int64_t now) {
    if (!library().isOpen()) return -1;
    MutexGuard guard(library().lock());
    return bumpLocked(song, kPlay, now);
}

int SongStats::noteSkip(const MediaInfo& song) {
    if (!library().isOpen()) return -1;
    MutexGuard guard(library().lock());
    return bumpLocked(song, kSkip, 0);
}

int SongStats::setPlace(const MediaInfo& song, int32_t placeMs) {
    if (!library().isOpen()) return -1;
    MutexGuard guard(library().lock());
    return bumpLocked(song, kPlace, placeMs > 0 ? placeMs : 0);
}

int SongStats::figuresOf(const MediaInfo& song, SongFigures* out) {
    if (!library().isOpen() || out == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(),
                      "select s.plays,s.skips,s.lastplayed,s.firstseen,s.place from songstats s,"
                      "music m where m._id=?1 and " STATS_OF_ROW);
    stmt.bindInt(1, song._id);
    if (!stmt.ok() || stmt.step() != SQLITE_ROW) return 0;
    out->plays = stmt.columnInt(0);
    out->skips = stmt.columnInt(1);
    out->lastPlayed = sqlite3_column_int64(stmt.get(), 2);
    out->firstSeen = sqlite3_column_int64(stmt.get(), 3);
    out->place = stmt.columnInt(4);
    return 1;
}

int SongStats::markSeen(int64_t now) {
    if (!library().isOpen()) return -1;
    MutexGuard guard(library().lock());
    sqlite3* db = library().connection();
    // Songs played before a scan dated them, then songs with no row yet.
    SqlStatement dated(db,
                       "update songstats set firstseen=?1 where firstseen is null and exists "
                       "(select 1 from music m where m.cardpath=songstats.cardpath and "
                       "songstats.track=(case when m.iscue=1 then m.cuestart else -1 end))");
    dated.bindInt(1, now);
    if (!dated.ok() || dated.step() != SQLITE_DONE) return -1;
    int n = sqlite3_changes(db);
    SqlStatement added(db,
                       "insert or ignore into songstats(cardpath,track,firstseen) select "
                       "cardpath,(case when iscue=1 then cuestart else -1 end),?1 from music "
                       "where cardpath is not null");
    added.bindInt(1, now);
    if (!added.ok() || added.step() != SQLITE_DONE) return -1;
    return n + sqlite3_changes(db);
}

int SongStats::playCounts(std::unordered_map<int, int>* out) {
    if (!library().isOpen() || out == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(
        library().connection(),
        "select m._id,s.plays from music m,songstats s where s.plays>0 and " STATS_OF_ROW);
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        (*out)[stmt.columnInt(0)] = stmt.columnInt(1);
        ++n;
    }
    return n;
}

// The figures drive (cross join: SQLite keeps that order) and each row finds its song by
// its identity: recently added comes in its index's order, the played are few.
int SongStats::recentlyAddedIds(IntArray* out) {
    if (out == nullptr) return 0;
    int n = library().queryIdsBySql(
        out, "select m._id from songstats s cross join music m on " STATS_OF_ROW
             " where s.firstseen is not null order by s.firstseen desc,s.cardpath,s.track");
    // Rows of earlier builds, without a card identity until their rescan, come last.
    return n + library().queryIdsBySql(
                   out, "select _id from music where cardpath is null order by path,cuestart");
}

int SongStats::playedIds(IntArray* out) {
    return library().queryIdsBySql(
        out, "select m._id from songstats s cross join music m on " STATS_OF_ROW
             " where s.plays>0 order by s.plays desc,s.lastplayed desc,m._id");
}

int SongStats::mostPlayedIds(IntArray* out) {
    return out != nullptr ? playedIds(out) : 0;
}

int SongStats::neverPlayedIds(IntArray* out) {
    if (out == nullptr) return 0;
    // The songs list's own order, less the few played: one sort, as that list has.
    IntArray played, all;
    playedIds(&played);
    std::unordered_set<int> skip;
    for (int i = 0; i < played.count(); ++i) skip.insert(played.get(i));
    library().querySongIds(&all, MusicFilter(), SONGS_BY_TITLE);
    int n = 0;
    for (int i = 0; i < all.count(); ++i) {
        if (skip.count(all.get(i)) != 0) continue;
        out->add(all.get(i));
        ++n;
    }
    return n;
}

}  // namespace tavro
