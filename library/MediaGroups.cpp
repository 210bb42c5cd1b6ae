// The library as people browse it: albums by album artist and title, several artists and
// genres per song, every list in the one human order (gCollation), and the sort keys the
// songs list is ordered by in SQL, kept in the UI language.
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/Collation.h"
#include "library/MediaProvider.h"
#include "library/SongTags.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

// passes compares owners as plain text, so a filter for such albums must carry exactly this
// wording.
const char* const kVariousArtists = "Various artists";

namespace {

const char* const kMissing = "(null)";

const char* const kOrderTable = "CREATE TABLE IF NOT EXISTS music_order(language TEXT)";

// Copies the column at once, because SQLite's text pointer lasts only until the next step; a NULL
// becomes "(null)" so that it groups and filters like a value.
std::string textAt(SqlStatement& stmt, int column) {
    const char* t = stmt.columnText(column);
    return t != nullptr ? std::string(t) : std::string(kMissing);
}

bool present(const std::string& text) {
    return hasText(text.c_str());
}

}  // namespace

// What the group lists need of one song.
struct SongFacts {
    int id = 0;
    std::string folder;
    std::string title, album, artist, genre, albumArtist;
    // Tie-breakers of the two disc and track orders.
    std::string nameKey, titleKey;
    // The stored sort keys renewSortKeys writes; empty while the column is NULL, which puts such
    // songs first.
    std::string titleOrder, albumOrder, artistOrder;
    int compilation = 0;
    int year = 0;
    int disc = 0;
    int track = 0;
    int times = 0;
    std::string owner;  // the album's artist, worked out over its folder
    std::vector<std::string> artists, genres;
};

namespace {

const char* const kFactsSql =
    "select _id,path,title,album,artist,genre,album_artist,name_key,title_key,title_order,"
    "album_order,artist_order,compilation,year,disc_num,track,times from music";

// An album is its album artist; else, when the songs of one album title in one folder
// have several artists or one is flagged a compilation, "Various artists"; else its artist.
void workOutOwners(std::vector<SongFacts>* songs) {
    // artist is that of the first song met in the group; later songs are compared with it.
    struct FolderAlbum {
        std::string artist;
        bool various = false;
    };
    std::unordered_map<std::string, FolderAlbum> groups;
    for (const SongFacts& s : *songs) {
        // Folder and title together form the key, so two folders that each hold a "Greatest Hits"
        // stay two albums. Songs with an album artist of their own take part as well: they can
        // turn the group various for their untagged neighbours.
        std::string key = s.folder + '\n' + s.album;
        auto it = groups.find(key);
        if (it == groups.end()) {
            FolderAlbum g;
            g.artist = s.artist;
            g.various = s.compilation != 0;
            groups.emplace(key, g);
        } else {
            it->second.various =
                it->second.various || s.compilation != 0 || it->second.artist != s.artist;
        }
    }
    // Needs the first pass complete, since the last song of a folder may be the one that makes the
    // album various. With artists A and B under one title, both songs get "Various artists", while
    // a song tagged with album artist C keeps C.
    for (SongFacts& s : *songs) {
        if (present(s.albumArtist)) {
            s.owner = s.albumArtist;
            continue;
        }
        // The first pass made an entry for each of these keys, so the lookup adds none.
        const FolderAlbum& g = groups[s.folder + '\n' + s.album];
        s.owner = g.various ? kVariousArtists : s.artist;
    }
}

// The answer holds at least one value, so a song without artist or genre still shows up in those
// lists, under "(null)".
std::vector<std::string> valuesOrMissing(const std::string& text) {
    std::vector<std::string> v = present(text) ? splitValues(text) : std::vector<std::string>();
    if (v.empty()) v.push_back(kMissing);
    return v;
}

bool contains(const std::vector<std::string>& values, const char* value) {
    for (const std::string& v : values)
        if (v == value) return true;
    return false;
}

bool sameText(const std::string& text, const char* value) {
    // A filter's "(null)" also stands for an empty or NULL column.
    if (strcmp(value, kMissing) == 0) return !present(text);
    return text == value;
}

// Whether a song passes the filter: the genre among its genres, the artist among its
// artists or the album's own artist, the album's title and artist.
bool passes(const SongFacts& s, const MusicFilter& f) {
    // A null field of the filter sets no condition, and the given ones must all hold. A genre
    // filter of "(null)" works because valuesOrMissing put that very text among the song's genres.
    if (f.genre != nullptr && !contains(s.genres, f.genre)) return false;
    // Either match is enough: a guest's name finds the guest's track, and the album's owner finds
    // the tracks on which the owner is not named.
    if (f.artist != nullptr && !contains(s.artists, f.artist) && !sameText(s.owner, f.artist))
        return false;
    if (f.album != nullptr && !sameText(s.album, f.album)) return false;
    if (f.albumArtist != nullptr && !sameText(s.owner, f.albumArtist)) return false;
    return true;
}

int numberOr(const char* text, int missing) {
    return text != nullptr ? leadingInt(text) : missing;
}

}  // namespace

