/*
 * Keeps the user's playlists in the playlist and playlistmem tables and answers which library
 * songs they hold. A member row names a file by its fingerprint, with a cue start for a single
 * track or NULL for the whole file, so songs are found by joining with music when a list is read,
 * and the order of a list is the order of its member _ids. Entry points check their arguments and
 * the connection, take the library's lock and then use the Locked helpers, which take no lock
 * themselves and need the caller to hold it. Changes that must stand or fall together run inside a
 * Savepoint.
 */
#include "library/UserPlaylists.h"

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "library/MediaProvider.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

UserPlaylists gUserPlaylists;

namespace {

// Stored as the remark of a new playlist and also given for a NULL remark, so both read the same.
const char* const kRemark = "(null)";

// A member row covers a music row of its fingerprint when it names the whole file
// (cuestart NULL) or that row's own cue track. Each song is listed once, at the first
// member row that covers it, so a song added twice keeps its first place.
const char* const kSongsOfPlaylist =
    "select music.* from music join playlistmem p on p.audio_md5=music.md5 and (p.cuestart "
    "is null or (music.iscue=1 and music.cuestart=p.cuestart)) where p.playlist_id=?1 "
    "group by music._id order by min(p._id), music._id";
// The join, grouping and order must match kSongsOfPlaylist, so that an id and a row at the same
// index mean the same song.
const char* const kSongIdsOfPlaylist =
    "select music._id from music join playlistmem p on p.audio_md5=music.md5 and "
    "(p.cuestart is null or (music.iscue=1 and music.cuestart=p.cuestart)) where "
    "p.playlist_id=?1 group by music._id order by min(p._id), music._id";
// A negative ?3 takes every music row of the file, otherwise only the cue track starting there.
// With exists instead of a join, a row covered by two members still comes out once.
const char* const kRowsOfMember =
    "select * from music where md5=?2 and (?3<0 or (iscue=1 and cuestart=?3)) and exists "
    "(select 1 from playlistmem p where p.playlist_id=?1 and p.audio_md5=music.md5 and "
    "(p.cuestart is null or (music.iscue=1 and music.cuestart=p.cuestart))) order by _id";

// One member row as it is stored; a NULL fingerprint stays NULL.
struct MemberRow {
    bool hasMd5 = false;
    std::string md5;
    int32_t track = UserPlaylists::kWholeFile;
};

bool nonEmpty(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// Expects the columns _id, name, remark in that order. Rows are appended to what out already
// holds, and the result counts only the new ones. A failed step ends the loop just as the last row
// does.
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

// One step on a connection whose lock is held: released when done() is told it worked,
// else rolled back, so a failure or a cut leaves the tables as they were.
class Savepoint {
public:
    Savepoint(mediaprovider& lib, const char* name) : mLib(lib), mName(name) {
        // Must be read before the SAVEPOINT statement: a savepoint opened outside a transaction
        // starts one, and autocommit is off from then on.
        mOutermost = sqlite3_get_autocommit(mLib.connection()) != 0;
        mOpen = mLib.exec(("SAVEPOINT " + mName).c_str(), nullptr, nullptr) == SQLITE_OK;
    }
    // Covers early returns: a step nobody finished is rolled back. After done() this does nothing,
    // because mOpen is already false.
    ~Savepoint() { done(false); }
    bool isOpen() const { return mOpen; }
    // Answers ok when the step was kept.
    bool done(bool ok) {
        if (!mOpen) return false;
        mOpen = false;
        if (ok && mLib.exec(("RELEASE " + mName).c_str(), nullptr, nullptr) == SQLITE_OK)
            return true;
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so a RELEASE
        // has to follow to take it off.
        mLib.exec(("ROLLBACK TO " + mName).c_str(), nullptr, nullptr);
        mLib.exec(("RELEASE " + mName).c_str(), nullptr, nullptr);
        // A commit that failed (a full card) may leave the transaction open.
        if (mOutermost && sqlite3_get_autocommit(mLib.connection()) == 0)
            mLib.exec("ROLLBACK", nullptr, nullptr);
        return false;
    }

private:
    mediaprovider& mLib;
    std::string mName;
    // True when no transaction was open before this step. Only then may done() issue a plain
    // ROLLBACK, which would otherwise throw away the work of an outer transaction too.
    bool mOutermost = false;
    bool mOpen = false;
};

}  // namespace

// The pointer leads into the array itself, so copy the item if it must outlive the array, as
// getPlaylist does.
const PlaylistItem* PlaylistArray::get(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &mItems[static_cast<size_t>(index)];
}

// All database access here goes through this choice, so an instance with a library of its own does
// not touch the global one.
mediaprovider& UserPlaylists::library() {
    return mLibrary != nullptr ? *mLibrary : gMediaProvider;
}

// If several playlists share the name, the lowest _id wins. A failed query gives -1 just like a
// name that is not there.
int UserPlaylists::findLocked(const char* name) {
    SqlStatement stmt(library().connection(),
                      "select _id from playlist where name=?1 order by _id");
    stmt.bindText(1, name);
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : -1;
}

int UserPlaylists::insertPlaylistLocked(const char* name) {
    sqlite3* db = library().connection();
    SqlStatement stmt(db, "insert into playlist (name,remark) values(?1,?2)");
    stmt.bindText(1, name);
    stmt.bindText(2, kRemark);
    if (!stmt.ok() || stmt.step() != SQLITE_DONE) return -1;
    // The last rowid belongs to the connection, not to the statement, so the lock must be held
    // from the insert to this call or another insert could replace it.
    return static_cast<int>(sqlite3_last_insert_rowid(db));
}

int UserPlaylists::genPlaylistName() {
    mediaprovider& lib = library();
    if (lib.connection() == nullptr) return -1;
    // Held from reading the names to the insert, so two callers cannot settle on the same free
    // name.
    MutexGuard guard(lib.lock());
    std::set<std::string> taken;
    {
        SqlStatement stmt(lib.connection(), "select name from playlist");
        while (stmt.ok() && stmt.step() == SQLITE_ROW) {
            const char* name = stmt.columnText(0);
            if (name != nullptr) taken.insert(name);
        }
    }
    char name[32];
    // Takes the lowest free number: with Playlist1 and Playlist3 taken, i=2 gives Playlist2. The
    // loop ends because the set of taken names is finite.
    for (int i = 1;; ++i) {
        snprintf(name, sizeof name, "Playlist%d", i);
        if (taken.count(name) == 0) {
            LOG_INFO("i=%d,%s", i, name);
            return insertPlaylistLocked(name);
        }
    }
}

// A name already in use is no error: its playlist's id is returned and nothing is inserted. Lookup
// and insert share one lock, so no other caller can add the name in between.
int UserPlaylists::newPlaylist(const char* name) {
    if (!nonEmpty(name)) return -1;
    mediaprovider& lib = library();
    if (lib.connection() == nullptr) return -1;
    LOG_INFO("name=%s", name);
    MutexGuard guard(lib.lock());
    int id = findLocked(name);
    return id >= 0 ? id : insertPlaylistLocked(name);
}

int UserPlaylists::findPlaylist(const char* name) {
    if (!nonEmpty(name) || library().connection() == nullptr) return -1;
    MutexGuard guard(library().lock());
    return findLocked(name);
}

// Returns 1 with out filled, or 0 with out left as it was.
int UserPlaylists::getPlaylist(int id, PlaylistItem* out) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), "select _id,name,remark from playlist where _id=?1");
    stmt.bindInt(1, id);
    PlaylistArray rows;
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
    Savepoint step(lib, "delplaylist");
    SqlStatement row(lib.connection(), "delete from playlist where _id=?1");
    row.bindInt(1, id);
    SqlStatement members(lib.connection(), "delete from playlistmem where playlist_id=?1");
    members.bindInt(1, id);
    // The members are deleted only if deleting the playlist row worked. An id that matches nothing
    // also ends in SQLITE_DONE, so deleting it answers 0.
    bool ok = row.step() == SQLITE_DONE && members.step() == SQLITE_DONE;
    return step.done(ok) ? 0 : -1;
}

