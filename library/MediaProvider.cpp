/*
 * Keeps the song library in one SQLite database: it opens the file and adds what older tables
 * lack, stores scanned files and cue tracks, answers queries for rows and ids, and drops or sets
 * aside rows whose files are gone. initialize has to succeed first; until then the calls find mDb
 * closed and return early. Songs are matched by the fingerprint in md5, cue tracks by that and
 * their start, and the rows of a folder by the byte range underBounds gives. Methods named Locked
 * expect the caller to hold mLock, which many of the others take themselves.
 */
#include "library/MediaProvider.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/AudioFileArray.h"
#include "library/AudioTagReader.h"
#include "library/CardIdentity.h"
#include "library/SongStats.h"
#include "library/TagAnalysis.h"
#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "platform/VolumeSerial.h"
#include "runtime/Log.h"
#include "runtime/Memory.h"
#include "runtime/SqlStatement.h"

namespace tavro {

mediaprovider gMediaProvider;

namespace {

// A device path; initialize has mapDevicePath turn it into the path that is really opened.
const char* kMusicDb = "/data/tavro.db";

}  // namespace

// The music table's first layout: rows are read back by position, and stored files must
// stay readable, so later columns only come after these (kAddedColumns).
extern const char* const kMusicTableCreate =
    "CREATE TABLE IF NOT EXISTS music(_id INTEGER PRIMARY KEY autoincrement,path TEXT,name "
    "TEXT,name_key TEXT,title TEXT,title_key TEXT,artist TEXT,artist_key TEXT,album "
    "TEXT,album_key TEXT,genre TEXT,genre_key TEXT,track INTEGER,img_path TEXT,coverimg_path "
    "TEXT,add_time INTEGER,duration INTEGER,inplay INTEGER,times INTEGER,iscue "
    "INTEGER,cuestart INTEGER,md5 TEXT,disc_num INTEGER);";

namespace {

// Columns added since, each nullable, added when the library opens: an older build reads
// the first 23 columns by position and never sees them. Rows of earlier builds hold NULL
// as a file's size and time, so the next scan reads those files once more. A row's
// folder_picture is the picture its folder offered when the file was read.
const struct {
    const char* name;
    const char* type;
} kAddedColumns[] = {
    {"album_artist", "TEXT"}, {"compilation", "INTEGER"},    {"year", "INTEGER"},
    {"sort_artist", "TEXT"},  {"sort_album_artist", "TEXT"}, {"sort_album", "TEXT"},
    {"sort_title", "TEXT"},   {"title_order", "BLOB"},       {"artist_order", "BLOB"},
    {"album_order", "BLOB"},  {"filesize", "INTEGER"},       {"filetime", "INTEGER"},
    {"cardpath", "TEXT"},     {"folder_picture", "TEXT"},
};

// The sort-key indexes read the lists and the search's groups in order without sorting
// the whole library; the album one holds what tells one album from another.
const char* const kMusicIndexes =
    "CREATE INDEX IF NOT EXISTS music_md5 ON music(md5);"
    "CREATE INDEX IF NOT EXISTS music_path ON music(path);"
    "CREATE INDEX IF NOT EXISTS music_times ON music(times);"
    "CREATE INDEX IF NOT EXISTS music_title_order ON music(title_order,title_key);"
    "CREATE INDEX IF NOT EXISTS music_artist_order ON music(artist_order,artist);"
    "CREATE INDEX IF NOT EXISTS music_album_order ON music(album_order,album,album_artist,artist);";

// Members live in playlistmem and point back here through playlist_id.
const char* const kPlaylistCreate =
    "CREATE TABLE IF NOT EXISTS playlist(\t\t_id INTEGER PRIMARY KEY autoincrement,\t\tname "
    "TEXT,\t\tremark TEXT\t\t);";
// A member names its song by fingerprint rather than by _id, because orderRowsByPath gives rows
// new ids.
const char* const kPlaylistMemCreate =
    "CREATE TABLE IF NOT EXISTS playlistmem(\t_id INTEGER PRIMARY KEY autoincrement,\t"
    "playlist_id INTEGER,\taudio_md5 TEXT\t);";
// A member's cue track (NULL: the whole file), which the tracks' shared fingerprint
// cannot tell apart. Tables made by earlier builds gain it when the library opens.
const char* const kPlaylistMemTrack = "ALTER TABLE playlistmem ADD COLUMN cuestart INTEGER";

// Column 1 of table_info is the column's name. A table that does not exist yields no rows and so
// answers false. The table name is pasted into the text, so it must be a plain identifier, as the
// callers' literals are.
bool hasColumn(sqlite3* db, const char* table, const char* column) {
    std::string sql = std::string("PRAGMA table_info(") + table + ")";
    SqlStatement stmt(db, sql.c_str());
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        const char* name = stmt.columnText(1);
        if (name != nullptr && strcmp(name, column) == 0) return true;
    }
    return false;
}

// The keys of an analysed file and whether each binds as an integer.
bool isIntegerKey(const char* key) {
    // The comparison minds case, hence both inPlay and inplay. A key that is not listed here is
    // bound as text.
    static const char* const kIntKeys[] = {
        "times", "inPlay",   "inplay", "track",       "disc_num", "duration", "add_time",
        "iscue", "cuestart", "_id",    "compilation", "year",     "filesize", "filetime"};
    for (const char* k : kIntKeys)
        if (strcmp(k, key) == 0) return true;
    return false;
}

// An added column the file says nothing for (an empty text, a 0) stays NULL.
bool isNullWhenEmpty(const char* key) {
    // Reads kAddedColumns itself, so a column added there follows the NULL rule without further
    // work.
    for (const auto& c : kAddedColumns)
        if (strcmp(c.name, key) == 0) return true;
    return false;
}

// Can run at each start, since columns already there are skipped. A column that cannot be added is
// logged and the rest are still tried.
void addColumns(sqlite3* db) {
    for (const auto& c : kAddedColumns) {
        if (hasColumn(db, "music", c.name)) continue;
        std::string sql = std::string("ALTER TABLE music ADD COLUMN ") + c.name + " " + c.type;
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            LOG_ERROR("%s: %s", sql.c_str(), message ? message : sqlite3_errmsg(db));
        else
            LOG_INFO("music gains %s", c.name);
        // The message is SQLite's to free, and freeing a null one does nothing.
        sqlite3_free(message);
    }
}

}  // namespace

