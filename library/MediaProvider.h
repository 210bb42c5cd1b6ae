// The music library: one SQLite database (/data/tavro.db) behind one provider object that
// owns the connection, the lock serialising its statements, and the scanner's threads
// and flags.
//
// One class over these files:
//   MediaProvider.cpp   opening, rows in and out, deletions, file checks, renumbering
//   MediaQueries.cpp    the browser's lists of songs and rows by ids, values bound
//   MediaGroups.cpp     albums, artists and genres as people know them, filtered song
//                       lists, the sort keys in the UI language
//   MediaScanner.cpp    volume scans with their workers, folder scans, notifications
//   PlaylistImport.cpp  importing a playlist file on its own thread
//   ScanDelta.cpp       what a scan keeps, re-reads and adds: the files' sizes and times,
//                       rows re-read in place, covers no row uses any more
//   CardMoves.cpp       a card's rows set aside while it is away and taken back in
//                       either slot
//   MediaSearch.cpp     the search index (kept by triggers) and its queries
// Beside it, each over the provider's connection and lock: TagAnalysis (one file into
// one row, told only the scan's cover memo and generation), Cue, FolderSongs,
// UserPlaylists.
#pragma once

#include <sqlite3.h>
#include <stdint.h>

#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/CoverMemo.h"
#include "library/MediaSearch.h"
#include "library/MediaTypes.h"
#include "runtime/Mutex.h"
#include "runtime/Object.h"
#include "runtime/SqlStatement.h"
#include "runtime/Thread.h"

namespace tavro {

class AudioFileArray;
struct AudioFileEntry;
class ScanStateStore;
struct ScanContext;
class SqlStatement;
class View;

// What a library list is narrowed to: the values of a group the user opened, each one
// optional (null: any). Values are library texts, "(null)" for a missing tag. A genre or
// an artist is one of a song's several values; an artist is also the album's own artist.
struct MusicFilter {
    const char* genre = nullptr;
    const char* artist = nullptr;
    const char* album = nullptr;        // the album's title
    const char* albumArtist = nullptr;  // the album's own artist (MusicGroupRow::owner)
};

// The artist of the albums whose songs have several artists or are flagged a compilation.
extern const char* const kVariousArtists;

// One row of a group list: the value it stands for and one song of it (its cover).
struct MusicGroupRow {
    int32_t id = -1;
    std::string value;  // the artist, the genre, or the album's title
    std::string owner;  // albums: the album artist, the artist or kVariousArtists
    int year = 0;       // albums: the earliest year of its songs, 0 when none says
};

struct SongFacts;

// Orders of a song list.
enum SongOrder {
    SONGS_BY_TITLE = 0,
    SONGS_BY_ALBUM = 1,
    SONGS_BY_ARTIST = 2,
    SONGS_BY_ADDITION = 3,      // scan generation, oldest first
    SONGS_BY_DISC_TRACK_NAME,   // an album's songs
    SONGS_BY_DISC_TRACK_TITLE,  // an album's songs within an artist
    SONGS_IN_TABLE_ORDER,
};

// The column a group list shows one row per value of.
enum MusicGroup { GROUP_ALBUM = 0, GROUP_ARTIST = 1, GROUP_GENRE = 2 };

// Notify codes the scanner posts as message 28 (param1 = code, param2 = value).
enum ScannerNotify {
    MEDIA_SCANNER_START = 14,
    MEDIA_SCANNER_END = 15,
    MEDIA_SCANNER_PROGRESS = 26,
    FILE_SCANNER_END = 28,
    FILE_SCANNER_START = 29,
    // After a playlist file's FILE_SCANNER_END: the songs added, or kImportRefused or
    // kImportStopped (nothing added either way).
    PLAYLIST_IMPORT_END = 30,
};

// What an import that added nothing answers: the file or the library refused it, or the
// user stopped it (which needs no telling).
const int kImportRefused = -1;
const int kImportStopped = -2;

// Where the scanner's notifications go. The screens fill these in when they are built;
// until then messages go to the application (no target).
enum ScannerNotifyTarget { kNotifyNowPlaying = 0, kNotifyMediaScanner = 1, kNotifyTargets = 2 };

class mediaprovider : public Object {
public:
    typedef int (*RowCallback)(void* arg, int columns, char** values, char** names);

    // Paths handed to the start operations are cut to this many characters.
    static const int kStartPathMax = 254;
    // A volume scan analyses with one worker per core, up to this many.
    static const int kMaxWorkers = 32;

    mediaprovider() = default;
    ~mediaprovider() override = default;
    mediaprovider(const mediaprovider&) = delete;
    mediaprovider& operator=(const mediaprovider&) = delete;