// Cue tracks of one file share its fingerprint and differ by cuestart. A start of 0 is a real
// track, not the whole file; a song whose iscue is not 1 counts as the whole file whatever its
// cuestart.
int32_t UserPlaylists::trackOf(const MediaInfo& song) {
    return song.iscue == 1 && song.cuestart >= 0 ? song.cuestart : kWholeFile;
}

// Does not look for an existing member. md5 may be null, since splitWholeFileLocked writes back
// rows that had no fingerprint. A negative track is stored as NULL, which is what the queries test
// for.
int UserPlaylists::insertMemberLocked(int id, const char* md5, int32_t track) {
    SqlStatement stmt(library().connection(),
                      "insert into playlistmem (playlist_id,audio_md5,cuestart) values(?1,?2,?3)");
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    if (track >= 0)
        stmt.bindInt(3, track);
    else
        stmt.bindNull(3);
    return stmt.step() == SQLITE_DONE ? 0 : -1;
}

// Adding the same song again stores a second member row; the song queries still list it once, at
// its first place.
int UserPlaylists::insertToPlaylist(int id, const char* md5, int32_t track) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    LOG_INFO("insertToPlaylist");
    MutexGuard guard(lib.lock());
    return insertMemberLocked(id, md5, track);
}

int UserPlaylists::insertToPlaylist(int id, const MediaInfo& song) {
    return insertToPlaylist(id, song.md5, trackOf(song));
}