// The bounds of every path below folder: [folder + "/", folder + "0"), '0' being the
// byte after '/'. A byte-wise range, so no character of the folder acts as a pattern.
void underBounds(const char* folder, std::string* low, std::string* high) {
    // "/a/Live/" and "/a/Live" both give "/a/Live/" and "/a/Live0". "/a/Live/x.flac" lies between
    // them; "/a/Live 2/x.flac" sorts before the low bound, since a space is a smaller byte than
    // '/'.
    std::string f(folder ? folder : "");
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    *low = f + "/";
    *high = f + "0";
}

// Hands the columns over by position, so the statement must select them in the table's own order,
// as "select *" does. The text pointers belong to SQLite and last until the next step, so the row
// has to be taken over before that.
void rowFromStatement(SqlStatement& stmt, MediaInfo* info) {
    int columns = sqlite3_column_count(stmt.get());
    std::vector<char*> values(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        values[static_cast<size_t>(c)] = const_cast<char*>(stmt.columnText(c));
    mediaInfoFromRow(info, columns, values.data());
}

// Adds to what out already holds and answers just the rows added; a statement that did not prepare
// adds none.
int appendRows(SqlStatement& stmt, MusicArray* out) {
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        MediaInfo info;
        rowFromStatement(stmt, &info);
        out->add(std::move(info));
        ++n;
    }
    return n;
}

