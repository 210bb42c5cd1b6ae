// A card's rows while it is away and when it is back. The rows of a card that goes are
// set aside with their ids, so that the queue, its place and the playlists that name
// them come back with the card; in the other slot they take that slot's paths and
// fingerprints, and whatever holds a fingerprint follows.
#include <sqlite3.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/AudioFileArray.h"
#include "library/AudioTagReader.h"
#include "library/CardIdentity.h"
#include "library/CoverLoader.h"
#include "library/MediaProvider.h"
#include "library/ScanStateStore.h"
#include "platform/DevicePath.h"
#include "platform/VolumeSerial.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

namespace {

std::string text(SqlStatement& stmt, int column) {
    // A NULL column comes as a null pointer, which std::string must not be built from.
    const char* t = stmt.columnText(column);
    return t ? t : "";
}

// A row coming back: where it is, and what it becomes under the new mount point.
struct Move {
    int id = 0;
    bool away = false;  // in music_away
    // Old and new values in pairs: img is the cached cover (img_path), cover the picture it was
    // made from (coverimg_path), picture the folder_picture column.
    std::string md5, newPath, newMd5, img, newImg, cover, newCover, picture, newPicture;
};

// The cache name a cover has under a fingerprint (CoverLoader's rule).
std::string coverCache(const std::string& md5) {
    return std::string(kAlbumImageDir) + "/" + md5;
}

// A device path on the card under the mount point it now has ("" stays "").
std::string movedUnder(const char* mount, const std::string& path) {
    // Text that is no device path, such as the "(null)" resolveCover gives for no cover, comes
    // back unchanged.
    std::string oldMount = path.empty() || path[0] != '/' ? "" : mountOf(path.c_str());
    return oldMount.empty() ? path : mount + path.substr(oldMount.size());
}

std::string fingerprintOf(const std::string& text) {
    char md5[33];
    fingerprint(text.c_str(), md5);
    return md5;
}

}  // namespace

std::string mediaprovider::cardPath(const char* path) {
    char serial[kVolumeSerialSize];
    readCardSerial(mountOf(path).c_str(), serial, sizeof serial);
    return cardPathOf(serial, path);
}

// The caller holds mLock. Each id is taken only while its path still lies in low <= path < high.
// Answers the number of rows set aside, or -1 with nothing changed.
int mediaprovider::parkRowsLocked(const std::vector<int>& ids, const char* low, const char* high) {
    if (!mDb.isOpen()) return -1;
    if (exec("SAVEPOINT parking", nullptr, nullptr) != SQLITE_OK) return -1;
    const std::string columns = columnList();
    // Only rows whose identity starts with a serial are copied, since adoptCard finds them again
    // by that serial. The delete below has no such condition, so the other rows in range are
    // dropped for good.
    SqlStatement copy(mDb,
                      ("insert or replace into music_away (" + columns + ") select " + columns +
                       " from music where _id=?1 and path>=?2 and path<?3 and "
                       "substr(cardpath,1,1) not in ('/','')")
                          .c_str());
    SqlStatement drop(mDb, "delete from music where _id=?1 and path>=?2 and path<?3");
    bool ok = copy.ok() && drop.ok();
    int moved = 0;
    for (size_t i = 0; ok && i < ids.size(); ++i) {
        for (SqlStatement* stmt : {&copy, &drop}) {
            stmt->reset();
            stmt->bindInt(1, ids[i]);
            stmt->bindText(2, low);
            stmt->bindText(3, high);
        }
        ok = copy.step() == SQLITE_DONE;
        // Read before the delete runs, which would replace the count. A row the copy passed over
        // adds 0, so the total can be less than the number of ids.
        moved += sqlite3_changes(mDb);
        ok = ok && drop.step() == SQLITE_DONE;
    }
    if (!ok) {
        LOG_ERROR("rows of a card not set aside: %s", sqlite3_errmsg(mDb));
        // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it takes it
        // off the stack. The error text is logged first because these calls would overwrite it.
        exec("ROLLBACK TO parking", nullptr, nullptr);
        exec("RELEASE parking", nullptr, nullptr);
        return -1;
    }
    return exec("RELEASE parking", nullptr, nullptr) == SQLITE_OK ? moved : -1;
}

