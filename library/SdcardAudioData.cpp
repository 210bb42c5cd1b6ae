/*
 * Derives a card's root from a scanned path, creates an empty music table in a scratch database
 * under /data, and at the end of the scan copies that file onto the card. The constructor settles
 * the paths and flags that copyData() later tests, so both steps work on the same card. copyData()
 * closes the database before copying it and finishes with the picture folder.
 */
#include "library/SdcardAudioData.h"

#include <sqlite3.h>
#include <stdio.h>
#include <string.h>

#include "platform/CommandRunner.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"
#include "runtime/SqlStatement.h"

namespace tavro {

extern const char* const kMusicTableCreate;

namespace {

const char* kWorkingCopy = "/data/tavro-ex.db";

}  // namespace

// "/mnt/External_SD/Music/a.mp3" gives "/mnt/external_sd": the third '/' ends it, and its 16
// characters just fill out beside the terminator. A null path gives "".
void SdcardAudioData::cardRoot(const char* path, char* out) {
    int slashes = 0;
    int n = 0;
    for (const char* p = path ? path : ""; *p && n < kRootSize - 1; ++p) {
        if (*p == '/' && ++slashes == 3) break;
        char c = *p;
        out[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[n] = '\0';
}

SdcardAudioData::SdcardAudioData(const char* scannedPath) {
    if (scannedPath == nullptr || scannedPath[0] == '\0') return;
    snprintf(mPath, sizeof mPath, "%s", scannedPath);
    cardRoot(scannedPath, mRoot);
    LOG_INFO("getSdcardpath(path)=%s", mRoot);
    snprintf(mCopyPath, sizeof mCopyPath, "%s/.audio_data/audio.db", mRoot);
    snprintf(mCopyFolder, sizeof mCopyFolder, "%s/.audio_data", mRoot);
    // Compared with the lowered root, so a capital within the root part of the path leaves this 0
    // and copyData() stops after closing.
    isSdcard = strncmp(scannedPath, mRoot, strlen(mRoot)) == 0 ? 1 : 0;
    existBack = sysExists(mCopyPath) ? 1 : 0;
    // The table is created in a new file, so nothing from an earlier run can reach the card.
    sysUnlink(kWorkingCopy);
    char host[1024];
    if (mapDevicePath(kWorkingCopy, host, sizeof host) != 0 || mDb.open(host) != SQLITE_OK) {
        LOG_ERROR("sqlite3_exec open error path: %s\n", kWorkingCopy);
        return;
    }
    if (sqlite3_exec(mDb, kMusicTableCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
        LOG_ERROR("MUSIC_TABLE_CREATE error");
        closeCopy();
    }
}

void SdcardAudioData::closeCopy() {
    mDb.close();
}

void SdcardAudioData::copyData() {
    closeCopy();
    LOG_INFO("isSdcard=%d;existBack=%d,insertItemCount=%d", isSdcard, existBack, insertItemCount);
    if (!isSdcard) return;
    // A card pulled (or handed to a computer) leaves a bare mount point: a copy there
    // would land on the internal storage and keep the card from mounting again.
    if (!sysIsMounted(mRoot)) {
        LOG_INFO("-------->sdcard eject,meidaprovider copydata stop.");
        return;
    }
    // A copy already on the card is replaced only when insertItemCount is above 0.
    if (!existBack || insertItemCount > 0) {
        if (!sysExists(mCopyFolder)) {
            LOG_INFO("./system/bin/mkdir '%s'", mCopyFolder);
            const char* mkdirArgv[] = {"mkdir", mCopyFolder, nullptr};
            if (runArgvCommand(mkdirArgv) != 0) LOG_ERROR("mkdir %s failed", mCopyFolder);
        }
        LOG_INFO("./system/bin/busybox cp '%s' '%s'", kWorkingCopy, mCopyPath);
        const char* cpArgv[] = {"busybox", "cp", kWorkingCopy, mCopyPath, nullptr};
        if (runArgvCommand(cpArgv) != 0) LOG_ERROR("copy to %s failed", mCopyPath);
    }
    albumImageBack();
    LOG_INFO("---~SdcardAudioData()--");
}

void SdcardAudioData::albumImageBack() {
    // At most 16 + 23 characters plus the terminator, so 64 bytes hold it.
    char folder[64];
    snprintf(folder, sizeof folder, "%s/.audio_data/album_img/", mRoot);
    LOG_INFO("sdcardPath=====%s", folder);
    if (!sysExists(folder)) {
        LOG_INFO("sdcardPath");
        // Directories need their search bit to be usable; 0755 in place of 0644.
        sysMkdir(folder, 0755);
    }
}

}  // namespace tavro
