// The now-playing queue and the controller that drives the media player service with it:
// the ordered songs, the current one, play mode, gapless setting, shuffle marks, the
// queue's survival across restarts (music table, settings rows, system store), song
// starts and chaining, pause and resume, the output path, equaliser and line mute, and
// the end-of-stream events.
//
// One class over four files:
//   Playinglist.cpp      entries, search, fill, sort, shuffle pick, saving and restoring
//                        the queue, the equaliser settings
//   PlaybackControl.cpp  starts (same song, new source, gapless hand-over), output path,
//                        pause, resume, stop, seeking steps, wake lock, line-mute thread
//   PlaybackEvents.cpp   what follows the end of a song, message 31, the now-playing
//                        screen's presses, cue-end tick and time display
//   SongDeletion.cpp     deleting a song's file with its entries and library rows
//   PlaybackTracks.cpp   where a cue track ends, the successor it is armed with, and
//                        ReplayGain: the settings and the mode each song plays with
//
// Threads: every operation runs on the application thread unless its comment says
// otherwise. The loading thread (cursorInit) builds the restored queue on its own and
// hands it over in one step under mLock; the un-mute thread only sets the DAC volume;
// the platform's callback thread only posts message 31 (MediaPlayerEventCallback).
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <atomic>
#include <vector>

#include "device/SettingProvider.h"
#include "library/MediaTypes.h"
#include "playback/PlayCounter.h"
#include "runtime/Mutex.h"
#include "runtime/Object.h"
#include "runtime/Thread.h"

namespace kestin {
class MediaPlayerService;
}

namespace tavro {

class DeviceManager;
class Note;
class SettingProvider;
class View;
class mediaprovider;

// Play modes (mPlayMode).
enum PlayMode { PLAY_IN_ORDER = 0, PLAY_REPEAT_ALL = 1, PLAY_SHUFFLE = 2, PLAY_REPEAT_ONE = 3 };

// Orders of sort (mOrderBy).
enum PlayOrder { ORDER_TITLE = 0, ORDER_ALBUM = 1, ORDER_ARTIST = 2, ORDER_MOST_PLAYED = 3 };

// Settings rows the queue keeps.
const int kSettingPlayPosition = SettingProvider::kPlayPositionRow;
const int kSettingPlaylistOrder = 13;
const int kSettingEqMode = 5;
const int kSettingEqOpen = 6;

// The gapless setting's "on" value.
const int kGaplessOn = 5000;

// ReplayGain as the user sets it; stored in the system store, off by default (the
// output then stays bit-perfect).
enum ReplayGainMode { RG_OFF = 0, RG_TRACK = 1, RG_ALBUM = 2, RG_AUTO = 3 };
struct ReplayGainSetting {
    int mode = RG_OFF;
    int preampMb = 0;    // hundredths of a dB, -600..600
    int untaggedMb = 0;  // the gain of songs without tags, hundredths of a dB
    int preventClip = 1;
};

// What the queue reaches outside itself. The application shell fills it from its own
// objects; tests give their own. Null device or note: that part is skipped (logged once).
struct PlaybackServices {
    DeviceManager* device = nullptr;
    Note* note = nullptr;                 // null: the application object's store, if any
    mediaprovider* library = nullptr;     // null: gMediaProvider
    SettingProvider* settings = nullptr;  // null: gSettingProvider
};

// The now-playing screen's side of the controller. Every call comes on the application
// thread; the defaults do nothing.
class PlaybackObserver {
public:
    virtual ~PlaybackObserver();
    // The play button should follow the service's play state (after stopPlayback).
    virtual void showPlayButton() {}
    // A fast forward or rewind step: show the bar's time (the screen's code 9).
    virtual void showSeekTime() {}
    // The current song or its state changed: refresh the song display.
    virtual void refreshSong() {}
    // Refresh the elapsed and total time.
    virtual void refreshTime() {}
    // The current entry moved while the queue is loaded: the music browser's list, when
    // open, follows it (its code 5).
    virtual void currentMoved() {}
};

// Elapsed and total time as the now-playing screen shows them, in milliseconds.
struct TimeDisplay {
    int elapsed = 0;  // never below 0 nor beyond total (when total is known)
    int total = 0;
};

// Shared with the application shell: set when a storage card is removed; the queue
// clears it at the start of addItems and stops filling when it becomes set.
extern std::atomic<int> gCardRemoved;

// Line-mute test of a file (device path): true when the line output should be muted
// while it plays (mp3 or wav of 64 KiB to 6 MiB whose three sampled blocks are silent).
// Any thread; blocks on file reads.
bool lineMuteTest(const char* path);
// True when the name's extension is dsf or dff (any letter case).
bool isDsdName(const char* path);

class Playlist : public Object {
public:
    // One queue entry: a song that owns its texts, and the shuffle mark.
    struct Entry {
        MediaInfo info;
        int32_t played = 0;
    };

