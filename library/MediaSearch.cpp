// The search index and its queries: one FTS5 table over the music table's texts, filled
// when it is first made and kept by triggers on the music table, so that any writer (a
// scan, a deletion, a renumbering, an older build) keeps it current without knowing it.
#include "library/MediaSearch.h"

#include <string.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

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

// A group is read one of two ways. A few matching songs are joined to their rows and
// sorted; past that many, the group's order index is read from its start and each row
// looked up among the matches, so that a short query matching most of the library (one
// letter) costs no sort over all of them and stops at the rows shown. The read down the
// index costs more the sparser the matches and the more songs a hit stands for (an
// artist's, an album's), so each group has its own bound, where the two ways cost about
// the same on 100,000 songs; and matches that sort late send the read back to the sort.
const char* const kMatches = "select rowid from music_search where music_search match ?1";

// The few matches' rows of each group, in the lists' order. ?1 the expression, ?2 the
// most rows.
const char* const kArtistHits =
    "select min(m._id),m.artist from music m where m._id in (select rowid from music_search "
    "where music_search match ?1) group by m.artist order by min(m.artist_order),m.artist limit ?2";
const char* const kAlbumHits =
    "select min(m._id),m.album,m.artist from music m where m._id in (select rowid from "
    "music_search where music_search match ?1) group by m.album,ifnull(m.album_artist,m.artist) "
    "order by min(m.album_order),m.album limit ?2";
const char* const kSongHits =
    "select m._id,m.title,m.artist from music m where m._id in (select rowid from music_search "
    "where music_search match ?1) order by m.title_order,m.title_key,m._id limit ?2";

// The many matches' groups: every row down the order index.
const char* const kArtistsInOrder =
    "select _id,artist from music indexed by music_artist_order order by artist_order,artist";
const char* const kAlbumsInOrder =
    "select _id,album,artist,ifnull(album_artist,artist) from music indexed by music_album_order "
    "order by album_order,album";
const char* const kSongsInOrder =
    "select _id,title,artist from music indexed by music_title_order "
    "order by title_order,title_key";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A column's text as a hit shows it: a missing value is "".
std::string shown(const char* text) {
    return hasText(text) ? std::string(text) : std::string();
}

// A group: what it searches, how its few and its many matches are read.
struct Group {
    const char* columns;  // the full-text column filter
    const char* few;      // kArtistHits...
    const char* inOrder;  // kArtistsInOrder...
    int detail;           // the column of the hit's detail, -1: none
    int key;              // the column that tells one hit from the next, -1: every row
    size_t fewMatches;    // up to this many matches, the few matches' way
};

const Group kArtists = {"{artist}", kArtistHits, kArtistsInOrder, -1, 1, 8000};
const Group kAlbums = {"{album artist}", kAlbumHits, kAlbumsInOrder, 2, 3, 5000};
const Group kSongs = {"{title artist name}", kSongHits, kSongsInOrder, 2, -1, 2000};

SearchHit hitOf(SqlStatement& stmt, int detail) {
    SearchHit hit;
    hit.id = stmt.columnInt(0);
    hit.text = shown(stmt.columnText(1));
    if (detail >= 0) hit.detail = shown(stmt.columnText(detail));
    return hit;
}

// The ids of the songs that match, ascending; false when the expression is refused.
bool readMatches(sqlite3* db, const std::string& match, std::vector<int32_t>* out) {
    SqlStatement stmt(db, kMatches);
    if (!stmt.ok()) return false;
    stmt.bindText(1, match.c_str());
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) out->push_back(stmt.columnInt(0));
    if (!std::is_sorted(out->begin(), out->end())) std::sort(out->begin(), out->end());
    return rc == SQLITE_DONE;
}

int fewHits(sqlite3* db, const Group& g, const std::string& match, int most,
            std::vector<SearchHit>* out) {
    SqlStatement stmt(db, g.few);
    if (!stmt.ok()) return 0;
    stmt.bindText(1, match.c_str());
    stmt.bindInt(2, most);
    while (stmt.step() == SQLITE_ROW) out->push_back(hitOf(stmt, g.detail));
    return int(out->size());
}

// Down the group's order until `most` hits, reading at most kRowsPerMatch rows a match:
// -1 when the order cannot be read, or when the hits lie deeper in it than that (the
// matches sort late), where sorting them costs less.
const size_t kRowsPerMatch = 3;

int manyHits(sqlite3* db, const Group& g, const std::vector<int32_t>& matches, int most,
             std::vector<SearchHit>* out) {
    SqlStatement stmt(db, g.inOrder);
    if (!stmt.ok()) return -1;
    std::unordered_set<std::string> seen;
    // An album's owner goes with its title: two albums of one title are two hits.
    auto keyOf = [&](SqlStatement& s) {
        std::string key = shown(s.columnText(1));
        key += '\x1f';
        key += shown(s.columnText(g.key));
        return key;
    };
    const size_t budget = kRowsPerMatch * matches.size();
    size_t rows = 0;
    while (int(out->size()) < most && stmt.step() == SQLITE_ROW) {
        if (++rows > budget) return -1;
        if (!std::binary_search(matches.begin(), matches.end(), stmt.columnInt(0))) continue;
        if (g.key >= 0 && !seen.insert(keyOf(stmt)).second) continue;
        out->push_back(hitOf(stmt, g.detail));
    }
    return int(out->size());
}

int groupHits(sqlite3* db, const Group& g, const std::string& words, int most,
              std::vector<SearchHit>* out) {
    const std::string match = std::string(g.columns) + " : (" + words + ")";
    std::vector<int32_t> matches;
    if (!readMatches(db, match, &matches) || matches.empty()) return 0;
    if (matches.size() > g.fewMatches) {
        const int n = manyHits(db, g, matches, most, out);
        if (n >= 0) return n;
        out->clear();
    }
    return fewHits(db, g, match, most, out);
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
    groupHits(mDb, kArtists, words, perGroup, &out->artists);
    groupHits(mDb, kAlbums, words, perGroup, &out->albums);
    groupHits(mDb, kSongs, words, perGroup, &out->songs);
    return out->count();
}

}  // namespace tavro