// The caller holds mLock. Reads the whole table, even for a narrow filter, because an album's
// owner depends on all songs of its folder. Rows are appended to out, and a statement that fails
// to prepare leaves out as it was. The column numbers below follow the order of kFactsSql.
int mediaprovider::readFactsLocked(std::vector<SongFacts>* out) {
    SqlStatement stmt(mDb, kFactsSql);
    if (!stmt.ok()) return 0;
    while (stmt.step() == SQLITE_ROW) {
        SongFacts s;
        s.id = stmt.columnInt(0);
        std::string path = textAt(stmt, 1);
        // "/sd/Pop/a.mp3" gives the folder "/sd/Pop"; a path without a slash gives an empty one.
        size_t slash = path.rfind('/');
        s.folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        s.title = textAt(stmt, 2);
        s.album = textAt(stmt, 3);
        s.artist = textAt(stmt, 4);
        s.genre = textAt(stmt, 5);
        const char* albumArtist = stmt.columnText(6);
        s.albumArtist = albumArtist != nullptr ? albumArtist : "";
        s.nameKey = textAt(stmt, 7);
        s.titleKey = textAt(stmt, 8);
        const char* t = stmt.columnText(9);
        s.titleOrder = t ? t : "";
        t = stmt.columnText(10);
        s.albumOrder = t ? t : "";
        t = stmt.columnText(11);
        s.artistOrder = t ? t : "";
        s.compilation = numberOr(stmt.columnText(12), 0);
        s.year = numberOr(stmt.columnText(13), 0);
        // A missing disc or track counts as 1000 and so sorts after the usual numbers.
        s.disc = numberOr(stmt.columnText(14), 1000);
        s.track = numberOr(stmt.columnText(15), 1000);
        s.times = numberOr(stmt.columnText(16), 0);
        s.artists = valuesOrMissing(s.artist);
        s.genres = valuesOrMissing(s.genre);
        out->push_back(std::move(s));
    }
    workOutOwners(out);
    return int(out->size());
}

