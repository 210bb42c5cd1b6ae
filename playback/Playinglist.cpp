// The queue half of the playing list: entries, search, fill, reorder, shuffle pick,
// persistence and the equaliser settings.
#include "playback/Playinglist.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "device/DeviceManager.h"
#include "device/SettingProvider.h"
#include "library/AudioTagReader.h"
#include "library/Collation.h"
#include "library/MediaProvider.h"
#include "library/SongStats.h"
#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "runtime/AppServices.h"
#include "runtime/Log.h"
#include "runtime/Memory.h"
#include "runtime/Note.h"

namespace tavro {

// Keeps the songs queued for playback and restores that queue after a restart. The application
// thread fills and reorders mEntries, while the loading thread builds the stored queue aside in
// cursorInit and hands it over under mLock. Until that hand-over the last song stands in as
// mBootInfo, and getPlayingItem hides the difference from callers. savePlayintList writes the
// marks, the current song and the sort order that BootMusicInit and cursorInit read back.
// mStopLoading and mLoaderActive decide whether a restore may still deliver; a caller that
// replaces the queue cancels it through clearItems.
std::atomic<int> gCardRemoved{0};
Playlist* gPlayinglist = nullptr;

PlaybackObserver::~PlaybackObserver() {}

// The services count on the first call alone; later calls get the existing list and their argument
// is ignored. The destructor clears the pointer, so a call after that builds a new list.
Playlist* obtainPlayinglist(const PlaybackServices& services) {
    if (gPlayinglist == nullptr) gPlayinglist = new Playlist(services);
    return gPlayinglist;
}

namespace {

// Accepts exactly 32 hexadecimal digits, so neither a quote nor a space can get into the SQL text
// that BootMusicInit builds. The cast matters because isxdigit is undefined for negative char
// values.
bool isFingerprint(const char* text) {
    if (text == nullptr || strlen(text) != 32) return false;
    for (const char* p = text; *p; ++p)
        if (!isxdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}

// Null and empty text compare as equal, so callers need no null checks for missing keys.
int compareText(const char* a, const char* b) {
    return strcmp(a ? a : "", b ? b : "");
}

// Entries a (at j - 1) and b (at j) are out of order for the given order.
bool outOfOrder(int order, const MediaInfo& a, const MediaInfo& b) {
    int c;
    switch (order) {
        case ORDER_TITLE:
            if (!hasText(a.title_key) || !hasText(b.title_key))
                return hasText(a.title_key) && !hasText(b.title_key);
            return compareText(a.title_key, b.title_key) > 0;
        case ORDER_ALBUM:
            if ((c = compareText(a.album_key, b.album_key)) != 0) return c > 0;
            if (a.disc_num != b.disc_num) return a.disc_num > b.disc_num;
            if (a.track != b.track) return a.track > b.track;
            return compareText(a.title_key, b.title_key) > 0;
        case ORDER_ARTIST:
            if ((c = compareText(a.artist_key, b.artist_key)) != 0) return c > 0;
            if ((c = compareText(a.album_key, b.album_key)) != 0) return c > 0;
            return a.track > b.track;
        default:
            return false;
    }
}

struct SortKeys {
    std::string title, album, artist;
};

SortKeys sortKeysOf(const MediaInfo& m) {
    SortKeys k;
    k.title = gCollation.sortKey(m.title);
    k.album = gCollation.sortKey(m.album);
    k.artist = gCollation.sortKey(m.artist);
    return k;
}

// Whether a sorts before b by title, album (then disc, track, title) or artist (then
// album, track), each text in the human order, missing ones last.
bool before(int order, const SortKeys& ka, const MediaInfo& a, const SortKeys& kb,
            const MediaInfo& b) {
    if (order == ORDER_ARTIST && ka.artist != kb.artist) return ka.artist < kb.artist;
    if (order != ORDER_TITLE && ka.album != kb.album) return ka.album < kb.album;
    if (order == ORDER_ALBUM && a.disc_num != b.disc_num) return a.disc_num < b.disc_num;
    if (order != ORDER_TITLE && a.track != b.track) return a.track < b.track;
    if (order != ORDER_ARTIST) return ka.title < kb.title;
    return false;
}

}  // namespace

Playlist::Playlist(const PlaybackServices& services) : mServices(services) {
    strcpy(mCurrentPath, "null");
    strcpy(mNextPath, "null");
    if (kestin::gKestinplayer == nullptr) {
        LOG_INFO("gKestinplayer == NULL\n");
        kestin::gKestinplayer = new kestin::MediaPlayerService();
    }
    mService = kestin::gKestinplayer;
    mService->setEventCallback(&Playlist::MediaPlayerEventCallback, this);
    Note* store = note();
    int value = 0;
    if (store != nullptr && store->getInt("system_gapless", &value) == 1) mGapless = value;
    value = 0;
    if (store != nullptr && store->getInt("system_play_mode", &value) == 1) mPlayMode = value;
    loadReplayGain();
    if (mPlayMode < PLAY_IN_ORDER || mPlayMode > PLAY_REPEAT_ONE) {
        // No mode would follow the end of a song: playback would just stop there.
        LOG_ERROR("stored play mode %d unknown, in order used", mPlayMode);
        mPlayMode = PLAY_IN_ORDER;
    }
    if (mServices.device != nullptr) mServices.device->_setVolume();
    loadEqFromNote();
}

// The loading thread uses members of this object, so it is told to stop and joined before anything
// else is torn down. The callback is removed before the object goes because it carries this as its
// user pointer.
Playlist::~Playlist() {
    mStopLoading = 1;
    waitLoaded();
    if (mService != nullptr) {
        mService->stop();
        mService->setEventCallback(nullptr, nullptr);
    }
    {
        MutexGuard guard(mUnmuteLock);
        mUnmutePending = false;
        mUnmuteAt = 0;
    }
    // Joined after the guard's block has ended, so mUnmuteLock is not held while waiting for that
    // thread.
    if (mUnmuteThread.isStarted()) mUnmuteThread.join();
    if (gPlayinglist == this) gPlayinglist = nullptr;
}

mediaprovider* Playlist::library() {
    return mServices.library != nullptr ? mServices.library : &gMediaProvider;
}

SettingProvider* Playlist::settings() {
    return mServices.settings != nullptr ? mServices.settings : &gSettingProvider;
}

// May answer null, unlike library and settings, so callers test the result before using it.
Note* Playlist::note() {
    if (mServices.note != nullptr) return mServices.note;
    return gAppServices != nullptr ? gAppServices->note() : nullptr;
}

// --- entries ---

bool Playlist::sameEntry(const MediaInfo& queued, const MediaInfo& wanted) const {
    // Two empty paths do not count as the same file; without the hasText test all songs lacking a
    // path would match each other.
    bool samePath = compareText(queued.path, wanted.path) == 0 && hasText(wanted.path);
    if (wanted._id == -1) return samePath;
    // Ids decide when both songs have one: 7 and 8 with the same path are two entries, as with the
    // tracks of a cue sheet. The path decides only when one side has the id -1.
    return queued._id == wanted._id || (queued._id == -1 && samePath);
}

int Playlist::findEntry(const MediaInfo& info) {
    MutexGuard guard(mLock);
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (sameEntry(mEntries[i].info, info)) return int(i);
    return -1;
}

void Playlist::append(const MediaInfo& info) {
    MutexGuard guard(mLock);
    if (mEntries.size() == mEntries.capacity())
        mEntries.reserve(mEntries.capacity() == 0 ? 100 : mEntries.capacity() * 2);
    mEntries.emplace_back();
    Entry& e = mEntries.back();
    e.info = info;
    // Queue entries never show a genre.
    e.info.setText(&MediaInfo::genre, "");
    e.info.setText(&MediaInfo::genre_key, "");
    e.played = 0;
}

int Playlist::getCount() {
    MutexGuard guard(mLock);
    return int(mEntries.size());
}

MediaInfo* Playlist::getItem(int index) {
    MutexGuard guard(mLock);
    if (index < 0 || index >= int(mEntries.size())) return nullptr;
    return &mEntries[size_t(index)].info;
}

MediaInfo* Playlist::getPlayingItem() {
    if (mUseBootInfo) return &mBootInfo;
    return getItem(mCurrent);
}

int Playlist::indexOf(const MediaInfo& info) {
    return findEntry(info);
}

// Only selects the song; starting it is left to the caller. A song already queued keeps its place
// and its played mark.
void Playlist::playMediaInfo(const MediaInfo& info) {
    int pos = findEntry(info);
    if (pos >= 0) {
        LOG_INFO("pos=====%d", pos);
        mCurrent = pos;
        return;
    }
    append(info);
    mCurrent = getCount() - 1;
}

int Playlist::addMediaInfo(const MediaInfo& info) {
    int pos = findEntry(info);
    if (pos >= 0)
        mCurrent = pos;
    else
        append(info);
    return 0;
}

void Playlist::addItems(const MediaInfo* items, int count) {
    gCardRemoved = 0;
    for (int i = 0; i < count && items != nullptr; ++i) {
        if (gCardRemoved) break;
        // The search also sees what this call has just appended, so a song listed twice in items
        // is queued once.
        if (findEntry(items[i]) < 0) append(items[i]);
    }
    mLoaded = 1;
}

void Playlist::addItems(const MusicArray& list) {
    gCardRemoved = 0;
    for (int i = 0; i < list.count(); ++i) {
        if (gCardRemoved) break;
        const MediaInfo* info = list.get(i);
        if (info != nullptr && findEntry(*info) < 0) append(*info);
    }
    mLoaded = 1;
}

void Playlist::addItemsById(const IntArray& ids) {
    // A card removed before this fill must not stop it; one removed during it does.
    gCardRemoved = 0;
    mLoaded = 0;
    for (int i = 0; i < ids.count(); ++i) {
        // Besides a removed card, mLoaded becoming 1 ends the loop, so another fill or restore
        // that completes meanwhile stops this one. Songs appended up to then stay.
        if (gCardRemoved || mLoaded) break;
        int id = ids.get(i);
        if (id == -1) continue;
        MediaInfo info;
        if (library()->getMusicById(&info, id) == 1 && findEntry(info) < 0) append(info);
    }
    mLoaded = 1;
}

void Playlist::replaceItems(const MusicArray& songs) {
    std::vector<Entry> built;
    size_t capacity = 100;
    while (capacity < size_t(songs.count())) capacity *= 2;
    built.reserve(capacity);
    for (int i = 0; i < songs.count(); ++i) {
        built.emplace_back();
        built.back().info = *songs.get(i);
        built.back().info.setText(&MediaInfo::genre, "");
        built.back().info.setText(&MediaInfo::genre_key, "");
    }
    clearItems();
    {
        MutexGuard guard(mLock);
        mEntries.swap(built);
    }
    mLoaded = 1;
}

// Refused while mLoaded is 0. Entries behind the removed one move down: with mCurrent 5 and index
// 2 removed, the current song is now at 4, and the caller has to correct mCurrent.
int Playlist::removeItem(int index) {
    int count = getCount();
    LOG_INFO("removeItem count  nn==%d,=%d", count, index);
    if (count == 0 || index < 0 || index >= count || !mLoaded) {
        LOG_INFO("removeItem count  return ");
        return 0;
    }
    MutexGuard guard(mLock);
    mEntries.erase(mEntries.begin() + index);
    return 1;
}

void Playlist::clearItems() {
    MutexGuard guard(mLock);
    if (mLoaderActive) {
        // The queue being restored would land behind the caller's new one and move the
        // current song away from what plays.
        LOG_INFO("queue replaced while loading, restore abandoned");
        // Set under mLock, where cursorInit tests it before handing over. So the restore has
        // either delivered already, and mLoaderActive is false here, or it will throw its rows
        // away.
        mStopLoading = 1;
        mLoaderActive = false;
        mLoaded = 1;
        mUseBootInfo = 0;
    }
    mEntries.clear();  // the capacity stays
}

// The mode is stored without a range check; the constructor checks it when it is read back.
// Shuffle switches gapless off at the service but leaves the user's setting in mGapless.
void Playlist::setPlayMode(int mode) {
    LOG_INFO("mode=%d", mode);
    mPlayMode = mode;
    if (mode == PLAY_SHUFFLE) {
        mNeedGapless = 0;
        mService->setGaplessMode(0);
    }
    if (Note* store = note()) store->setInt("system_play_mode", mode);
}

void Playlist::setGapless(int value) {
    if (value == 0) mNeedGapless = 0;
    mGapless = value;
    mService->setGaplessMode(value);
    if (Note* store = note()) store->setInt("system_gapless", value);
}

void Playlist::sort(int order) {
    mOrderBy = order;
    MutexGuard guard(mLock);
    int count = int(mEntries.size());
    LOG_INFO("ArrayMediaInfo sort by %d,len=%d", order, count);
    if (count < 2) return;
    if (order == ORDER_ALBUM) {
        // Rows read from the library carry no disc number; the sort needs it.
        std::unordered_map<int, int> discs;
        library()->queryDiscNumbers(&discs);
        for (Entry& e : mEntries) {
            auto it = discs.find(e.info._id);
            if (e.info.disc_num == 0 && it != discs.end()) e.info.disc_num = it->second;
        }
    }
    // A stable sort by the same order gives exactly the order of swapping neighbours that
    // are out of order, in n log n instead of n squared (a whole library can be queued).
    std::vector<int> indices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) indices[size_t(i)] = i;
    if (order == ORDER_TITLE || order == ORDER_ALBUM || order == ORDER_ARTIST) {
        // The human order of the library's lists: keys made once per song.
        std::vector<SortKeys> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) keys[size_t(i)] = sortKeysOf(mEntries[size_t(i)].info);
        std::stable_sort(indices.begin(), indices.end(), [&](int x, int y) {
            return before(order, keys[size_t(x)], mEntries[size_t(x)].info, keys[size_t(y)],
                          mEntries[size_t(y)].info);
        });
    } else if (order == ORDER_MOST_PLAYED) {
        // By the plays the library counted (the times column is the scan generation).
        std::unordered_map<int, int> plays;
        SongStats(library()).playCounts(&plays);
        std::vector<int> counts(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            auto it = plays.find(mEntries[size_t(i)].info._id);
            if (it != plays.end()) counts[size_t(i)] = it->second;
        }
        std::stable_sort(indices.begin(), indices.end(),
                         [&](int x, int y) { return counts[size_t(x)] > counts[size_t(y)]; });
    } else {
        std::stable_sort(indices.begin(), indices.end(), [&](int x, int y) {
            return outOfOrder(order, mEntries[size_t(y)].info, mEntries[size_t(x)].info);
        });
    }
    std::vector<Entry> sorted;
    sorted.reserve(mEntries.capacity());
    int current = mCurrent;
    for (int i = 0; i < count; ++i) {
        int from = indices[size_t(i)];
        if (from == current) mCurrent = i;
        sorted.push_back(std::move(mEntries[size_t(from)]));
    }
    mEntries.swap(sorted);
}