    // Application thread. Creates the media player service when there is none, registers
    // the event callback, reads play mode and gapless from the store, applies the user's
    // volume and loads the equaliser.
    explicit Playlist(const PlaybackServices& services);
    // Tests only (the player never deletes it): stops loading and playback and
    // unregisters from the service.
    ~Playlist() override;
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // --- queue ---
    // Restores the song of the last run as mBootInfo. Blocks on SQLite.
    void BootMusicInit();
    // Holds a song apart from the entries as the current one (mBootInfo, with its own
    // copies of the texts, no genre) until clearBootInfo or the end of loading.
    void setBootMusicInfo(const MediaInfo& info);
    // Starts the loading thread (cursorInit). Answers 0, or -1 when it could not start.
    int startLoading();
    // Waits for the loading thread (tests, shutdown). Answers at once when none runs.
    void waitLoaded();
    // Stores queue, current song and position. Blocks on SQLite.
    void savePlayintList();
    // Application thread, after a volume scan: each queued song takes the id of its row
    // now (by fingerprint and cue start), and the queue is stored again when any moved;
    // an empty queue is restored (restoreSavedQueue). Answers how many moved or came
    // back. Blocks on SQLite.
    int rebindToLibrary();
    // Application thread. An empty queue takes the stored one back from the library (a
    // card that took its songs away is back). Answers the songs restored. Blocks on
    // SQLite.
    int restoreSavedQueue();
    // Any thread, at the end of the process (the loop's end, or a forced exit while the
    // application thread is busy): savePlayintList once, whoever comes first; a later
    // caller waits up to waitMs for the save under way.
    void saveForExit(int waitMs);
    // Makes the song current, appending it when it is not queued.
    void playMediaInfo(const MediaInfo& info);
    // Makes the song current when queued, else appends it. Answers 0.
    int addMediaInfo(const MediaInfo& info);
    // Appends the songs not yet queued, in order; sets mLoaded.
    void addItems(const MusicArray& list);
    void addItems(const MediaInfo* items, int count);
    // Reads each id (not -1) from the music table and appends it when not queued.
    // Clears the card-removed flag on entry, like addItems.
    void addItemsById(const IntArray& ids);
    // The queue becomes exactly these songs, in order, swapped in at once so that no
    // reader sees it grow (a list read from the library holds no song twice). Sets
    // mLoaded; mCurrent is left to the caller. Like clearItems, it abandons a restore.
    void replaceItems(const MusicArray& songs);
    // Answers 1 when removed, 0 when refused. mCurrent is left to the caller.
    int removeItem(int index);
    // Deletes a song's file from storage, then its queue entries and its library rows
    // (every track of the file). The current song is stopped first when it is that file
    // and plays or is paused. A file that cannot be deleted (read-only card, already
    // gone) keeps its entries and rows and is logged. Answers 1 when the file was
    // deleted, else 0. Blocks on the file system and SQLite.
    int deleteSongFile(const char* path);
    // Empties the queue. While the saved queue is still loading, the restore is
    // abandoned: the caller's queue replaces it.
    void clearItems();
    int indexOf(const MediaInfo& info);
    // The entry, or null when index is outside the queue. Valid until the queue changes.
    MediaInfo* getItem(int index);
    int getCount();
    int getCurrent() const { return mCurrent; }
    void setCurrent(int index) { mCurrent = index; }
    // The current entry: the boot song while it stands in, else the entry at mCurrent,
    // else null.
    MediaInfo* getPlayingItem();
    void clearBootInfo() { mUseBootInfo = 0; }
    int getPlayMode() const { return mPlayMode; }
    void setPlayMode(int mode);
    int getGapless() const { return mGapless; }
    void setGapless(int value);
    const ReplayGainSetting& getReplayGain() const { return mReplayGain; }
    // Stores the setting (values out of range are brought within) and applies it to the
    // song playing from its next buffer.
    void setReplayGain(const ReplayGainSetting& setting);
    void sort(int order);
    // Shuffle pick: with commit sets mCurrent and answers 1; without, answers the index.
    int moveRandom(bool commit);
    // The four stream figures of the current file; answers 1, or 0 with none.
    int getAudioInfo(int* bitDepth, int* sampleRate, int* bitRate, int* durationMs);
    int isLoaded() const { return mLoaded; }

