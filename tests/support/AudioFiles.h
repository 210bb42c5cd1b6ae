// Real audio and picture files made with the ffmpeg command for the tests. What is made
// is kept in the build folder, so every test process (ctest runs each case on its own)
// reuses what an earlier one made; made under a private name and renamed into place, so
// parallel processes never see half of one.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavro {
namespace test {

// Runs "ffmpeg -nostdin -v error -y ARGS... OUT"; true when it succeeded.
bool ffmpeg(const std::vector<std::string>& args, const std::string& out);
// "-metadata" before each of the tags ("title=X", "artist=Y").
std::vector<std::string> tagArgs(const std::vector<std::string>& tags);
// A song of stereo 16-bit 44.1 kHz pink noise: no stretch of it repeats, so a few heard
// frames tell where in which song the player is.
bool noiseSong(const std::string& file, int seconds, int seed,
               const std::vector<std::string>& tags = {});

// A file or folder at path made once: make() writes it at the private name it is given
// (which keeps path's extension). Answers path, or "" when make() failed.
std::string madeOnce(const std::string& path, const std::function<bool(const std::string&)>& make);

// A file made once by any command whose last argument is the output (name: its file name
// and extension; the command is part of the cached name).
std::string madeFixture(const std::string& name, std::vector<std::string> argv);
// The same for "ffmpeg -nostdin -v error -y ARGS...".
std::string audioFixture(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// A file of the named set (made on first use). Names:
// "flac16.flac", "flac24.flac", "mp3v23.mp3" (tags, embedded JPEG cover),
// "mp3v24.mp3" (tags with ' ; CJK Cyrillic), "plain.mp3" (no tags), "ten.mp3" (10 s), "noxing.mp3"
// (no frame count, so its length comes from the bit rate), "twopics.mp3" (front and back covers),
// "vorbis.ogg", "opus.ogg" (comments on the stream), "opus.opus" (tags, cover in a picture
// comment), "vorbis.oga", "flac.oga" (24/88.2), "book.m4b" (two chapters, embedded cover),
// "overrun.m4b" and "overfrag.m4b" (plain and fragmented, the last chapter past the sound),
// "flac.mka" (24/96, tags, attached cover), "opus.webm", "video.webm" (a VP8 picture track
// beside the sound), "aac.m4a", "alac.m4a", "frag.m4a"
// (fragmented), "pcm.wav", "pcm.aiff", "pack.wv", "wma.wma",
// "sun.au", "long.flac" (12 minutes, silent), "longtag.flac" (300-byte title, artist with trailing
// spaces), "accents.flac" (title of 150 "é": byte 255 splits one), "bigcover.flac" (embedded
// picture over 1 MB), "cover.jpg", "folder.png", "other.png". Empty string when ffmpeg failed.
std::string fixture(const std::string& name);
// Copies a fixture to a host path (folders made). Answers true on success.
bool placeFixture(const std::string& name, const std::string& hostPath);
// Copies a host file to another (folders made). Answers true on success.
bool copyFile(const std::string& from, const std::string& hostPath);
// Output of ffprobe for one entry ("format=duration", "stream=sample_rate"...) of the
// first audio stream or the format.
std::string probe(const std::string& hostPath, const std::string& entry);
// The container's length as ffprobe tells it, in the milliseconds a row stores (its
// microseconds, rounded, divided down).
long long probedLengthMs(const std::string& hostPath);

}  // namespace test
}  // namespace tavro
