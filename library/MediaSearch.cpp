// The search index and its queries: one FTS5 table over the music table's texts, filled
// when it is first made and kept by triggers on the music table, so that any writer (a
// scan, a deletion, a renumbering, an older build) keeps it current without knowing it.
#include "library/MediaSearch.h"

#include <string.h>

#include "library/MediaProvider.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

// Accents go (remove_diacritics 2 also folds letters whose accent Unicode composes), and
// prefixes of one to three letters have their own index, so the first keystrokes of a
// search are as quick as the later ones.
const char* const kSearchCreate =
    "CREATE VIRTUAL TABLE music_search USING fts5(title,artist,album,name,"
    "content='music',content_rowid='_id',tokenize='unicode61 remove_diacritics 2',"
    "prefix='1 2 3')";

// A missing tag reads "(null)"; the index leaves it out, so "nul" finds nothing.
#define SEARCH_VALUES(row)                                                                    \
#row "._id,nullif(" #row ".title,'(null)'),nullif(" #row ".artist,'(null)'),nullif(" #row \
         ".album,'(null)'),nullif(" #row ".name,'(null)')"

const char* const kSearchTriggers =
    "CREATE TRIGGER IF NOT EXISTS music_search_add AFTER INSERT ON music BEGIN "
    "INSERT INTO music_search(rowid,title,artist,album,name) VALUES(" SEARCH_VALUES(new) "); END;"
    "CREATE TRIGGER IF NOT EXISTS music_search_drop AFTER DELETE ON music BEGIN "
    "INSERT INTO music_search(music_search,rowid,title,artist,album,name) "
    "VALUES('delete'," SEARCH_VALUES(old) "); END;"
    "CREATE TRIGGER IF NOT EXISTS music_search_change AFTER UPDATE OF title,artist,album,name "
    "ON music BEGIN "
    "INSERT INTO music_search(music_search,rowid,title,artist,album,name) "
    "VALUES('delete'," SEARCH_VALUES(old) ");"
    "INSERT INTO music_search(rowid,title,artist,album,name) VALUES(" SEARCH_VALUES(new) "); END;";

const char* const kSearchFill =
    "INSERT INTO music_search(rowid,title,artist,album,name) SELECT " SEARCH_VALUES(
        music) " FROM music";

#undef SEARCH_VALUES

// The rows of each group, in the lists' order. ?1 the expression, ?2 the most rows.
const char* const kArtistHits =
    "select min(m._id),m.artist from music m where m._id in (select rowid from music_search "
    "where music_search match ?1) group by m.artist order by min(m.artist_order),m.artist limit ?2";
const char* const kAlbumHits =
    "select min(m._id),m.album,m.artist from music m where m._id in (select rowid from "
    "music_search where music_search match ?1) group by m.album,ifnull(m.album_artist,m.artist) "
    "order by min(m.album_order),m.album limit ?2";
const char* const kSongHits =
    "select m._id,m.title,m.artist from music m where m._id in (select rowid from music_search "
    "where music_search match ?1) order by m.title_order,m._id limit ?2";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A column's text as a hit shows it: a missing value is "".
std::string shown(const char* text) {
    return hasText(text) ? std::string(text) : std::string();
}

int collectHits(sqlite3* db, const char* sql, const std::string& match, int most,
                std::vector<SearchHit>* out) {
    SqlStatement stmt(db, sql);
    if (!stmt.ok()) return 0;
    stmt.bindText(1, match.c_str());
    stmt.bindInt(2, most);
    int n = 0;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        SearchHit hit;
        hit.id = stmt.columnInt(0);
        hit.text = shown(stmt.columnText(1));
        if (sqlite3_column_count(stmt.get()) > 2) hit.detail = shown(stmt.columnText(2));
        out->push_back(std::move(hit));
        ++n;
    }
    return n;
}

}  // namespace

std::string searchExpression(const char* typed) {
    std::string out;
    const char* p = typed != nullptr ? typed : "";
    while (*p != '\0') {
        while (isBlank(*p)) ++p;
        if (*p == '\0') break;
        std::string word = "\"";
        for (; *p != '\0' && !isBlank(*p); ++p) {
            if (*p == '"') word += '"';
            word += *p;
        }
        word += "\"*";
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

void mediaprovider::openSearchIndex() {
    MutexGuard guard(mLock);
    bool present = false;
    {
        SqlStatement table(mDb, "select count(*) from sqlite_master where name='music_search'");
        present = table.ok() && table.step() == SQLITE_ROW && table.columnInt(0) > 0;
    }
    if (!present) {
        // Made and filled in one transaction: a power cut leaves no half index behind.
        exec("BEGIN", nullptr, nullptr);
        bool made = exec(kSearchCreate, nullptr, nullptr) == SQLITE_OK &&
                    exec(kSearchFill, nullptr, nullptr) == SQLITE_OK &&
                    exec(kSearchTriggers, nullptr, nullptr) == SQLITE_OK;
        exec(made ? "COMMIT" : "ROLLBACK", nullptr, nullptr);
        if (!made) {
            LOG_ERROR("no search index: searches find nothing");
            return;
        }
        LOG_INFO("search index made over %d songs", countMusic());
        return;
    }
    // Triggers go with a dropped music table; an index without them would fall behind.
    if (exec(kSearchTriggers, nullptr, nullptr) != SQLITE_OK)
        LOG_ERROR("the search index's triggers could not be made");
}

int mediaprovider::search(const char* typed, int perGroup, SearchResults* out) {
    if (out == nullptr) return 0;
    out->clear();
    const std::string words = searchExpression(typed);
    if (words.empty() || perGroup <= 0) return 0;
    MutexGuard guard(mLock);
    if (!mDb.isOpen()) return 0;
    collectHits(mDb, kArtistHits, "{artist} : (" + words + ")", perGroup, &out->artists);
    collectHits(mDb, kAlbumHits, "{album artist} : (" + words + ")", perGroup, &out->albums);
    collectHits(mDb, kSongHits, "{title artist name} : (" + words + ")", perGroup, &out->songs);
    return out->count();
}

}  // namespace tavro