int Playlist::moveRandom(bool commit) {
    int picked;
    {
        MutexGuard guard(mLock);
        std::vector<int> candidates;
        for (size_t i = 0; i < mEntries.size(); ++i)
            if (mEntries[i].played == 0) candidates.push_back(int(i));
        // Every song has been played: a new round starts with all marks cleared and all entries as
        // candidates. This happens for a mere look ahead (commit false) too.
        if (candidates.empty()) {
            LOG_INFO("moveRandom getCount() reset");
            for (size_t i = 0; i < mEntries.size(); ++i) {
                mEntries[i].played = 0;
                candidates.push_back(int(i));
            }
        }
        // Still empty means the queue itself is empty; the answer is 0 for a commit, but -1 for a
        // look ahead, where 0 would be a valid index.
        if (candidates.empty()) return commit ? 0 : -1;
        srand48(time(nullptr));
        long n = lrand48();
        // lrand48 is never negative, so the remainder is a valid position: candidates 1, 4, 6 and
        // n = 8 give 8 % 3 = 2, entry 6. The entry is not marked as played here.
        picked = candidates[size_t(n % long(candidates.size()))];
    }
    if (!commit) return picked;
    mCurrent = picked;
    return 1;
}

int Playlist::getAudioInfo(int* bitDepth, int* sampleRate, int* bitRate, int* durationMs) {
    MediaInfo* info = getPlayingItem();
    if (info == nullptr || !hasText(info->path)) return 0;
    // The qualifier picks the free function; the plain name would find this method.
    AudioInfo a = tavro::getAudioInfo(info->path);
    if (bitDepth) *bitDepth = a.bitDepth;
    if (sampleRate) *sampleRate = a.sampleRate;
    if (bitRate) *bitRate = a.bitRate;
    if (durationMs) *durationMs = a.duration;
    return 1;
}

