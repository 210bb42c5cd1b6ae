// User playlists: named lists of songs kept in the music database (tables playlist and
// playlistmem). A member names its song by fingerprint, so membership survives a rescan
// that gives the song a new _id. The tracks of a cue sheet share their file's
// fingerprint, so a member also names its track: its cuestart, or NULL for the whole file
// (every row of that fingerprint, which is what rows of earlier builds and m3u imports
// mean). Every name and fingerprint enters SQL as a bound parameter.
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
    // A track of a cue file is named by its cuestart; kWholeFile names every row of the
    // fingerprint (a plain song, or a file as an m3u names it).
    static const int32_t kWholeFile = -1;
    // The track a song row is: its cuestart for a cue track, else kWholeFile.
    static int32_t trackOf(const MediaInfo& song);

    // Adds one member row (the same song may be added twice). 0 or -1.
    int insertToPlaylist(int id, const char* md5, int32_t track = kWholeFile);
    int insertToPlaylist(int id, const MediaInfo& song);
    // Adds the song unless the playlist has it already: a track is present when the
    // playlist has that track or its whole file, a whole file when it has any member of
    // that fingerprint (so importing an export again adds nothing). 1 added, 0 present,
    // -1 error.
    int insertOnce(int id, const char* md5, int32_t track = kWholeFile);
    int insertOnce(int id, const MediaInfo& song);
    // Adds the songs, each read again by its _id (one rescanned or deleted since it was
    // chosen is skipped, logged), in one step: on a failure (a full card) the playlist is
    // as it was. Answers the members added, or -1.
    int addSongs(int id, const MusicArray& songs);
    // An import: makes the playlist named name when there is none and adds each whole
    // file it does not hold yet, in one step: on a failure the playlist is as it was
    // (absent when it was new). Answers the members added and the playlist's id, or -1.
    int importFiles(const char* name, const std::vector<std::string>& md5s, int* id);
    // A whole file: removes every member row of that fingerprint. A track: removes that
    // track's rows; a whole-file member covering it is replaced, in its place, by members
    // for the file's other tracks. 0 or -1.
    int removeFromPlaylist(int id, const char* md5, int32_t track = kWholeFile);
    int removeFromPlaylist(int id, const MediaInfo& song);
    // Member rows that cover the song: for a whole file every row of that fingerprint,
    // for a track its own rows and the whole-file ones.
    int countMember(int id, const char* md5, int32_t track = kWholeFile);
    int countMember(int id, const MediaInfo& song);

    // All playlists in table order (with a name: only those so named). Answers the rows
    // appended.
    int queryPlaylists(PlaylistArray* out, const char* name = nullptr);
    int countPlaylists();
    // The songs of the playlist, each music row once, in the order they were first added.
    // Answers the rows appended.
    int queryPlaylistSongs(int id, MusicArray* out);
    // Their ids, in the same order.
    int queryPlaylistSongIds(int id, IntArray* out);
    // The library rows of that fingerprint (a track: that track's row) the playlist holds.
    int queryPlaylistMember(int id, const char* md5, MusicArray* out, int32_t track = kWholeFile);
    int queryPlaylistMember(int id, const MediaInfo& song, MusicArray* out);

private:
    mediaprovider& library();
    int findLocked(const char* name);
    int insertPlaylistLocked(const char* name);
    int insertMemberLocked(int id, const char* md5, int32_t track);
    int insertOnceLocked(int id, const char* md5, int32_t track);
    int countMemberLocked(int id, const char* md5, int32_t track);
    bool splitWholeFileLocked(int id, const char* md5, int32_t track);

    mediaprovider* mLibrary;
};

// The playlists of the one music library.
extern UserPlaylists gUserPlaylists;

}  // namespace tavro
