// The playlists as 160 x 160 tiles, then the tile that makes a new playlist. Used by "My
// Playlist" and by the library browser's playlist list.
#pragma once

#include <stdint.h>

#include "library/UserPlaylists.h"
#include "widgets/BaseAdapter.h"

namespace tavro {

class PlayListAdapter : public BaseAdapter {
public:
    static const int kTileSize = 160;
    // The row kind the library browser reads from getTag.
    static const int32_t kPlaylistRowKind = 5;

    // lists: where the playlists are read (null: gUserPlaylists).
    explicit PlayListAdapter(ListView* list = nullptr, UserPlaylists* lists = nullptr);

    // Application thread, in the render pass. One tile; selected: the finger is on it.
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    // Application thread; blocks on SQLite. Reads every playlist and fills the list with
    // them and the new-playlist tile (id -1). Answers the tiles.
    int refresh() override;
    int getCount() override;
    // The PlaylistItem of a tile, or null.
    void* getItem(int index) override;
    const PlaylistItem* itemAt(int index) const;

private:
    UserPlaylists* mLists;
    PlaylistArray mItems;  // the playlists, then the new-playlist tile
};

}  // namespace tavro
