// The library lists the browser shows: songs, albums, artists and genres narrowed by the
// group the user opened. Every value that comes from a tag or a folder name is bound.
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "library/MediaProvider.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

namespace {

const char* const kMissing = "(null)";

// A statement's text with its bound values, in position order.
struct BoundQuery {
    std::string sql;
    std::vector<const char*> values;
};

// " where ..." for the filter's set values. A missing tag reads as "(null)" whether the row
// holds that text or NULL (cue tracks and older rows), so both must match it.
void appendFilter(BoundQuery* q, const MusicFilter& f) {
    const struct {
        const char* column;
        const char* value;
    } parts[] = {{"genre", f.genre}, {"artist", f.artist}, {"album", f.album}};
    bool first = true;
    for (const auto& p : parts) {
        if (p.value == nullptr) continue;
        q->sql += first ? " where " : " and ";
        first = false;
        q->values.push_back(p.value);
        if (strcmp(p.value, kMissing) == 0) {
            q->sql += std::string("(") + p.column + "=? or " + p.column + " is null)";
        } else {
            q->sql += std::string(p.column) + "=?";
        }
    }
}

// By SongOrder; _id last, so that equal keys keep table order.
const char* const kSongOrders[] = {
    " order by title_key,_id",
    " order by album_key,_id",
    " order by artist_key,_id",
    " order by times,_id",
    " order by disc_num,track,name_key,_id",
    " order by disc_num,track,title_key,_id",
};

// By MusicGroup: one group per value, NULL and "(null)" together (they read back alike).
const char* const kGroups[] = {
    " group by ifnull(album,'(null)') order by album_key",
    " group by ifnull(artist,'(null)') order by artist_key",
    " group by ifnull(genre,'(null)')",
};

void appendSongOrder(BoundQuery* q, int order) {
    if (order >= 0 && order < int(sizeof kSongOrders / sizeof kSongOrders[0]))
        q->sql += kSongOrders[order];
}

void appendGroup(BoundQuery* q, int group) {
    q->sql += kGroups[group >= 0 && group < 3 ? group : GROUP_ALBUM];
}

BoundQuery songQuery(const char* columns, const MusicFilter& filter, int order) {
    BoundQuery q;
    q.sql = std::string("select ") + columns + " from music";
    appendFilter(&q, filter);
    appendSongOrder(&q, order);
    return q;
}

BoundQuery groupQuery(const char* columns, int group, const MusicFilter& filter) {
    BoundQuery q;
    q.sql = std::string("select ") + columns + " from music";
    appendFilter(&q, filter);
    appendGroup(&q, group);
    return q;
}

void bindAll(SqlStatement& stmt, const BoundQuery& q) {
    for (size_t i = 0; i < q.values.size(); ++i) stmt.bindText(int(i) + 1, q.values[i]);
}

int collectIds(sqlite3* db, const BoundQuery& q, IntArray* out) {
    if (db == nullptr || out == nullptr) return 0;
    SqlStatement stmt(db, q.sql.c_str());
    if (!stmt.ok()) return 0;
    bindAll(stmt, q);
    int n = 0;
    while (stmt.step() == SQLITE_ROW) {
        out->add(stmt.columnInt(0));
        ++n;
    }
    return n;
}

int collectRows(sqlite3* db, const BoundQuery& q, MusicArray* out) {
    if (db == nullptr || out == nullptr) return 0;
    SqlStatement stmt(db, q.sql.c_str());
    if (!stmt.ok()) return 0;
    bindAll(stmt, q);
    return appendRows(stmt, out);
}

}  // namespace

int mediaprovider::querySongIds(IntArray* out, const MusicFilter& filter, int order) {
    BoundQuery q = songQuery("_id", filter, order);
    MutexGuard guard(mLock);
    return collectIds(mDb, q, out);
}

int mediaprovider::querySongs(MusicArray* out, const MusicFilter& filter, int order) {
    BoundQuery q = songQuery("*", filter, order);
    MutexGuard guard(mLock);
    return collectRows(mDb, q, out);
}

int mediaprovider::queryGroupIds(IntArray* out, int group, const MusicFilter& filter) {
    BoundQuery q = groupQuery("_id", group, filter);
    MutexGuard guard(mLock);
    return collectIds(mDb, q, out);
}

int mediaprovider::queryGroupRows(MusicArray* out, int group, const MusicFilter& filter) {
    BoundQuery q = groupQuery("*", group, filter);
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