int mediaprovider::parkCard(const char* mount) {
    if (!mDb.isOpen() || mount == nullptr) return -1;
    std::string low, high;
    underBounds(mount, &low, &high);
    // Held from the select to the end of the parking, so the ids cannot go stale in between.
    MutexGuard guard(mLock);
    std::vector<int> ids;
    {
        SqlStatement stmt(mDb, "select _id from music where path>=?1 and path<?2");
        stmt.bindText(1, low.c_str());
        stmt.bindText(2, high.c_str());
        while (stmt.ok() && stmt.step() == SQLITE_ROW) ids.push_back(stmt.columnInt(0));
    }
    int moved = parkRowsLocked(ids, low.c_str(), high.c_str());
    LOG_INFO("card at %s gone: %d of its %d rows set aside", mount, moved,
             static_cast<int>(ids.size()));
    return moved;
}

// Takes the rows set aside out of the queue, so that a card coming back later does not bring old
// inplay marks with it.
void mediaprovider::forgetAwayQueue() {
    exec("update music_away set inplay=0 where inplay>0", nullptr, nullptr);
}

// Gathers the card's rows under the lock, checks and renames files without it, then locks again to
// write everything in one savepoint. Answers the songs taken back, 0 when the card has no readable
// serial or none of its songs are here, -1 on failure.
int mediaprovider::adoptCard(const char* mount, const AudioFileArray* walked) {
    if (!mDb.isOpen() || mount == nullptr) return -1;
    char serial[kVolumeSerialSize];
    if (!readCardSerial(mount, serial, sizeof serial)) return 0;
    std::unordered_set<std::string> met;
    if (walked != nullptr)
        for (int i = 0; i < walked->count(); ++i) met.insert(walked->get(i)->path);
    // '0' is the character right after '/', so the range from "1A2B-3C4D/" up to but not including
    // "1A2B-3C4D0" holds just the identities that begin with this serial and a slash.
    const std::string lowCard = std::string(serial) + "/", highCard = std::string(serial) + "0";
    std::string low, high;
    underBounds(mount, &low, &high);
    std::vector<Move> moves;
    {
        MutexGuard guard(mLock);
        SqlStatement away(mDb,
                          "select _id,cardpath,md5,img_path,coverimg_path,folder_picture "
                          "from music_away "
                          "where cardpath>=?1 and cardpath<?2");
        // Rows still in music under another mount point: the card changed slots without its rows
        // being set aside. Those already under this mount point need no move.
        SqlStatement elsewhere(mDb,
                               "select _id,cardpath,md5,img_path,coverimg_path,folder_picture "
                               "from music where "
                               "cardpath>=?1 and cardpath<?2 and not (path>=?3 and path<?4)");
        for (SqlStatement* stmt : {&away, &elsewhere}) {
            stmt->bindText(1, lowCard.c_str());
            stmt->bindText(2, highCard.c_str());
            if (stmt == &elsewhere) {
                stmt->bindText(3, low.c_str());
                stmt->bindText(4, high.c_str());
            }
            while (stmt->ok() && stmt->step() == SQLITE_ROW) {
                Move m;
                m.id = stmt->columnInt(0);
                m.away = stmt == &away;
                // "1A2B-3C4D/Music/a.flac" becomes "/mnt/firstsd/Music/a.flac" when the mount is
                // "/mnt/firstsd".
                m.newPath = pathUnder(mount, text(*stmt, 1).c_str());
                m.md5 = text(*stmt, 2);
                m.img = text(*stmt, 3);
                m.cover = text(*stmt, 4);
                m.picture = text(*stmt, 5);
                moves.push_back(std::move(m));
            }
        }
    }
    // Only songs whose file is here come back; the others wait.
    std::vector<Move> here;
    for (Move& m : moves) {
        // With a walk its list decides, otherwise the file system is asked for each path. A row
        // passed over stays in the table it is in.
        if (walked != nullptr ? met.count(m.newPath) == 0 : !sysExists(m.newPath.c_str())) continue;
        m.newMd5 = fingerprintOf(m.newPath);
        m.newCover = movedUnder(mount, m.cover);
        m.newPicture = movedUnder(mount, m.picture);
        m.newImg = m.img;
        // A cache file is named after the song's fingerprint for an embedded cover, or after the
        // folder picture's for a shared one. The name follows whichever of the two it was made
        // from; any other value is kept.
        if (m.img == coverCache(m.md5))
            m.newImg = coverCache(m.newMd5);
        else if (m.newCover != m.cover && m.img == coverCache(fingerprintOf(m.cover)))
            m.newImg = coverCache(fingerprintOf(m.newCover));
        here.push_back(std::move(m));
    }
    if (here.empty()) return 0;
    // The current song is marked by fingerprint in the settings: moved first, so that a
    // power cut between the two leaves a mark the next taking back makes true again.
    if (mScanState != nullptr) {
        std::vector<std::pair<std::string, std::string>> keys;
        for (const Move& m : here)
            if (m.md5 != m.newMd5) keys.push_back({m.md5, m.newMd5});
        if (!keys.empty()) mScanState->songsMoved(keys);
    }
    for (const Move& m : here) {
        if (m.newImg == m.img) continue;
        struct stat st;
        // Songs of one folder can share a cache file: the first of them renames it, and the rest
        // find the new name in place.
        if (sysStat(m.newImg.c_str(), &st) != 0) sysRename(m.img.c_str(), m.newImg.c_str());
    }
    // Rows may have changed while the lock was free. One that has gone by now matches nothing
    // below, which is not an error.
    MutexGuard guard(mLock);
    if (exec("SAVEPOINT adopting", nullptr, nullptr) != SQLITE_OK) return -1;
    const std::string columns = columnList();
    // The id is among the copied columns, so the row returns under its old one and replaces any
    // row that took that id meanwhile.
    SqlStatement back(mDb, ("insert or replace into music (" + columns + ") select " + columns +
                            " from music_away where _id=?1")
                               .c_str());
    SqlStatement unpark(mDb, "delete from music_away where _id=?1");
    // A row the slot's file got meanwhile gives way to the one that has the song's past.
    SqlStatement twin(mDb,
                      "delete from music where md5=?1 and _id!=?2 and ifnull(cuestart,-1)="
                      "(select ifnull(cuestart,-1) from music where _id=?2)");
    SqlStatement rekey(mDb,
                       "update music set path=?2,md5=?3,img_path=?4,coverimg_path=?5,"
                       "folder_picture=?6 where _id=?1");
    SqlStatement members(mDb, "update playlistmem set audio_md5=?2 where audio_md5=?1");
    bool ok = back.ok() && unpark.ok() && twin.ok() && rekey.ok() && members.ok();
    // Old fingerprints whose playlist members were already moved. Rows of one file that differ in
    // cuestart share a fingerprint, and one update serves them all.
    std::unordered_set<std::string> rekeyed;
    for (size_t i = 0; ok && i < here.size(); ++i) {
        const Move& m = here[i];
        // A row found elsewhere is still in music and needs only its new paths.
        if (m.away) {
            back.reset();
            back.bindInt(1, m.id);
            unpark.reset();
            unpark.bindInt(1, m.id);
            // The parked row is deleted only once its copy has succeeded.
            ok = back.step() == SQLITE_DONE && unpark.step() == SQLITE_DONE;
        }
        rekey.reset();
        rekey.bindInt(1, m.id);
        rekey.bindText(2, m.newPath.c_str());
        rekey.bindText(3, m.newMd5.c_str());
        rekey.bindText(4, m.newImg.c_str());
        rekey.bindText(5, m.newCover.c_str());
        // Reading turned NULL into "", so an empty picture goes back as NULL.
        if (m.newPicture.empty())
            rekey.bindNull(6);
        else
            rekey.bindText(6, m.newPicture.c_str());
        ok = ok && rekey.step() == SQLITE_DONE;
        // Runs after the copy back, because the statement looks up this row's cuestart in music by
        // its id. A NULL start counts as -1, as NULL never equals NULL in SQL. With starts 0 and
        // 500 in one file, taking back the 500 row removes only another 500 row.
        twin.reset();
        twin.bindText(1, m.newMd5.c_str());
        twin.bindInt(2, m.id);
        ok = ok && twin.step() == SQLITE_DONE;
        if (ok && m.md5 != m.newMd5 && rekeyed.insert(m.md5).second) {
            members.reset();
            members.bindText(1, m.md5.c_str());
            members.bindText(2, m.newMd5.c_str());
            ok = members.step() == SQLITE_DONE;
        }
    }
    // One failed step gives up the whole card: the rows stay where they were, and a later call can
    // try again.
    if (!ok) {
        LOG_ERROR("card %s at %s not taken back: %s", serial, mount, sqlite3_errmsg(mDb));
        exec("ROLLBACK TO adopting", nullptr, nullptr);
        exec("RELEASE adopting", nullptr, nullptr);
        return -1;
    }
    if (exec("RELEASE adopting", nullptr, nullptr) != SQLITE_OK) return -1;
    LOG_INFO("card %s at %s: %d songs taken back with their ids", serial, mount,
             static_cast<int>(here.size()));
    // Counts rows, so a file with several cuestart entries counts once for each.
    return static_cast<int>(here.size());
}

}  // namespace tavro
