// User playlists: named lists of songs kept in the music database (tables playlist and
// playlistmem). A member names its song by fingerprint, so membership survives a rescan
// that gives the song a new _id. Every name and fingerprint enters SQL as a bound
// parameter.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "library/MediaTypes.h"
#include "runtime/Object.h"

namespace tavro {

class mediaprovider;

// One playlist row in memory. The new-playlist tile of the screens carries id -1.
struct PlaylistItem {
    int32_t id = -1;
    std::string name;
    std::string remark;
};

class PlaylistArray : public Object {
public:
    int count() const { return static_cast<int>(mItems.size()); }
    // Null outside the array.
    const PlaylistItem* get(int index) const;
    void add(const PlaylistItem& item) { mItems.push_back(item); }
    void clear() { mItems.clear(); }

private:
    std::vector<PlaylistItem> mItems;
};

// Every operation may run on any thread: each takes the provider's lock around its
// statements (never call one with that lock held) and blocks on SQLite. Without a
// connection they answer -1 (or 0 rows).
class UserPlaylists : public Object {
public:
    static const int32_t kNewPlaylistId = -1;
    // The new-playlist tile creates playlists while there are fewer than this many.
    static const int kMaxFromTile = 8;

    // library: the provider whose connection holds the tables (null: gMediaProvider).
    explicit UserPlaylists(mediaprovider* library = nullptr) : mLibrary(library) {}

    // Creates "Playlist<i>" with the smallest i >= 1 not yet taken. Answers its id.
    int genPlaylistName();
    // The id of the first playlist with this name, created when there is none. Answers
    // -1 for a null or empty name.
    int newPlaylist(const char* name);
    // The id of the first playlist with this name, or -1.
    int findPlaylist(const char* name);
    // 1 and the row when the playlist exists, else 0.
    int getPlaylist(int id, PlaylistItem* out);
    // Deletes the playlist and all its members (songs stay in the library). 0 or -1.
    int delPlaylist(int id);
    // Adds one member row (the same song may be added twice). 0 or -1.
    int insertToPlaylist(int id, const char* md5);
    // Adds the song unless the playlist has it already. 1 added, 0 present, -1 error.
    int insertOnce(int id, const char* md5);
    // Removes every member row of the playlist with that fingerprint. 0 or -1.
    int removeFromPlaylist(int id, const char* md5);
    // Member rows of the playlist with that fingerprint.
    int countMember(int id, const char* md5);

    // All playlists in table order (with a name: only those so named). Answers the rows
    // appended.
    int queryPlaylists(PlaylistArray* out, const char* name = nullptr);
    int countPlaylists();
    // The songs of the playlist, each music row once, in the order they were first added.
    // Answers the rows appended.
    int queryPlaylistSongs(int id, MusicArray* out);
    // Their ids, in the same order.
    int queryPlaylistSongIds(int id, IntArray* out);
    // The library rows of one member (its fingerprint), when the playlist has it.
    int queryPlaylistMember(int id, const char* md5, MusicArray* out);

private:
    mediaprovider& library();
    int findLocked(const char* name);
    int insertPlaylistLocked(const char* name);

    mediaprovider* mLibrary;
};

// The playlists of the one music library.
extern UserPlaylists gUserPlaylists;

}  // namespace tavro
