// User playlists, the folder browser's queries and playlist files, on real SQLite files
// in a temporary device root.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/AudioTagReader.h"
#include "library/FolderSongs.h"
#include "library/MediaProvider.h"
#include "library/PlaylistFile.h"
#include "library/UserPlaylists.h"
#include "platform/DevicePath.h"
#include "runtime/Message.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Builds a library row in memory, without a file behind it. The fingerprint comes from the path
// alone, so rows made with the same path, such as the tracks of a sheet, share one md5; iscue,
// track and cuestart are what tell them apart.
MediaInfo songRow(const std::string& path, const std::string& name, int iscue = 0, int track = 1000,
                  int cuestart = 0) {
    MediaInfo m;
    char md5[33];
    fingerprint(path.c_str(), md5);
    m.setText(&MediaInfo::path, path.c_str());
    m.setText(&MediaInfo::name, name.c_str());
    // The key is the name with A to Z lowered, so "B.flac" gives "b.flac". Bytes outside that
    // range stay as they are, which leaves multi-byte characters whole.
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    m.setText(&MediaInfo::name_key, key.c_str());
    // Walks pointers to members so that one loop fills the ten text fields a test does not care
    // about. They get the text "(null)", not an empty string or a null pointer.
    for (char* MediaInfo::*t :
         {&MediaInfo::title, &MediaInfo::title_key, &MediaInfo::artist, &MediaInfo::artist_key,
          &MediaInfo::album, &MediaInfo::album_key, &MediaInfo::genre, &MediaInfo::genre_key,
          &MediaInfo::img_path, &MediaInfo::coverimg_path})
        m.setText(t, "(null)");
    m.setText(&MediaInfo::md5, md5);
    m.iscue = iscue;
    m.track = track;
    m.cuestart = cuestart;
    return m;
}

// Keeps the order of the array, so comparing the result with a literal list checks both the
// content and the sorting of a query.
std::vector<std::string> pathsOf(const MusicArray& songs) {
    std::vector<std::string> out;
    for (int i = 0; i < songs.count(); ++i) out.push_back(songs.get(i)->path);
    return out;
}

std::vector<std::string> namesOf(const MusicArray& songs) {
    std::vector<std::string> out;
    for (int i = 0; i < songs.count(); ++i) out.push_back(songs.get(i)->name);
    return out;
}

// Gives the same value songRow stores in md5, so a test can name a file as a playlist member
// without first reading its row back.
std::string md5Of(const std::string& path) {
    char md5[33];
    fingerprint(path.c_str(), md5);
    return md5;
}

// Songs are written through db and playlists through lists, which works on gMediaProvider. The
// tests count on both seeing the same database: a row put in by add must be found when lists
// resolves a member.
class Playlists : public test::LibraryTest {
protected:
    Playlists() : LibraryTest(false) {}
    UserPlaylists lists{&gMediaProvider};
    void add(const std::string& path, const std::string& name, int iscue = 0, int track = 1000,
             int cuestart = 0) {
        db.insertMediaInfo(songRow(path, name, iscue, track, cuestart));
    }
    // Runs a query whose first column is a number and returns the first row's value. Use it with
    // count(*), which gives one row even when nothing matches; a query that may give no row would
    // leave nothing at index 0.
    long long rows(const char* sql) {
        IntArray n;
        db.queryIdsBySql(&n, sql);
        return n.get(0);
    }
    // Counts member rows, not songs. A member that stands for a whole file with three tracks
    // counts as one here, while the song queries list three.
    int members(int id) {
        return int(rows(
            ("select count(*) from playlistmem where playlist_id=" + std::to_string(id)).c_str()));
    }
    // The names come in the order queryPlaylists returns them, which the tests expect to be the
    // order of creation.
    std::vector<std::string> names() {
        PlaylistArray all;
        lists.queryPlaylists(&all);
        std::vector<std::string> out;
        for (int i = 0; i < all.count(); ++i) out.push_back(all.get(i)->name);
        return out;
    }
};

TEST_F(Playlists, TheNewPlaylistTileTakesTheSmallestFreeNumber) {
    EXPECT_GT(lists.genPlaylistName(), 0);
    EXPECT_EQ(std::vector<std::string>({"Playlist1"}), names());
    lists.newPlaylist("Playlist3");
    // With 1 and 3 taken the gap at 2 is filled first. The next call finds 1 to 3 in use and goes
    // on to 4.
    lists.genPlaylistName();
    // Playlist2 stands last because the list follows creation, not the number in the name.
    EXPECT_EQ(std::vector<std::string>({"Playlist1", "Playlist3", "Playlist2"}), names());
    lists.genPlaylistName();
    EXPECT_EQ("Playlist4", names().back());
    PlaylistArray all;
    lists.queryPlaylists(&all);
    // A playlist made without a remark holds the text "(null)", the same filler the song rows use.
    EXPECT_EQ("(null)", all.get(0)->remark);
}

