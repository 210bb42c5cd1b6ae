// The scanner half of the provider: volume scans with one tag-reading worker per core,
// folder scans on one thread, and their notifications.
#include <pthread.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <new>

#include "library/AudioFileArray.h"
#include "library/CardIdentity.h"
#include "library/Cue.h"
#include "library/MediaProvider.h"
#include "library/MediaTypes.h"
#include "library/ScanStateStore.h"
#include "library/SdcardAudioData.h"
#include "library/SongStats.h"
#include "library/TagAnalysis.h"
#include "platform/VolumeSerial.h"
#include "runtime/AppServices.h"
#include "runtime/Log.h"
#include "runtime/Memory.h"
#include "runtime/Message.h"

namespace tavro {

namespace {

struct ScanRequest {
    mediaprovider* provider;
    char path[mediaprovider::kStartPathMax + 1];
    int resumeUpTo;
};

ScanRequest* newRequest(mediaprovider* provider, const char* path, int resumeUpTo = -1) {
    ScanRequest* r = new (std::nothrow) ScanRequest;
    if (r == nullptr) return nullptr;
    r->provider = provider;
    snprintf(r->path, sizeof r->path, "%s", path ? path : "");
    r->resumeUpTo = resumeUpTo;
    return r;
}

}  // namespace

void mediaprovider::setNotifyTarget(int which, View* view) {
    if (which < 0 || which >= kNotifyTargets) return;
    MutexGuard guard(mTargetLock);
    mTargets[which] = view;
}

View* mediaprovider::getNotifyTarget(int which) const {
    if (which < 0 || which >= kNotifyTargets) return nullptr;
    MutexGuard guard(const_cast<Mutex&>(mTargetLock));
    return mTargets[which];
}

void mediaprovider::notify(int which, int code, int value) {
    gMessageQueue.postMessage(getNotifyTarget(which), VM_NOTIFY, code, value);
}

void mediaprovider::takeWakeLock() {
    if (mWakeLockHeld || gAppServices == nullptr) return;
    if (gAppServices->wakeLock("mediascanner") == 0) mWakeLockHeld = 1;
}

void mediaprovider::releaseWakeLock() {
    if (!mWakeLockHeld || gAppServices == nullptr) return;
    if (gAppServices->wakeUnlock("mediascanner") == 0) mWakeLockHeld = 0;
}

ScanContext mediaprovider::scanContext() {
    ScanContext scan;
    scan.covers = &mCoverMemo;
    scan.generation = mScanGeneration;
    return scan;
}

void mediaprovider::stopMediaScanner() {
    ++mStopRequests;
    mStopFlag = 1;
    LOG_INFO("stopMediaScanner");
}

void* mediaprovider::volumeScanEntry(void* arg) {
    pthread_detach(pthread_self());
    ScanRequest* r = static_cast<ScanRequest*>(arg);
    mediaprovider* self = r->provider;
    {
        MutexGuard serial(self->mVolumeScanSerial);
        self->VolumeScannerRunnig(r->path, r->resumeUpTo);
    }
    self->mVolumeScanRunning--;
    delete r;
    return nullptr;
}

int mediaprovider::startVolumeScan(const char* path) {
    return launchVolumeScan(path, -1);
}

int mediaprovider::resumeVolumeScan(const char* path, int replaceUpTo) {
    // The state was read back from a file: a scan runs only for what names a volume.
    if (path == nullptr || replaceUpTo < 0 || (strcmp(path, "null") != 0 && path[0] != '/')) {
        LOG_ERROR("scan state names no volume: %s", path ? path : "(none)");
        return -1;
    }
    return launchVolumeScan(path, replaceUpTo);
}

int mediaprovider::launchVolumeScan(const char* path, int resumeUpTo) {
    ScanRequest* r = newRequest(this, path, resumeUpTo);
    if (r == nullptr) return -1;
    mVolumeScanRunning++;
    if (mVolumeScanThread.start(volumeScanEntry, r) != 0) {
        LOG_ERROR("volume scan thread did not start");
        mVolumeScanRunning--;
        delete r;
        return -1;
    }
    return 0;
}

void* mediaprovider::fileScanEntry(void* arg) {
    pthread_detach(pthread_self());
    ScanRequest* r = static_cast<ScanRequest*>(arg);
    r->provider->sendFileScannerMsgEnd(r->path);
    delete r;
    return nullptr;
}

int mediaprovider::startFileScan(const char* folder) {
    ScanRequest* r = newRequest(this, folder);
    if (r == nullptr) return -1;
    if (mFileScanThread.start(fileScanEntry, r) != 0) {
        LOG_ERROR("folder scan thread did not start");
        delete r;
        return -1;
    }
    return 0;
}

void mediaprovider::VolumeScannerRunnig(const char* path, int resumeUpTo) {
    mStopFlag = 1;
    mStopsAtScanStart = mStopRequests.load();
    LOG_INFO("sendMsgStart:show MediaScannerView");
    mScanStartTime = Time::getMillisecond();
    takeWakeLock();
    notify(kNotifyNowPlaying, MEDIA_SCANNER_START, 0);
    const bool bothCards = strcmp(path, "null") == 0;
    // The scan changes rows in place and drops those of files that went: a power cut
    // leaves a whole library, and the store has the scan finished at the next start.
    const int refusedBefore = mRefusedBatches.load();
    if (resumeUpTo < 0) {
        if (mScanState != nullptr) mScanState->saveScanState(path, highestId());
    } else {
        LOG_WARN("the scan of %s was cut short: it is finished now", path);
    }
    mRenewing = true;
    // Each card's new rows get the generation they would get in a library emptied of the
    // scan's cards.
    if (!bothCards) {
        {
            MutexGuard guard(mLock);
            mReplaceGeneration = maxTimesLocked(path, false, -1) + 1;
        }
        mediascanner(path, true);
    } else {
        mReplaceGeneration = 1;
        mediascanner("/mnt/firstsd", true);
        if (!mStopFlag) {
            {
                MutexGuard guard(mLock);
                if (maxTimesLocked("/mnt/firstsd", true, -1) > 0) mReplaceGeneration = 2;
            }
            mediascanner("/mnt/external_sd", true);
        }
    }
    // A stopped scan (a card pulled, a new scan asked for, the player ending) stays
    // remembered, so that the next start finishes it.
    const bool finished = !mStopFlag && mRefusedBatches.load() == refusedBefore;
    // What neither card holds went with the renewed library.
    if (finished && bothCards) dropOutsideCards();
    mRenewing = false;
    if (finished && mScanState != nullptr) {
        // Forgotten only once the scan's rows are on the disk.
        exec("PRAGMA wal_checkpoint;", nullptr, nullptr);
        mScanState->clearScanState();
    }
    LOG_INFO("sendMsgEnd:dismissView MediaScannerView,Time:%dms",
             static_cast<int>(Time::getMillisecond() - mScanStartTime));
    // The songs this scan met first are dated before anyone is told of its end.
    SongStats(this).markSeen(::time(nullptr));
    // The workers' rows and pictures were freed on their threads.
    releaseCacheMemory();
    returnFreeMemory();
    releaseWakeLock();
    notify(kNotifyNowPlaying, MEDIA_SCANNER_END, 0);
    mStopFlag = 1;
}

void* mediaprovider::workerEntry(void* self) {
    static_cast<mediaprovider*>(self)->addInformationRounter();
    return nullptr;
}

void mediaprovider::storeAnalysed(CursorItem& item, const AudioFileEntry& entry) {
    stampFile(&item, entry);
    std::vector<int> tracks;
    if (offerCueSheet(this, item, entry.cueSheet.c_str(), &tracks))
        finishCueFile(entry, tracks);
    else
        insertCursorItem(item);
}

void mediaprovider::queueInsert(CursorItem&& item) {
    // The scan's own thread writes them: a worker never waits for the database.
    MutexGuard guard(mPendingLock);
    mPending.push_back(std::move(item));
}

int mediaprovider::pendingCount() {
    MutexGuard guard(mPendingLock);
    return static_cast<int>(mPending.size());
}

bool mediaprovider::takeWork(int* begin, int* end) {
    MutexGuard guard(mQueueLock);
    if (mFileList == nullptr || mNextIndex >= mTotal) return false;
    // The songs of one folder go to one worker, a few at a time: they mostly share their
    // picture, which is then decoded once without the others waiting for it.
    *begin = mNextIndex;
    const AudioFileEntry* first = mFileList->get(mNextIndex);
    size_t folder = first ? first->path.rfind('/') : std::string::npos;
    int last = mNextIndex + 1;
    while (last < mTotal && last - mNextIndex < kFolderRun && first != nullptr) {
        const AudioFileEntry* e = mFileList->get(last);
        if (e == nullptr || e->path.rfind('/') != folder ||
            e->path.compare(0, folder, first->path, 0, folder) != 0)
            break;
        ++last;
    }
    mNextIndex = last;
    *end = last;
    return true;
}

void mediaprovider::flushPending() {
    std::vector<CursorItem> batch;
    {
        MutexGuard guard(mPendingLock);
        batch.swap(mPending);
    }
    if (batch.empty()) return;
    MutexGuard guard(mLock);
    // After a stop (a card pulled, its rows deleted) nothing more of the scan goes in.
    if (mStopFlag || !mDb.isOpen()) {
        LOG_INFO("stop scaning ********** %d analysed files dropped",
                 static_cast<int>(batch.size()));
        return;
    }
    // A savepoint nests inside a transaction some other caller may have open on the
    // shared connection, and begins one otherwise.
    bool outermost = sqlite3_get_autocommit(mDb) != 0;
    if (exec("SAVEPOINT scanbatch", nullptr, nullptr) != SQLITE_OK) {
        LOG_ERROR("scan batch of %d rows not written: %s", static_cast<int>(batch.size()),
                  sqlite3_errmsg(mDb));
        return;
    }
    if (insertBatchLocked(batch) >= 0 && exec("RELEASE scanbatch", nullptr, nullptr) == SQLITE_OK)
        return;
    // A refused row, or a failed release (a full disk) that leaves the transaction open so
    // that every later batch would nest in it uncommitted: undo this batch, so the next one
    // starts clean. The rows it would have replaced stay, and the scan is not finished.
    ++mRefusedBatches;
    LOG_ERROR("scan batch of %d rows not written: %s", static_cast<int>(batch.size()),
              sqlite3_errmsg(mDb));
    exec("ROLLBACK TO scanbatch", nullptr, nullptr);
    exec("RELEASE scanbatch", nullptr, nullptr);
    if (outermost && sqlite3_get_autocommit(mDb) == 0) exec("ROLLBACK", nullptr, nullptr);
}

void mediaprovider::addInformationRounter() {
    int begin = 0, end = 0;
    while (takeWork(&begin, &end)) {
        for (int index = begin; index < end; ++index)
            if (!analyseEntry(mFileList->get(index))) return;
    }
}

bool mediaprovider::analyseEntry(const AudioFileEntry* entry) {
    if (mStopFlag || entry == nullptr || !hasText(entry->path.c_str())) {
        LOG_INFO("stop scaning **********");
        return false;
    }
    LOG_DEBUG("analyzeAudioID3 info->path=%s", entry->path.c_str());
    CursorItem item;
    analyzeAudioID3(scanContext(), &item, *entry);
    if (mStopFlag) return false;
    stampFile(&item, *entry);
    std::vector<int> tracks;
    if (offerCueSheet(this, item, entry->cueSheet.c_str(), &tracks))
        finishCueFile(*entry, tracks);  // the file's other rows give way to its tracks
    else
        queueInsert(std::move(item));
    return true;
}

void mediaprovider::mediascanner(const char* root, bool recursive) {
    SdcardAudioData card(root);
    LOG_INFO("path=%s##############", root);
    mStopFlag = 0;
    if (mStopRequests.load() != mStopsAtScanStart.load()) mStopFlag = 1;
    // The walk comes first: the check of the rows then needs the file system only for
    // the rows of files the walk did not meet.
    mCoverMemo.clear();
    AudioFileArray walked;
    walked.listFile(root, recursive, &mStopFlag);
    LOG_INFO("fileArray.mLen=====%d", walked.count());
    {
        char serial[kVolumeSerialSize];
        readCardSerial(mountOf(root).c_str(), serial, sizeof serial);
        mScanSerial = serial;
    }
    // A card that was away, or in the other slot, takes its rows back before they are
    // compared with its files.
    if (!mStopFlag && mountOf(root) == root) adoptCard(root, &walked);
    checkfile(root, &walked);
    AudioFileArray files;  // the files to read: new or changed
    {
        MutexGuard guard(mLock);
        mScanGeneration = mRenewing ? mReplaceGeneration : getMaxTimes() + 1;
        loadKnownLocked(root);
        for (int i = 0; i < walked.count(); ++i)
            if (!isUnchanged(*walked.get(i))) files.add(*walked.get(i));
        mKnownFiles.clear();
    }
    LOG_INFO("%d of %d files new or changed", files.count(), walked.count());
    mFilesRead += files.count();
    {
        MutexGuard guard(mQueueLock);
        mNextIndex = 0;
        mTotal = files.count();
        mFileList = &files;
    }
    int started = 0;
    const int workers = workerCount();
    for (int w = 0; w < workers; ++w) {
        if (mWorkers[w].start(workerEntry, this) == 0)
            ++started;
        else
            LOG_ERROR("worker thread did not start");
    }
    // Without any worker the walk's songs are analysed here.
    if (started == 0) addInformationRounter();

    int lastSent = 0;
    bool reachedEnd = false;
    while (files.count() > 0 && !mStopFlag) {
        int next;
        {
            MutexGuard guard(mQueueLock);
            next = mNextIndex;
        }
        int p = (next * 100 + 100) / files.count();
        if (p > lastSent) {
            LOG_INFO("progress = %d", p);
            notify(kNotifyNowPlaying, MEDIA_SCANNER_PROGRESS, p < 100 ? p : 100);
            lastSent = p;
        }
        if (next >= files.count()) {
            reachedEnd = true;
            break;
        }
        // A second between reports, but the end of the queue or a stop is seen at once.
        for (int slice = 0; slice < 200 && !mStopFlag; ++slice) {
            {
                MutexGuard guard(mQueueLock);
                if (mNextIndex >= mTotal) break;
            }
            sleep(5);
            if (pendingCount() >= kInsertBatch) flushPending();
        }
        // Rows reach the screens once a second while the scan runs.
        flushPending();
    }
    if (!reachedEnd) {
        LOG_INFO("progress = %d", 100);
        notify(kNotifyNowPlaying, MEDIA_SCANNER_PROGRESS, 100);
    }
    for (Thread& worker : mWorkers)
        if (worker.isStarted()) worker.join();
    flushPending();
    {
        MutexGuard guard(mQueueLock);
        mFileList = nullptr;
        mNextIndex = mTotal = 0;
    }
    // Cue tracks come without sort keys, and so may rows taken back from music_away.
    renewSortKeys();
    card.closeCopy();
    // A stopped scan (a card pulled, a power-off) leaves nothing worth backing up, and
    // its card may be gone.
    if (mStopFlag) {
        LOG_INFO("scan stopped: no backup of %s", root);
        return;
    }
    card.copyData();
}

void mediaprovider::sendFileScannerMsgEnd(const char* folder) {
    uint32_t start = Time::getMillisecond();
    mFileScanFlag = 1;
    notify(kNotifyNowPlaying, FILE_SCANNER_START, 0);
    filemediascanner(folder, false);
    LOG_INFO("sendMsgEnd:dismissView MediaScannerView,Time:%dms",
             static_cast<int>(Time::getMillisecond() - start));
    SongStats(this).markSeen(::time(nullptr));
    mFileScanFlag = 1;
    notify(kNotifyNowPlaying, FILE_SCANNER_END, 0);
}

void mediaprovider::filemediascanner(const char* folder, bool recursive) {
    SdcardAudioData card(folder);
    LOG_INFO("path=%s##############", folder);
    mFileScanFlag = 0;
    mStopFlag = 0;
    checkfile(folder);
    {
        MutexGuard guard(mLock);
        mScanGeneration = getMaxTimes() + 1;
    }
    mCoverMemo.clear();
    AudioFileArray files;
    files.listFile(folder, recursive, nullptr);
    LOG_INFO("fileArray.mLen===%d", files.count());
    for (int i = 0; i < files.count(); ++i) {
        if (mFileScanFlag) break;
        const AudioFileEntry* entry = files.get(i);
        if (isInLibrary(entry->path.c_str()) > 0) {
            LOG_DEBUG("music_exsit_db");
        } else {
            CursorItem item;
            analyzeAudioID3(scanContext(), &item, *entry);
            LOG_DEBUG("analyzeAudioID3 end ****");
            storeAnalysed(item, *entry);
        }
        if (!mPlaylistFileScanFlag) {
            int p = i * 100 / files.count();
            notify(kNotifyMediaScanner, MEDIA_SCANNER_PROGRESS, p < 100 ? p : 100);
        }
    }
    sleep(100);
    renewSortKeys();
    card.closeCopy();
    card.copyData();
    LOG_INFO("---~SdcardAudioData()--");
}

}  // namespace tavro