// Turns "50%_a" into "50\%\_a". The backslash has this meaning only in a LIKE that declares it
// with ESCAPE. Null gives an empty text.
std::string escapeLike(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '%' || *p == '_' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

void mediaprovider::close() {
    mDb.close();
}

int mediaprovider::initialize() {
    // A second call leaves the open library as it is.
    if (mDb.isOpen()) return SQLITE_OK;
    char host[1024];
    if (mapDevicePath(kMusicDb, host, sizeof host) != 0) {
        LOG_ERROR("sqlite3_exec open error path: %s\n", kMusicDb);
        return SQLITE_CANTOPEN;
    }
    // A library that comes up without its table (none yet at a first start, an empty
    // file, a damaged one set aside by the open) is made anew: the cards' songs must come
    // in.
    struct stat before;
    // Asked before the open, because afterwards a file just created could not be told from one
    // that was there.
    bool existed = stat(host, &before) == 0;
    if (existed && before.st_size == 0)
        LOG_ERROR("%s is empty: a new library is made and the cards are scanned", kMusicDb);
    int rc = mDb.open(host);
    if (rc != SQLITE_OK) {
        LOG_ERROR("sqlite3_exec open error path: %s\n", kMusicDb);
        return rc;
    }
    {
        // Has to run before the table is created below, or the count could never be 0.
        SqlStatement table(mDb, "select count(*) from sqlite_master where name='music'");
        mMadeAnew = table.step() == SQLITE_ROW && table.columnInt(0) == 0;
    }
    if (mMadeAnew) LOG_INFO("%s made %s", kMusicDb, existed ? "anew" : "at the first start");
    // The scan inserts while the screens read: a write-ahead log keeps readers off the
    // writers' way and costs one sync per checkpoint rather than per row.
    exec("PRAGMA journal_mode=WAL;", nullptr, nullptr);
    // With the write-ahead log this may lose the last commits on a power cut but does not damage
    // the database.
    exec("PRAGMA synchronous=NORMAL;", nullptr, nullptr);
    rc = exec(kMusicTableCreate, nullptr, nullptr);
    if (rc != SQLITE_OK)
        LOG_ERROR("sqlite3_exec error : %s\n", kMusicTableCreate);
    else
        LOG_INFO("MUSIC_TABLE_CREATE : %s\n", kMusicTableCreate);
    // Before the indexes, because several of them, here and further down, are on added columns.
    addColumns(mDb);
    exec(kMusicIndexes, nullptr, nullptr);
    openSearchIndex();
    sqlite3_enable_shared_cache(0);
    exec(kPlaylistCreate, nullptr, nullptr);
    exec(kPlaylistMemCreate, nullptr, nullptr);
    // Looked up first, since adding a column that exists is an error in SQLite and would be logged
    // at each start.
    if (!hasColumn(mDb, "playlistmem", "cuestart")) {
        if (exec(kPlaylistMemTrack, nullptr, nullptr) == SQLITE_OK)
            LOG_INFO("playlistmem upgraded: members name their cue track");
    }
    exec("CREATE INDEX IF NOT EXISTS music_cardpath ON music(cardpath);", nullptr, nullptr);
    SongStats::createTable(*this);
    // The rows of a card that is away, beside the library with every column it has.
    exec("CREATE TABLE IF NOT EXISTS music_away AS SELECT * FROM music WHERE 0;", nullptr, nullptr);
    {
        // A music_away table from an earlier start lacks the columns music has gained since, and
        // IF NOT EXISTS leaves it unchanged. The names are collected first, so that the listing is
        // finished before any table is altered.
        std::vector<std::pair<std::string, std::string>> columns;
        {
            SqlStatement info(mDb, "PRAGMA table_info(music)");
            while (info.ok() && info.step() == SQLITE_ROW) {
                const char* name = info.columnText(1);
                const char* type = info.columnText(2);
                if (name != nullptr) columns.push_back({name, type ? type : ""});
            }
        }
        for (const auto& c : columns) {
            if (hasColumn(mDb, "music_away", c.first.c_str())) continue;
            std::string alter = "ALTER TABLE music_away ADD COLUMN " + c.first + " " + c.second;
            exec(alter.c_str(), nullptr, nullptr);
        }
    }
    exec("CREATE INDEX IF NOT EXISTS music_away_cardpath ON music_away(cardpath);", nullptr,
         nullptr);
    // This is the result of creating the music table; trouble in the later steps is logged but
    // does not show here.
    return rc;
}

// Does not take mLock, since renewSortKeys and orderRowsByPath call it while holding the lock.
// Answers 1, SQLite's general error, while the library is closed.
int mediaprovider::exec(const char* sql, RowCallback callback, void* arg) {
    if (!mDb.isOpen()) return 1;
    if (sql == nullptr) return SQLITE_MISUSE;
    char* message = nullptr;
    int rc = sqlite3_exec(mDb, sql, callback, arg, &message);
    // SQLITE_ABORT is what SQLite reports when a callback asks to stop, so it is not logged as an
    // error.
    if (rc != SQLITE_OK && rc != SQLITE_ABORT) {
        gLog.log(LOG_ERROR, nullptr, "exec", __LINE__, "sqlite3_exec error : %s", sql);
        gLog.log(LOG_ERROR, nullptr, "exec", __LINE__, "sqlite3_exec pErrMsg : %s",
                 message ? message : sqlite3_errmsg(mDb));
    }
    sqlite3_free(message);
    return rc;
}

// Outside a file scan, a path whose fingerprint already has a row is left alone. The item must
// carry the path as its second value.
int mediaprovider::insertCursorItem(const CursorItem& item) {
    if (!mDb.isOpen()) return 0;
    // Checked before the guard below is taken, because isInLibrary locks mLock itself.
    if (!mFileScanFlag) {
        const char* path = item.value(1);
        if (path != nullptr && isInLibrary(path) > 0) return 0;
    }
    MutexGuard guard(mLock);
    insertItemLocked(item);
    return 0;
}

namespace {

// For the keys path and name this gives "insert into music (path,name) values(?,?);". Keys go into
// the text as they are, so they must be column names of music; values are only ever bound.
// insertRowsLocked cuts this text apart and relies on the " values(" and the final semicolon.
std::string insertStatementFor(const CursorItem& item) {
    std::string sql = "insert into music (";
    for (int i = 0; i < item.count(); ++i) {
        if (i) sql += ",";
        sql += item.key(i);
    }
    sql += ") values(";
    for (int i = 0; i < item.count(); ++i) sql += i ? ",?" : "?";
    sql += ");";
    return sql;
}

}  // namespace

// Chooses by key how a value is bound. A year of "0" becomes NULL because year is an added column,
// while a track of "0" is stored as 0. A file size or time of "0" stays 0; just an empty or null
// text makes it NULL. For the other added columns value must not be null, as its first character
// is read.
void bindItemValue(SqlStatement& stmt, int position, const char* key, const char* value) {
    const bool integer = isIntegerKey(key);
    if (strcmp(key, "filesize") == 0 || strcmp(key, "filetime") == 0) {
        // Nanoseconds and large files need all 64 bits.
        if (value == nullptr || value[0] == '\0')
            stmt.bindNull(position);
        else
            stmt.bindInt(position, strtoll(value, nullptr, 10));
    } else if (isNullWhenEmpty(key) && (value[0] == '\0' || (integer && leadingInt(value) == 0))) {
        stmt.bindNull(position);
    } else if (integer) {
        stmt.bindInt(position, leadingInt(value));
    } else {
        stmt.bindText(position, value);
    }
}

namespace {

// Parameters count from 1, the item's values from 0.
void bindItem(SqlStatement& stmt, const CursorItem& item) {
    for (int i = 0; i < item.count(); ++i) bindItemValue(stmt, i + 1, item.key(i), item.value(i));
}

// The order of the keys counts too: the values of later rows are bound by position under the
// column list of the first.
bool sameKeys(const CursorItem& a, const CursorItem& b) {
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i)
        if (strcmp(a.key(i), b.key(i)) != 0) return false;
    return true;
}

}  // namespace

// An item without keys, or a closed library, counts as nothing to do and gives 0; -1 means the row
// was refused.
int mediaprovider::insertItemLocked(const CursorItem& item) {
    if (!mDb.isOpen() || item.count() == 0) return 0;
    SqlStatement stmt(mDb, insertStatementFor(item).c_str());
    if (!stmt.ok()) {
        LOG_ERROR("********sqlite3_exec pErrMsg %s", sqlite3_errmsg(mDb));
        return -1;
    }
    bindItem(stmt, item);
    return stmt.step() == SQLITE_DONE ? 0 : -1;
}