    // Application thread, once at start-up; blocks. Opens the database in serialized
    // mode and creates the music table, its indexes and the playlist tables. Answers
    // SQLite's result code.
    int initialize();
    // After initialize: the library had no music table (no file yet, an empty or a
    // damaged one); the shell scans the present cards to fill it.
    bool madeAnew() const { return mMadeAnew; }
    // Closes the connection (tests and the scan tool; the player never closes it).
    void close();
    bool isOpen() const { return mDb.isOpen(); }

    // Any thread; not locked. Runs SQL text with a row callback. Answers 1 when there is
    // no connection, else SQLite's result code.
    int exec(const char* sql, RowCallback callback, void* arg);

    // Scanner threads. Inserts one analysed file (19 keys) unless its fingerprint is
    // already present (that check is skipped while a folder scan's end is marked).
    int insertCursorItem(const CursorItem& item);
    // Inserts a full row (cue tracks): all 22 columns after _id.
    int insertMediaInfo(const MediaInfo& info);
    // A scan's cue track: the file's track with the same start (one not in stored yet) is
    // re-read in place, keeping its id, queue mark, place and generation; otherwise the
    // row is inserted. stored (null: always insert) gets the row's id.
    int storeCueTrack(const MediaInfo& info, std::vector<int>* stored);

    // --- cards (CardIdentity.h; CardMoves.cpp) ---
    // Any thread; blocks on one read. A song's identity as the cardpath column keeps it:
    // the serial of the card now mounted above the path, and the path on the card.
    std::string cardPath(const char* path);
    // Application thread, when a card goes. Its rows are set aside (table music_away)
    // with their ids, queue marks and places, so that they come back with the card in
    // either slot; rows of storage without a serial are dropped, as before. Answers the
    // rows set aside, or -1 (nothing changed).
    int parkCard(const char* mount);
    // Scanner or file-check thread. The rows of the card now at mount that live elsewhere
    // (set aside, or under another mount point) and whose file is here (walked: met by a
    // walk; null: on the file system) come back under mount with their ids: path and
    // fingerprint follow the slot, and so do playlist members, the current song and the
    // covers cached under the old fingerprints. One savepoint. Answers the rows taken
    // back, or -1.
    int adoptCard(const char* mount, const AudioFileArray* walked);
    // A new queue was stored: the queue marks of rows set aside are out of date.
    void forgetAwayQueue();

    // Any thread; locked. Rows matching the condition ("where" added here) into a new
    // array the caller frees with delete[]. Answers the row count; 0 allocates nothing.
    int querymusic(const char* condition, MediaInfo** out);
    // Any thread; locked; must not be called with the lock held. Rows with the path's
    // fingerprint.
    int isInLibrary(const char* path);
    // A song as the library finds it again after a scan: by fingerprint, and a cue track
    // (isCue 1) by its start too.
    struct SongKey {
        std::string md5;
        int isCue;
        int cueStart;
    };
    // Any thread; locked once for all. ids gets, for each song, the id of its row now, or
    // -1 when the library has none.
    void findSongIds(const std::vector<SongKey>& songs, std::vector<int>* ids);
    // Locked. "select * from music " + condition (carrying its own where/order by).
    int queryMusic(const char* condition, MusicArray* out);
    // Any thread; locked. After a burst of reading (a queue loaded, a scan done), hands
    // the connection's page cache back: it is read again from the file when needed.
    void releaseCacheMemory();
    // Locked. A complete SQL text; rows appended. Answers the rows added.
    int queryArrayMedia(const char* sql, MusicArray* out);
    // Not locked. Rows as column-name/value texts.
    int queryCursor(const char* condition, Cursor* out);
    // Locked. Answers 1 when found, else 0 (out untouched).
    int getMusicById(MediaInfo* out, int id);
    // Not locked. Number of rows, 0 without a connection.
    int countMusic();
    // Locked. Ids, optionally with a condition (" %s" appended).
    int queryMusicIds(IntArray* out, const char* condition = nullptr);
    // Locked. The first column of every row of a complete SQL text.
    int queryIdsBySql(IntArray* out, const char* sql);
    // Library lists (MediaQueries.cpp). Any thread; locked; values are bound, never pasted
    // into the statement. A filter value "(null)" also matches rows whose column is NULL.
    // Each appends and answers the rows added.
    // Ids of the songs the filter lets through, in that order (titles, albums and artists
    // in the human order of the UI language, by their sort tags first).
    int querySongIds(IntArray* out, const MusicFilter& filter, int order);
    int querySongs(MusicArray* out, const MusicFilter& filter, int order);
    // The group list of the filtered songs in the human order, missing values last: one
    // row per album (album artist or artist, title; by year then title when an artist is
    // set), per artist (each of a song's artists, and the album's own artist), or per
    // genre (each of a song's genres).
    int queryGroups(std::vector<MusicGroupRow>* out, int group, const MusicFilter& filter);
    // Application thread at start and on a change of language; blocks. Sorts in that UI
    // language from now on, making the stored keys anew when they are of another.
    void setSortLanguage(int language);
    // Any thread; locked; blocks. Makes the sort keys rows lack (cue tracks, rows of an
    // older build), or every key when the stored ones are of another language. Answers
    // the rows given keys.
    int renewSortKeys();
    // The rows of the ids, in the order of the ids; ids not in the table are left out.
    int queryMusicByIds(const IntArray& ids, MusicArray* out);
    // Every row's disc number by id (NULL as 0). Answers the rows read.
    int queryDiscNumbers(std::unordered_map<int, int>* out);
    // Where the cue track of the file that starts at cueStart ends: the next track's start
    // (ms), -1 when it is the file's last track, -2 when the library has no cue track of
    // that file.
    int cueTrackEnd(const char* path, int cueStart);

