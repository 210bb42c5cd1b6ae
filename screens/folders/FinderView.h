// The folder browser: the storage devices present, then folders, playable files and the
// cue tracks the library knows. A tap on a song plays its folder from that song (the
// folder is scanned first when the library does not know the song); a tap on a playlist
// file imports it after a question; a long press opens the options of a song or of every
// song below a folder.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include <memory>
#include <string>
#include <vector>

#include "library/MediaTypes.h"
#include "runtime/File.h"
#include "screens/folders/FinderListView.h"
#include "widgets/View.h"

namespace tavro {

class TitleView;

class FinderView : public View {
public:
    // Scroll positions are remembered this deep.
    static const int kMaxDepth = 64;

    // Application thread, as View's constructor.
    FinderView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~FinderView() override;

    // Application thread. Title bar and list (once), the device list. Answers 0.
    int onCreate() override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;
    // Application thread; taps block on SQLite and may start playback. Rows of the list
    // (tap 1, long press 6) and the title bar's back. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;
    // Application thread. A sideways swipe shows the now-playing screen. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread. Devices arriving refresh the device list; the device browsed
    // going away returns to it. Answers 0.
    // The device rows are made again in the new language.
    void onLanguageChanged() override;
    int onDeviceChange(int32_t event, int32_t param2) override;

    // Application thread; blocks on the folder and SQLite. Fills the list with a folder's
    // rows (device path, UTF-8).
    void fillDirectoryFile(const char* folder);
    // Application thread. Back one level (at the device list: leave).
    void back();

    FinderListView* list() const { return mList.get(); }
    int depth() const { return mDepth; }
    const std::string& path() const { return mPath; }
    int device() const { return mDevice; }
    const std::vector<FinderRow>& rows() const { return mRows; }
    // The row shown at a list index, or null.
    const FinderRow* rowAt(int index) const;

private:
    void fillDevices();
    void refill();
    void addRow(const FinderRow& row, const wchar_t* shown, int image);
    void openFolder(const FinderRow& row);
    void folderOptions(const FinderRow& row);
    void fileChosen(const FinderRow& row, bool longPress);
    void cueChosen(const FinderRow& row);
    // Empties the queue, fills it with the folder's songs in folder order and starts song.
    void playInFolder(const std::string& folder, const MediaInfo& song);
    // The song's options, their "Play" with the folder as the queue.
    void optionsInFolder(const std::string& folder, const MediaInfo& song);
    static void folderQueue(const std::string& folder, MusicArray* songs);
    std::string pathOf(const FinderRow& row) const;

    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<FinderListView> mList;
    std::string mPath = "/mnt";
    int mDepth = 0;
    int mScroll[kMaxDepth] = {0};
    int mDevice = -1;
    std::vector<FinderRow> mRows;
    MusicArray mCueTracks;
};

}  // namespace tavro