// All rows must have the keys of the first in the same order; insertBatchLocked sees to that with
// sameKeys. A group that fails is noted and the next ones still go in, but a statement that does
// not prepare ends the call.
int mediaprovider::insertRowsLocked(const std::vector<const CursorItem*>& rows) {
    if (rows.empty()) return 0;
    const CursorItem& first = *rows.front();
    // One statement for many rows: a statement with triggers keeps a savepoint, at whose
    // end the search index writes out what it gathered, so a row at a time would write
    // the index once per row.
    const int keys = first.count();
    // A new value of -1 only asks for the limit and changes nothing.
    const int limit = sqlite3_limit(mDb, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    // With a limit of 999 variables and 30 keys, 33 rows fit in one statement. The fallback of 1
    // avoids a division by zero and keeps the loop below moving.
    int perStatement = keys > 0 && limit / keys > 0 ? limit / keys : 1;
    if (perStatement > kRowsPerInsert) perStatement = kRowsPerInsert;
    const std::string head = insertStatementFor(first);
    // The 7 steps over " values" and stops at the bracket: from "... values(?,?);" this takes
    // "(?,?);", and the tuple is "(?,?)".
    const std::string values = head.substr(head.find(" values(") + 7);  // "(?,...);"
    const std::string tuple = values.substr(0, values.size() - 1);
    bool failed = false;
    for (size_t start = 0; start < rows.size(); start += size_t(perStatement)) {
        size_t end = std::min(rows.size(), start + size_t(perStatement));
        // Two rows of two keys end up as "... values(?,?),(?,?)".
        std::string sql = head.substr(0, head.size() - 1);  // without the ';'
        for (size_t r = start + 1; r < end; ++r) sql += "," + tuple;
        SqlStatement insert(mDb, sql.c_str());
        if (!insert.ok()) return -1;
        // Parameters run on from row to row: with 30 keys, the first value of the second row is
        // number 31.
        for (size_t r = start; r < end; ++r)
            for (int i = 0; i < keys; ++i)
                bindItemValue(insert, int(r - start) * keys + i + 1, rows[r]->key(i),
                              rows[r]->value(i));
        if (insert.step() != SQLITE_DONE) failed = true;
    }
    return failed ? -1 : 0;
}

// Stores a batch, re-reading known files into their rows and inserting the others together.
// Answers the number of items handled, or -1 if any of them failed, even though the others may
// have been stored.
int mediaprovider::insertBatchLocked(const std::vector<CursorItem>& items) {
    if (!mDb.isOpen() || items.empty()) return 0;
    // The analysed files all carry the same keys: their new rows go in together, in the
    // batch's order.
    std::vector<const CursorItem*> fresh;
    // Prepared once and lent to updateItemLocked for each item, which saves compiling the query
    // again for every file.
    SqlStatement find(mDb, "select _id from music where md5=?1 order by _id limit 1");
    int stored = 0;
    bool failed = false;
    for (const CursorItem& item : items) {
        const char* md5 = item.get("md5");
        // A file that has rows is re-read into them.
        if (!mFileScanFlag && md5 != nullptr) {
            // 0 means no row has this fingerprint, so the item goes on to be inserted. A negative
            // answer marks the batch as failed, and the item is not inserted either.
            int updated = updateItemLocked(item, md5, &find);
            if (updated < 0) failed = true;
            if (updated != 0) {
                ++stored;
                continue;
            }
        }
        ++stored;
        // Whatever is gathered in fresh has the keys of the first item, so its members also match
        // one another.
        if (sameKeys(item, items.front())) {
            fresh.push_back(&item);
            continue;
        }
        // The gathered rows go in before the odd one, so that ids keep the order of the batch.
        if (insertRowsLocked(fresh) != 0) failed = true;
        fresh.clear();
        if (insertItemLocked(item) != 0) failed = true;
    }
    if (insertRowsLocked(fresh) != 0) failed = true;
    return failed ? -1 : stored;
}

// sysconf answers -1 when it cannot tell, which gives one worker; otherwise the number of cores,
// up to kMaxWorkers.
int mediaprovider::workerCount() {
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (cores < 1) return 1;
    return cores > kMaxWorkers ? kMaxWorkers : static_cast<int>(cores);
}

int mediaprovider::countFingerprintLocked(const char* md5) {
    SqlStatement stmt(mDb, "select count(*) from music where md5=?1");
    stmt.bindText(1, md5);
    return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

// Without a list of stored ids storeCueTrack looks for no earlier row, so this inserts a new one
// each time.
int mediaprovider::insertMediaInfo(const MediaInfo& info) {
    return storeCueTrack(info, nullptr);
}

// Stores one track, into the row it had before if there is one. stored lists the ids taken so far
// and gains this one only if the statement succeeds; that growth is how a caller can tell, as the
// result is 0 either way.
int mediaprovider::storeCueTrack(const MediaInfo& info, std::vector<int>* stored) {
    if (!mDb.isOpen()) return 0;
    MutexGuard guard(mLock);
    int existing = 0;
    if (stored != nullptr && info.iscue == 1 && hasText(info.md5)) {
        SqlStatement find(mDb,
                          "select _id from music where md5=?1 and iscue=1 and cuestart=?2 "
                          "order by _id");
        find.bindText(1, info.md5);
        find.bindInt(2, info.cuestart);
        // Two tracks of one sheet may share a start: each takes a row of its own.
        while (existing == 0 && find.step() == SQLITE_ROW) {
            // Suppose rows 5 and 6 both start at 0: the first track takes 5 and notes it, the
            // second finds 5 in the list and takes 6. A third track with that start would get a
            // new row.
            int id = find.columnInt(0);
            if (std::find(stored->begin(), stored->end(), id) == stored->end()) existing = id;
        }
    }
    // A track re-read keeps what the user made of it (queue mark, place) and its
    // generation; ?15, ?17 and ?18 stay unused. Like a new track it has none of the tags
    // of the added columns, and its sort keys are made anew when the scan ends.
    SqlStatement stmt(
        mDb, existing > 0 ? "update music set path=?1,name=?2,name_key=?3,title=?4,title_key=?5,"
                            "artist=?6,artist_key=?7,album=?8,album_key=?9,genre=?10,"
                            "genre_key=?11,track=?12,img_path=?13,coverimg_path=?14,"
                            "duration=?16,iscue=?19,cuestart=?20,md5=?21,disc_num=?22,"
                            "album_artist=NULL,compilation=NULL,year=NULL,sort_artist=NULL,"
                            "sort_album_artist=NULL,sort_album=NULL,sort_title=NULL,"
                            "title_order=NULL,artist_order=NULL,album_order=NULL "
                            "where _id=?23"
                          : "insert into music (path,name,name_key,title,title_key,artist,"
                            "artist_key,album,album_key,genre,genre_key,track,img_path,"
                            "coverimg_path,add_time,duration,inplay,times,iscue,cuestart,md5,"
                            "disc_num) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    if (!stmt.ok()) {
        LOG_ERROR("sqlite3_exec pErrMsg %s", sqlite3_errmsg(mDb));
        return 0;
    }
    // These fill ?1 to ?11 in both statements, so the array must keep the column order of the
    // insert.
    const char* texts1[] = {info.path,      info.name,   info.name_key,   info.title,
                            info.title_key, info.artist, info.artist_key, info.album,
                            info.album_key, info.genre,  info.genre_key};
    // One counter serves both statements. The update does not use ?15, ?17 and ?18, but they are
    // still bound so that the numbers after them line up.
    int p = 1;
    for (const char* t : texts1) stmt.bindText(p++, t);
    stmt.bindInt(p++, info.track);
    stmt.bindText(p++, info.img_path);
    stmt.bindText(p++, info.coverimg_path);
    stmt.bindInt(p++, info.add_time);
    stmt.bindInt(p++, info.duration);
    stmt.bindInt(p++, info.inplay);
    stmt.bindInt(p++, info.times);
    stmt.bindInt(p++, info.iscue);
    stmt.bindInt(p++, info.cuestart);
    stmt.bindText(p++, info.md5);
    stmt.bindInt(p++, info.disc_num);
    // This is ?23, the id in the update's where clause; the insert has just 22 parameters.
    if (existing > 0) stmt.bindInt(p++, existing);
    // The last row id belongs to the connection, so it is read while mLock still keeps other
    // inserts away.
    if (stmt.step() == SQLITE_DONE && stored != nullptr)
        stored->push_back(existing > 0 ? existing : int(sqlite3_last_insert_rowid(mDb)));
    return 0;
}

// Asks SQLite to give back what memory of this connection it can, mostly cached pages. The data is
// not touched.
void mediaprovider::releaseCacheMemory() {
    MutexGuard guard(mLock);
    if (mDb.isOpen()) sqlite3_db_release_memory(mDb);
}

// Takes no lock: querymusic, queryMusic and queryArrayMedia call it with mLock held. The statement
// has to select all columns of music in table order, because rows are read by position.
int mediaprovider::queryRows(const char* sql, MusicArray* out) {
    if (!mDb.isOpen() || sql == nullptr || out == nullptr) return 0;
    SqlStatement stmt(mDb, sql);
    return appendRows(stmt, out);
}

// condition is the bare expression, as "where" is added here; null or empty reads the whole table.
// out is written only when rows were found.
int mediaprovider::querymusic(const char* condition, MediaInfo** out) {
    if (out == nullptr) return 0;
    std::string sql = "select * from music ";
    if (condition != nullptr && condition[0] != '\0') {
        sql += "where ";
        sql += condition;
        sql += ";";
    }
    MusicArray rows;
    {
        MutexGuard guard(mLock);
        queryRows(sql.c_str(), &rows);
    }
    if (rows.count() == 0) return 0;
    // Made with new[], so the caller has to free it with delete[].
    MediaInfo* array = new MediaInfo[static_cast<size_t>(rows.count())];
    for (int i = 0; i < rows.count(); ++i) array[i] = std::move(*rows.get(i));
    *out = array;
    return rows.count();
}

// Gives one id per song in the order of songs, with -1 for a song that has no fingerprint or no
// row. If several rows match, the lowest id is taken.
void mediaprovider::findSongIds(const std::vector<SongKey>& songs, std::vector<int>* ids) {
    ids->assign(songs.size(), -1);
    if (!mDb.isOpen()) return;
    MutexGuard guard(mLock);
    SqlStatement track(mDb,
                       "select _id from music where md5=?1 and iscue=1 and cuestart=?2 "
                       "order by _id limit 1");
    // A NULL iscue counts as a whole file. Tracks are kept out because they can share a
    // fingerprint and would otherwise answer for the file.
    SqlStatement file(mDb,
                      "select _id from music where md5=?1 and ifnull(iscue,0)!=1 "
                      "order by _id limit 1");
    for (size_t i = 0; i < songs.size(); ++i) {
        const SongKey& song = songs[i];
        if (song.md5.empty()) continue;
        SqlStatement& stmt = song.isCue == 1 ? track : file;
        // The two statements are reused for the whole list, so each must be reset before its
        // values are bound again.
        stmt.reset();
        stmt.bindText(1, song.md5.c_str());
        if (song.isCue == 1) stmt.bindInt(2, song.cueStart);
        if (stmt.ok() && stmt.step() == SQLITE_ROW) (*ids)[i] = stmt.columnInt(0);
    }
}

// Answers the number of rows with the path's fingerprint, which can be above 1 for the tracks of a
// cue sheet; test it for more than 0.
int mediaprovider::isInLibrary(const char* path) {
    if (!mDb.isOpen() || path == nullptr) return 0;
    // 32 characters and the terminator.
    char md5[33];
    fingerprint(path, md5);
    MutexGuard guard(mLock);
    return countFingerprintLocked(md5);
}

// Unlike querymusic, condition follows the table name as it is and so brings its own "where" or
// "order by".
int mediaprovider::queryMusic(const char* condition, MusicArray* out) {
    std::string sql = "select * from music ";
    if (condition != nullptr) sql += condition;
    sql += ";";
    MutexGuard guard(mLock);
    return queryRows(sql.c_str(), out);
}

// sql is a whole select without the final semicolon; the rule of queryRows about its columns holds
// here too.
int mediaprovider::queryArrayMedia(const char* sql, MusicArray* out) {
    if (sql == nullptr) return 0;
    std::string text(sql);
    text += ";";
    MutexGuard guard(mLock);
    return queryRows(text.c_str(), out);
}

// Keeps each value under its column's name, so it does not depend on column order. It takes no
// lock of its own.
int mediaprovider::queryCursor(const char* condition, Cursor* out) {
    if (!mDb.isOpen() || out == nullptr) return 0;
    std::string sql = "select * from music ";
    if (condition != nullptr) sql += condition;
    sql += ";";
    SqlStatement stmt(mDb, sql.c_str());
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        CursorItem* item = out->append();
        int columns = sqlite3_column_count(stmt.get());
        for (int c = 0; c < columns; ++c)
            item->add(sqlite3_column_name(stmt.get(), c), stmt.columnText(c));
    }
    return 0;
}

// Answers 1 when the row exists; otherwise 0, with out left unchanged.
int mediaprovider::getMusicById(MediaInfo* out, int id) {
    if (!mDb.isOpen() || out == nullptr) return 0;
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, "select * from music where _id=?1");
    stmt.bindInt(1, id);
    if (stmt.step() != SQLITE_ROW) return 0;
    rowFromStatement(stmt, out);
    return 1;
}

