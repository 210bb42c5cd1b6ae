// What a scan keeps, re-reads and adds. The walk gives each file's size and time; a file
// the library has with the same ones (and the same card, cue sheet and folder picture)
// keeps its rows untouched and is never read. A changed file is read into its rows, so
// their ids, queue marks and places stay; only the files that went lose theirs.
#include <sqlite3.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "library/AudioFileArray.h"
#include "library/CardIdentity.h"
#include "library/CoverLoader.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

namespace {

// SQLite reads a NULL integer as 0, a real size or time, so the caller names the value that stands
// for NULL.
int64_t columnInt64(SqlStatement& stmt, int column, int64_t null) {
    if (sqlite3_column_type(stmt.get(), column) == SQLITE_NULL) return null;
    return sqlite3_column_int64(stmt.get(), column);
}

std::string text(SqlStatement& stmt, int column) {
    const char* t = stmt.columnText(column);
    return t ? t : "";
}

// The literal text "(null)" in a column counts as no value, just like an empty one.
bool isMissing(const std::string& value) {
    return value.empty() || value == "(null)";
}

// A scan renews a row's values; the queue mark is the user's and the generation the
// row's first scan's.
bool keptOnRead(const char* key) {
    return strcasecmp(key, "inplay") == 0 || strcmp(key, "times") == 0;
}

}  // namespace

// Fills mKnownFiles, which isUnchanged looks up, from the rows below root. The map is emptied
// first, so with a closed database or a null root no file is known and isUnchanged answers false
// for each.
void mediaprovider::loadKnownLocked(const char* root) {
    mKnownFiles.clear();
    if (!mDb.isOpen() || root == nullptr) return;
    std::string low, high;
    underBounds(root, &low, &high);
    SqlStatement stmt(mDb,
                      "select md5,filesize,filetime,iscue,cardpath,img_path,coverimg_path,"
                      "folder_picture from music where path>=?1 and path<?2");
    stmt.bindText(1, low.c_str());
    stmt.bindText(2, high.c_str());
    while (stmt.ok() && stmt.step() == SQLITE_ROW) {
        const char* md5 = stmt.columnText(0);
        if (md5 == nullptr) continue;
        // Rows sharing an md5, such as the tracks of one cue sheet, fold into one entry: the last
        // row read gives the values, while cue stays set once one row has it.
        KnownFile& known = mKnownFiles[md5];
        // -2 matches no real size or time, nor the -1 of a failed one, so a row without a stamp
        // makes its file be read again.
        known.size = columnInt64(stmt, 1, -2);
        known.time = columnInt64(stmt, 2, -2);
        if (stmt.columnInt(3) == 1) known.cue = 1;
        known.cardPath = text(stmt, 4);
        known.img = text(stmt, 5);
        known.cover = text(stmt, 6);
        known.picture = text(stmt, 7);
    }
}

// Answers true only when the file can keep its rows unread. A size below 0 is unknown and never
// counts as equal.
bool mediaprovider::isUnchanged(const AudioFileEntry& entry) {
    auto it = mKnownFiles.find(entry.md5);
    if (it == mKnownFiles.end()) return false;
    const KnownFile& known = it->second;
    if (entry.size < 0 || known.size != entry.size || known.time != entry.time) return false;
    // A cue sheet that appeared or went since the last scan changes which rows the file needs, so
    // it is read again.
    if ((known.cue != 0) != !entry.cueSheet.empty()) return false;
    if (known.cardPath != cardPathOf(mScanSerial.c_str(), entry.path.c_str())) return false;
    // The folder picture a row's cover came from, or the one it now could come from; a
    // picture that gave no cover (it would not decode) gives none at the next read either.
    if (!isMissing(known.cover)) return known.cover == entry.cover;
    // A row without any cover is kept if the folder has no picture now, or still has the one noted
    // in folder_picture. With "/a/x.jpg" noted, finding "/a/x.jpg" keeps the row and finding
    // "/a/y.jpg" reads the file.
    if (isMissing(known.img)) return entry.cover.empty() || entry.cover == known.picture;
    return true;
}

// Adds to a freshly read item the values that isUnchanged compares at the next scan; without them
// the file would be read every time.
void mediaprovider::stampFile(CursorItem* item, const AudioFileEntry& entry) {
    item->add("filesize", entry.size >= 0 ? std::to_string(entry.size).c_str() : "");
    item->add("filetime", entry.time >= 0 ? std::to_string(entry.time).c_str() : "");
    item->add("cardpath", cardPathOf(mScanSerial.c_str(), entry.path.c_str()).c_str());
    item->add("folder_picture", entry.cover.c_str());
}

// Answers 1 when the file's row was renewed, 0 when no row has this md5, -1 on an SQL error. find
// is the caller's prepared query, reused for each file: md5 as its parameter 1, the row id in its
// first column.
int mediaprovider::updateItemLocked(const CursorItem& item, const char* md5, SqlStatement* find) {
    int first = 0;
    find->reset();
    find->bindText(1, md5);
    if (find->step() == SQLITE_ROW) first = find->columnInt(0);
    // Reset before the table is changed, so the query holds no read open on it.
    find->reset();
    if (first == 0) return 0;
    // A row that was a cue track turns back into a whole file. Should the item carry these columns
    // itself, its values win, as SQLite takes the last assignment to a column.
    std::string sql = "update music set iscue=NULL,cuestart=NULL";
    std::vector<int> bound;
    for (int i = 0; i < item.count(); ++i) {
        if (keptOnRead(item.key(i))) continue;
        // Placeholders count the columns used, not the item's keys: title, inplay, artist give
        // title=?1, artist=?2 and then _id=?3. bound maps each one back to its item index.
        sql += std::string(",") + item.key(i) + "=?" + std::to_string(bound.size() + 1);
        bound.push_back(i);
    }
    sql += " where _id=?" + std::to_string(bound.size() + 1);
    SqlStatement update(mDb, sql.c_str());
    if (!update.ok()) return -1;
    for (size_t p = 0; p < bound.size(); ++p)
        bindItemValue(update, int(p) + 1, item.key(bound[p]), item.value(bound[p]));
    update.bindInt(int(bound.size()) + 1, first);
    if (update.step() != SQLITE_DONE) return -1;
    // The tracks of a sheet that is gone give way to the file's one row.
    SqlStatement others(mDb, "delete from music where md5=?1 and _id!=?2");
    others.bindText(1, md5);
    others.bindInt(2, first);
    return others.step() == SQLITE_DONE ? 1 : -1;
}

