#include "sim/QueueSeeder.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include "device/SettingProvider.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "runtime/Log.h"
#include "runtime/Note.h"
#include "sim/BoardLayout.h"

namespace tavro {

int seedQueueFromCard1() {
    const board::SlotInfo& card = board::slotInfo(board::SLOT_CARD1);
    char folder[PATH_MAX];
    if (mapDevicePath(card.cardFolder, folder, sizeof folder) != 0) return -1;
    struct stat st;
    // An unmounted card leaves an empty folder, as on the device; a link or files mean
    // the mount point is in use.
    if (sysLstat(card.mountPoint, &st) == 0 &&
        (!S_ISDIR(st.st_mode) || sysRmdir(card.mountPoint) != 0)) {
        LOG_ERROR("%s is in use; not seeding the queue", card.mountPoint);
        return -1;
    }
    // The scan stores device paths below the mount point, as the player's own scans do.
    if (sysSymlink(folder, card.mountPoint) != 0) {
        LOG_ERROR("can't mount %s: %s", card.mountPoint, strerror(errno));
        return -1;
    }
    sysMkdir("/data", 0775);
    int queued = -1;
    mediaprovider& library = gMediaProvider;
    if (library.initialize() == SQLITE_OK) {
        gSettingProvider.initialize();
        Note note;
        note.open();
        library.VolumeScannerRunnig(card.mountPoint);
        // The workers insert in the order they finish; a queue of the whole card comes
        // back in id order at the next start.
        library.orderRowsByPath(card.mountPoint);
        MusicArray songs;
        char condition[128];
        snprintf(condition, sizeof condition, "where path like '%s/%%' order by path, cuestart",
                 card.mountPoint);
        library.queryMusic(condition, &songs);
        {
            PlaybackServices services;
            services.note = &note;
            services.library = &library;
            services.settings = &gSettingProvider;
            Playlist queue(services);
            queue.addItems(songs);
            queue.setCurrent(0);
            queue.savePlayintList();
            queued = queue.getCount();
        }
        library.close();
    } else {
        LOG_ERROR("can't open the music database");
    }
    sysUnlink(card.mountPoint);
    return queued;
}

}  // namespace tavro