// --- persistence ---

void Playlist::savePlayintList() {
    LOG_INFO("--------------------savePlayintList-----------count=%d", getCount());
    library()->stopMediaScanner();
    storeQueue();
}

int Playlist::restoreSavedQueue() {
    if (mLoadingStarted && !mLoaded) return 0;
    {
        MutexGuard guard(mLock);
        if (!mEntries.empty()) return 0;
        mLoaderActive = true;
    }
    mStopLoading = 0;
    cursorInit();
    const int count = getCount();
    if (count > 0) LOG_INFO("queue: %d songs back with their card", count);
    return count;
}

int Playlist::rebindToLibrary() {
    // The loading thread still reads the stored marks, which a scan leaves alone.
    if (mLoadingStarted && !mLoaded) return 0;
    // A queue emptied when its card went comes back with the card.
    if (getCount() == 0) return restoreSavedQueue();
    std::vector<int> was;
    std::vector<mediaprovider::SongKey> songs;
    auto add = [&](const MediaInfo& m) {
        was.push_back(m._id);
        songs.push_back({m.md5 != nullptr ? m.md5 : "", m.iscue, m.cuestart});
    };
    {
        MutexGuard guard(mLock);
        was.reserve(mEntries.size() + 1);
        songs.reserve(mEntries.size() + 1);
        for (const Entry& e : mEntries) add(e.info);
    }
    const bool boot = mUseBootInfo && mBootInfo._id > 0;
    if (boot) add(mBootInfo);
    std::vector<int> now;
    library()->findSongIds(songs, &now);
    int moved = 0;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] > 0 && now[i] != was[i]) ++moved;
    if (moved == 0) return 0;
    if (boot && now.back() > 0 && mBootInfo._id == was.back()) mBootInfo._id = now.back();
    // The song under way keeps its count and place under its new row.
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] > 0 && was[i] == mCounting._id && mCounting._id > 0) {
            mCounting._id = now[i];
            break;
        }
    {
        // Only entries still as they were: the queue may have been refilled meanwhile.
        MutexGuard guard(mLock);
        for (size_t i = 0; i < mEntries.size() && i < was.size() - (boot ? 1 : 0); ++i)
            if (now[i] > 0 && mEntries[i].info._id == was[i]) mEntries[i].info._id = now[i];
    }
    LOG_INFO("queue: %d songs found under their new rows", moved);
    // Stored now, so that a power cut before the next save keeps the queue.
    storeQueue();
    return moved;
}