// Returns 1 when the song was added, 0 when it was already covered, -1 on failure.
int UserPlaylists::insertOnce(int id, const char* md5, int32_t track) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    return insertOnceLocked(id, md5, track);
}

// A whole-file member counts as holding each of its tracks, so adding the track at 3000 to a list
// that has the whole file returns 0. The caller's lock must span the count and the insert for the
// answer to hold.
int UserPlaylists::insertOnceLocked(int id, const char* md5, int32_t track) {
    int present = countMemberLocked(id, md5, track);
    if (present < 0) return -1;
    if (present > 0) return 0;
    return insertMemberLocked(id, md5, track) == 0 ? 1 : -1;
}

// All or nothing: returns how many songs were added, or -1 with none kept. Fingerprint and cue
// start are read again from music by _id, so the rows stored match the library as it is now. Songs
// no longer found are skipped, so the result can be lower than songs.count().
int UserPlaylists::addSongs(int id, const MusicArray& songs) {
    mediaprovider& lib = library();
    if (lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    Savepoint step(lib, "addsongs");
    if (!step.isOpen()) return -1;
    SqlStatement read(lib.connection(), "select md5,iscue,cuestart from music where _id=?1");
    int added = 0;
    bool ok = read.ok();
    for (int i = 0; i < songs.count() && ok; ++i) {
        const MediaInfo* wanted = songs.get(i);
        // The one prepared statement serves every song, and SQLite refuses new bindings on a
        // statement that has been stepped and not reset.
        read.reset();
        read.bindInt(1, wanted->_id);
        int rc = read.step();
        const char* md5 = rc == SQLITE_ROW ? read.columnText(0) : nullptr;
        if (!nonEmpty(md5)) {
            // Rescanned or deleted since it was chosen.
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                LOG_ERROR("song %d is no longer in the library", int(wanted->_id));
                continue;
            }
            // Neither a row nor a clean end, so the read itself failed; done(false) then takes
            // back the songs inserted before it.
            ok = false;
            break;
        }
        // The column text belongs to the statement and lasts only until its next step or reset, so
        // the insert works from a copy.
        std::string fingerprint = md5;
        // The same rule as trackOf, applied to the stored columns; the two must change together.
        int32_t track =
            read.columnInt(1) == 1 && read.columnInt(2) >= 0 ? read.columnInt(2) : kWholeFile;
        ok = insertMemberLocked(id, fingerprint.c_str(), track) == 0;
        if (ok) ++added;
    }
    if (!step.done(ok)) {
        LOG_ERROR("playlist %d: none of %d songs added", id, songs.count());
        return -1;
    }
    LOG_INFO("playlist %d: %d songs added", id, added);
    return added;
}