int mediaprovider::countMusic() {
    if (!mDb.isOpen()) return 0;
    SqlStatement stmt(mDb, "select count(_id) as num from music");
    return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

// condition starts with its own keyword, as in queryMusic, and its "order by" decides the order of
// the ids.
int mediaprovider::queryMusicIds(IntArray* out, const char* condition) {
    if (!mDb.isOpen() || out == nullptr) return 0;
    std::string sql = "select _id from music";
    if (condition != nullptr) {
        sql += " ";
        sql += condition;
        sql += ";";
    }
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, sql.c_str());
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        out->add(stmt.columnInt(0));
        ++n;
    }
    return n;
}

// Takes any select whose first column is the id; further columns are ignored.
int mediaprovider::queryIdsBySql(IntArray* out, const char* sql) {
    if (!mDb.isOpen() || out == nullptr || sql == nullptr) return 0;
    std::string text(sql);
    text += ";";
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, text.c_str());
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        out->add(leadingInt(stmt.columnText(0)));
        ++n;
    }
    return n;
}

// An id below 1 sets the value on every song, so a caller must not pass a failed lookup's id
// expecting nothing to happen.
int mediaprovider::setInPlay(int value, int id) {
    char sql[96];
    if (id < 1)
        snprintf(sql, sizeof sql, "update music set inplay=%d", value);
    else
        snprintf(sql, sizeof sql, "update music set inplay=%d where _id=%d", value, id);
    exec(sql, nullptr, nullptr);
    return 0;
}