void Playlist::storeQueue() {
    int count = getCount();
    mediaprovider* lib = library();
    if (mLoadingStarted && !mLoaded) {
        // The stored queue is still the whole truth: writing the partial one would
        // lose it. Only the boot song's position is kept.
        LOG_WARN("savePlayintList: queue still loading, stored queue kept");
        if (mUseBootInfo && mBootInfo._id > 0 && (isPlayingNow() || mPaused))
            lib->updateAddTime(mService->getCurrentPosition(), mBootInfo._id);
        keepPlace();
        return;
    }
    // Without its own transaction the marks would land in whatever another caller left
    // open, and its COMMIT would not be this save's.
    bool began = lib->exec("BEGIN", nullptr, nullptr) == 0;
    if (!began) LOG_ERROR("savePlayintList: can't begin a transaction, marks written one by one");
    // Marking every row is cheaper, but the rows come back in the order of the sort key
    // only when the queue is sorted by one; any other queue (a list's order, by plays)
    // is stored by position or it comes back in the table's order.
    bool keyed = mOrderBy == ORDER_TITLE || mOrderBy == ORDER_ALBUM || mOrderBy == ORDER_ARTIST;
    if (keyed && lib->countMusic() / 2 < count) {
        lib->setInPlay(1, 0);
        IntArray ids;
        lib->queryMusicIds(&ids);
        if (ids.count() != count) {
            std::unordered_set<int> queued;
            {
                MutexGuard guard(mLock);
                for (const Entry& e : mEntries) queued.insert(e.info._id);
            }
            for (int i = 0; i < ids.count(); ++i)
                if (queued.find(ids.get(i)) == queued.end()) lib->setInPlay(0, ids.get(i));
        }
    } else {
        lib->setInPlay(0, 0);
        std::vector<int> ids;
        {
            MutexGuard guard(mLock);
            for (const Entry& e : mEntries) ids.push_back(e.info._id);
        }
        lib->setInPlayPositions(ids);
    }
    // A queue of its own supersedes the one a card took away with it.
    if (count > 0) lib->forgetAwayQueue();
    if (began && lib->exec("COMMIT", nullptr, nullptr) != 0) {
        // A full disk: the stored queue stays as it was rather than half written.
        LOG_ERROR("savePlayintList: queue not saved, commit failed");
        lib->exec("ROLLBACK", nullptr, nullptr);
    }
    MediaInfo* current = getPlayingItem();
    if (count > 0 && current != nullptr) {
        settings()->updateSDcard(current->_id, current->md5 ? current->md5 : "",
                                 kSettingPlayPosition);
        if (isPlayingNow() || mPaused)
            lib->updateAddTime(mService->getCurrentPosition(), current->_id);
    }
    settings()->update(kSettingPlaylistOrder, mOrderBy);
    keepPlace();
}