// Adds whole files to the playlist of that name, creating it if needed. One savepoint covers
// everything, so a failure also removes a playlist created here. Each check sees the inserts
// before it: importing A, B, A into a list that holds B adds A, then skips B and the second A, and
// returns 1.
int UserPlaylists::importFiles(const char* name, const std::vector<std::string>& md5s, int* id) {
    mediaprovider& lib = library();
    if (!nonEmpty(name) || lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    Savepoint step(lib, "importfiles");
    if (!step.isOpen()) return -1;
    int list = findLocked(name);
    if (list < 0) list = insertPlaylistLocked(name);
    int added = 0;
    bool ok = list >= 0;
    for (size_t i = 0; i < md5s.size() && ok; ++i) {
        int rc = insertOnceLocked(list, md5s[i].c_str(), kWholeFile);
        ok = rc >= 0;
        if (rc == 1) ++added;
    }
    if (!step.done(ok)) {
        LOG_ERROR("playlist %s: import of %d songs refused", name, int(md5s.size()));
        return -1;
    }
    // Set only once the step is kept, so the caller never gets the id of a playlist that was
    // rolled back.
    if (id != nullptr) *id = list;
    return added;
}

int UserPlaylists::insertOnce(int id, const MediaInfo& song) {
    return insertOnce(id, song.md5, trackOf(song));
}

// The whole-file members of md5 give way to members for every track but this one. The
// playlist's rows from the first of them on are written again in their order, the new
// track rows standing where that member stood, so every song keeps its place.
bool UserPlaylists::splitWholeFileLocked(int id, const char* md5, int32_t track) {
    // Say row 10 is file A as a whole, row 11 is file B, and A has tracks at 0, 3000 and 6000.
    // Removing 3000 gives first=10 and others={0, 6000}; rows 10 and 11 are deleted, then A at 0,
    // A at 6000 and B are inserted. The caller must have a savepoint open, since a false return
    // can come after the delete.
    sqlite3* db = library().connection();
    int first = -1;
    {
        SqlStatement stmt(db,
                          "select min(_id) from playlistmem where playlist_id=?1 and "
                          "audio_md5=?2 and cuestart is null");
        stmt.bindInt(1, id);
        stmt.bindText(2, md5);
        if (!stmt.ok() || stmt.step() != SQLITE_ROW) return false;
        // min() over no rows still yields one row, holding NULL. That means there is no whole-file
        // member, so there is nothing to split and this is a success.
        if (stmt.columnText(0) == nullptr) return true;
        first = stmt.columnInt(0);
    }
    // Tracks that already stand before the whole-file member keep their own row.
    std::vector<int32_t> others;
    {
        // Grouping by cuestart gives a track one entry even if music holds it twice, and min(_id)
        // keeps the tracks in library order. Only member rows before the whole-file one rule a
        // track out; later ones are written back with the tail.
        SqlStatement stmt(db,
                          "select cuestart from music m where md5=?2 and iscue=1 and "
                          "cuestart<>?3 and not exists (select 1 from playlistmem p where "
                          "p.playlist_id=?1 and p.audio_md5=?2 and p.cuestart=m.cuestart and "
                          "p._id<?4) group by cuestart order by min(_id)");
        stmt.bindInt(1, id);
        stmt.bindText(2, md5);
        stmt.bindInt(3, track);
        stmt.bindInt(4, first);
        int rc = SQLITE_ERROR;
        while (stmt.ok() && (rc = stmt.step()) == SQLITE_ROW) others.push_back(stmt.columnInt(0));
        // A list cut short by an error would pass for a complete one, and the missing tracks would
        // be lost with the whole-file row, so only SQLITE_DONE is accepted.
        if (!stmt.ok() || rc != SQLITE_DONE) return false;
    }
    std::vector<MemberRow> tail;
    {
        SqlStatement stmt(db,
                          "select audio_md5,cuestart from playlistmem where playlist_id=?1 and "
                          "_id>=?2 order by _id");
        stmt.bindInt(1, id);
        stmt.bindInt(2, first);
        int rc = SQLITE_ERROR;
        while (stmt.ok() && (rc = stmt.step()) == SQLITE_ROW) {
            MemberRow row;
            const char* m = stmt.columnText(0);
            row.hasMd5 = m != nullptr;
            if (m != nullptr) row.md5 = m;
            // NULL has to be told apart through the text, because columnInt reads it as 0, which
            // is a valid start of a first track.
            if (stmt.columnText(1) != nullptr) row.track = stmt.columnInt(1);
            tail.push_back(row);
        }
        if (!stmt.ok() || rc != SQLITE_DONE) return false;
    }
    {
        // Order follows _id, so nothing can be slipped in between two rows. The tail, by now held
        // in memory, is removed and appended again instead.
        SqlStatement stmt(db, "delete from playlistmem where playlist_id=?1 and _id>=?2");
        stmt.bindInt(1, id);
        stmt.bindInt(2, first);
        if (stmt.step() != SQLITE_DONE) return false;
    }
    bool placed = false;
    for (const MemberRow& row : tail) {
        bool same = row.hasMd5 && row.md5 == md5;
        // The first whole-file row is replaced by the other tracks. Further whole-file rows of the
        // same file are dropped, as its tracks are already placed, and so are rows of the track
        // being removed.
        if (same && (row.track == kWholeFile || row.track == track)) {
            if (row.track == kWholeFile && !placed) {
                placed = true;
                for (int32_t other : others)
                    if (insertMemberLocked(id, md5, other) != 0) return false;
            }
            continue;
        }
        if (insertMemberLocked(id, row.hasMd5 ? row.md5.c_str() : nullptr, row.track) != 0)
            return false;
    }
    LOG_INFO("playlist %d: file %s split into %d tracks", id, md5, static_cast<int>(others.size()));
    return true;
}

int UserPlaylists::removeFromPlaylist(int id, const char* md5, int32_t track) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    // Without a track, every member row of the file goes, those of single tracks included.
    if (track < 0) {
        SqlStatement stmt(lib.connection(),
                          "delete from playlistmem where playlist_id=?1 and audio_md5=?2");
        stmt.bindInt(1, id);
        stmt.bindText(2, md5);
        return stmt.step() == SQLITE_DONE ? 0 : -1;
    }
    // One step: a failed split never leaves the file's other tracks out of the playlist.
    Savepoint step(lib, "removetrack");
    // The split has to come first: a delete by cuestart does not match a NULL, so a whole-file
    // member would go on covering the track.
    bool ok = step.isOpen() && splitWholeFileLocked(id, md5, track);
    if (ok) {
        // Still needed after the split, for rows of this track that stand before the whole-file
        // member or in a list that has none.
        SqlStatement stmt(lib.connection(),
                          "delete from playlistmem where playlist_id=?1 and audio_md5=?2 and "
                          "cuestart=?3");
        stmt.bindInt(1, id);
        stmt.bindText(2, md5);
        stmt.bindInt(3, track);
        ok = stmt.step() == SQLITE_DONE;
    }
    return step.done(ok) ? 0 : -1;
}

