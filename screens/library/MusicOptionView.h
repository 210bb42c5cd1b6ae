// The options of one song, opened by a long press in the library browser: play it, show
// its information, add it to a playlist, or delete it (after a question). A song of a
// user playlist is only taken out of that playlist. A song that keeps a place of its own
// (a long one, an audiobook chapter) also plays from its start; "play" resumes it, and
// lets it play on when it is the one playing. The screen acts once and closes; a
// sideways swipe closes it too. Application thread throughout.
#pragma once

#include <stdint.h>

#include "library/MediaTypes.h"
#include "screens/common/OperateFrameView.h"

namespace tavro {

class MusicOptionView : public OperateFrameView {
public:
    enum Function {
        FN_PLAY = 1,
        FN_INFORMATION = 2,
        FN_ADD_TO_PLAYLIST = 3,
        FN_DELETE = 4,
        FN_PLAY_FROM_START = 5
    };
    // The four tiles of a song, and the five of one with a place of its own.
    static constexpr int kTileCount = 4;
    static const FrameTile kTiles[kTileCount];
    static constexpr int kPlaceTileCount = 5;
    static const FrameTile kPlaceTiles[kPlaceTileCount];

    // Application thread, as View's constructor.
    MusicOptionView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);

    // Application thread; blocks on SQLite. The song (copied), what it was opened on
    // (MusicOperateType) and, for a playlist member, the playlist's id; the tiles follow
    // whether the song would resume inside. Clears the queue "Play" loads.
    void setMusicInfo(const MediaInfo& song, int32_t type, int32_t playlistId);
    // "Play" makes songs the queue with the song current, as a tap in a folder does.
    void setPlayQueue(const MusicArray& songs) { mPlayQueue = songs; }

    // Application thread; blocks on SQLite, on starting a song and in the question's loop.
    // Acts on the song as the library holds it now, then closes. Answers 0.
    int onFunction(const FrameTile* tile, int y) override;
    // Application thread. A sideways swipe closes the screen. Answers 0.
    int onCommand(int id, int code, View* source) override;

    const MediaInfo& song() const { return mInfo; }
    int32_t operateType() const { return mType; }
    int32_t playlistId() const { return mPlaylistId; }

private:
    void play(const MediaInfo& song, bool fromStart);
    void remove(const MediaInfo& song);

    MediaInfo mInfo;
    int32_t mType;
    int32_t mPlaylistId = -1;
    MusicArray mPlayQueue;
};

}  // namespace tavro
