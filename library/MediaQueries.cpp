// The library lists the browser shows: all songs in one statement ordered by their stored
// sort keys, a group's songs through MediaGroups.cpp, rows by ids and disc numbers.
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "library/MediaProvider.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

namespace {

// By SongOrder; _id last, so that equal keys keep table order. The byte keys order rows
// whose sort keys are still to be made (renewSortKeys).
const char* const kSongOrders[] = {
    " order by title_order,title_key,_id",   " order by album_order,album_key,_id",
    " order by artist_order,artist_key,_id", " order by times,_id",
    " order by disc_num,track,name_key,_id", " order by disc_num,track,title_key,_id",
};

// Every song, in the order (an order outside SongOrder: table order).
std::string songQuery(const char* columns, int order) {
    std::string sql = std::string("select ") + columns + " from music";
    if (order >= 0 && order < int(sizeof kSongOrders / sizeof kSongOrders[0]))
        sql += kSongOrders[order];
    return sql;
}

int collectIds(sqlite3* db, const std::string& sql, IntArray* out) {
    if (db == nullptr || out == nullptr) return 0;
    SqlStatement stmt(db, sql.c_str());
    if (!stmt.ok()) return 0;
    int n = 0;
    while (stmt.step() == SQLITE_ROW) {
        out->add(stmt.columnInt(0));
        ++n;
    }
    return n;
}

int collectRows(sqlite3* db, const std::string& sql, MusicArray* out) {
    if (db == nullptr || out == nullptr) return 0;
    SqlStatement stmt(db, sql.c_str());
    if (!stmt.ok()) return 0;
    return appendRows(stmt, out);
}

bool narrowed(const MusicFilter& f) {
    return f.genre != nullptr || f.artist != nullptr || f.album != nullptr ||
           f.albumArtist != nullptr;
}

}  // namespace

int mediaprovider::querySongIds(IntArray* out, const MusicFilter& filter, int order) {
    // A group's songs are found among their several values; all songs in one statement.
    if (narrowed(filter)) return filteredSongIds(out, filter, order);
    std::string q = songQuery("_id", order);
    MutexGuard guard(mLock);
    return collectIds(mDb, q, out);
}

int mediaprovider::cueTrackEnd(const char* path, int cueStart) {
    if (path == nullptr) return -2;
    MutexGuard guard(mLock);
    if (!mDb.isOpen()) return -2;
    SqlStatement stmt(mDb,
                      "select count(*), min(case when cuestart > ?2 then cuestart end) from music "
                      "where path = ?1 and iscue = 1");
    if (!stmt.ok()) return -2;
    stmt.bindText(1, path);
    stmt.bindInt(2, cueStart);
    if (stmt.step() != SQLITE_ROW || stmt.columnInt(0) == 0) return -2;
    return stmt.columnText(1) != nullptr ? stmt.columnInt(1) : -1;
}

int mediaprovider::querySongs(MusicArray* out, const MusicFilter& filter, int order) {
    if (narrowed(filter)) {
        IntArray ids;
        filteredSongIds(&ids, filter, order);
        return queryMusicByIds(ids, out);
    }
    std::string q = songQuery("*", order);
    MutexGuard guard(mLock);
    return collectRows(mDb, q, out);
}

int mediaprovider::queryDiscNumbers(std::unordered_map<int, int>* out) {
    if (mDb == nullptr || out == nullptr) return 0;
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, "select _id,disc_num from music");
    if (!stmt.ok()) return 0;
    int added = 0;
    while (stmt.step() == SQLITE_ROW) {
        (*out)[stmt.columnInt(0)] = stmt.columnInt(1);
        ++added;
    }
    return added;
}

int mediaprovider::queryMusicByIds(const IntArray& ids, MusicArray* out) {
    if (mDb == nullptr || out == nullptr || ids.count() == 0) return 0;
    // Read in slices of bound ids, then put back into the caller's order.
    const int kSlice = 500;
    std::unordered_map<int32_t, MediaInfo> rows;
    rows.reserve(size_t(ids.count()));
    {
        MutexGuard guard(mLock);
        for (int start = 0; start < ids.count(); start += kSlice) {
            int n = ids.count() - start < kSlice ? ids.count() - start : kSlice;
            std::string sql = "select * from music where _id in (?";
            for (int i = 1; i < n; ++i) sql += ",?";
            sql += ")";
            SqlStatement stmt(mDb, sql.c_str());
            if (!stmt.ok()) return 0;
            for (int i = 0; i < n; ++i) stmt.bindInt(i + 1, ids.get(start + i));
            while (stmt.step() == SQLITE_ROW) {
                MediaInfo info;
                rowFromStatement(stmt, &info);
                int32_t id = info._id;
                rows[id] = std::move(info);
            }
        }
    }
    int added = 0;
    for (int i = 0; i < ids.count(); ++i) {
        auto it = rows.find(ids.get(i));
        if (it == rows.end()) continue;
        out->add(it->second);
        ++added;
    }
    return added;
}

}  // namespace tavro