    // Not locked. id < 1: every row.
    int setInPlay(int value, int id);
    // Not locked. Marks the rows of ids with their positions counted from 1 (ids < 1 are
    // passed over) through one prepared statement. Answers the rows marked.
    int setInPlayPositions(const std::vector<int>& ids);
    // Not locked. Only for id > 0.
    int updateAddTime(int value, int id);
    int deleteById(int id);
    // Rows whose path is exactly path.
    int deleteByPath(const char* path);
    // Rows below the folder (path begins with folder + "/"), at any depth.
    int deleteUnderPath(const char* folder);
    // Any thread; locked; one transaction. Gives the rows below the folder new ids in the
    // order of their paths (cue tracks by start), so that id order, which a queue holding
    // most of the library is restored in, is folder order. Answers the rows renumbered,
    // or -1 (nothing changed).
    int orderRowsByPath(const char* folder);
    // Caller holds the lock. Highest scan generation, 0 when empty.
    int getMaxTimes();
    // Scanner or file-check thread; blocks. Drops rows below the folder whose file is gone.
    // With a walk of the folder, a row whose path the walk met is known to be there and
    // only the others are looked up on the file system.
    int checkfile(const char* folder, const AudioFileArray* walked = nullptr);
    // Starts checkfile on its own thread; does not wait.
    int fileCheck(const char* folder);
    // Empties the library and removes the cover caches through the command runner.
    int clearCacheFile();
    // The cover caches and the cards' copies alone.
    void removeCoverCaches();

    // A folder scan clears its end mark as it starts and sets it when it ends; it stops
    // early once the mark is set. The now-playing screen builds the queue of a song
    // from a scanned folder only after the end, and then forgets it.
    void endFolderScan() { mFileScanFlag = 1; }
    bool folderScanEnded() const { return mFileScanFlag != 0; }
    void forgetFolderScanEnd() { mFileScanFlag = 0; }
    // Set while a playlist file is imported; stopping ends the import after its song
    // under way.
    bool playlistImportRunning() const { return mPlaylistFileScanFlag != 0; }
    // Any thread: the name of the playlist the last import made or added to.
    std::string importedPlaylistName();
    void stopPlaylistImport() { mPlaylistFileScanFlag = 0; }
    unsigned char getStopFlag() const { return mStopFlag; }
    int getScanGeneration() const { return mScanGeneration; }

