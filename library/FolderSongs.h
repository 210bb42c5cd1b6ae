// The library's rows as the folder browser asks for them: the rows of one file, the songs
// directly in a folder, every song below a folder, the tracks of a cue sheet, and the
// folder order a folder is played in. Paths match exactly (byte ranges, no patterns), so
// "_" and "%" in names are plain characters and "Live" never matches "Live 2".
#pragma once

#include "library/MediaTypes.h"

namespace tavro {

class mediaprovider;

// Any thread; each takes the provider's lock around its statement and blocks on SQLite.
// Rows are appended in table order; each answers the rows appended.
// The rows whose path is exactly path (a file, or all tracks of a cue-sheet album).
int queryMusicByPath(mediaprovider& library, const char* path, MusicArray* out);
// The songs whose path is folder + "/" + a name without "/".
int queryFolderSongs(mediaprovider& library, const char* folder, MusicArray* out);
// The songs below folder at any depth.
int querySongsUnder(mediaprovider& library, const char* folder, MusicArray* out);
int countSongsUnder(mediaprovider& library, const char* folder);
// The cue tracks of a sheet: track rows of the audio file with the sheet's base name
// ("/a/Live.cue": "/a/Live.flac", not "/a/Live 2.flac"), by path and track.
int queryCueTracks(mediaprovider& library, const char* sheetPath, MusicArray* out);

// Any thread; pure. Folder order: by file name in the human order (gCollation); the
// tracks of a cue-sheet album stay together where their audio file sorts, by track.
void sortFolderOrder(MusicArray* songs);

}  // namespace tavro
