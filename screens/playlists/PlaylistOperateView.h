// The operation screen of one user playlist: play it, export it as an m3u file, or delete
// it after a question. Each choice closes the screen, as does a sideways swipe.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "library/UserPlaylists.h"
#include "screens/common/FrameView.h"

namespace tavro {

class PlaylistOperateView : public FrameView {
public:
    enum { ENTRY_PLAY = 0, ENTRY_EXPORT = 1, ENTRY_DELETE = 2 };

    // Application thread, as View's constructor.
    PlaylistOperateView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                        int state);

    // Application thread. The playlist the entries act on.
    void setPlaylist(const PlaylistItem& item) { mItem = item; }
    const PlaylistItem& playlist() const { return mItem; }

    // Application thread; blocks on SQLite, the card (export) or the question (delete).
    // Answers 0.
    int onFunction(const FrameTile* tile, int y) override;
    // Application thread. A sideways swipe closes the screen. Answers 0.
    int onCommand(int id, int code, View* source) override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;

    // The card roots an export tries, in order: card 2, then card 1, those present.
    static std::vector<std::string> exportRoots();
    // The entry with that code, or null.
    const FrameTile* entry(int code) const;

private:
    void playPlaylist();
    // Exports the playlist to a card and says where it went, or that no card took it.
    void exportAndTell();
    void close();

    PlaylistItem mItem;
};

}  // namespace tavro