void Playlist::saveForExit(int waitMs) {
    int none = 0;
    // The exchange lets one caller through, even when two threads arrive together. mExitSave never
    // returns to 0, so later calls do not save again.
    if (mExitSave.compare_exchange_strong(none, 1)) {
        savePlayintList();
        mExitSave.store(2);
        return;
    }
    // Waits in steps of 10 ms, so waitMs is rounded up: 25 gives three sleeps, 30 ms. After that
    // it returns even if the save is still running.
    for (int waited = 0; mExitSave.load() != 2 && waited < waitMs; waited += 10) tavro::sleep(10);
}

void Playlist::BootMusicInit() {
    Cursor cursor;
    settings()->queryCursor(kSettingPlayPosition, &cursor);
    const CursorItem* row = cursor.get(0);
    if (row == nullptr) return;
    const char* md5 = row->get("name");
    int id = row->getInt("value");
    LOG_INFO("md51.string====%s", md5 ? md5 : "(null)");
    LOG_INFO("md51.string====%d", id);
    // The row as the settings are made: no song stored yet.
    if (id <= 0) return;
    if (!isFingerprint(md5)) {
        // Only a fingerprint may enter the condition's text.
        if (md5 != nullptr && md5[0] != '\0')
            LOG_ERROR("bad stored fingerprint, boot song skipped");
        return;
    }
    char condition[128];
    snprintf(condition, sizeof condition, " md5='%s' and _id=%d ", md5, id);
    LOG_INFO("pt====%s", condition);
    MusicArray rows;
    library()->queryMusic((std::string("where") + condition).c_str(), &rows);
    const MediaInfo* found = rows.get(0);
    if (found == nullptr || !sysExists(found->path)) return;
    setBootMusicInfo(*found);
}