    // --- scanner ---
    // Any thread; does not wait. A storage root, or "null": renew the library from both
    // cards. Volume scans run one after another, never side by side.
    int startVolumeScan(const char* path);
    // Any thread; does not wait. Finishes a volume scan a power cut ended, with the state
    // its store kept. Answers -1 for a path that names no volume.
    int resumeVolumeScan(const char* path, int replaceUpTo);
    // Once at start, before any scan (null: nothing is remembered).
    void setScanStateStore(ScanStateStore* store) { mScanState = store; }
    // Any thread; does not wait. Scans the songs directly in one folder.
    int startFileScan(const char* folder);
    // Any thread; does not wait. Imports a playlist file (m3u, m3u8) as a user playlist
    // on the playlist-file thread, with FILE_SCANNER_START / _END and progress to the
    // scanner view. Answers -1 (logged) while an import runs or when no thread starts.
    int startPlaylistFileScan(const char* file);
    // Playlist-file thread (tests: any); blocks. The import itself; answers the songs
    // added to the playlist; kImportRefused (nothing added) when the file is unreadable or
    // not text or the library could not take it whole (a full card); kImportStopped when
    // it was stopped.
    int m3ufilemediascanner(const char* file);
    // Any thread. Asks a running volume scan to stop.
    void stopMediaScanner();
    // Scanner threads; blocks until the scan is done. Exposed for the scan tool.
    // The rows it reaches are replaced and those it did not reach dropped at its end, so
    // that a scan cut short leaves the library whole. resumeUpTo >= 0 finishes a scan cut
    // short that replaces the rows up to that id.
    void VolumeScannerRunnig(const char* path, int resumeUpTo = -1);
    void mediascanner(const char* root, bool recursive);
    void filemediascanner(const char* folder, bool recursive);
    void sendFileScannerMsgEnd(const char* folder);
    // The workers a volume scan starts: the machine's core count, at least 1.
    static int workerCount();
    // Files the scans of this process have read (tags, covers), new or changed ones.
    int filesRead() const { return mFilesRead.load(); }
    // 1 while a volume scan thread runs.
    int isVolumeScanRunning() const { return mVolumeScanRunning.load(); }

    // Notification targets (see ScannerNotifyTarget). Any thread.
    void setNotifyTarget(int which, View* view);
    View* getNotifyTarget(int which) const;

    // What the running scans learnt about cover pictures (scanner threads).
    CoverMemo* coverMemo() { return &mCoverMemo; }

    // Search (MediaSearch.cpp). Any thread; locked. The artists, the albums (by title or
    // artist) and the songs (by title, artist or file name) with a word beginning with
    // each word typed, case and accents aside; at most perGroup of each, in the lists'
    // order. Answers the hits.
    int search(const char* typed, int perGroup, SearchResults* out);

    Mutex& lock() { return mLock; }
    sqlite3* connection() const { return mDb; }

private:
    // Analysed files of a volume scan are inserted in batches of this many, one
    // transaction each, rather than one transaction (and one lock turn) per file.
    static const int kInsertBatch = 64;
    // New rows one insert statement writes at most: what a statement for them costs to
    // prepare and hold stays small.
    static const int kRowsPerInsert = 256;
    // Songs of one folder a worker takes at once.
    static const int kFolderRun = 16;
    bool mMadeAnew = false;

    int queryRows(const char* sql, MusicArray* out);
    // Caller holds the lock. Every song as the group lists need it, albums worked out.
    int readFactsLocked(std::vector<SongFacts>* out);
    int filteredSongIds(IntArray* out, const MusicFilter& filter, int order);
    // At open: makes and fills the search index the first time, and its triggers.
    void openSearchIndex();
    int insertItemLocked(const CursorItem& item);
    int insertBatchLocked(const std::vector<CursorItem>& items);
    // Caller holds the lock. New rows of items with the same keys, in their order, a few
    // statements for all. 0, or -1 when a statement failed.
    int insertRowsLocked(const std::vector<const CursorItem*>& rows);
    int countFingerprintLocked(const char* md5);
    // What a scan knew of a file before it began.
    struct KnownFile {
        int64_t size = -2;  // NULL in rows of earlier builds: never equal to a walk's
        int64_t time = -2;
        int cue = 0;  // its rows are cue tracks
        std::string cardPath, img, cover, picture;
    };
    // Caller holds the lock. Fills mKnownFiles from the rows below root.
    void loadKnownLocked(const char* root);
    // An entry the library has as it is now: same size, time, card, cue sheet and folder
    // picture. Its rows stay untouched and its tags unread.
    bool isUnchanged(const AudioFileEntry& entry);
    // The three columns that tell a file's state and identity, added to an analysed item.
    void stampFile(CursorItem* item, const AudioFileEntry& entry);
    // Caller holds the lock. An item whose file has rows: the first is re-read in place
    // (id, queue mark, place and generation stay), the others go. Answers 1 when it was
    // stored so, 0 when the file has no row, -1 on a failed statement. find is "select
    // _id from music where md5=?1 order by _id limit 1", prepared once for a batch.
    int updateItemLocked(const CursorItem& item, const char* md5, SqlStatement* find);
    // After a file's cue tracks are stored (their ids): its other rows go, and the
    // tracks get the file's state.
    void finishCueFile(const AudioFileEntry& entry, const std::vector<int>& tracks);
    // Cover caches that no row of either table uses any more are removed.
    void sweepCovers(const std::vector<std::string>& candidates);
    // A finished scan of both cards: rows under neither go.
    void dropOutsideCards();
    // Caller holds the lock. Moves rows of ids to music_away (or drops those without a
    // serial). Answers the rows moved, or -1.
    int parkRowsLocked(const std::vector<int>& ids, const char* low, const char* high);
    // The music table's columns, by name, as they are in this file.
    std::string columnList();
    void queueInsert(CursorItem&& item);
    int pendingCount();
    void flushPending();
    // Workers. The next run of entries of the volume scan's list, [begin, end): songs of
    // one folder, at most kFolderRun. Answers false when the list is done.
    bool takeWork(int* begin, int* end);
    // Workers. Analyses one entry and queues its row. Answers false when the worker must
    // end (a stop).
    bool analyseEntry(const AudioFileEntry* entry);
    int runLocked(const char* shown, const char* sql, const char* text, int id);
    void addInformationRounter();
    static void* workerEntry(void* self);
    static void* volumeScanEntry(void* request);
    static void* fileScanEntry(void* request);
    static void* fileCheckEntry(void* request);
    static void* playlistFileEntry(void* request);
    void notify(int which, int code, int value);
    // Caller holds the lock. Highest generation among the rows above aboveId whose path is
    // below folder (inside) or not.
    int maxTimesLocked(const char* folder, bool inside, int aboveId);
    int highestId();
    int launchVolumeScan(const char* path, int resumeUpTo);
    // The cover memo and the generation an analysis of the running scan takes.
    ScanContext scanContext();
    void takeWakeLock();
    void releaseWakeLock();
    // Finishes an entry analysis: cue tracks or the file's own row.
    void storeAnalysed(CursorItem& item, const AudioFileEntry& entry);