// The names hold quotes, a statement end and LIKE wildcards. Each must come back unchanged and be
// matched as plain text, so none may end the SQL string it is used in or act as a pattern.
TEST_F(Playlists, NamesAreUniqueAndStoredAsTheyStand) {
    struct Case {
        const char* name;
    } cases[] = {{"Rock"}, {"AC/DC: 'Live?'"}, {"x'); drop table music; --"}, {"%_"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id = lists.newPlaylist(c.name);
        ASSERT_GT(id, 0);
        // Asking for a name that exists returns the existing id and adds no row. That is why the
        // count below is 4 although newPlaylist ran eight times.
        EXPECT_EQ(id, lists.newPlaylist(c.name));
        EXPECT_EQ(id, lists.findPlaylist(c.name));
        PlaylistItem item;
        ASSERT_EQ(1, lists.getPlaylist(id, &item));
        EXPECT_EQ(c.name, item.name);
    }
    EXPECT_EQ(4, lists.countPlaylists());
    // The table must still be there after the name with "drop table" in it: the count is 1, and 1
    // - 1 gives the expected 0.
    EXPECT_EQ(0, rows("select count(*) from sqlite_master where name='music'") - 1);
    EXPECT_EQ(-1, lists.newPlaylist(""));
    // "Rock" exists, so this shows that the lookup is case-sensitive. A missing name gives -1, as
    // does the attempt to create an empty one.
    EXPECT_EQ(-1, lists.findPlaylist("rock"));
}

TEST_F(Playlists, MembersFollowFingerprintsInTheOrderAdded) {
    add("/mnt/firstsd/a.flac", "a.flac");
    add("/mnt/firstsd/b.flac", "b.flac");
    // Two tracks of one audio file. They share the path and so the fingerprint, and one member
    // with that fingerprint brings in both.
    add("/mnt/firstsd/album.flac", "One", 1, 1);
    add("/mnt/firstsd/album.flac", "Two", 1, 2);
    int id = lists.newPlaylist("Mine");
    int other = lists.newPlaylist("Other");
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/b.flac").c_str());
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/album.flac").c_str());
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/a.flac").c_str());
    // The add screens may add a song twice; the songs list it once.
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/b.flac").c_str());
    lists.insertToPlaylist(other, md5Of("/mnt/firstsd/a.flac").c_str());
    EXPECT_EQ(2, lists.countMember(id, md5Of("/mnt/firstsd/b.flac").c_str()));
    // The song is already a member, so nothing is added and the result is 0, which is not an
    // error.
    EXPECT_EQ(0, lists.insertOnce(id, md5Of("/mnt/firstsd/a.flac").c_str()));

    MusicArray songs;
    // Both sides happen to be 4, for different reasons: the member rows are b, album, a and b
    // again, while the songs are b once, the two album tracks and a.
    EXPECT_EQ(4, lists.queryPlaylistSongs(id, &songs));
    EXPECT_EQ(std::vector<std::string>({"b.flac", "One", "Two", "a.flac"}), namesOf(songs));
    IntArray ids;
    EXPECT_EQ(4, lists.queryPlaylistSongIds(id, &ids));
    // The id query must follow the order of the song query, since a position in one list is used
    // as a position in the other here.
    EXPECT_EQ(songs.get(0)->_id, ids.get(0));
    MusicArray member;
    EXPECT_EQ(2, lists.queryPlaylistMember(id, md5Of("/mnt/firstsd/album.flac").c_str(), &member));
    // Emptied before reuse, so that rows of the previous query cannot be mistaken for the next
    // result.
    member.clear();
    EXPECT_EQ(0, lists.queryPlaylistMember(other, md5Of("/mnt/firstsd/b.flac").c_str(), &member));

    // Removing a member touches that playlist only, and neither song nor file rows.
    EXPECT_EQ(0, lists.removeFromPlaylist(id, md5Of("/mnt/firstsd/a.flac").c_str()));
    songs.clear();
    // One of four songs is gone: b.flac, One and Two remain. The same fingerprint in the other
    // playlist is still counted once below.
    EXPECT_EQ(3, lists.queryPlaylistSongs(id, &songs));
    EXPECT_EQ(1, lists.countMember(other, md5Of("/mnt/firstsd/a.flac").c_str()));
    EXPECT_EQ(4, rows("select count(*) from music"));
}

// Both playlists hold the same song, so a delete that went by fingerprint instead of playlist id
// would show up as a missing member of "Kept".
TEST_F(Playlists, DeletingAPlaylistTakesItsMembersAndLeavesTheSongs) {
    add("/mnt/firstsd/a.flac", "a.flac");
    int id = lists.newPlaylist("Gone");
    int kept = lists.newPlaylist("Kept");
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/a.flac").c_str());
    lists.insertToPlaylist(kept, md5Of("/mnt/firstsd/a.flac").c_str());
    EXPECT_EQ(0, lists.delPlaylist(id));
    EXPECT_EQ(std::vector<std::string>({"Kept"}), names());
    IntArray left;
    // Reads the whole member table without a filter, so rows left behind for the deleted id would
    // be noticed even though no playlist shows them.
    db.queryIdsBySql(&left, "select playlist_id from playlistmem");
    ASSERT_EQ(1, left.count());
    EXPECT_EQ(kept, left.get(0));
    EXPECT_EQ(1, rows("select count(*) from music"));
}

// The paths are chosen to catch loose matching: a sibling folder and a file that start with
// "Live", and folders whose names hold the LIKE wildcards _ and %.
TEST_F(Playlists, FolderQueriesMatchPathsExactly) {
    const char* paths[] = {"/mnt/firstsd/Live/a.flac",     "/mnt/firstsd/Live/b_c.flac",
                           "/mnt/firstsd/Live/sub/x.flac", "/mnt/firstsd/Live 2/y.flac",
                           "/mnt/firstsd/L_ve/z.flac",     "/mnt/firstsd/Li%e/w.flac",
                           "/mnt/firstsd/Live.flac"};
    // The name is what follows the last slash, so "/mnt/firstsd/Live/sub/x.flac" is stored as
    // "x.flac".
    for (const char* p : paths) add(p, std::string(p).substr(std::string(p).rfind('/') + 1));
    struct Case {
        const char* folder;
        // Songs lying directly in the folder, in the expected order.
        std::vector<std::string> own;
        // Songs in the folder and its subfolders. For "/mnt/firstsd/Live" these are a, b_c and
        // sub/x, so 3; "Live 2" and "Live.flac" share the prefix but not the folder. A slash at
        // the end of the folder changes nothing, and "/mnt/firstsd/Li" matches none.
        int below;
    } cases[] = {
        {"/mnt/firstsd/Live", {"/mnt/firstsd/Live/a.flac", "/mnt/firstsd/Live/b_c.flac"}, 3},
        {"/mnt/firstsd/Live/", {"/mnt/firstsd/Live/a.flac", "/mnt/firstsd/Live/b_c.flac"}, 3},
        {"/mnt/firstsd/L_ve", {"/mnt/firstsd/L_ve/z.flac"}, 1},
        {"/mnt/firstsd/Li%e", {"/mnt/firstsd/Li%e/w.flac"}, 1},
        {"/mnt/firstsd/Li", {}, 0},
        {"/mnt/firstsd", {"/mnt/firstsd/Live.flac"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        MusicArray own, below;
        queryFolderSongs(db, c.folder, &own);
        EXPECT_EQ(c.own, pathsOf(own));
        EXPECT_EQ(c.below, querySongsUnder(db, c.folder, &below));
        // The count must agree with the query that lists the songs, so the two cannot drift apart
        // in how they match a folder.
        EXPECT_EQ(c.below, countSongsUnder(db, c.folder));
    }
    MusicArray one;
    EXPECT_EQ(1, queryMusicByPath(db, "/mnt/firstsd/Live/b_c.flac", &one));
    one.clear();
    // As a pattern this would find b_c.flac. Taken as a path it names no song.
    EXPECT_EQ(0, queryMusicByPath(db, "/mnt/firstsd/Live/b%", &one));
}

// A sheet is matched to its audio by the path without its extension. Names that merely begin the
// same way, files in a folder called "Live" and a row that is not a sheet track must all stay out.
TEST_F(Playlists, ASheetListsTheTracksOfItsOwnAudioFile) {
    // Track 2 goes in before track 1, so the expected order can come only from sorting by track
    // and not from insertion.
    add("/mnt/firstsd/A/Live.flac", "Second", 1, 2);
    add("/mnt/firstsd/A/Live.flac", "First", 1, 1);
    add("/mnt/firstsd/A/Live 2.flac", "Other", 1, 1);
    add("/mnt/firstsd/A/Live.2.flac", "Dotted", 1, 1);
    add("/mnt/firstsd/A/Live/in.flac", "Inside", 1, 1);
    add("/mnt/firstsd/A/Live.wav", "Plain");
    MusicArray tracks;
    EXPECT_EQ(2, queryCueTracks(db, "/mnt/firstsd/A/Live.cue", &tracks));
    EXPECT_EQ(std::vector<std::string>({"First", "Second"}), namesOf(tracks));
}

// Sorting goes by file name without regard to case, and the tracks of one file stay next to each
// other. Sorted by their own names, "Zulu" would land after "c.flac" instead of right behind
// "Alpha".
TEST_F(Playlists, FolderOrderIsByNameWithAlbumsKeptTogether) {
    MusicArray songs;
    songs.add(songRow("/mnt/firstsd/F/c.flac", "c.flac"));
    // The file is B.flac, and that places the row between A.mp3 and b.mp3. Its track number 2 puts
    // it behind "Alpha", although it is added first.
    songs.add(songRow("/mnt/firstsd/F/B.flac", "Zulu", 1, 2));
    songs.add(songRow("/mnt/firstsd/F/A.mp3", "A.mp3"));
    songs.add(songRow("/mnt/firstsd/F/B.flac", "Alpha", 1, 1));
    songs.add(songRow("/mnt/firstsd/F/b.mp3", "b.mp3"));
    sortFolderOrder(&songs);
    EXPECT_EQ(std::vector<std::string>({"A.mp3", "Alpha", "Zulu", "b.mp3", "c.flac"}),
              namesOf(songs));
}

TEST(PlaylistFile, EntriesAreLinesWithoutTheirEnds) {
    // In the byte-order mark case the literal is split after \xBF because a hex escape takes as
    // many hex digits as follow: the "a" of "a.flac" would otherwise become part of it.
    struct Case {
        const char* label;
        // A std::string with an explicit length can carry a NUL: the "NUL bytes" case passes 9,
        // for the six letters, the line end, the NUL and the b.
        std::string data;
        // The number of entries, or -1 when the data is refused as not being text. An empty file
        // is accepted and gives 0. A line of 1023 bytes is still an entry; one of 1024 is dropped
        // whole, not cut, as a cut path would name some other file.
        int count;
        std::vector<std::string> entries;
    } cases[] = {
        {"CR LF", "a.flac\r\nb.flac\r\n", 2, {"a.flac", "b.flac"}},
        {"LF only keeps every letter", "a.flac\nb.flac\n", 2, {"a.flac", "b.flac"}},
        {"CR only", "a.flac\rb.flac", 2, {"a.flac", "b.flac"}},
        {"no end on the last line", "a.flac\nb.flac", 2, {"a.flac", "b.flac"}},
        {"empty lines", "\n\r\n\na.flac\n\n", 1, {"a.flac"}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "a.flac\r\n",
         1,
         {"a.flac"}},
        {"comments and extended lines",
         "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\na.flac\r\n# note\r\n",
         1,
         {"a.flac"}},
        {"overlong line skipped whole", std::string(1024, 'x') + "\na.flac\n", 1, {"a.flac"}},
        {"longest line kept", std::string(1023, 'x') + "\n", 1, {std::string(1023, 'x')}},
        {"NUL bytes", std::string("a.flac\n\0b", 9), -1, {}},
        {"UTF-16",
         "\xFF\xFE"
         "a\0.\0",
         -1,
         {}},
        {"empty file", "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<M3uEntry> out;
        EXPECT_EQ(c.count, splitM3u(c.data.data(), c.data.size(), &out));
        std::vector<std::string> texts;
        for (const M3uEntry& e : out) texts.push_back(e.text);
        EXPECT_EQ(c.entries, texts);
        if (!out.empty()) {
            // end is an offset into the data, so it may equal the size when the last line has no
            // line end, but may not pass it.
            EXPECT_LE(out.back().end, c.data.size());
        }
    }
}

// Entries are joined to the folder of the list, backslashes count as folder separators, and the
// dots are worked out before the result is checked against the storage roots.
TEST(PlaylistFile, EntriesResolveInsideTheStorageOnly) {
    // The folder the list lies in. From here "../Other/x.mp3" leads to /mnt/firstsd/Other, and
    // three steps up reach the root of the file system, which is outside the storage.
    const std::string base = "/mnt/firstsd/lists";
    struct Case {
        const char* entry;
        const char* resolved;  // null: refused
    } cases[] = {
        {"song.flac", "/mnt/firstsd/lists/song.flac"},
        {"Album/01.flac", "/mnt/firstsd/lists/Album/01.flac"},
        {"Album\\01.flac", "/mnt/firstsd/lists/Album/01.flac"},
        {"../Other/x.mp3", "/mnt/firstsd/Other/x.mp3"},
        {".\\x.mp3", "/mnt/firstsd/lists/x.mp3"},
        {"/mnt/external_sd/M/y.flac", "/mnt/external_sd/M/y.flac"},
        {"/mnt/usb_storage/z.flac", "/mnt/usb_storage/z.flac"},
        {"../../../data/tavro.db", nullptr},
        {"/data/tavro.db", nullptr},
        {"/mnt/firstsd/../../etc/passwd", nullptr},
        {"/mnt/firstsdx/a.flac", nullptr},
        {"/mnt/firstsd", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string out;
        // The check has to end on a folder boundary: "/mnt/firstsdx/a.flac" starts with the
        // letters of a root but is refused. So are a bare root and an empty entry, as neither
        // names a file.
        bool ok = resolveM3uEntry(c.entry, base, &out);
        EXPECT_EQ(c.resolved != nullptr, ok);
        // The resolved text is compared for accepted entries; for a refused one only the false
        // result counts.
        if (c.resolved != nullptr) {
            EXPECT_EQ(c.resolved, out);
        }
    }
}

// Characters a FAT file system does not accept, and control characters such as the tab, become one
// underscore each. Letters outside ASCII stay, an empty name becomes "_", and ".." gets an
// underscore in front so that it cannot mean the parent folder.
TEST(PlaylistFile, FileNamesSuitAFatCard) {
    struct Case {
        const char* playlist;
        const char* file;
    } cases[] = {
        {"Rock", "Rock"},
        {"AC/DC: Live?", "AC_DC_ Live_"},
        {"a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g"},
        {"tab\there", "tab_here"},
        {"", "_"},
        {"..", "_.."},
        {"Ünïcødé", "Ünïcødé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playlist);
        EXPECT_EQ(c.file, m3uFileName(c.playlist));
    }
    // The limit counts bytes, not characters, and holds for the name without folder or extension.
    EXPECT_LE(m3uFileName(std::string(300, 'a').c_str()).size(), 200u);
    std::string wide;
    // Each é takes two bytes in UTF-8, so this makes 300 bytes and forces a cut. An odd length
    // afterwards would mean that a character was split.
    for (int i = 0; i < 150; ++i) wide += "é";
    std::string cut = m3uFileName(wide.c_str());
    EXPECT_EQ(0u, cut.size() % 2);  // no half character
    EXPECT_EQ("Rock", playlistNameOfFile("/mnt/firstsd/Rock.m3u"));
    // Only the last extension is dropped, so a dot inside the name survives.
    EXPECT_EQ("a.b", playlistNameOfFile("/mnt/firstsd/x/a.b.m3u8"));
}

// The roots are tried in the order given. One whose folder is absent is passed over, and the m3u
// folder is made where it is needed.
TEST_F(Playlists, ExportWritesCrLfLinesOnTheFirstCardThatTakesThem) {
    test::makeDirs(root.at("/mnt/firstsd"));
    add("/mnt/firstsd/a.flac", "a.flac");
    add("/mnt/firstsd/album.flac", "One", 1, 1);
    add("/mnt/firstsd/album.flac", "Two", 1, 2);
    int id = lists.newPlaylist("AC/DC: Live?");
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/album.flac").c_str());
    lists.insertToPlaylist(id, md5Of("/mnt/firstsd/a.flac").c_str());
    // Card 2 comes first in the list, so the file lands on card 1 only as long as card 2 is
    // missing.
    const std::vector<std::string> roots = {"/mnt/external_sd", "/mnt/firstsd"};
    // Card 2 absent: card 1's m3u folder, also the second time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string written;
        ASSERT_EQ(0, exportPlaylist(lists, id, "AC/DC: Live?", roots, &written));
        EXPECT_EQ("/mnt/firstsd/m3u/AC_DC_ Live_.m3u", written);
        // The two tracks of album.flac share one path, which is written once, in the place of its
        // member.
        EXPECT_EQ("/mnt/firstsd/album.flac\r\n/mnt/firstsd/a.flac\r\n",
                  test::readFile(root.at(written)));
    }
    // Now that card 2 is present it is taken, although card 1 already holds an export of the same
    // playlist.
    test::makeDirs(root.at("/mnt/external_sd"));
    std::string written;
    ASSERT_EQ(0, exportPlaylist(lists, id, "AC/DC: Live?", roots, &written));
    EXPECT_EQ("/mnt/external_sd/m3u/AC_DC_ Live_.m3u", written);
    // The single root offered does not exist, so there is nowhere to write and the export fails.
    EXPECT_EQ(-1, exportPlaylist(lists, id, "x", {"/mnt/usb_storage"}, &written));
}

// A card that fills while the file is written, or one that is write-protected: nothing
// is exported anywhere, the earlier export stays byte for byte, and no part file is left.
TEST_F(Playlists, AnExportThatCannotBeWrittenWholeKeepsTheEarlierFile) {
    test::makeDirs(root.at("/mnt/firstsd"));
    test::makeDirs(root.at("/mnt/external_sd"));
    int id = lists.newPlaylist("Big");
    // Each line comes to 85 bytes with its CR LF, so 400 of them need 34000 bytes. Both caps below
    // are therefore reached in the middle of the file.
    for (int i = 0; i < 400; ++i) {
        std::string path = "/mnt/external_sd/Music/A folder with a long name/" +
                           std::to_string(1000 + i) + " a song with a long title.flac";
        add(path, "song");
        lists.insertToPlaylist(id, md5Of(path).c_str());
    }
    const std::vector<std::string> roots = {"/mnt/external_sd", "/mnt/firstsd"};
    const std::string earlier = "/mnt/external_sd/Music/old.flac\r\n";
    test::makeDirs(root.at("/mnt/external_sd/m3u"));
    // The export that must survive. It lies exactly where the new one would go, since "Big" needs
    // no character replaced.
    test::writeFile(root.at("/mnt/external_sd/m3u/Big.m3u"), earlier);
    struct Case {
        const char* name;
        unsigned long long cap;  // bytes a file may grow to (0: no cap)
        bool locked;             // card 2 write-protected, card 1 absent
        ExportFailure failure;
    } cases[] = {
        {"full at the first block", 4096, false, EXPORT_WRITE_FAILED},
        {"full further on", 10000, false, EXPORT_WRITE_FAILED},
        {"write-protected", 0, true, EXPORT_PROTECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.locked) test::setNode(root, kStorageLockMarks[1], "");
        // A marker value: finding it unchanged shows that a failed export does not report a path.
        std::string written = "none";
        ExportFailure failure = EXPORT_DONE;
        {
            // The cap ends with this block. It has to be gone before the checks and the next case,
            // which need to write files normally.
            std::unique_ptr<test::FileSizeCap> cap;
            if (c.cap > 0) cap.reset(new test::FileSizeCap(c.cap));
            std::vector<std::string> tried = roots;
            // Drops card 1 from the roots, so the protected card is the only choice and the
            // failure reported is about it.
            if (c.locked) tried.pop_back();
            EXPECT_EQ(-1, exportPlaylist(lists, id, "Big", tried, &written, &failure));
        }
        EXPECT_EQ(c.failure, failure);
        EXPECT_EQ("none", written);
        EXPECT_EQ(earlier, test::readFile(root.at("/mnt/external_sd/m3u/Big.m3u")));
        // Listing the folder instead of looking up one name also catches a leftover part file,
        // whatever it is called.
        EXPECT_EQ(std::vector<std::string>{"Big.m3u"},
                  test::listDir(root.at("/mnt/external_sd/m3u")));
        EXPECT_FALSE(sysExists("/mnt/firstsd/m3u")) << "no fall back to another card";
        // Takes the mark away again, or the export after the loop would still find card 2
        // protected.
        sysUnlink(kStorageLockMarks[1]);
    }
    // With room, the new file replaces the earlier one whole.
    std::string written;
    ASSERT_EQ(0, exportPlaylist(lists, id, "Big", roots, &written));
    std::string file = test::readFile(root.at(written));
    // One line end per song: all 400 are there, so nothing of the earlier one-line file or of a
    // failed attempt took their place.
    EXPECT_EQ(400u, size_t(std::count(file.begin(), file.end(), '\n')));
    EXPECT_EQ(std::vector<std::string>{"Big.m3u"}, test::listDir(root.at("/mnt/external_sd/m3u")));
}

// A full card in the middle of adding many songs or of importing a list: the playlist is
// as it was before (an imported one absent), and with room again the same step works.
TEST_F(Playlists, AddingManySongsOrImportingAListIsOneStep) {
    test::makeDirs(root.at("/mnt/firstsd/Music"));
    MusicArray chosen;
    std::string m3u;
    for (int i = 0; i < 600; ++i) {
        std::string path = "/mnt/firstsd/Music/" + std::to_string(1000 + i) + ".flac";
        add(path, "song");
        // Empty files are enough here. The rows are already in the library, and the import needs
        // the paths to exist.
        test::writeFile(root.at(path), "");
        m3u += path + "\n";
    }
    queryFolderSongs(db, "/mnt/firstsd/Music", &chosen);
    ASSERT_EQ(600, chosen.count());
    test::writeFile(root.at("/mnt/firstsd/Big.m3u"), m3u);
    int id = lists.newPlaylist("Mine");
    // Gives the playlist one member before the steps, so a failed add can be told from one that
    // wiped the list.
    ASSERT_EQ(0, lists.insertToPlaylist(id, md5Of("/mnt/firstsd/Music/1000.flac").c_str()));
    struct Case {
        const char* name;
        // Runs the step and returns its result. It is called twice, first under the cap and then
        // with room, so it must be repeatable after a failure.
        std::function<int()> step;
        int added;             // with room
        const char* playlist;  // the playlist the step changes
        int membersBefore;     // -1: absent
    } cases[] = {
        {"add", [&] { return lists.addSongs(id, chosen); }, 600, "Mine", 1},
        {"import", [&] { return db.m3ufilemediascanner("/mnt/firstsd/Big.m3u"); }, 600, "Big", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log of writes starts empty and takes five pages: a few members written one
        // by one would fit, the whole step does not.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr);
        {
            // A frame of SQLite's log is a 24-byte header plus the page, after a 32-byte file
            // header. With 4096-byte pages five frames take 20632 bytes and a sixth would bring it
            // to 24752, over this cap.
            test::FileSizeCap cap(24576);
            EXPECT_EQ(-1, c.step());
        }
        int list = lists.findPlaylist(c.playlist);
        // An absent playlist is mapped to -1, so a failed import that left an empty playlist
        // behind would give 0 and fail here.
        EXPECT_EQ(c.membersBefore, list < 0 ? -1 : members(list));
        EXPECT_EQ(c.added, c.step());
        // Adding goes from 1 to 601, as addSongs does not leave out the song that was already a
        // member. The import starts from nothing and ends at 600.
        EXPECT_EQ(c.membersBefore < 0 ? c.added : c.membersBefore + c.added,
                  members(lists.findPlaylist(c.playlist)));
    }
    // No member may point to a fingerprint without a song, whether from the failed or the repeated
    // steps.
    EXPECT_EQ(0, rows("select count(*) from playlistmem where audio_md5 not in (select md5 "
                      "from music)"));
}

// A live album as one file with a three-track sheet, between two plain songs.
class CueMembers : public Playlists {
protected:
    const std::string kLive = "/mnt/firstsd/Studio Live/Concert.flac";
    void SetUp() override {
        Playlists::SetUp();
        add("/mnt/firstsd/a.flac", "a.flac");
        // The three tracks share path and fingerprint and differ in cuestart, which is what lets a
        // member stand for a single track.
        add(kLive, "Intro", 1, 1, 0);
        add(kLive, "Song", 1, 2, 240000);
        add(kLive, "Encore", 1, 3, 540000);
        add("/mnt/firstsd/b.flac", "b.flac");
    }
    // The library row named so (names are unique here).
    MediaInfo song(const std::string& name) {
        MusicArray found;
        db.queryMusic(("where name='" + name + "'").c_str(), &found);
        EXPECT_EQ(1, found.count()) << name;
        // A missing song has already been reported above; the empty row lets the test go on
        // instead of reading past the array.
        return found.count() > 0 ? *found.get(0) : MediaInfo();
    }
    // Returns the song names of a playlist and on the way checks that the id query gives the same
    // songs in the same order.
    std::vector<std::string> songsOf(int id) {
        MusicArray songs;
        lists.queryPlaylistSongs(id, &songs);
        IntArray ids;
        lists.queryPlaylistSongIds(id, &ids);
        EXPECT_EQ(songs.count(), ids.count());
        for (int i = 0; i < songs.count() && i < ids.count(); ++i)
            EXPECT_EQ(songs.get(i)->_id, ids.get(i));
        return namesOf(songs);
    }
};

TEST_F(CueMembers, AMemberIsItsTrackOrTheWholeFile) {
    // a: add the song as the screens do; o: add once; f: add the whole file of the song
    // (what an import names); r: remove the song as the option screen does; R: remove its file.
    struct Step {
        char op;
        const char* name;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> songs;
        // Rows in the member table, which can differ from the number of songs. A whole file is one
        // row for three songs; removing "Song" from it leaves rows for Intro and Encore in its
        // place, so with a.flac and b.flac around them there are 4.
        int members;
    } cases[] = {
        {"one track lists only it", {{'a', "Encore"}}, {"Encore"}, 1},
        {"a track added once twice", {{'o', "Encore"}, {'o', "Encore"}}, {"Encore"}, 1},
        {"a track added twice is listed once", {{'a', "Encore"}, {'a', "Encore"}}, {"Encore"}, 2},
        {"two tracks in the order added",
         {{'a', "Encore"}, {'a', "b.flac"}, {'a', "Intro"}},
         {"Encore", "b.flac", "Intro"},
         3},
        {"the whole file lists every track", {{'f', "Song"}}, {"Intro", "Song", "Encore"}, 1},
        {"a track of a whole-file member is present",
         {{'f', "Song"}, {'o', "Encore"}},
         {"Intro", "Song", "Encore"},
         1},
        {"a whole file after one of its tracks",
         {{'a', "Encore"}, {'f', "Intro"}},
         {"Encore", "Intro", "Song"},
         2},
        {"removing a track of the whole file keeps the others in place",
         {{'a', "a.flac"}, {'f', "Intro"}, {'a', "b.flac"}, {'r', "Song"}},
         {"a.flac", "Intro", "Encore", "b.flac"},
         4},
        {"removing two tracks of the whole file",
         {{'f', "Intro"}, {'r', "Song"}, {'r', "Intro"}},
         {"Encore"},
         1},
        {"a file added twice, then a track removed",
         {{'f', "Intro"}, {'a', "a.flac"}, {'f', "Intro"}, {'r', "Intro"}},
         {"Song", "Encore", "a.flac"},
         3},
        {"a track added before its whole file keeps its place",
         {{'a', "Encore"}, {'a', "a.flac"}, {'f', "Intro"}, {'r', "Song"}},
         {"Encore", "a.flac", "Intro"},
         3},
        {"removing a track member removes only it",
         {{'a', "Intro"}, {'a', "Encore"}, {'a', "Encore"}, {'r', "Encore"}},
         {"Intro"},
         1},
        {"removing the file removes every track",
         {{'a', "Intro"}, {'f', "Song"}, {'R', "Song"}},
         {},
         0},
        {"removing a plain song",
         {{'a', "a.flac"}, {'a', "b.flac"}, {'r', "a.flac"}},
         {"b.flac"},
         1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter goes up here, before the next name is built, so the pairs are Case0 and
        // Other1, then Case1 and Other2. Names must not repeat, since newPlaylist would hand back
        // the earlier playlist with its members.
        int id = lists.newPlaylist(("Case" + std::to_string(n++)).c_str());
        // Another playlist holding the whole file is never touched.
        int other = lists.newPlaylist(("Other" + std::to_string(n)).c_str());
        ASSERT_EQ(0, lists.insertToPlaylist(other, md5Of(kLive).c_str()));
        for (const Step& s : c.steps) {
            MediaInfo m = song(s.name);
            switch (s.op) {
                case 'a':
                    EXPECT_EQ(0, lists.insertToPlaylist(id, m));
                    break;
                case 'o':
                    // Both answers are fine: 1 when the song was added, 0 when it was there
                    // already. A negative value is a failure.
                    EXPECT_LE(0, lists.insertOnce(id, m));
                    break;
                case 'f':
                    // Passing the fingerprint instead of the row selects the overload for the
                    // whole file. Which track the step names makes no difference then, as all
                    // three carry the same md5.
                    EXPECT_EQ(0, lists.insertToPlaylist(id, m.md5));
                    break;
                case 'r':
                    EXPECT_EQ(0, lists.removeFromPlaylist(id, m));
                    break;
                case 'R':
                    EXPECT_EQ(0, lists.removeFromPlaylist(id, m.md5));
                    break;
            }
        }
        EXPECT_EQ(c.songs, songsOf(id));
        EXPECT_EQ(c.members, members(id));
        // Asks for each track separately, so that membership through a whole-file row and through
        // a track row must give the same answer.
        for (const char* name : {"Intro", "Song", "Encore"}) {
            bool listed = false;
            for (const std::string& s : c.songs) listed = listed || s == name;
            MediaInfo m = song(name);
            EXPECT_EQ(listed, lists.countMember(id, m) > 0) << name;
            MusicArray rows;
            // At most one row comes back, even where the track was added twice or is covered by
            // both its own row and the file's.
            EXPECT_EQ(listed ? 1 : 0, lists.queryPlaylistMember(id, m, &rows)) << name;
        }
        // Every case removes or adds by the same fingerprint, so a step that forgot the playlist
        // id would damage this list.
        EXPECT_EQ(std::vector<std::string>({"Intro", "Song", "Encore"}), songsOf(other));
    }
    // Two plain songs and three tracks: removing members left the library rows alone.
    EXPECT_EQ(5, rows("select count(*) from music"));
}

// Adding once treats a file as present as soon as one of its tracks is a member. A single track is
// present if it has its own row or the file does.
TEST_F(CueMembers, AnImportAddsNothingTheTracksOfItsFileAlreadyCover) {
    int id = lists.newPlaylist("Live");
    ASSERT_EQ(1, lists.insertOnce(id, song("Encore")));
    EXPECT_EQ(0, lists.insertOnce(id, song("Encore")));
    // Importing its own export names the file, which the playlist has in part: a second
    // import adds nothing.
    EXPECT_EQ(0, lists.insertOnce(id, md5Of(kLive).c_str()));
    EXPECT_EQ(std::vector<std::string>({"Encore"}), songsOf(id));
    ASSERT_EQ(1, lists.insertOnce(id, md5Of("/mnt/firstsd/a.flac").c_str()));
    EXPECT_EQ(0, lists.insertOnce(id, song("a.flac")));
}

// Four members but two lines. The file takes the place of its first member, Encore; Intro and the
// whole-file member later on name the same path and are left out.
TEST_F(CueMembers, ExportNamesAFileOncePerPlaylist) {
    test::makeDirs(root.at("/mnt/firstsd"));
    int id = lists.newPlaylist("Live");
    lists.insertToPlaylist(id, song("Encore"));
    lists.insertToPlaylist(id, song("a.flac"));
    lists.insertToPlaylist(id, song("Intro"));
    lists.insertToPlaylist(id, md5Of(kLive).c_str());
    std::string written;
    ASSERT_EQ(0, exportPlaylist(lists, id, "Live", {"/mnt/firstsd"}, &written));
    EXPECT_EQ(kLive + "\r\n/mnt/firstsd/a.flac\r\n", test::readFile(root.at(written)));
}

TEST_F(CueMembers, ALibraryOfAnEarlierBuildGainsTheTrackColumnAndKeepsItsPlaylists) {
    db.close();
    std::string file = root.at("/data/tavro.db");
    // The log and its index must go with the database file, or SQLite could try to apply the old
    // log to the new file made below.
    for (const char* end : {"", "-wal", "-shm"}) unlink((file + end).c_str());
    sqlite3* old = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &old));
    // A member table without the cuestart column, filled in the order b, concert, a. That order
    // must survive the upgrade.
    std::string sql =
        "CREATE TABLE playlist(\t\t_id INTEGER PRIMARY KEY autoincrement,\t\tname "
        "TEXT,\t\tremark TEXT\t\t);"
        "CREATE TABLE playlistmem(\t_id INTEGER PRIMARY KEY autoincrement,\tplaylist_id "
        "INTEGER,\taudio_md5 TEXT\t);"
        "insert into playlist (name,remark) values('Old','(null)');"
        "insert into playlistmem (playlist_id,audio_md5) values(1,'" +
        md5Of("/mnt/firstsd/b.flac") + "'),(1,'" + md5Of(kLive) + "'),(1,'" +
        md5Of("/mnt/firstsd/a.flac") + "');";
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(old, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(old);

    // The first opening has to add the column; the second finds it there and must not add it again
    // or change the members.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        ASSERT_EQ(SQLITE_OK, db.initialize());
        EXPECT_EQ(1, rows("select count(*) from pragma_table_info('playlistmem') where "
                          "name='cuestart'"));
        // Rows from before the column hold null in it, and null stands for the whole file. That
        // keeps the meaning they had.
        EXPECT_EQ(3, rows("select count(*) from playlistmem where cuestart is null"));
        // The songs are written in the first round alone; the second reads them back from the
        // file.
        if (open == 0) {
            add("/mnt/firstsd/a.flac", "a.flac");
            add(kLive, "Intro", 1, 1, 0);
            add(kLive, "Song", 1, 2, 240000);
            add(kLive, "Encore", 1, 3, 540000);
            add("/mnt/firstsd/b.flac", "b.flac");
        }
        EXPECT_EQ(std::vector<std::string>({"b.flac", "Intro", "Song", "Encore", "a.flac"}),
                  songsOf(lists.findPlaylist("Old")));
        db.close();
    }
    ASSERT_EQ(SQLITE_OK, db.initialize());
    int id = lists.findPlaylist("Old");
    // An upgraded whole-file member must be divisible like a new one: one track goes and the other
    // two keep their place between b.flac and a.flac.
    EXPECT_EQ(0, lists.removeFromPlaylist(id, song("Song")));
    EXPECT_EQ(std::vector<std::string>({"b.flac", "Intro", "Encore", "a.flac"}), songsOf(id));
}

// Puts real audio files on the card but no rows in the library, so an import has to scan a folder
// before it can add a song from it.
class PlaylistImport : public Playlists {
protected:
    void SetUp() override {
        Playlists::SetUp();
        for (const char* f : {"/mnt/firstsd/Music/one.flac", "/mnt/firstsd/Music/two.flac",
                              "/mnt/firstsd/Other/three.flac"})
            ASSERT_TRUE(test::placeFixture("flac16.flac", root.at(f)));
    }
    // Imports the file on the import thread, stopped at its first progress when asked;
    // the notifications it sent, up to its end.
    std::vector<std::pair<int, int>> importOnItsThread(const char* file, bool stop) {
        // Clears notifications left by earlier work; an old end message would otherwise finish the
        // wait below at once.
        test::drainMessages();
        std::vector<std::pair<int, int>> seen;
        if (db.startPlaylistFileScan(file) != 0) return seen;
        Message m;
        // The number of turns is bounded, so an import that never reports its end makes the
        // caller's checks fail instead of hanging the test.
        for (int i = 0; i < 3000; ++i) {
            while (gMessageQueue.peekMessage(&m)) {
                if (m.message != VM_NOTIFY) continue;
                seen.push_back({m.param1, m.param2});
                if (stop && m.param1 == MEDIA_SCANNER_PROGRESS) db.stopPlaylistImport();
            }
            // Judged after the queue is empty, so the end must be the last notification seen, not
            // just one among them.
            if (!seen.empty() && seen.back().first == PLAYLIST_IMPORT_END) break;
            sleep(10);
        }
        // The end is sent from the thread itself, which may still be finishing. Waiting here keeps
        // it from running into the next test or the teardown.
        for (int i = 0; i < 100 && db.playlistImportRunning(); ++i) sleep(10);
        EXPECT_FALSE(db.playlistImportRunning());
        return seen;
    }
};

TEST_F(PlaylistImport, EveryKindOfEntryAddsEachExistingSongOnce) {
    test::makeDirs(root.at("/mnt/firstsd/lists"));
    std::string m3u =
        "#EXTM3U\r\n"
        "../Music/one.flac\r\n"            // relative, CR LF
        "/mnt/firstsd/Other/three.flac\n"  // absolute, LF only
        "..\\Music\\two.flac\n"            // Windows folders
        "../Music/missing.flac\r\n"        // no such file
        "../Music/one.flac\n"              // again
        "../../../data/tavro.db\n";        // outside the storage
    test::writeFile(root.at("/mnt/firstsd/lists/Mix.m3u"), m3u);
    // Of six entries three are added: the missing file, the repeated song and the path outside the
    // storage do not count, and none of them makes the import fail.
    EXPECT_EQ(3, db.m3ufilemediascanner("/mnt/firstsd/lists/Mix.m3u"));
    int id = lists.findPlaylist("Mix");
    ASSERT_GT(id, 0);
    MusicArray songs;
    lists.queryPlaylistSongs(id, &songs);
    EXPECT_EQ(
        std::vector<std::string>({"/mnt/firstsd/Music/one.flac", "/mnt/firstsd/Other/three.flac",
                                  "/mnt/firstsd/Music/two.flac"}),
        pathsOf(songs));
    // The folders were scanned into the library on the way.
    EXPECT_EQ(3, rows("select count(*) from music"));

    // The second import finds the playlist by its file name, sees each song already present and
    // adds nothing, so neither members nor playlists grow.
    EXPECT_EQ(0, db.m3ufilemediascanner("/mnt/firstsd/lists/Mix.m3u"));
    EXPECT_EQ(3, members(id));
    EXPECT_EQ(1, lists.countPlaylists());
}

// A folder whose listed songs the library knows is not scanned again (its new file stays
// out of the library); a folder with an unknown listed song is.
TEST_F(PlaylistImport, OnlyFoldersWithUnknownListedSongsAreScanned) {
    // Makes one.flac known beforehand. Its neighbour two.flac lies in the same folder without a
    // row, and shows by its absence later that the folder was left unscanned.
    add("/mnt/firstsd/Music/one.flac", "one");
    test::writeFile(root.at("/mnt/firstsd/Mix.m3u"), "Music/one.flac\nOther/three.flac\n");
    EXPECT_EQ(2, db.m3ufilemediascanner("/mnt/firstsd/Mix.m3u"));
    MusicArray songs;
    lists.queryPlaylistSongs(lists.findPlaylist("Mix"), &songs);
    EXPECT_EQ(
        std::vector<std::string>({"/mnt/firstsd/Music/one.flac", "/mnt/firstsd/Other/three.flac"}),
        pathsOf(songs));
    EXPECT_EQ(0, rows("select count(*) from music where path='/mnt/firstsd/Music/two.flac'"));
    EXPECT_EQ(1, rows("select count(*) from music where path='/mnt/firstsd/Other/three.flac'"));
}

TEST_F(PlaylistImport, AFileThatIsNotTextImportsNothing) {
    // The length is given because the text holds NUL bytes; without it the string would end at the
    // first one.
    test::writeFile(root.at("/mnt/firstsd/Wide.m3u"), std::string("\xFF\xFE/\0m\0n\0t\0", 10));
    EXPECT_EQ(kImportRefused, db.m3ufilemediascanner("/mnt/firstsd/Wide.m3u"));
    EXPECT_EQ(kImportRefused, db.m3ufilemediascanner("/mnt/firstsd/none.m3u"));
    // A refusal must come before the playlist is created, or an empty "Wide" would be left in the
    // list.
    EXPECT_EQ(0, lists.countPlaylists());
}

TEST_F(PlaylistImport, TheThreadReportsStartProgressAndEnd) {
    test::writeFile(root.at("/mnt/firstsd/Music/Two.m3u"), "one.flac\r\ntwo.flac\r\n");
    std::vector<std::pair<int, int>> seen = importOnItsThread("/mnt/firstsd/Music/Two.m3u", false);
    // The last four messages checked here are the start, the progress of 100, the scanner's end
    // and the import's end. More progress may come between, so the later ones are counted from the
    // back.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(FILE_SCANNER_START, seen.front().first);
    // The scanner view's end, then what the import did: two songs added.
    EXPECT_EQ(std::make_pair(int(PLAYLIST_IMPORT_END), 2), seen.back());
    EXPECT_EQ(FILE_SCANNER_END, seen[seen.size() - 2].first);
    EXPECT_EQ(std::make_pair(int(MEDIA_SCANNER_PROGRESS), 100), seen[seen.size() - 3]);
    EXPECT_EQ(2, members(lists.findPlaylist("Two")));
}

// The user's stop is told apart from a refusal (which the screens report): five songs in
// five folders the library does not know, each scanned in turn, stopped after the first.
TEST_F(PlaylistImport, AStoppedImportAddsNothingAndEndsAsStopped) {
    std::string m3u;
    for (int i = 1; i <= 5; ++i) {
        // One song per folder, so each entry calls for a scan of its own and leaves a point
        // between folders where the stop can take effect.
        std::string song = "/mnt/firstsd/F" + std::to_string(i) + "/s.flac";
        ASSERT_TRUE(test::placeFixture("flac16.flac", root.at(song)));
        m3u += song + "\n";
    }
    test::writeFile(root.at("/mnt/firstsd/Stops.m3u"), m3u);
    std::vector<std::pair<int, int>> seen = importOnItsThread("/mnt/firstsd/Stops.m3u", true);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::make_pair(int(PLAYLIST_IMPORT_END), kImportStopped), seen.back());
    EXPECT_EQ(-1, lists.findPlaylist("Stops"));
    // Rows from folders scanned before the stop may stay in the library. Fewer than five shows
    // that the scan was really cut short.
    EXPECT_LT(rows("select count(*) from music where path like '/mnt/firstsd/F%'"), 5);
}

}  // namespace
}  // namespace tavro