// Marks songs with their places, counted from 1. The list {7, 0, 9} gives song 7 place 1 and song
// 9 place 3: an invalid id is skipped but still uses up its place. A song listed twice keeps its
// later place. Marks of songs not in the list stay as they were.
int mediaprovider::setInPlayPositions(const std::vector<int>& ids) {
    if (!mDb.isOpen()) return 0;
    SqlStatement stmt(mDb, "update music set inplay=?1 where _id=?2");
    if (!stmt.ok()) return 0;
    int marked = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 1) continue;
        stmt.bindInt(1, int64_t(i) + 1);
        stmt.bindInt(2, ids[i]);
        if (stmt.step() == SQLITE_DONE) ++marked;
        // Ends this run of the statement so that the next song's values can be bound.
        stmt.reset();
    }
    return marked;
}

// Here an id of 0 or less does nothing, unlike in setInPlay, where it means the whole library.
int mediaprovider::updateAddTime(int value, int id) {
    if (id <= 0) return 0;
    char sql[96];
    snprintf(sql, sizeof sql, "update music set add_time=%d where _id=%d", value, id);
    LOG_INFO("updateAddTime value=%d", value);
    exec(sql, nullptr, nullptr);
    return 0;
}

int mediaprovider::deleteById(int id) {
    if (!mDb.isOpen()) return 0;
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, "delete from music where _id=?1");
    stmt.bindInt(1, id);
    stmt.step();
    return 0;
}

// Matches the whole path byte for byte. The tracks of a cue sheet share their audio file's path,
// so they go together.
int mediaprovider::deleteByPath(const char* path) {
    if (!mDb.isOpen() || path == nullptr) return 0;
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, "delete from music where path=?1");
    stmt.bindText(1, path);
    stmt.step();
    return 0;
}

