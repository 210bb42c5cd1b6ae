/*
 * Fills a host folder with a made-up music card: tagged songs in several formats, covers, a
 * gapless album, a one-file concert with its cue sheet, a wallpaper and a playlist. The plan
 * functions make the folders and collect ffmpeg command lines in one shared Plan, which
 * writeDemoCard then runs. The first round makes the pictures and the continuous signal, which the
 * second round's songs read, so the rounds must stay in that order. A stamp file written last
 * marks a finished card, and a card that has it is left alone.
 */
#include "sim/DemoCard.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "runtime/Log.h"
#include "sim/HostCommand.h"

namespace tavro {

const char* const kDemoStamp = ".tavro-demo";

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// An embedded cover is drawn in the scratch folder and put into each song; a folder cover is drawn
// next to the songs.
enum CoverKind { COVER_EMBEDDED, COVER_FOLDER, COVER_NONE };

struct Song {
    const char* title;
    const char* format;  // file extension, which picks the codec
    double baseHz;
};

// Artist, album and titles become parts of paths, so a slash would add a folder level. The album
// name also stands in single quotes in a filter graph, so it must hold no quote. COVER_EMBEDDED
// suits flac and mp3 songs, as encode() leaves the cover out of other formats. Colours are
// 0xRRGGBB, and bits above 16 mean 24.
struct Album {
    const char* artist;
    const char* album;
    const char* genre;
    const char* year;
    int sampleRate;
    int bits;
    CoverKind cover;
    const char* coverFile;  // folder cover name
    const char* colour0;
    const char* colour1;
    double tempo;  // notes a second
    std::vector<Song> songs;
};

const std::vector<Album>& albums() {
    static const std::vector<Album> list = {
        {"Aurora Tones",
         "Dawn Suite",
         "Ambient",
         "2021",
         44100,
         16,
         COVER_EMBEDDED,
         nullptr,
         "0x1e3c72",
         "0xe96443",
         2.0,
         {{"First Light", "flac", 220.0},
          {"Morning Tide", "flac", 246.9},
          {"Open Sky", "flac", 261.6}}},
        {"Harbor Lights",
         "Night Ferry",
         "Electronic",
         "2019",
         44100,
         16,
         COVER_EMBEDDED,
         nullptr,
         "0x0f2027",
         "0x2c7744",
         3.0,
         {{"Departure", "mp3", 196.0}, {"Open Water", "mp3", 174.6}, {"Arrival", "mp3", 220.0}}},
        {"Quiet Fields",
         "Meadow",
         "Folk",
         "2022",
         48000,
         16,
         COVER_FOLDER,
         "cover.jpg",
         "0x56ab2f",
         "0xa8e063",
         1.5,
         {{"Grass", "m4a", 293.7}, {"Wind", "m4a", 329.6}}},
        {"Various Artists",
         "Sampler",
         "Mixed",
         "2023",
         96000,
         24,
         COVER_FOLDER,
         "folder.png",
         "0x41295a",
         "0x2f0743",
         2.5,
         {{"Vorbis Song", "ogg", 349.2},
          {"Hi-Res Wave", "wav", 392.0},
          {"Packed Waves", "wv", 440.0}}},
    };
    return list;
}

// The continuous album: one signal cut at exact samples, so any gap or overlap between
// its tracks is audible as a click.
const char* const kGaplessTitles[] = {"Seamless I", "Seamless II", "Seamless III"};
// The concert: one file, one track a song length.
const char* const kConcertTitles[] = {"Overture", "Interlude", "Finale", "Encore"};

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Makes each leading part in turn: "a/b/c" gives "a", "a/b", then "a/b/c". Starting at 1 keeps a
// leading slash from giving an empty part. A part that exists is accepted, so a card left
// incomplete can be built over.
bool makeDir(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0775) != 0 && errno != EEXIST) {
            LOG_ERROR("can't create %s: %s", part.c_str(), strerror(errno));
            return false;
        }
    }
    return true;
}

typedef std::vector<std::string> Argv;