void Playlist::setBootMusicInfo(const MediaInfo& info) {
    {
        MutexGuard guard(mLock);
        mBootInfo = info;
    }
    mBootInfo.setText(&MediaInfo::genre, "");
    mBootInfo.setText(&MediaInfo::genre_key, "");
    mUseBootInfo = 1;
}

int Playlist::startLoading() {
    if (mLoadingThread.isStarted()) return 0;
    // The flags are set before the thread starts. Set afterwards, they could overwrite the mLoaded
    // = 1 of a restore that had already finished.
    mLoaded = 0;
    mStopLoading = 0;
    mLoadingStarted = true;
    {
        MutexGuard guard(mLock);
        mLoaderActive = true;
    }
    if (mLoadingThread.start(&Playlist::loadingEntry, this) != 0) {
        LOG_ERROR("can't start the loading thread");
        MutexGuard guard(mLock);
        mLoaderActive = false;
        mLoadingStarted = false;
        // No thread will ever set this now, and removeItem would go on refusing.
        mLoaded = 1;
        return -1;
    }
    return 0;
}

void Playlist::waitLoaded() {
    // The caller must not hold mLock: cursorInit needs it to finish, and the join would wait
    // forever.
    if (mLoadingThread.isStarted()) mLoadingThread.join();
}