// Removes what lies below the folder at any depth; the bounds keep out neighbours whose names
// merely begin alike.
int mediaprovider::deleteUnderPath(const char* folder) {
    if (!mDb.isOpen() || folder == nullptr) return 0;
    std::string low, high;
    underBounds(folder, &low, &high);
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, "delete from music where path>=?1 and path<?2");
    stmt.bindText(1, low.c_str());
    stmt.bindText(2, high.c_str());
    stmt.step();
    return 0;
}

// Renumbers a folder's rows so that their ids follow path and cue start, by inserting sorted
// copies and deleting the originals. Answers the number of rows moved, or -1 with the table as it
// was. Ids of these songs read earlier no longer hold afterwards.
int mediaprovider::orderRowsByPath(const char* folder) {
    if (!mDb.isOpen() || folder == nullptr) return -1;
    // Every column the table has but the id, whichever build added it.
    std::string columns = columnList();
    // Without the id in the list, autoincrement hands each copy a new one.
    if (columns.compare(0, 4, "_id,") == 0) columns.erase(0, 4);
    std::string low, high;
    underBounds(folder, &low, &high);
    MutexGuard guard(mLock);
    // The highest id before copying tells originals from copies. If b has id 4, a has 7 and the
    // highest is 9, the copies become a 10 and b 11, and the delete below takes only ids up to 9.
    SqlStatement last(mDb, "select max(_id) from music");
    int lastId = last.step() == SQLITE_ROW ? last.columnInt(0) : 0;
    if (exec("SAVEPOINT ordering", nullptr, nullptr) != SQLITE_OK) return -1;
    std::string copy = "insert into music (" + columns + ") select " + columns +
                       " from music where path>=?1 and path<?2 order by path, cuestart, _id";
    SqlStatement insert(mDb, copy.c_str());
    insert.bindText(1, low.c_str());
    insert.bindText(2, high.c_str());
    bool ok = insert.ok() && insert.step() == SQLITE_DONE;
    // Read before the delete runs, which would replace the count with its own.
    int moved = ok ? sqlite3_changes(mDb) : 0;
    if (ok) {
        SqlStatement drop(mDb, "delete from music where path>=?1 and path<?2 and _id<=?3");
        drop.bindText(1, low.c_str());
        drop.bindText(2, high.c_str());
        drop.bindInt(3, lastId);
        ok = drop.ok() && drop.step() == SQLITE_DONE;
    }
    if (!ok) {
        LOG_ERROR("orderRowsByPath %s: %s", folder, sqlite3_errmsg(mDb));
        // Rolling back to a savepoint undoes the work but leaves the savepoint open, so it must be
        // released as well to end the transaction.
        exec("ROLLBACK TO ordering", nullptr, nullptr);
        exec("RELEASE ordering", nullptr, nullptr);
        return -1;
    }
    if (exec("RELEASE ordering", nullptr, nullptr) != SQLITE_OK) return -1;
    return moved;
}

