// The options of a group of songs (an album, an artist, a genre), opened by a long press
// in the library browser: play the group, add it to a playlist, or delete every song of
// it (after a question). The screen acts once and closes; a sideways swipe closes it too.
// Application thread throughout.
#pragma once

#include <stdint.h>

#include "library/MediaTypes.h"
#include "screens/common/OperateFrameView.h"

namespace tavro {

class MusicGroupOption : public OperateFrameView {
public:
    enum Function { FN_PLAY = 1, FN_ADD_TO_PLAYLIST = 3, FN_DELETE = 4 };
    static constexpr int kTileCount = 3;
    static const FrameTile kTiles[kTileCount];

    // Application thread, as View's constructor.
    MusicGroupOption(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                     int state);

    // Application thread. The group's songs, copied, in the order they play.
    void setSongs(const MusicArray& songs);
    const MusicArray& songs() const { return mMusicArray; }

    // Application thread; blocks on starting a song, on file deletions, SQLite and in the
    // question's loop. Acts on the group, then closes. Answers 0.
    int onFunction(const FrameTile* tile, int y) override;
    // Application thread. A sideways swipe closes the screen. Answers 0.
    int onCommand(int id, int code, View* source) override;

private:
    void play();
    void remove();

    MusicArray mMusicArray;
};

}  // namespace tavro
