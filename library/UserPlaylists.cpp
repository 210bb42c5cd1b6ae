/*
 * Stores and queries playlists through the connection of a mediaprovider, which also supplies the
 * lock. Public operations check their arguments and the connection first, then take the lock and
 * run bound statements. The helpers ending in Locked take no lock themselves, so a caller can look
 * up and insert under one guard. Song queries join members to music rows by fingerprint, so a
 * member without a matching music row yields nothing.
 */
#include "library/UserPlaylists.h"

#include <stdio.h>

#include <set>
#include <string>

#include "library/MediaProvider.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

// Built with a null library, so gMediaProvider is looked up at each call and not while globals are
// being constructed.
UserPlaylists gUserPlaylists;

namespace {

// Written to new rows, and also shown for rows whose remark is NULL.
const char* const kRemark = "(null)";

// The playlist's members by fingerprint with the order of their first addition; songs
// follow it, and a song added twice is listed once.
const char* const kSongsOfPlaylist =
    "select music.* from music join (select audio_md5 as m, min(_id) as first from "
    "playlistmem where playlist_id=?1 group by audio_md5) as p on music.md5=p.m "
    "order by p.first, music._id";
// Same join and order as the query above, so the ids line up with the songs. Members added as A,
// B, A give A, B; two music rows sharing a fingerprint both appear, by _id.
const char* const kSongIdsOfPlaylist =
    "select music._id from music join (select audio_md5 as m, min(_id) as first from "
    "playlistmem where playlist_id=?1 group by audio_md5) as p on music.md5=p.m "
    "order by p.first, music._id";

bool nonEmpty(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Expects the columns _id, name, remark in that order. Appends to out without clearing it and
// counts only the rows added by this call.
int readPlaylistRows(SqlStatement& stmt, PlaylistArray* out) {
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        PlaylistItem item;
        item.id = stmt.columnInt(0);
        const char* name = stmt.columnText(1);
        const char* remark = stmt.columnText(2);
        item.name = name ? name : "";
        item.remark = remark ? remark : kRemark;
        LOG_DEBUG("argc=%d,szColName=%s", 3, "_id,name,remark");
        out->add(item);
        ++n;
    }
    return n;
}

}  // namespace

const PlaylistItem* PlaylistArray::get(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &mItems[static_cast<size_t>(index)];
}

mediaprovider& UserPlaylists::library() {
    return mLibrary != nullptr ? *mLibrary : gMediaProvider;
}

// The caller holds the lock. A failed statement and an unknown name both answer -1.
int UserPlaylists::findLocked(const char* name) {
    SqlStatement stmt(library().connection(),
                      "select _id from playlist where name=?1 order by _id");
    stmt.bindText(1, name);
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : -1;
}

// The caller holds the lock until the id has been read: the last insert rowid belongs to the
// connection, so another thread's insert in between would change the answer.
int UserPlaylists::insertPlaylistLocked(const char* name) {
    sqlite3* db = library().connection();
    SqlStatement stmt(db, "insert into playlist (name,remark) values(?1,?2)");
    stmt.bindText(1, name);
    stmt.bindText(2, kRemark);
    if (!stmt.ok() || stmt.step() != SQLITE_DONE) return -1;
    return static_cast<int>(sqlite3_last_insert_rowid(db));
}

// With "Playlist1" and "Playlist3" taken, the new one is "Playlist2". The names are read and the
// row is inserted under one guard, so no other caller using this lock can claim the name in
// between.
int UserPlaylists::genPlaylistName() {
    mediaprovider& lib = library();
    if (lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    std::set<std::string> taken;
    {
        // The inner block ends this statement before the insert starts.
        SqlStatement stmt(lib.connection(), "select name from playlist");
        while (stmt.ok() && stmt.step() == SQLITE_ROW) {
            const char* name = stmt.columnText(0);
            // A NULL name must be skipped, since a std::string cannot be built from a null
            // pointer.
            if (name != nullptr) taken.insert(name);
        }
    }
    char name[32];
    // Ends by itself: the set is finite, so some number is free.
    for (int i = 1;; ++i) {
        snprintf(name, sizeof name, "Playlist%d", i);
        if (taken.count(name) == 0) {
            LOG_INFO("i=%d,%s", i, name);
            return insertPlaylistLocked(name);
        }
    }
}

int UserPlaylists::newPlaylist(const char* name) {
    if (!nonEmpty(name)) return -1;
    mediaprovider& lib = library();
    if (lib.connection() == nullptr) return -1;
    LOG_INFO("name=%s", name);
    MutexGuard guard(lib.lock());
    // Lookup and insert share the guard, so two threads asking for the same new name get one
    // playlist.
    int id = findLocked(name);
    return id >= 0 ? id : insertPlaylistLocked(name);
}

int UserPlaylists::findPlaylist(const char* name) {
    if (!nonEmpty(name) || library().connection() == nullptr) return -1;
    MutexGuard guard(library().lock());
    return findLocked(name);
}

int UserPlaylists::getPlaylist(int id, PlaylistItem* out) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), "select _id,name,remark from playlist where _id=?1");
    stmt.bindInt(1, id);
    PlaylistArray rows;
    // When no row is found, out is left untouched.
    if (readPlaylistRows(stmt, &rows) == 0) return 0;
    *out = *rows.get(0);
    return 1;
}