// Holds mLock just while the facts are copied; grouping and collating, the slower part, run on the
// copy. Rows are appended to out, and the result is the number of groups added.
int mediaprovider::queryGroups(std::vector<MusicGroupRow>* out, int group,
                               const MusicFilter& filter) {
    if (out == nullptr || !mDb.isOpen()) return 0;
    std::vector<SongFacts> songs;
    {
        MutexGuard guard(mLock);
        readFactsLocked(&songs);
    }
    struct Entry {
        MusicGroupRow row;
        std::string key;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> seen;
    // The first song of a group makes its row and lends it its id; later ones can only lower the
    // year. Artist and genre rows pass an empty owner, so a value has one row there, while albums
    // of the same title but different owners stay apart.
    auto add = [&](const SongFacts& s, const std::string& value, const std::string& owner) {
        std::string id = owner + '\n' + value;
        auto it = seen.find(id);
        if (it != seen.end()) {
            MusicGroupRow& r = entries[it->second].row;
            // The earliest known year wins: songs with 0, 1999 and 1987 give 1987.
            if (s.year > 0 && (r.year == 0 || s.year < r.year)) r.year = s.year;
            return;
        }
        Entry e;
        e.row.id = s.id;
        e.row.value = value;
        e.row.owner = owner;
        e.row.year = s.year;
        seen.emplace(id, entries.size());
        entries.push_back(std::move(e));
    };
    for (const SongFacts& s : songs) {
        if (!passes(s, filter)) continue;
        if (group == GROUP_ARTIST) {
            for (const std::string& a : s.artists) add(s, a, std::string());
            // Compilations list under their album's artist too.
            for (const std::string& o : valuesOrMissing(s.owner))
                if (!contains(s.artists, o.c_str())) add(s, o, std::string());
        } else if (group == GROUP_GENRE) {
            for (const std::string& g : s.genres) add(s, g, std::string());
        } else {
            add(s, s.album, s.owner);
        }
    }
    // An artist's albums by year, then title; other lists by their value, then owner.
    const bool byYear = group == GROUP_ALBUM && filter.artist != nullptr;
    // The keys are made once per entry rather than in each comparison of the sort.
    for (Entry& e : entries) {
        e.key = gCollation.sortKey(e.row.value.c_str());
        // The zero byte sorts below any other, so a title that is the beginning of a longer one
        // comes first whatever the owners are.
        if (group == GROUP_ALBUM) e.key += '\0' + gCollation.sortKey(e.row.owner.c_str());
    }
    std::stable_sort(entries.begin(), entries.end(), [byYear](const Entry& a, const Entry& b) {
        // Years that differ are never both 0 here. For 1990 against 0 the test below answers true
        // and for 0 against 1990 false, which keeps the ordering consistent for the sort.
        if (byYear && a.row.year != b.row.year) {
            // Albums without a year come after the dated ones.
            if (a.row.year == 0 || b.row.year == 0) return b.row.year == 0;
            return a.row.year < b.row.year;
        }
        return a.key < b.key;
    });
    for (Entry& e : entries) out->push_back(std::move(e.row));
    return int(entries.size());
}

// Appends the ids of the songs that pass, in the order asked for. The sort uses the keys stored in
// the rows, so it follows the language renewSortKeys last ran in and collates nothing itself.
int mediaprovider::filteredSongIds(IntArray* out, const MusicFilter& filter, int order) {
    std::vector<SongFacts> songs;
    {
        MutexGuard guard(mLock);
        readFactsLocked(&songs);
    }
    // Points into songs, which must not grow or move from here on.
    std::vector<const SongFacts*> kept;
    for (const SongFacts& s : songs)
        if (passes(s, filter)) kept.push_back(&s);
    auto by = [order](const SongFacts* a, const SongFacts* b) {
        switch (order) {
            case SONGS_BY_TITLE:
                if (a->titleOrder != b->titleOrder) return a->titleOrder < b->titleOrder;
                break;
            case SONGS_BY_ALBUM:
                if (a->albumOrder != b->albumOrder) return a->albumOrder < b->albumOrder;
                break;
            case SONGS_BY_ARTIST:
                if (a->artistOrder != b->artistOrder) return a->artistOrder < b->artistOrder;
                break;
            case SONGS_BY_ADDITION:
                if (a->times != b->times) return a->times < b->times;
                break;
            case SONGS_BY_DISC_TRACK_NAME:
            case SONGS_BY_DISC_TRACK_TITLE: {
                // Disc 1 track 9 comes before disc 2 track 1; the name or title key decides only
                // between equal numbers.
                if (a->disc != b->disc) return a->disc < b->disc;
                if (a->track != b->track) return a->track < b->track;
                const std::string& ka =
                    order == SONGS_BY_DISC_TRACK_NAME ? a->nameKey : a->titleKey;
                const std::string& kb =
                    order == SONGS_BY_DISC_TRACK_NAME ? b->nameKey : b->titleKey;
                if (ka != kb) return ka < kb;
                break;
            }
            default:
                break;
        }
        // The id settles every tie, and it is the whole order for a value the switch does not
        // know.
        return a->id < b->id;
    };
    std::stable_sort(kept.begin(), kept.end(), by);
    for (const SongFacts* s : kept) out->add(s->id);
    return int(kept.size());
}

// ---------------------------------------------------------------------------------------
// Sort keys

void mediaprovider::setSortLanguage(int language) {
    // The language has to be set first: renewSortKeys reads it back from gCollation and makes the
    // keys with it.
    gCollation.setLanguage(language);
    renewSortKeys();
}

// Fills in missing sort keys, or remakes all of them when the language differs from the one noted
// in music_order. Answers the number of rows written. Takes mLock itself and holds it throughout.
int mediaprovider::renewSortKeys() {
    if (!mDb.isOpen()) return 0;
    MutexGuard guard(mLock);
    exec(kOrderTable, nullptr, nullptr);
    const char* locale = Collation::localeOf(gCollation.language());
    std::string stored;
    {
        SqlStatement read(mDb, "select language from music_order limit 1");
        if (read.ok() && read.step() == SQLITE_ROW && read.columnText(0) != nullptr)
            stored = read.columnText(0);
    }
    // Keys of another language do not compare with this one's: all are made again.
    const bool all = stored != locale;
    uint32_t start = Time::getMillisecond();
    // The savepoint makes the updates one transaction instead of one per song. The language mark
    // is written inside it too, so an interrupted run leaves the old keys with the old mark and
    // the next call starts over.
    if (exec("SAVEPOINT keys", nullptr, nullptr) != SQLITE_OK) return 0;
    SqlStatement rows(mDb, all ? "select _id,title,sort_title,artist,sort_artist,album,sort_album "
                                 "from music"
                               : "select _id,title,sort_title,artist,sort_artist,album,sort_album "
                                 "from music where title_order is null or artist_order is null "
                                 "or album_order is null");
    SqlStatement update(mDb,
                        "update music set title_order=?2,artist_order=?3,album_order=?4 "
                        "where _id=?1");
    int renewed = 0;
    while (rows.ok() && update.ok() && rows.step() == SQLITE_ROW) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        update.reset();
        update.bindInt(1, rows.columnInt(0));
        update.bindText(2, gCollation.sortKey(rows.columnText(1), rows.columnText(2)).c_str());
        update.bindText(3, gCollation.sortKey(rows.columnText(3), rows.columnText(4)).c_str());
        update.bindText(4, gCollation.sortKey(rows.columnText(5), rows.columnText(6)).c_str());
        if (update.step() == SQLITE_DONE) ++renewed;
    }
    if (all) {
        // The rows of a card that is away get theirs when they are taken back.
        exec("update music_away set title_order=NULL,artist_order=NULL,album_order=NULL", nullptr,
             nullptr);
        // Deleting before the insert keeps the table at one row, the one the query above reads.
        exec("delete from music_order", nullptr, nullptr);
        SqlStatement mark(mDb, "insert into music_order(language) values(?1)");
        mark.bindText(1, locale);
        mark.step();
    }
    exec("RELEASE keys", nullptr, nullptr);
    if (renewed > 0)
        LOG_INFO("sort keys of %d songs made in %s (%u ms)", renewed, locale,
                 unsigned(Time::getMillisecond() - start));
    return renewed;
}

}  // namespace tavro
