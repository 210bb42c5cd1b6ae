// Long songs (audiobook chapters, podcasts, long mixes) keep their own place: each one
// resumes where it was left, whatever played in between.
#pragma once

#include "library/MediaTypes.h"

namespace tavro {

// Songs longer than this keep their place.
const int kLongSongMs = 20 * 60 * 1000;
// A song started again begins this much before its place, to pick up the thread.
const int kResumeBackMs = 5000;
// While one plays its place is written this often (what a power cut can lose).
const int kPlaceEveryMs = 30 * 1000;

// A song that keeps its own place: over kLongSongMs, or in a folder named Audiobooks,
// Podcasts or Books (any case) at any depth of its path. Cue tracks do not: their file
// plays on through its tracks.
bool keepsOwnPlace(const MediaInfo& song);

}  // namespace tavro