    // --- equaliser (application thread; each blocks briefly on SQLite or the service) ---
    // Switches the equaliser at the service (always off for a DSD file; untouched while
    // the line output is in use) and remembers on as mEqOpen.
    void AudioEqualizerEnable(int on);
    // Ten band values (-12..12) / one band, unless the line output is in use.
    void setEqualizerBands(const int32_t* values);
    void setEqualizerBand(int index, int value);
    int getEqOpen() const { return mEqOpen; }

    // --- playback control ---
    // Starts the current entry. path: the current entry's path as the caller shows it
    // (may be null; the entry's own path is what plays). Answers 0, or -3 when the file
    // is missing, under 10 bytes or cannot be played (the service is then stopped and
    // the wake lock released). Blocks for the service's prepare.
    // Every operation below runs on the application thread; those that start a song
    // block for about 100 ms plus the service's prepare.
    int play(const wchar_t* path = nullptr);
    // Starts the current entry afresh (gapless state reset) and clears mPaused; entries
    // that cannot be played are passed over as at the end of a song.
    void startPlay();
    // Starts the current entry as it stands (a handed-over successor continues). As play.
    int playNext();
    // 2 paused, 3 resumed, 1 started, 0 nothing to play.
    int playPauseOrStart();
    // Sets mPaused and pauses the service; the wake lock stays. 1, or -1.
    int pause();
    // Stops the service and clears mPaused (a stopped player cannot resume). 1, or -1.
    int stop();
    // Stops, clears mPaused, shows the play button, waits 100 ms, releases the wake lock.
    void stopPlayback();
    // While playing: 3 s on (not past the end) / back (only beyond 3 s).
    void fastForward();
    void fastRewind();
    // Stops playback (playing or paused) when a card is removed.
    void stopForSdcardEject();

    // --- long songs' own places ---
    // The next start of this song begins at its beginning: its kept place and its resume
    // position are forgotten then ("Play from the start").
    void startFromBeginning(const MediaInfo& song) { mFromStartId = song._id; }
    // A start of the song would not begin at its beginning: it keeps a place of its own,
    // or it is the one under way and past its first second. Blocks on SQLite.
    bool resumesInside(const MediaInfo& song);
    // The song keeps its own place and is the one playing now.
    bool playsOwnPlace(const MediaInfo& song);
    // Platform's callback thread. Posts message 31 to the event view with the event and
    // the start generation; touches nothing else.
    static void MediaPlayerEventCallback(void* user, int event, int a, int b);

    // --- the now-playing screen's part ---
    // The view that receives message 31 (null: the application). Application thread.
    void setEventView(View* view) { mEventView = view; }
    // The now-playing screen's refresh hooks (null: none). Application thread.
    void setObserver(PlaybackObserver* observer) { mObserver = observer; }
    // The next key or button, short press: the next entry, started when the service
    // plays (else playback stops).
    void nextPressed();
    // The previous key or button, short press: a song (or cue track) that has played
    // for more than 5 s starts again; otherwise the previous entry, started when the
    // service plays.
    void previousPressed();
    // Handles message 31 (param1 event, param2 generation; -1 skips the staleness check).
    void playlistEventCallback(int event, int generation);
    // One tick of the screen's 500 ms timer: the song's heard time is counted, and a cue
    // track whose end has been passed moves on. Answers 1 when it moved on (the caller
    // refreshes song and time).
    int checkCueEnd();
    // Elapsed and total of the current entry as the screen shows them.
    TimeDisplay getTimeDisplay();
    kestin::MediaPlayerService* service() const { return mService; }

