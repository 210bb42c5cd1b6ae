// "My Playlist": the playlists as tiles, to add a song (or a group of songs) to the one
// the user taps; the last tile makes a new playlist.
#pragma once

#include <stdint.h>

#include <memory>

#include "library/MediaTypes.h"
#include "screens/playlists/PlayListAdapter.h"
#include "widgets/View.h"

namespace tavro {

class TitleView;
class ListView;

class PlaylistViewHome : public View {
public:
    // Application thread, as View's constructor.
    PlaylistViewHome(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                     int state);
    ~PlaylistViewHome() override;

    // Application thread. The title bar and the tile list (once). Answers 0.
    int onCreate() override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;
    // Application thread; a tap blocks on SQLite. The title bar closes the screen; a tap
    // on a playlist adds the songs and closes it; the new-playlist tile makes one while
    // there are fewer than eight. Answers 0.
    int onNotify(View* source, int32_t code, int32_t value) override;

    // Application thread. The songs a tap on a playlist adds, in order (copied).
    void setSongs(const MusicArray& songs);
    // Application thread; blocks on SQLite. Reads the playlists again.
    void reload();

    ListView* list() const { return mList.get(); }
    PlayListAdapter& adapter() { return mAdapter; }
    const MusicArray& songs() const { return mSongs; }

private:
    void addSongsTo(int playlistId);

    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<ListView> mList;
    PlayListAdapter mAdapter;
    MusicArray mSongs;
};

}  // namespace tavro