void* Playlist::loadingEntry(void* self) {
    Playlist* playlist = static_cast<Playlist*>(self);
    playlist->cursorInit();
    // The rows read on the way were freed on this thread, and the pages they came from
    // stay in the library's cache until handed back.
    playlist->library()->releaseCacheMemory();
    returnFreeMemory();
    return nullptr;
}

void Playlist::cursorInit() {
    int order = -1;
    settings()->query(kSettingPlaylistOrder, &order);
    // The same keys and directions as sort, so a sorted queue comes back as it was; a
    // queue by plays comes back in the order it was stored in.
    static const char* const kKeys[] = {"title_key", "album_key,disc_num,track,title_key",
                                        "artist_key,album_key,track", "inplay"};
    char condition[96];
    if (order >= 0 && order <= 3)
        snprintf(condition, sizeof condition, "where inplay>0 order by %s ", kKeys[order]);
    else
        snprintf(condition, sizeof condition, "where inplay>0 order by inplay");
    LOG_INFO("where=%s", condition);
    MusicArray rows;
    library()->queryMusic(condition, &rows);
    LOG_INFO("cur.mLen====%d", rows.count());
    // Built aside and handed over at once, so the main thread never sees the array grow
    // under it.
    std::vector<Entry> loaded;
    loaded.reserve(size_t(rows.count()));
    for (int i = 0; i < rows.count() && !mStopLoading; ++i) {
        MediaInfo* info = rows.get(i);
        if (info->inplay <= 0 || !sysExists(info->path)) continue;
        loaded.emplace_back();
        // Taken over, not copied: the rows go right after.
        loaded.back().info = std::move(*info);
        loaded.back().info.setText(&MediaInfo::genre, "");
        loaded.back().info.setText(&MediaInfo::genre_key, "");
    }
    rows.clear();
    LOG_INFO("addItem dome");
    if (gCardRemoved) {
        // A card went while the rows were read: its songs must not come back.
        std::vector<Entry> present;
        for (Entry& e : loaded)
            if (sysExists(e.info.path)) present.push_back(std::move(e));
        loaded.swap(present);
    }
    int savedId = 0;
    std::string savedMd5;
    bool haveSaved = false;
    {
        Cursor cursor;
        settings()->queryCursor(kSettingPlayPosition, &cursor);
        const CursorItem* row = cursor.get(0);
        if (row != nullptr && row->get("name") != nullptr) {
            savedMd5 = row->get("name");
            savedId = row->getInt("value");
            haveSaved = true;
        }
    }
    MutexGuard guard(mLock);
    if (mStopLoading) {
        // Abandoned: the queue the main thread holds stands. (clearItems has taken the
        // flags over already; a bare stop still ends the loading state.)
        if (mLoaderActive) {
            mLoaderActive = false;
            mLoaded = 1;
            mUseBootInfo = 0;
        }
        return;
    }
    if (mUseBootInfo) {
        // The boot song may have started meanwhile and used its resume position; the
        // row read above still has it, and a later start would jump there again.
        for (Entry& e : loaded)
            if (e.info._id == mBootInfo._id && compareText(e.info.md5, mBootInfo.md5) == 0)
                e.info.add_time = mBootInfo.add_time;
    }
    if (mEntries.empty()) {
        // Reserved for every row read: as many entries as there are songs, no more.
        mEntries.swap(loaded);
    } else {
        for (Entry& e : loaded) mEntries.push_back(std::move(e));
    }
    if (haveSaved) {
        for (size_t i = 0; i < mEntries.size(); ++i) {
            const MediaInfo& e = mEntries[i].info;
            if (e._id == savedId && compareText(e.md5, savedMd5.c_str()) == 0) {
                mCurrent = int(i);
                break;
            }
        }
    }
    mLoaded = 1;
    mUseBootInfo = 0;
    mLoaderActive = false;
}

