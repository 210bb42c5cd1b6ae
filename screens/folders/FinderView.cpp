/*
 * Browses the storage devices and their folders and starts playback from them. mRows describes the
 * rows while the list items hold params into it, so rowAt leads from a tapped position back to a
 * row, also after sorting. mDepth, mPath and mDevice move together: depth 0 is the device list,
 * depth 1 a device's root, and deeper levels add a folder name. openFolder and back change that
 * state first and then fill the list from it. Taps reach onNotify, which picks the action by the
 * row's kind, and the songs to play come from the library.
 */
#include "screens/folders/FinderView.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "library/AudioFileArray.h"
#include "library/Collation.h"
#include "library/FolderSongs.h"
#include "library/LetterIndex.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/KernelListener.h"
#include "runtime/Log.h"
#include "runtime/WideText.h"
#include "screens/common/EmptyText.h"
#include "screens/common/Layout.h"
#include "screens/common/RailLetters.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/playing/PlayingView.h"
#include "screens/shell/Player.h"

namespace tavro {

namespace {

// The list's code for its own end; only logged.
const int kListDestroyed = 5;

// Indexed by FinderRow::device, as kStorageMounts is in openFolder; the two must keep the same
// order.
const PresentIndex kDevicePresence[kStorageCount] = {PRESENT_CARD1, PRESENT_CARD2,
                                                     PRESENT_USB_STORAGE};

// Owns an open directory stream.
class Directory {
public:
    explicit Directory(const char* path) : mDir(sysOpendir(path)) {}
    ~Directory() {
        if (mDir != nullptr) closedir(mDir);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return mDir; }

private:
    DIR* mDir;
};

std::wstring shownName(const char* bytes) {
    wchar_t wide[kFindNameSize + 1];
    toWideAuto(bytes, -1, wide, kFindNameSize + 1);
    return wide;
}

bool isPlaying() {
    return gPlayinglist != nullptr && gPlayinglist->service() != nullptr &&
           gPlayinglist->service()->isPlaying() == 1;
}

// /mnt/a/b.flac gives /mnt/a; a path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

FinderView::FinderView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                       int state)
    : View(text, parent, rect, style, state) {}

FinderView::~FinderView() = default;

int FinderView::onCreate() {
    if (!mTitle) {
        Rect r = layout::kTitleBar.rect();
        mTitle.reset(new TitleView(L"Title", this, &r, TitleView::STYLE_BACK, 1));
        mTitle->setTitle(STR_FOLDERS);
        r = layout::belowTitle(layout::kScreenWidth, mRect.height());
        mList.reset(new FinderListView(L"Media List", this, &r, ListView::STYLE_ROWS, 1));
        mList->onCreate();
        mList->setRailLook(railletters::look());
        mList->setTextColors(theme::kText, theme::kTextLit);
        // The list keeps this address, so the fills empty and refill mRows in place.
        mList->setRows(&mRows);
        mPath = "/mnt";
        mDepth = 0;
        fillDevices();
    }
    invalidate();
    LOG_INFO("leave\n");
    return 0;
}

int FinderView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    // An empty list is told apart by depth: no storage device at the top, no entries to show
    // further down.
    if (mList && mList->getItemCount() == 0)
        drawEmptyText(mCanvas, mDepth == 0 ? STR_NO_SONGS : STR_FOLDER_EMPTY, mList->mRect);
    endDraw(bitmap);
    return 0;
}

// Goes from the list position through the item's param to the table, since sorting moves the items
// but not mRows. The pointer holds until the next fill.
const FinderRow* FinderView::rowAt(int index) const {
    if (!mList) return nullptr;
    ListItem item;
    item.mask = ListItem::MASK_PARAM;
    item.item = index;
    if (mList->getItem(&item) != 0) return nullptr;
    size_t row = size_t(FinderListView::rowOf(item.param));
    return row < mRows.size() ? &mRows[row] : nullptr;
}

// Adds the table row first, so that its index is size - 1 when the param is made: a folder added
// third gets 0x2010. An image of 0 leaves the image bit out of the mask.
void FinderView::addRow(const FinderRow& row, const wchar_t* shown, int image) {
    mRows.push_back(row);
    ListItem item;
    item.mask =
        ListItem::MASK_TEXT | ListItem::MASK_PARAM | (image ? uint32_t(ListItem::MASK_IMAGE) : 0u);
    item.item = mList->getItemCount();
    item.text = const_cast<wchar_t*>(shown);
    item.image = image;
    item.param = FinderListView::paramOf(row.kind, int(mRows.size() - 1));
    mList->insertItem(&item);
}