int UserPlaylists::delPlaylist(int id) {
    mediaprovider& lib = library();
    if (lib.connection() == nullptr) return -1;
    LOG_INFO("playlist_id=%d", id);
    MutexGuard guard(lib.lock());
    // One step: a playlist never loses its row while its members stay behind.
    lib.exec("SAVEPOINT delplaylist", nullptr, nullptr);
    SqlStatement row(lib.connection(), "delete from playlist where _id=?1");
    row.bindInt(1, id);
    SqlStatement members(lib.connection(), "delete from playlistmem where playlist_id=?1");
    members.bindInt(1, id);
    // If the first delete fails the second is not run, and the savepoint undoes whatever was done.
    // Deleting an id that does not exist also ends in SQLITE_DONE and answers 0.
    bool ok = row.step() == SQLITE_DONE && members.step() == SQLITE_DONE;
    lib.exec(ok ? "RELEASE delplaylist" : "ROLLBACK TO delplaylist", nullptr, nullptr);
    // ROLLBACK TO undoes the changes but keeps the savepoint open; without this release its
    // transaction could stay open on the shared connection.
    if (!ok) lib.exec("RELEASE delplaylist", nullptr, nullptr);
    return ok ? 0 : -1;
}

// The playlist id is not looked up here; the caller supplies an existing one.
int UserPlaylists::insertToPlaylist(int id, const char* md5) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    LOG_INFO("insertToPlaylist");
    MutexGuard guard(lib.lock());
    SqlStatement stmt(lib.connection(),
                      "insert into playlistmem (playlist_id,audio_md5) values(?1,?2)");
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    return stmt.step() == SQLITE_DONE ? 0 : -1;
}

// Holds no lock itself, because countMember() and insertToPlaylist() each take it. A failed count
// answers -1 and is not mistaken for an absent song.
int UserPlaylists::insertOnce(int id, const char* md5) {
    int present = countMember(id, md5);
    if (present < 0) return -1;
    if (present > 0) return 0;
    return insertToPlaylist(id, md5) == 0 ? 1 : -1;
}

int UserPlaylists::removeFromPlaylist(int id, const char* md5) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    SqlStatement stmt(lib.connection(),
                      "delete from playlistmem where playlist_id=?1 and audio_md5=?2");
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    // Also 0 when no row matched; success means the statement ran, not that something was removed.
    return stmt.step() == SQLITE_DONE ? 0 : -1;
}

int UserPlaylists::countMember(int id, const char* md5) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    SqlStatement stmt(lib.connection(),
                      "select count(*) from playlistmem where playlist_id=?1 and audio_md5=?2");
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : -1;
}

int UserPlaylists::queryPlaylists(PlaylistArray* out, const char* name) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    // Only null means all playlists; an empty name is used as a filter like any other.
    if (name == nullptr) {
        SqlStatement stmt(library().connection(),
                          "select _id,name,remark from playlist order by _id");
        return readPlaylistRows(stmt, out);
    }
    SqlStatement stmt(library().connection(),
                      "select _id,name,remark from playlist where name=?1 order by _id");
    stmt.bindText(1, name);
    return readPlaylistRows(stmt, out);
}

int UserPlaylists::countPlaylists() {
    if (library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), "select count(*) from playlist");
    // A failed count answers 0, the same as an empty table.
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

int UserPlaylists::queryPlaylistSongs(int id, MusicArray* out) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), kSongsOfPlaylist);
    stmt.bindInt(1, id);
    // The rows are read while the guard is still held, as in the other queries.
    return appendRows(stmt, out);
}

int UserPlaylists::queryPlaylistSongIds(int id, IntArray* out) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), kSongIdsOfPlaylist);
    stmt.bindInt(1, id);
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        out->add(stmt.columnInt(0));
        ++n;
    }
    return n;
}

int UserPlaylists::queryPlaylistMember(int id, const char* md5, MusicArray* out) {
    if (out == nullptr || !nonEmpty(md5) || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    // ?2 is bound once and used in both places. With exists instead of a join, a song added three
    // times still gives each of its music rows once.
    SqlStatement stmt(library().connection(),
                      "select * from music where md5=?2 and exists (select 1 from playlistmem "
                      "where playlist_id=?1 and audio_md5=?2) order by _id");
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    return appendRows(stmt, out);
}

}  // namespace tavro