    // What the service was last started with.
    // The file it plays ("null" before the first start).
    const char* playingPath() const { return mCurrentPath; }
    // The cue track's start within that file; -1 for a whole file.
    int playingCueStart() const { return mCurrentCueStart; }
    int playingIsDsd() const { return mIsDsd; }
    // Paused by the user: play resumes rather than starts afresh.
    int isPaused() const { return mPaused; }
    int holdsWakeLock() const { return isWakeLock; }
    // The song after the current one is handed to the service for a gapless change.
    int successorArmed() const { return mNeedGapless; }
    const char* armedSuccessorPath() const { return mNextPath; }
    // Gapless hand-overs since the last start afresh.
    int gaplessHandOvers() const { return mGaplessPlay; }
    // The boot song stands in as the current one until the queue has come in.
    int bootSongStandsIn() const { return mUseBootInfo; }
    // The order the queue was last sorted by (-1: never sorted in this run).
    int sortOrder() const { return mOrderBy; }

private:
    static constexpr int kPathSize = 1024;
    // A path into a path buffer; null becomes empty, a longer one is cut.
    static void copyPath(char (&out)[kPathSize], const char* path) {
        snprintf(out, sizeof out, "%s", path != nullptr ? path : "");
    }
    // Loading thread. Builds the saved queue and makes the saved song current.
    void cursorInit();
    // Removes every entry of the file (all tracks of a cue sheet). The current song
    // stays current when it is another file; when it goes, the entry that followed it
    // becomes current (the first one past the end). Answers the entries removed.
    int removeEntriesOfFile(const char* path);
    // Applies settings 6 (on/off) and 5 (preset) and the preset's bands to the service;
    // bands are not sent while the line output is in use.
    void loadEqFromNote();
    // Moves to the next entry (a shuffle pick in shuffle), then playNext or, without
    // start, stopPlayback (entries that cannot be played are passed over). Answers 0.
    int moveNext(bool start);
    // Moves to the previous entry in any mode, then play (passing backwards over entries
    // that cannot be played) or stopPlayback. Answers 0.
    int playPrev(bool start);
    // What follows the end of a song, by play mode.
    void callbackPlay();
    // Hands the path to the service and notes whether it is a DSD file.
    void setSource(const wchar_t* path);
    // Output path, volume and equaliser for the file about to be prepared. Answers 0
    // when the output could not be set up (the file is then not prepared). May block for
    // seconds while a DSD output waits for its device.
    int selectOutputInterface();
    // Take / release the "playerlock" wake lock once.
    void setWakeLock();
    void releaseWakeLock();

    // Plays and skips: the song under way is counted from its start.
    void beginCounting(const MediaInfo& entry);
    // What the output took since the last look; a song that just became a play is noted.
    void countHeard();
    // The user moves on: a song not yet counted is noted as skipped.
    void countSkip();

    // A long song's place: where the song under way stands is written (0 once it was
    // heard out); where a song starts by its place (0 from its beginning; -1 when it
    // keeps none, or none is on record); a place forgotten.
    void keepPlace();
    int ownPlaceStart(const MediaInfo& entry);
    void forgetPlace(MediaInfo* entry);

    int32_t mCurrent = 0;
    int32_t mGaplessPlay = 0;
    PlayCounter mCounter;
    MediaInfo mCounting;       // the song mCounter counts
    bool mKeepsPlace = false;  // mCounting keeps its own place
    uint32_t mPlaceWrittenAt = 0;
    int32_t mFromStartId = 0;   // startFromBeginning's song
    int32_t mResumedPlace = 0;  // the place mCounting's start resumed from (0: none)
    MediaInfo mBootInfo;
    // What the service plays: a DSD file, a cue track from its start, the file's path.
    int32_t mIsDsd = 0;
    int32_t mCurrentIsCue = 0;
    int32_t mCurrentCueStart = -1;
    char mCurrentPath[kPathSize];
    // The successor handed to the service (mNeedGapless) and its path.
    char mNextPath[kPathSize];
    uint8_t mNeedGapless = 0;
    // The armed successor's cue start (-1: a whole file).
    int32_t mNextCueStart = -1;
    // The current stream's end in its file (ms, -1: the file's end), and whether the
    // engine holds it.
    int32_t mTrackEnd = -1;
    bool mEngineEndsTrack = false;
    ReplayGainSetting mReplayGain;
    int32_t mUseBootInfo = 0;
    int32_t mOrderBy = -1;
    int32_t mPaused = 0;
    int32_t isWakeLock = 0;
    int32_t mGapless = 0;
    int32_t mPlayMode = 0;
    int32_t mEqOpen = 0;
    uint8_t mLineMute = 0;
    std::atomic<uint8_t> mStopLoading{0};
    std::atomic<uint8_t> mLoaded{0};