// The highest times among rows with an id above aboveId, either inside the folder or outside it.
// Passing an earlier highestId limits it to rows added since, because autoincrement ids only grow.
int mediaprovider::maxTimesLocked(const char* folder, bool inside, int aboveId) {
    if (!mDb.isOpen()) return 0;
    std::string low, high;
    underBounds(folder, &low, &high);
    SqlStatement stmt(mDb, inside ? "select max(times) from music where _id>?3 and "
                                    "path>=?1 and path<?2"
                                  : "select max(times) from music where _id>?3 and "
                                    "not (path>=?1 and path<?2)");
    stmt.bindText(1, low.c_str());
    stmt.bindText(2, high.c_str());
    stmt.bindInt(3, aboveId);
    // max() over no rows still gives a row, holding NULL, which reads as 0.
    return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

// 0 stands for an empty table, as ids start at 1.
int mediaprovider::highestId() {
    if (!mDb.isOpen()) return 0;
    MutexGuard guard(mLock);
    SqlStatement stmt(mDb, "select max(_id) from music");
    return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

// The index on times lets SQLite take the top entry without reading the table. NULL sorts lowest,
// so it comes first only when no row has a value.
int mediaprovider::getMaxTimes() {
    if (!mDb.isOpen()) return 0;
    SqlStatement stmt(mDb, "select times from music order by times desc limit 1");
    return stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

// Finds a folder's rows whose files are gone, then deletes them or sets them aside. walked may
// hold the files a scan has just met, which saves looking each of them up. The file lookups run
// without mLock, so others can use the library during this slow part.
int mediaprovider::checkfile(const char* folder, const AudioFileArray* walked) {
    if (folder == nullptr) return 0;
    uint32_t start = Time::getMillisecond();
    // Only what the check needs of a row: the id to delete it by and the path to look at.
    struct Row {
        int32_t id;
        std::string path;
    };
    std::vector<Row> rows;
    std::string low, high;
    underBounds(folder, &low, &high);
    LOG_INFO("queryMusicArray:sql=select _id,path from music where path under %s", folder);
    if (mDb.isOpen()) {
        MutexGuard guard(mLock);
        SqlStatement stmt(mDb, "select _id,path from music where path>=?1 and path<?2");
        stmt.bindText(1, low.c_str());
        stmt.bindText(2, high.c_str());
        while (stmt.ok() && stmt.step() == SQLITE_ROW) {
            const char* path = stmt.columnText(1);
            rows.push_back({stmt.columnInt(0), path != nullptr ? path : "(null)"});
        }
    }
    LOG_INFO("count checkfile #########%d", int(rows.size()));
    uint32_t queried = Time::getMillisecond();
    // Stays empty without a walk, and then each row's file is looked up.
    std::unordered_set<std::string> met;
    if (walked != nullptr) {
        met.reserve(static_cast<size_t>(walked->count()));
        for (int i = 0; i < walked->count(); ++i) met.insert(walked->get(i)->path);
    }
    std::vector<int> missing;
    for (const Row& row : rows) {
        if (met.count(row.path) != 0) continue;
        if (sysExists(row.path.c_str())) continue;
        missing.push_back(row.id);
    }
    // A row of a card that is not the one in the slot now waits for its card, elsewhere
    // or later; a row of the card that is here lost its file.
    std::vector<int> gone, away;
    std::vector<std::string> covers;
    if (!missing.empty() && mDb.isOpen()) {
        char serial[kVolumeSerialSize] = {0};
        // If the serial comes out empty, rows that record a card are set aside rather than
        // deleted.
        readCardSerial(mountOf(folder).c_str(), serial, sizeof serial);
        MutexGuard guard(mLock);
        SqlStatement stmt(mDb, "select cardpath,img_path from music where _id=?1");
        for (int id : missing) {
            stmt.reset();
            stmt.bindInt(1, id);
            // The lock was released after the first query, so a row may have vanished in between;
            // it is then passed over.
            if (!stmt.ok() || stmt.step() != SQLITE_ROW) continue;
            const char* img = stmt.columnText(1);
            std::string card = serialOf(stmt.columnText(0));
            // A row of card A is set aside while card B is in the slot, but deleted while A itself
            // is there. A row that records no card is deleted too.
            if (!card.empty() && card != serial) {
                away.push_back(id);
            } else {
                gone.push_back(id);
                // The picture paths are kept because they cannot be read from the rows once those
                // are deleted.
                covers.push_back(img != nullptr ? img : "");
            }
        }
        if (!away.empty()) {
            int moved = parkRowsLocked(away, low.c_str(), high.c_str());
            LOG_INFO("%d rows of a card that is not in %s set aside", moved, folder);
        }
    }
    // Comes after the block above has released mLock, since deleteById takes it for each row.
    for (int id : gone) deleteById(id);
    if (!gone.empty()) sweepCovers(covers);
    uint32_t checked = Time::getMillisecond();
    LOG_INFO("t0=%ldms,t1=%ld", static_cast<long>(queried - start),
             static_cast<long>(checked - queried));
    if (!sysExists(kAlbumImageDir)) sysMkdir(kAlbumImageDir, 0777);
    return 0;
}

namespace {

// Holds its own copy of the path, as the caller's string may be gone before the thread reads it.
struct PathRequest {
    mediaprovider* provider;
    char path[mediaprovider::kStartPathMax + 1];
};

PathRequest* makeRequest(mediaprovider* provider, const char* path) {
    PathRequest* r = new PathRequest;
    r->provider = provider;
    // A path longer than kStartPathMax is cut to that length; null becomes an empty one.
    snprintf(r->path, sizeof r->path, "%s", path ? path : "");
    return r;
}

}  // namespace

// Owns the request it is given and frees it at the end. The provider is used by pointer and must
// outlive the thread.
void* mediaprovider::fileCheckEntry(void* arg) {
    // Nobody joins this thread, so it detaches itself to have its resources freed when it ends.
    pthread_detach(pthread_self());
    PathRequest* r = static_cast<PathRequest*>(arg);
    r->provider->checkfile(r->path);
    r->provider->releaseCacheMemory();
    delete r;
    // What the check read was freed on this thread.
    returnFreeMemory();
    return nullptr;
}

// Returns as soon as the thread has started; 0 says nothing about the outcome of the check.
int mediaprovider::fileCheck(const char* folder) {
    LOG_INFO("------------info->path=%s", folder ? folder : "");
    PathRequest* r = makeRequest(this, folder);
    if (mFileCheckThread.start(fileCheckEntry, r) != 0) {
        LOG_ERROR("file check thread did not start");
        // The thread never ran, so the request still belongs to this function.
        delete r;
        return -1;
    }
    return 0;
}

// Empties the music table, then removes the cover folders. If the rows cannot be deleted, it
// returns -1 and the covers stay. The statement leaves the playlist tables and music_away alone.
int mediaprovider::clearCacheFile() {
    {
        // The lock is dropped before the removal below, which runs a command per folder and may
        // take a while.
        MutexGuard guard(mLock);
        if (!mDb.isOpen()) return -1;
        SqlStatement stmt(mDb, "delete from music");
        if (stmt.step() != SQLITE_DONE) return -1;
    }
    removeCoverCaches();
    return 0;
}

void mediaprovider::removeCoverCaches() {
    static const char* const kRemoved[] = {
        "/data/.album_img/", "/mnt/firstsd/.album_img", "/mnt/external_sd/.album_img",
        "/mnt/firstsd/.audio_data", "/mnt/external_sd/.audio_data"};
    for (const char* path : kRemoved) {
        // The arguments go over as a list ended by null, so each path stays one argument. A folder
        // that cannot be removed is logged and the next one is tried.
        const char* argv[] = {"busybox", "rm", "-rf", path, nullptr};
        LOG_INFO("busybox rm -rf %s", path);
        if (runArgvCommand(argv) != 0) LOG_ERROR("busybox rm -rf %s failed", path);
    }
}

}  // namespace tavro