// The rows stay in device order, as no sort follows. An absent device gets no row, so row and
// device numbers can differ: with card 1 missing, card 2 is row 0 but device 1.
void FinderView::fillDevices() {
    mList->deleteAllItems();
    mRows.clear();
    mCueTracks.clear();
    for (int d = 0; d < kStorageCount; ++d) {
        if (!gPlayer.mDeviceManager.isPresent(kDevicePresence[d])) continue;
        wchar_t text[128];
        // At most 120 of the 128 places are loaded, which leaves room for the two characters added
        // next.
        gGraphicSystem.resource().loadString(d == 2 ? STR_USB_STORAGE : STR_SD_CARD, text, 120);
        if (d < 2) wcscat(text, d == 0 ? L" 1" : L" 2");
        FinderRow row;
        row.kind = FinderRow::KIND_FOLDER;
        row.device = d;
        row.sortKey = text;
        addRow(row, text, IMG_STORAGE_DEVICE_ROW_ICON);
    }
    LOG_INFO("devices: %d", mList->getItemCount());
    mList->setScrollY(0);
    invalidate();
    mList->invalidate();
}

// Works in four steps that depend on their order: read the entries, make the collation keys, sort
// by them, then build the rail letters from the sorted positions. A folder that cannot be opened
// is logged and gives an empty list.
void FinderView::fillDirectoryFile(const char* folder) {
    mList->deleteAllItems();
    mRows.clear();
    mCueTracks.clear();
    Directory dir(folder);
    if (dir.get() == nullptr) LOG_ERROR("folder %s cannot be read", folder);
    while (dir.get() != nullptr) {
        struct dirent* entry = readdir(dir.get());
        if (entry == nullptr) break;
        const char* name = entry->d_name;
        // Hidden entries, "." and ".." included.
        if (name[0] == '.') continue;
        std::string path = std::string(folder) + "/" + name;
        struct stat st;
        if (sysStat(path.c_str(), &st) != 0) continue;
        FinderRow row;
        row.name = name;
        std::wstring shown = shownName(name);
        row.sortKey = shown;
        if (S_ISDIR(st.st_mode)) {
            if (strcmp(name, "System Volume Information") == 0) continue;
            row.kind = FinderRow::KIND_FOLDER;
            addRow(row, shown.c_str(), IMG_FOLDER_ROW_ICON);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        FileKind kind = classifyFileName(name);
        if (kind == kFileAudio || kind == kFilePlaylist) {
            row.kind = FinderRow::KIND_FILE;
            addRow(row, shown.c_str(), 0);
        } else if (kind == kFileCue) {
            // The sheet gets no row; the tracks the library made of it do.
            LOG_INFO("parent===%s", folder);
            MusicArray tracks;
            queryCueTracks(gMediaProvider, path.c_str(), &tracks);
            for (int i = 0; i < tracks.count(); ++i) {
                const MediaInfo* t = tracks.get(i);
                FinderRow track;
                track.kind = FinderRow::KIND_CUE;
                track.track = t->track;
                // Taken before the add below, so it is the index this track is about to get.
                track.cueIndex = mCueTracks.count();
                const char* file = strrchr(t->path, '/');
                // The audio file's name, not the track's, is the key; it puts the tracks right
                // behind their file, while the row shows the track's own name.
                track.sortKey = shownName(file ? file + 1 : t->path);
                mCueTracks.add(*t);
                addRow(track, shownName(t->name).c_str(), 0);
            }
        }
    }
    for (FinderRow& r : mRows) {
        // Four UTF-8 bytes per character at most, and one for the end: a name of 10 needs no more
        // than 41.
        std::vector<char> utf8(r.sortKey.size() * 4 + 1);
        toUtf8(r.sortKey.c_str(), utf8.data(), int(utf8.size()));
        r.order = gCollation.sortKey(utf8.data());
    }
    mList->sortItems();
    // The letters are asked by list position, so this has to follow the sort.
    mList->setLetters(railletters::build(
        mList->getItemCount(),
        [this](int i) {
            const FinderRow* r = rowAt(i);
            if (r == nullptr) return -1;
            std::vector<char> utf8(r->sortKey.size() * 4 + 1);
            toUtf8(r->sortKey.c_str(), utf8.data(), int(utf8.size()));
            return gLetterIndex.letterOf(utf8.data());
        },
        false));
    LOG_INFO("%s: %d rows", folder, mList->getItemCount());
    invalidate();
}

// Joins the bytes the file system gave, not the shown name, so the path opens the same entry.
// Device and cue rows have no name and must not come here.
std::string FinderView::pathOf(const FinderRow& row) const {
    return mPath + "/" + row.name;
}

void FinderView::refill() {
    if (mDepth == 0)
        fillDevices();
    else
        fillDirectoryFile(mPath.c_str());
}

void FinderView::openFolder(const FinderRow& row) {
    if (mDepth == 0) {
        if (row.device < 0 || row.device >= kStorageCount) return;
        mPath = kStorageMounts[row.device];
        mDevice = row.device;
    } else {
        mPath += "/" + row.name;
    }
    // Saved under the old depth, for back: leaving depth 1 at 300 sets mScroll[1] = 300, and
    // coming back from depth 2 restores it. Levels from kMaxDepth on are not remembered and reopen
    // at the top.
    if (mDepth < kMaxDepth) mScroll[mDepth] = mList->getScrollY();
    ++mDepth;
    fillDirectoryFile(mPath.c_str());
    mList->setScrollY(0);
}

void FinderView::back() {
    if (mDepth == 0) {
        // The music frame that opened the browser deletes it; alone, it steps aside.
        if (mParent != nullptr)
            postMessage(this, VM_DESTROY, 0, 0);
        else
            gPlayer.dismissView(this);
        return;
    }
    if (mDepth < kMaxDepth) mScroll[mDepth] = 0;
    --mDepth;
    if (mDepth == 0) {
        mPath = "/mnt";
        mDevice = -1;
    } else {
        mPath = folderOf(mPath);
    }
    refill();
    // After the refill, when the rows the position refers to are there again.
    mList->setScrollY(mDepth < kMaxDepth ? mScroll[mDepth] : 0);
}

void FinderView::folderOptions(const FinderRow& row) {
    std::string folder = pathOf(row);
    int count = countSongsUnder(gMediaProvider, folder.c_str());
    LOG_INFO("count=%d", count);
    if (count < 1) return;
    MusicArray songs;
    querySongsUnder(gMediaProvider, folder.c_str(), &songs);
    gPlayer.showMusicGroupOption(songs);
}

// Shared by taps and the options menu, so that both play a folder in the same order.
void FinderView::folderQueue(const std::string& folder, MusicArray* songs) {
    queryFolderSongs(gMediaProvider, folder.c_str(), songs);
    sortFolderOrder(songs);
}

void FinderView::playInFolder(const std::string& folder, const MediaInfo& song) {
    MusicArray songs;
    folderQueue(folder, &songs);
    if (gPlayer.playSongs(songs, &song) == 0) gPlayer.showPlayingView();
}

void FinderView::optionsInFolder(const std::string& folder, const MediaInfo& song) {
    // "Play" there plays the folder as a tap does, not the song after the old queue.
    MusicArray songs;
    folderQueue(folder, &songs);
    gPlayer.showMusicOptionView(&song, OPERATE_TYPE_MUSIC, -1, &songs);
}

// The library's answer decides. An audio file it does not know is noted as the path to play and
// its folder is scanned; an unknown playlist is offered for import on a tap; a known file plays,
// or after a long press opens its options.
void FinderView::fileChosen(const FinderRow& row, bool longPress) {
    LOG_INFO("FILE_ATTRIBUTE_NORMAL");
    std::string path = pathOf(row);
    std::string folder = folderOf(path);
    MusicArray found;
    int count = queryMusicByPath(gMediaProvider, path.c_str(), &found);
    LOG_INFO("count=%d", count);
    FileKind kind = classifyFileName(row.name.c_str());
    if (count == 0 && kind == kFileAudio) {
        LOG_INFO("external");
        if (isPlaying() && gPlayinglist != nullptr) gPlayinglist->stopPlayback();
        LOG_INFO("externFileScanner external utf8Path=%s", path.c_str());
        if (gPlayer.mPlayingView == nullptr) {
            LOG_ERROR("no now-playing screen to play %s", path.c_str());
            return;
        }
        // Set before the scan starts, so the path is waiting when the scan gets to the file.
        gPlayer.mPlayingView->setNeedPlayPath(path.c_str());
        LOG_INFO("parent===%s", folder.c_str());
        gMediaProvider.startFileScan(folder.c_str());
        return;
    }
    if (count == 0 && kind == kFilePlaylist) {
        if (longPress) return;
        LOG_INFO("m3ufile===%s", path.c_str());
        if (gPlayer.messageView(STR_IMPORT_PLAYLIST_QUESTION, 1) == 2)
            gMediaProvider.startPlaylistFileScan(path.c_str());
        return;
    }
    if (count == 0) return;
    if (longPress) {
        optionsInFolder(folder, *found.get(0));
    } else {
        playInFolder(folder, *found.get(0));
    }
    // A path left waiting by an earlier unknown file is dropped, now that a known one was chosen.
    if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->setNeedPlayPath(nullptr);
}

// A cue row has no file name of its own, so the folder comes from the path in the library's track
// record.
void FinderView::cueChosen(const FinderRow& row) {
    const MediaInfo* track = mCueTracks.get(row.cueIndex);
    if (track == nullptr) return;
    std::string folder = folderOf(track->path);
    LOG_INFO("utf8Path===%s", folder.c_str());
    playInFolder(folder, *track);
}

int FinderView::onNotify(View* source, int32_t code, int32_t value) {
    LOG_INFO("FinderView onNotify****************code=%d\n", int(code));
    // Checked first: before onCreate mTitle and mList are null too and would match a null source.
    if (source == nullptr) return 0;
    if (source == mTitle.get()) {
        if (code == TitleView::NOTIFY_BACK) back();
        return 0;
    }
    if (source != mList.get()) return 0;
    if (code == kListDestroyed) {
        LOG_INFO("VM_DESTROY");
        return 0;
    }
    if (code != ListView::NOTIFY_TAP && code != ListView::NOTIFY_LONG_PRESS) return 0;
    const FinderRow* found = rowAt(value);
    if (found == nullptr) return 0;
    // A copy: the actions below refill the table.
    const FinderRow row = *found;
    bool longPress = code == ListView::NOTIFY_LONG_PRESS;
    switch (row.kind) {
        case FinderRow::KIND_FOLDER:
            // At depth 0 the rows are devices, which carry no name to build a path from, so a long
            // press there does nothing.
            if (!longPress)
                openFolder(row);
            else if (mDepth > 0)
                folderOptions(row);
            break;
        case FinderRow::KIND_FILE:
            fileChosen(row, longPress);
            break;
        case FinderRow::KIND_CUE:
            if (!longPress)
                cueChosen(row);
            else if (const MediaInfo* track = mCueTracks.get(row.cueIndex))
                optionsInFolder(folderOf(track->path), *track);
            break;
        default:
            break;
    }
    return 0;
}

int FinderView::onCommand(int id, int code, View*) {
    if (id == 0x1000) {
        LOG_INFO("GESTURE_ID");
        if (code == 1) gPlayer.showPlayingView();
    }
    return 0;
}

void FinderView::onLanguageChanged() {
    // The device rows hold resource texts; inside a folder the names come from the file system or
    // the library and stay.
    if (mList && mDepth == 0) fillDevices();
    invalidate();
}

int FinderView::onDeviceChange(int32_t event, int32_t param2) {
    LOG_INFO("ondevicechange=%d", int(event));
    if (!mList) return 0;
    switch (event) {
        case DBT_SDCARD_ARRIVAL:
        case DBT_OTG_STORAGE_ARRIVAL:
            if (mDepth == 0) fillDevices();
            break;
        case DBT_SDCARD_REMOVE:
        case DBT_OTG_STORAGE_REMOVE: {
            int gone = 2;
            if (event == DBT_SDCARD_REMOVE) {
                // The card number is in the second byte: 0x0200 gives 2, so card 2, device 1.
                int mmc = (param2 >> 8) & 0xFF;
                LOG_INFO("remove mmc=%d", mmc);
                gone = mmc - 1;
            }
            if (mDepth == 0) {
                fillDevices();
            } else if (gone == mDevice) {
                // The device being browsed is gone, so the whole state returns to the top as in
                // onCreate; removal of another device leaves the open folder alone.
                mDepth = 0;
                mPath = "/mnt";
                mDevice = -1;
                for (int& s : mScroll) s = 0;
                fillDevices();
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace tavro