// Called with the ids of the rows the sheet now has: the file's other rows go, and those left get
// the stamp in one update. Takes mLock itself, unlike the Locked methods.
void mediaprovider::finishCueFile(const AudioFileEntry& entry, const std::vector<int>& tracks) {
    if (!mDb.isOpen()) return;
    std::string keep;
    for (int id : tracks) keep += (keep.empty() ? "" : ",") + std::to_string(id);
    {
        MutexGuard guard(mLock);
        // Ids 4 and 5 give "not in (4,5)". With no tracks the list is empty, which SQLite accepts
        // and which matches every row of the file.
        std::string sql = "delete from music where md5=?1 and _id not in (" + keep + ")";
        SqlStatement drop(mDb, sql.c_str());
        drop.bindText(1, entry.md5.c_str());
        drop.step();
        SqlStatement stamp(mDb,
                           "update music set filesize=?2,filetime=?3,cardpath=?4,"
                           "folder_picture=?5 where md5=?1");
        stamp.bindText(1, entry.md5.c_str());
        // An unknown size or time is stored as NULL, which loadKnownLocked turns into -2.
        if (entry.size >= 0)
            stamp.bindInt(2, entry.size);
        else
            stamp.bindNull(2);
        if (entry.time >= 0)
            stamp.bindInt(3, entry.time);
        else
            stamp.bindNull(3);
        stamp.bindText(4, cardPathOf(mScanSerial.c_str(), entry.path.c_str()).c_str());
        if (entry.cover.empty())
            stamp.bindNull(5);
        else
            stamp.bindText(5, entry.cover.c_str());
        stamp.step();
    }
}

// Deletes those candidate cover files that no row names any more. Call it after the rows are
// deleted, or they still count as users, and without mLock, which it takes itself.
void mediaprovider::sweepCovers(const std::vector<std::string>& candidates) {
    std::unordered_set<std::string> maybe;
    const std::string dir = std::string(kAlbumImageDir) + "/";
    // Only files below the album image folder may be deleted; a path with "/.." could lead out of
    // it despite the matching prefix.
    for (const std::string& c : candidates)
        if (c.compare(0, dir.size(), dir) == 0 && c.find("/..") == std::string::npos)
            maybe.insert(c);
    if (maybe.empty() || !mDb.isOpen()) return;
    std::unordered_set<std::string> used;
    {
        MutexGuard guard(mLock);
        // Rows in music_away count as users too, so their covers stay on the disk.
        SqlStatement stmt(mDb,
                          "select distinct img_path from music union select distinct img_path "
                          "from music_away");
        while (stmt.ok() && stmt.step() == SQLITE_ROW) {
            const char* img = stmt.columnText(0);
            if (img != nullptr && maybe.count(img) != 0) used.insert(img);
        }
    }
    int removed = 0;
    for (const std::string& c : maybe)
        if (used.count(c) == 0 && sysUnlink(c.c_str()) == 0) ++removed;
    if (removed > 0) LOG_INFO("%d covers no song uses any more removed", removed);
}

void mediaprovider::dropOutsideCards() {
    if (!mDb.isOpen()) return;
    std::string low1, high1, low2, high2;
    underBounds(kStorageMounts[0], &low1, &high1);
    underBounds(kStorageMounts[1], &low2, &high2);
    std::vector<std::string> covers;
    {
        MutexGuard guard(mLock);
        // Both statements share this condition, so the covers listed are those of the rows
        // deleted. A row with a NULL path makes it NULL, not true, and stays.
        const char* outside =
            " from music where not (path>=?1 and path<?2) and not (path>=?3 and path<?4)";
        SqlStatement list(mDb, (std::string("select img_path") + outside).c_str());
        SqlStatement drop(mDb, (std::string("delete") + outside).c_str());
        for (SqlStatement* stmt : {&list, &drop}) {
            stmt->bindText(1, low1.c_str());
            stmt->bindText(2, high1.c_str());
            stmt->bindText(3, low2.c_str());
            stmt->bindText(4, high2.c_str());
        }
        while (list.ok() && list.step() == SQLITE_ROW) covers.push_back(text(list, 0));
        // Runs after the list has been read to its end, since the cover paths go with the rows.
        if (drop.step() == SQLITE_DONE)
            LOG_INFO("%d rows on neither card dropped", sqlite3_changes(mDb));
    }
    // Outside the guarded block, because sweepCovers locks mLock again.
    sweepCovers(covers);
}

// Gives the music table's column names in table order, joined by commas; empty when the query
// fails. Column 1 of table_info is the name.
std::string mediaprovider::columnList() {
    std::string columns;
    SqlStatement info(mDb, "PRAGMA table_info(music)");
    while (info.ok() && info.step() == SQLITE_ROW) {
        const char* name = info.columnText(1);
        if (name == nullptr) continue;
        if (!columns.empty()) columns += ",";
        columns += name;
    }
    return columns;
}

}  // namespace tavro