// --- equaliser ---

void Playlist::loadEqFromNote() {
    SettingProvider* store = settings();
    int open = 0;
    int preset = 0;
    // A missing row or a negative value counts as 0, for the switch as well as for the preset.
    if (store->query(kSettingEqOpen, &open) != 1 || open < 0) open = 0;
    if (store->query(kSettingEqMode, &preset) != 1 || preset < 0) preset = 0;
    int32_t bands[SettingProvider::kBands] = {0};
    store->EqQuery(preset, bands);
    LOG_INFO("eqOpen====%d", open);
    mService->setEqualizerEnabled(open != 0 ? 1 : 0);
    if (!lineOutActive())
        for (int b = 0; b < SettingProvider::kBands; ++b) mService->setEqualizerBand(b, bands[b]);
    mEqOpen = open;
}

void Playlist::AudioEqualizerEnable(int on) {
    int headset = mServices.device != nullptr ? mServices.device->getHeadsetState() : 0;
    LOG_INFO("gPlayer.mDeviceManager.getHeadsetState()=%d", headset);
    // The DSD test comes first, so such a file switches the equaliser off even while the line
    // output is in use. mEqOpen keeps the user's wish although the service was told something
    // else.
    if (mIsDsd)
        mService->setEqualizerEnabled(0);
    else if (!lineOutActive())
        mService->setEqualizerEnabled(on != 0 ? 1 : 0);
    mEqOpen = on;
}

// Reads kBands values from the array, so the caller must supply that many. Null is ignored.
void Playlist::setEqualizerBands(const int32_t* values) {
    if (values == nullptr || lineOutActive()) return;
    for (int b = 0; b < SettingProvider::kBands; ++b) mService->setEqualizerBand(b, values[b]);
}

void Playlist::setEqualizerBand(int index, int value) {
    if (lineOutActive()) return;
    mService->setEqualizerBand(index, value);
}

// Headset states 2 and 3 count as line output. Without a device the answer is false, so the
// equaliser values still reach the service.
bool Playlist::lineOutActive() {
    if (mServices.device == nullptr) return false;
    int state = mServices.device->getHeadsetState();
    return state == 2 || state == 3;
}

}  // namespace tavro