    std::atomic<unsigned char> mFileScanFlag{0};
    std::atomic<unsigned char> mPlaylistFileScanFlag{0};
    Mutex mLock;
    SqlDatabase mDb;
    std::atomic<unsigned char> mWakeLockHeld{0};
    std::atomic<int> mScanGeneration{0};
    uint32_t mScanStartTime = 0;
    std::atomic<unsigned char> mStopFlag{1};
    // Every stop asked for, counted: each card's scan clears the stop flag as it starts,
    // and a stop asked after the volume scan began must survive that.
    std::atomic<unsigned> mStopRequests{0};
    std::atomic<unsigned> mStopsAtScanStart{0};
    Thread mVolumeScanThread;
    Thread mFileScanThread;
    Thread mFileCheckThread;
    Thread mWorkers[kMaxWorkers];
    Thread mPlaylistFileThread;
    // The volume scan's work queue, under its own lock so that taking work never waits
    // for a statement.
    Mutex mQueueLock;
    int mNextIndex = 0;
    int mTotal = 0;
    const AudioFileArray* mFileList = nullptr;
    // The library's files below the running scan's root as it began, by fingerprint.
    std::unordered_map<std::string, KnownFile> mKnownFiles;
    // The serial of the card the running scan walks ("" none).
    std::string mScanSerial;
    CoverMemo mCoverMemo;
    // A volume scan renews its cards: the rows it adds get the generation of its current
    // card, as the scan of an emptied card would give them.
    std::atomic<bool> mRenewing{false};
    int mReplaceGeneration = 0;
    ScanStateStore* mScanState = nullptr;

    // Volume scans queue on this lock, so two never share the workers.
    Mutex mVolumeScanSerial;
    std::atomic<int> mVolumeScanRunning{0};
    std::atomic<int> mFilesRead{0};
    std::atomic<int> mPlaylistImportRunning{0};
    Mutex mImportedLock;
    std::string mImportedName;
    Mutex mPendingLock;
    std::vector<CursorItem> mPending;
    // Batches the database refused (a full disk), counted.
    std::atomic<int> mRefusedBatches{0};
    Mutex mTargetLock;
    View* mTargets[kNotifyTargets] = {nullptr, nullptr};
};

// The one provider.
extern mediaprovider gMediaProvider;

// The music table as every build creates it; later columns are added at open.
extern const char* const kMusicTableCreate;

// The current row of a "select * from music" statement (table order) into info.
void rowFromStatement(SqlStatement& stmt, MediaInfo* info);
// Every remaining row of such a statement appended to out. Answers the rows appended.
int appendRows(SqlStatement& stmt, MusicArray* out);

// Binds one value of an analysed item by its key: integers (64-bit for a file's size
// and time) or text.
void bindItemValue(SqlStatement& stmt, int position, const char* key, const char* value);

// The bounds of every path below folder: [folder + "/", folder + "0").
void underBounds(const char* folder, std::string* low, std::string* high);

// Escapes '%', '_' and the backslash of text for a LIKE pattern with ESCAPE backslash.
std::string escapeLike(const char* text);

}  // namespace tavro
