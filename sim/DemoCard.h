// The demo card: generated music that exercises the library and the player. Albums in
// FLAC, MP3, AAC, Vorbis, WAV and WavPack with tags, embedded and folder covers, a
// gapless album, one album as a single file with a CR LF cue sheet, an m3u playlist and a
// wallpaper. Made with the host's ffmpeg command.
#pragma once

#include <string>

namespace tavro {

struct DemoCardOptions {
    int songSeconds = 20;                     // length of each song (1 .. 600)
    std::string mountPoint = "/mnt/firstsd";  // where the card is mounted (playlist entries)
};

// Writes the demo into the host folder cardDir (created when missing). A card that holds
// the demo already is left as it is. Answers 0, or -1 with a logged error (ffmpeg
// missing or failing).
int writeDemoCard(const std::string& cardDir, const DemoCardOptions& options);

// Marker of a finished demo inside the card (hidden from the scanner).
extern const char* const kDemoStamp;

}  // namespace tavro
