/*
 * Finds the songs of one path, one folder, a folder tree or a cue sheet in the music table, and
 * sorts a list into folder order. The folder and sheet queries turn a path into a half-open range
 * of path strings, so the database narrows the rows by plain comparison. queryRange runs that
 * range under the library's lock, and a keep test drops rows the range alone cannot exclude.
 * Matches are added to the caller's array and their number is returned; sorting is a separate step
 * on an array already filled.
 */
#include "library/FolderSongs.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/Collation.h"
#include "library/MediaProvider.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

namespace {

std::string trimmedFolder(const char* folder) {
    std::string f(folder ? folder : "");
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

// Rows with low <= path < high; keep(path) picks among them.
template <class Keep>
int queryRange(mediaprovider& library, const std::string& low, const std::string& high,
               const char* order, Keep keep, MusicArray* out) {
    if (out == nullptr || library.connection() == nullptr) return 0;
    std::string sql = "select * from music where path>=?1 and path<?2 order by ";
    // order becomes part of the SQL text, so it must be a fixed column list from this code and
    // never outside input; the bounds are bound as parameters.
    sql += order;
    MutexGuard guard(library.lock());
    SqlStatement stmt(library.connection(), sql.c_str());
    stmt.bindText(1, low.c_str());
    stmt.bindText(2, high.c_str());
    int n = 0;
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        const char* path = stmt.columnText(1);
        // keep runs before the row is copied, so rejected rows cost no MediaInfo. The path pointer
        // belongs to the statement and is good only until the next step.
        if (path == nullptr || !keep(path, stmt)) continue;
        MediaInfo info;
        rowFromStatement(stmt, &info);
        out->add(std::move(info));
        ++n;
    }
    return n;
}

// "0" is the byte after "/": [F + "/", F + "0") holds exactly the paths below F.
void belowBounds(const char* folder, std::string* low, std::string* high) {
    // For "/music/Abba/" the bounds are "/music/Abba/" and "/music/Abba0". A neighbour such as
    // "/music/Abba Gold/x.mp3" falls outside, as a blank sorts before the slash.
    std::string f = trimmedFolder(folder);
    *low = f + "/";
    *high = f + "0";
}

const char* baseName(const char* path) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

}  // namespace

int queryMusicByPath(mediaprovider& library, const char* path, MusicArray* out) {
    if (path == nullptr || out == nullptr || library.connection() == nullptr) return 0;
    MutexGuard guard(library.lock());
    SqlStatement stmt(library.connection(), "select * from music where path=?1 order by _id");
    stmt.bindText(1, path);
    return appendRows(stmt, out);
}

int queryFolderSongs(mediaprovider& library, const char* folder, MusicArray* out) {
    std::string low, high;
    belowBounds(folder, &low, &high);
    // Each path in the range begins with low, so path + skip is the part below the folder. A slash
    // in it means the song lies in a subfolder.
    size_t skip = low.size();
    return queryRange(
        library, low, high, "_id",
        [skip](const char* path, SqlStatement&) { return strchr(path + skip, '/') == nullptr; },
        out);
}

int querySongsUnder(mediaprovider& library, const char* folder, MusicArray* out) {
    std::string low, high;
    belowBounds(folder, &low, &high);
    return queryRange(
        library, low, high, "_id", [](const char*, SqlStatement&) { return true; }, out);
}

int countSongsUnder(mediaprovider& library, const char* folder) {
    if (library.connection() == nullptr) return 0;
    std::string low, high;
    belowBounds(folder, &low, &high);
    MutexGuard guard(library.lock());
    // Uses the same bounds as querySongsUnder but lets the database count, so no row is loaded.
    SqlStatement stmt(library.connection(),
                      "select count(*) from music where path>=?1 and path<?2");
    stmt.bindText(1, low.c_str());
    stmt.bindText(2, high.c_str());
    return stmt.ok() && stmt.step() == SQLITE_ROW ? stmt.columnInt(0) : 0;
}

int queryCueTracks(mediaprovider& library, const char* sheetPath, MusicArray* out) {
    if (sheetPath == nullptr) return 0;
    const char* dot = strrchr(sheetPath, '.');
    const char* slash = strrchr(sheetPath, '/');
    // A dot before the last slash belongs to a folder: "/m/vol.2/Live" has no extension, hence no
    // stem to search by.
    if (dot == nullptr || (slash != nullptr && dot < slash)) return 0;
    // "." sorts right before "/": [stem + ".", stem + "/") holds stem.* and nothing else.
    std::string stem(sheetPath, static_cast<size_t>(dot - sheetPath));
    std::string low = stem + ".";
    std::string high = stem + "/";
    size_t skip = low.size();
    int n = queryRange(
        library, low, high, "path, track, _id",
        [skip](const char* path, SqlStatement& stmt) {
            // One extension after the stem ("Live.flac", not "Live.2.flac"), track rows.
            return strchr(path + skip, '/') == nullptr && strchr(path + skip, '.') == nullptr &&
                   stmt.columnInt(19) == 1;
        },
        out);
    LOG_INFO("cuecoutcuecoutcuecoutcuecout=%d", n);
    return n;
}

void sortFolderOrder(MusicArray* songs) {
    if (songs == nullptr) return;
    LOG_INFO("ArrayMediaInfo sort by %d,len=%d", 0, songs->count());
    struct Keyed {
        std::string key;
        int track;
        MediaInfo* info;
    };
    // The entries point into songs, so songs must not change until the sort is done and every
    // element has been moved out.
    std::vector<Keyed> keyed;
    for (int i = 0; i < songs->count(); ++i) {
        MediaInfo* m = songs->get(i);
        // A track's name is its title: the album sorts by its audio file's name instead.
        bool cue = m->iscue == 1;
        // The browser's order: Chapter 2 before Chapter 10.
        keyed.push_back(
            {gCollation.sortKey(cue ? baseName(m->path) : m->name), cue ? m->track : -1, m});
    }
    // Tracks of one audio file share a key and fall back on track number. A plain song has -1 and
    // comes before tracks with the same key; full ties keep their earlier order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        int c = a.key.compare(b.key);
        if (c != 0) return c < 0;
        return a.track < b.track;
    });
    MusicArray sorted;
    for (Keyed& k : keyed) sorted.add(std::move(*k.info));
    *songs = std::move(sorted);
}

}  // namespace tavro
