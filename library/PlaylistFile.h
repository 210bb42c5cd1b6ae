// Playlist files in m3u form: the entries of a file (line ends, byte-order mark, comment
// lines, overlong lines, files that are not text), an entry resolved to a song's device
// path on the storage, and a user playlist written out as a file.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace tavro {

class UserPlaylists;

// Longest entry in bytes (line end excluded); a longer line is skipped whole.
const size_t kM3uLineMax = 1023;
// Largest playlist file read; a bigger one imports nothing.
const size_t kM3uFileMax = 8u << 20;

struct M3uEntry {
    std::string text;  // the line without its line end
    size_t end = 0;    // byte offset just past the line (progress)
};

// Any thread; pure. Splits a whole file into entries: lines end with CR LF, LF or CR; a
// UTF-8 byte-order mark before the first line is dropped; empty lines and lines starting
// with "#" (#EXTM3U, #EXTINF, comments) are no entries; a line over kM3uLineMax bytes is
// skipped (logged). Answers the number of entries, or -1 (logged) when the data is not
// text (NUL bytes, a UTF-16 or UTF-32 file), with out left empty.
int splitM3u(const char* data, size_t size, std::vector<M3uEntry>* out);

// Any thread; pure. The device path an entry names: an absolute entry as it stands, a
// relative one (with "/" or "\" between folders) below folder, the playlist file's
// folder. "." and ".." are resolved. Answers false when the path is not inside one of
// the storage mount points (kStorageMounts).
bool resolveM3uEntry(const std::string& entry, const std::string& folder, std::string* out);

// Any thread; pure. The playlist file's name for a playlist: characters a FAT card
// refuses (\ / : * ? " < > | and control characters) become "_", and the name is cut to
// fit the card's name length. Never empty.
std::string m3uFileName(const char* playlistName);
// Any thread; pure. The playlist name of a file: its name without folder and last
// extension ("/a/Rock.m3u" gives "Rock").
std::string playlistNameOfFile(const char* path);

// Why an export wrote nothing.
enum ExportFailure {
    EXPORT_DONE = 0,
    EXPORT_NO_CARD,       // no card present to take the file
    EXPORT_PROTECTED,     // the cards present are write-protected
    EXPORT_WRITE_FAILED,  // a card took part of the file and then failed (full)
};

// Any thread; blocks on SQLite and the card. Writes the songs of the playlist, one path a
// line ending in CR LF, into ROOT/m3u/NAME.m3u, trying each root in order ("/m3u"
// created when missing) until one opens the file. The file is written in full beside its
// place, synced, and renamed over an earlier one, which stays whole when writing fails;
// a root that fails while writing ends the export. Answers 0 and the file's device path
// in written (may be null), or -1 when no file was written, with why in failure (may be
// null).
int exportPlaylist(UserPlaylists& lists, int id, const char* name,
                   const std::vector<std::string>& roots, std::string* written,
                   ExportFailure* failure = nullptr);

}  // namespace tavro