// A cue song loses only its own track, while any other song takes all member rows of its file
// along.
int UserPlaylists::removeFromPlaylist(int id, const MediaInfo& song) {
    return removeFromPlaylist(id, song.md5, trackOf(song));
}

int UserPlaylists::countMember(int id, const char* md5, int32_t track) {
    mediaprovider& lib = library();
    if (!nonEmpty(md5) || lib.connection() == nullptr) return -1;
    MutexGuard guard(lib.lock());
    return countMemberLocked(id, md5, track);
}

// With member rows (A, NULL) and (A, 3000), track 3000 counts 2, track 6000 counts 1 through the
// whole-file row, and a negative track counts 2. Failure is -1, which insertOnceLocked must be
// able to tell from 0.
int UserPlaylists::countMemberLocked(int id, const char* md5, int32_t track) {
    SqlStatement stmt(library().connection(),
                      "select count(*) from playlistmem where playlist_id=?1 and audio_md5=?2 "
                      "and (?3<0 or cuestart is null or cuestart=?3)");
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    stmt.bindInt(3, track < 0 ? kWholeFile : track);
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : -1;
}

int UserPlaylists::countMember(int id, const MediaInfo& song) {
    return countMember(id, song.md5, trackOf(song));
}

// A null name lists all playlists; otherwise the exact name is matched, which can give several
// rows. A result of 0 can mean no match or a failed query.
int UserPlaylists::queryPlaylists(PlaylistArray* out, const char* name) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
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

// Failure gives 0 here, unlike countMember, which answers -1.
int UserPlaylists::countPlaylists() {
    if (library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), "select count(*) from playlist");
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

// Members whose fingerprint has no music row are left out of the result but stay in playlistmem,
// so they show up again once such a row exists.
int UserPlaylists::queryPlaylistSongs(int id, MusicArray* out) {
    if (out == nullptr || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), kSongsOfPlaylist);
    stmt.bindInt(1, id);
    return appendRows(stmt, out);
}

// Indexes match those of queryPlaylistSongs only while the tables stay unchanged, since each call
// takes the lock on its own.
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

// Gives the music rows of one file that the playlist covers, in library order rather than playlist
// order. A single track is also found through a whole-file member.
int UserPlaylists::queryPlaylistMember(int id, const char* md5, MusicArray* out, int32_t track) {
    if (out == nullptr || !nonEmpty(md5) || library().connection() == nullptr) return 0;
    MutexGuard guard(library().lock());
    SqlStatement stmt(library().connection(), kRowsOfMember);
    stmt.bindInt(1, id);
    stmt.bindText(2, md5);
    stmt.bindInt(3, track < 0 ? kWholeFile : track);
    return appendRows(stmt, out);
}

int UserPlaylists::queryPlaylistMember(int id, const MediaInfo& song, MusicArray* out) {
    return queryPlaylistMember(id, song.md5, out, trackOf(song));
}

}  // namespace tavro