// -y overwrites files left by an incomplete build, and -nostdin keeps the parallel runs from
// reading the terminal.
Argv ffmpeg(const Argv& args) {
    Argv argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string number(double v) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// A plucked two-note figure over a low drone; the right channel a third above.
std::string melody(double hz, double tempo) {
    std::string rate = number(tempo);
    // With f 220 and tempo 2 the pitch is 220 Hz for the first half second and 330 Hz for the
    // next. Each note decays to exp(-3), about 5 %, before the following one, and the drone holds
    // 110 Hz. The amplitudes 0.28 and 0.08 add up to 0.36, well under clipping.
    auto voice = [&](double f) {
        return "0.28*sin(2*PI*" + number(f) + "*(1+0.5*mod(floor(t*" + rate +
               "),2))*t)*exp(-6*mod(t," + number(1.0 / tempo) + "))+0.08*sin(2*PI*" +
               number(f / 2) + "*t)";
    };
    return voice(hz) + "|" + voice(hz * 1.25);
}

// Gives input arguments alone, so that output options can follow. The quotes keep the commas of
// mod() from ending the filter.
Argv synth(const std::string& exprs, int rate, double seconds) {
    return {"-f", "lavfi", "-i",
            "aevalsrc=exprs='" + exprs + "':s=" + std::to_string(rate) + ":d=" + number(seconds)};
}

Argv picture(const std::string& out, int width, int height, const char* c0, const char* c1,
             const char* text) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The source's random seed would make every card's pictures (and the covers cached
    // from them) differ by a few levels, and the screens' recorded looks with them.
    std::string graph = "gradients=s=" + size + ":c0=" + c0 + ":c1=" + c1 +
                        ":x0=0:y0=0:x1=" + std::to_string(width) + ":y1=" + std::to_string(height) +
                        ":nb_colors=2:d=1:seed=1";
    // A width of 500 gives 50-pixel text; without a text or the font the plain gradient is drawn.
    if (text != nullptr && exists(kFont))
        graph += std::string(",drawtext=fontfile=") + kFont + ":text='" + text +
                 "':fontcolor=white:fontsize=" + std::to_string(width / 10) +
                 ":x=(w-text_w)/2:y=(h-text_h)/2";
    return ffmpeg({"-f", "lavfi", "-i", graph, "-frames:v", "1", out});
}

// bits matters to the lossless formats alone. The flac and wavpack encoders take 24-bit sound in
// 32-bit samples, wavpack in planar form. A format not named here, such as wav, becomes PCM.
Argv codecArgs(const std::string& format, int bits) {
    if (format == "flac") return {"-c:a", "flac", "-sample_fmt", bits > 16 ? "s32" : "s16"};
    if (format == "mp3") return {"-c:a", "libmp3lame", "-b:a", "192k", "-id3v2_version", "3"};
    if (format == "m4a") return {"-c:a", "aac", "-b:a", "160k"};
    if (format == "ogg") return {"-c:a", "libvorbis", "-q:a", "5"};
    if (format == "wv") return {"-c:a", "wavpack", "-sample_fmt", bits > 16 ? "s32p" : "s16p"};
    return {"-c:a", bits > 16 ? "pcm_s24le" : "pcm_s16le"};
}

struct Tags {
    std::string title, artist, album, genre, year, track;
};

// input: the audio input's arguments (a file or a synthesised signal), filter: audio
// filter or "".
Argv encode(const Argv& input, const std::string& filter, const std::string& out,
            const std::string& format, int bits, const Tags& tags, const std::string& cover) {
    Argv args = input;
    bool embed = !cover.empty() && (format == "flac" || format == "mp3");
    // Inputs must come before output options, so the cover follows the audio at once. It is then
    // input 1, from which the second -map takes its picture.
    if (embed) args.insert(args.end(), {"-i", cover, "-map", "0:a", "-map", "1:v"});
    if (!filter.empty()) args.insert(args.end(), {"-af", filter});
    Argv codec = codecArgs(format, bits);
    args.insert(args.end(), codec.begin(), codec.end());
    if (bits > 16) args.insert(args.end(), {"-bits_per_raw_sample", "24"});
    // attached_pic makes the stream a cover instead of a video. The PNG cover is recoded as JPEG
    // for mp3.
    if (embed)
        args.insert(args.end(), {"-c:v", format == "mp3" ? "mjpeg" : "png", "-disposition:v",
                                 "attached_pic", "-metadata:s:v", "comment=Cover (front)"});
    const std::pair<const char*, const std::string*> fields[] = {
        {"title", &tags.title}, {"artist", &tags.artist}, {"album_artist", &tags.artist},
        {"album", &tags.album}, {"genre", &tags.genre},   {"date", &tags.year},
        {"track", &tags.track}, {"disc", nullptr}};
    for (const auto& f : fields) {
        args.push_back("-metadata");
        args.push_back(std::string(f.first) + "=" + (f.second != nullptr ? *f.second : "1"));
    }
    args.push_back(out);
    return ffmpeg(args);
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        LOG_ERROR("can't write %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    // Buffered bytes may fail to reach the disk as late as fclose, so its result counts too. It
    // stands first in the return's test so that the file is closed after a short write as well.
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

// Gives for example "01 First Light.flac"; the two digits keep name order equal to track order up
// to 99.
std::string trackName(int index, const char* title, const char* ext) {
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%02d ", index);
    return std::string(prefix) + title + "." + ext;
}

// Expects whole seconds given in ms: 90000 gives "01:30:00", while 1500 would lose its half
// second.
std::string cueTime(long ms) {
    // The third field counts hundredths here; whole seconds keep every reading the same.
    char text[48];
    snprintf(text, sizeof text, "%02ld:%02ld:00", ms / 60000, (ms / 1000) % 60);
    return text;
}

// Everything the card needs, as two rounds of ffmpeg runs: pictures and the continuous
// signal first, then the songs that use them.
struct Plan {
    // The runs of a round go in parallel, so none may read what another of the same round writes.
    std::vector<Argv> first;
    std::vector<Argv> second;
    std::vector<std::string> playlist;
    std::vector<std::string> scratch;
};

bool planAlbums(const std::string& card, const std::string& work, double seconds,
                const DemoCardOptions& options, Plan* plan) {
    int n = 0;
    for (const Album& a : albums()) {
        std::string folder = std::string("Music/") + a.artist + "/" + a.album;
        std::string dir = card + "/" + folder;
        // ffmpeg makes no folders, so they must exist before the runs.
        if (!makeDir(dir)) return false;
        // Stays empty for a folder cover, which makes encode() embed nothing.
        std::string cover;
        if (a.cover == COVER_EMBEDDED) {
            cover = work + "/cover" + std::to_string(n++) + ".png";
            plan->scratch.push_back(cover);
            plan->first.push_back(picture(cover, 500, 500, a.colour0, a.colour1, a.album));
        } else if (a.cover == COVER_FOLDER) {
            plan->first.push_back(
                picture(dir + "/" + a.coverFile, 500, 500, a.colour0, a.colour1, a.album));
        }
        int index = 1;
        for (const Song& s : a.songs) {
            std::string name = trackName(index, s.title, s.format);
            Tags tags{s.title, a.artist,
                      a.album, a.genre,
                      a.year,  std::to_string(index) + "/" + std::to_string(a.songs.size())};
            plan->second.push_back(encode(synth(melody(s.baseHz, a.tempo), a.sampleRate, seconds),
                                          "", dir + "/" + name, s.format, a.bits, tags, cover));
            if (index == 1)
                plan->playlist.push_back(options.mountPoint + "/" + folder + "/" + name);
            ++index;
        }
    }
    return true;
}

bool planGapless(const std::string& card, const std::string& work, double seconds,
                 const DemoCardOptions& options, Plan* plan) {
    std::string folder = "Music/Continuum/Seamless";
    std::string dir = card + "/" + folder;
    if (!makeDir(dir)) return false;
    const int rate = 44100;
    const int count = 3;
    std::string wave = work + "/continuous.wav";
    std::string cover = work + "/seamless.png";
    plan->scratch.push_back(wave);
    plan->scratch.push_back(cover);
    // A steady tone with a slow swell: nothing in it should ever jump.
    std::string expr = "0.3*sin(2*PI*330*t)*(0.75+0.25*sin(2*PI*0.25*t))";
    Argv make = synth(expr + "|" + expr, rate, seconds * count);
    make.insert(make.end(), {"-c:a", "pcm_s16le", wave});
    plan->first.push_back(ffmpeg(make));
    plan->first.push_back(picture(cover, 500, 500, "0x000428", "0x004e92", "Seamless"));
    long perTrack = long(seconds * rate);
    for (int i = 0; i < count; ++i) {
        // At 30 s a track has 1323000 samples, so the second runs from 1323000 up to, but not
        // including, 2646000. end_sample is the first sample dropped, so neighbours meet with none
        // lost or doubled, and flac keeps them exact.
        long from = perTrack * i;
        std::string trim = "atrim=start_sample=" + std::to_string(from) +
                           ":end_sample=" + std::to_string(from + perTrack);
        std::string name = trackName(i + 1, kGaplessTitles[i], "flac");
        Tags tags{
            kGaplessTitles[i], "Continuum", "Seamless",
            "Ambient",         "2020",      std::to_string(i + 1) + "/" + std::to_string(count)};
        plan->second.push_back(
            encode({"-i", wave}, trim, dir + "/" + name, "flac", 16, tags, cover));
        if (i == 0) plan->playlist.push_back(options.mountPoint + "/" + folder + "/" + name);
    }
    return true;
}

bool planConcert(const std::string& card, double seconds, Plan* plan) {
    std::string dir = card + "/Music/Studio Live/Concert";
    if (!makeDir(dir)) return false;
    const int count = 4;
    // Must be at least 1, as the expression below divides by it; the clamp in writeDemoCard sees
    // to that. The pitch steps through 196, 245, 294 and 343 Hz. At 30 s a song the steps fall at
    // 30, 60 and 90 s, just where the cue sheet puts its INDEX times.
    const long whole = long(seconds);
    // Each track its own key; the change falls on the track boundary.
    std::string hz = "(196*(1+0.25*floor(t/" + std::to_string(whole) + ")))";
    std::string voice = "0.28*sin(2*PI*" + hz + "*(1+0.5*mod(floor(t*2),2))*t)*exp(-6*mod(t,0.5))";
    plan->first.push_back(picture(dir + "/cover.jpg", 500, 500, "0x870000", "0x190a05", "Concert"));
    Tags tags{"Concert", "Studio Live", "Concert", "Live", "2018", "1"};
    plan->second.push_back(encode(synth(voice + "|" + voice, 48000, double(whole * count)), "",
                                  dir + "/Concert.flac", "flac", 24, tags, ""));
    std::string cue =
        "REM GENRE \"Live\"\r\nREM DATE 2018\r\nPERFORMER \"Studio Live\"\r\n"
        "TITLE \"Concert\"\r\nFILE \"Concert.flac\" WAVE\r\n";
    for (int i = 0; i < count; ++i) {
        char head[32];
        snprintf(head, sizeof head, "  TRACK %02d AUDIO\r\n", i + 1);
        cue += head;
        cue += std::string("    TITLE \"") + kConcertTitles[i] + "\"\r\n";
        cue += "    PERFORMER \"Studio Live\"\r\n";
        cue += "    INDEX 01 " + cueTime(long(i) * whole * 1000) + "\r\n";
    }
    return writeText(dir + "/Concert.cue", cue);
}

}  // namespace

int writeDemoCard(const std::string& cardDir, const DemoCardOptions& options) {
    if (exists(cardDir + "/" + kDemoStamp)) return 0;
    int seconds =
        options.songSeconds < 1 ? 1 : (options.songSeconds > 600 ? 600 : options.songSeconds);
    std::string work = cardDir + "/.tavro-demo-work";
    if (!makeDir(work)) return -1;
    Plan plan;
    // Planning stops at the first part that fails, and then no program runs; the clean-up below
    // still does.
    bool ok = planAlbums(cardDir, work, seconds, options, &plan) &&
              planGapless(cardDir, work, seconds, options, &plan) &&
              planConcert(cardDir, seconds, &plan);
    plan.first.push_back(
        picture(cardDir + "/wallpaper.png", 480, 800, "0x141e30", "0x243b55", nullptr));
    // sysconf answers -1 when it can't tell, which gives 2 like a single processor; 16 processors
    // give 8.
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    int parallel = cpus < 2 ? 2 : (cpus > 8 ? 8 : int(cpus));
    int failed = 0;
    if (ok) failed = runHostPrograms(plan.first, parallel);
    // Starts once the whole first round has succeeded, since the songs read its covers and wave.
    if (ok && failed == 0) failed = runHostPrograms(plan.second, parallel);
    if (failed != 0) {
        LOG_ERROR("demo card: %d ffmpeg runs failed (is ffmpeg installed?)", failed);
        ok = false;
    }
    if (ok && makeDir(cardDir + "/Playlists")) {
        // CR LF line ends, as the player's playlist files have.
        std::string m3u = "#EXTM3U\r\n";
        for (const std::string& entry : plan.playlist) m3u += entry + "\r\n";
        ok = writeText(cardDir + "/Playlists/Demo Mix.m3u", m3u);
    }
    // Done after failures too; unlinking a file that was not made does no harm. rmdir removes just
    // an empty folder, so anything put in the work folder must be listed in scratch.
    for (const std::string& f : plan.scratch) unlink(f.c_str());
    rmdir(work.c_str());
    if (!ok) {
        LOG_ERROR("demo card incomplete in %s", cardDir.c_str());
        return -1;
    }
    // Comes last, so that a build cut short leaves no stamp and the next call starts over.
    return writeText(cardDir + "/" + kDemoStamp, "demo\n") ? 0 : -1;
}

}  // namespace tavro