    bool sameEntry(const MediaInfo& queued, const MediaInfo& wanted) const;
    int findEntry(const MediaInfo& info);
    void append(const MediaInfo& info);
    void resetGaplessState();
    void clearResume(MediaInfo* entry);
    // savePlayintList's marks, current song and order, without stopping a scan.
    void storeQueue();
    void commonNext();
    // Starts the current entry, passing over those that are missing or cannot be
    // played (backward: towards the first, outside shuffle); stops playback when no
    // entry can be played.
    void playOnPastUnplayable(bool backward);
    // After a start that failed: the service stopped, nothing armed, no wake lock.
    void notPlayable();
    // The three cases of play, on play's thread. The song already playing asked again:
    // back to its start, or to its cue track (answers false when the entry is neither a
    // plain song nor a cue track, and play goes on as for a new source).
    bool playSameSongAgain(MediaInfo* entry, bool handedOver);
    // Where the cue track ends in its file (ms): the next track's start, -1 for the
    // file's end; the stored length for a track the library does not know, or a last
    // track whose stored length stops short of the playing file's end.
    int cueTrackEnd(const MediaInfo& entry);
    // The service's current stream ends at end (ms, -1: the file's end). True when the
    // engine took it (it then reports the track's end).
    bool setTrackEnd(int end);
    // Another track of the playing file, from start to end.
    void seekToTrack(int start, int end);
    // The armed successor is this entry (its file and, for a cue track, its start).
    bool successorIs(const MediaInfo& entry) const;
    // The engine's ReplayGain mode for the entry at index (auto: album gain while its
    // album's songs play in order, else track gain).
    int gainModeAt(int index);
    // The setting, with the current entry's mode, to the service.
    void applyReplayGain();
    void loadReplayGain();
    // A new source: the song that the service already plays gaplessly is taken over,
    // anything else is stopped, prepared and started from its start, cue start or resume
    // position. Blocks while the output and the player are set up. Answers false when
    // the file could not be prepared or started (see notPlayable).
    bool startNewSource(MediaInfo* entry, const char* path, bool handedOver);
    // Hands the song after the current one to the service for a gapless change when mode
    // and setting allow it, else switches gapless off; the path noted as next ends in
    // mNextPath (nextPath, 1024 bytes, is the one play found and may be replaced).
    void armGaplessSuccessor(int count, char (&nextPath)[kPathSize]);
    // A file play can start: present and longer than a header's first bytes.
    static bool isPlayableFile(const char* path);
    int nextIndexAfter(int index);
    int isPlayingNow();
    bool playerAtEnd();
    bool lineOutActive();
    void restoreVolume();
    void startUnmute(int delayMs);
    static void* loadingEntry(void* self);
    static void* unmuteEntry(void* self);
    void unmuteLoop();
    mediaprovider* library();
    SettingProvider* settings();
    Note* note();

    PlaybackServices mServices;
    kestin::MediaPlayerService* mService = nullptr;
    std::vector<Entry> mEntries;  // mCount is its size; grows 100, then doubling
    Mutex mLock;                  // guards mEntries against the loading thread's hand-over
    Thread mLoadingThread;
    Thread mUnmuteThread;
    Mutex mUnmuteLock;  // held while the DAC level is set for cue silence
    uint32_t mUnmuteAt = 0;
    bool mUnmuteRunning = false;
    bool mUnmutePending = false;
    bool mLoadingStarted = false;
    bool mLoaderActive = false;  // under mLock: the restore may still hand its queue over
    // The end of the current stream has been reported while a successor was handed
    // over: only then does the next start continue gaplessly.
    bool mHandedOver = false;
    // The last end was followed up by a start of the successor armed too late.
    bool mLateStart = false;
    std::atomic<int> mGeneration{0};
    std::atomic<int> mExitSave{0};  // 0 none, 1 under way, 2 done
    View* mEventView = nullptr;
    PlaybackObserver* mObserver = nullptr;
    bool mWarnedNoDevice = false;
};

typedef Playlist Playinglist;

// The one playing list of the process; null until created.
extern Playlist* gPlayinglist;
// Application thread. The global playing list, created with services on first use.
Playlist* obtainPlayinglist(const PlaybackServices& services);

}  // namespace tavro
