/*
 * Makes the audio and picture files the tests need by running ffmpeg, and keeps them under the
 * build directory so that later runs can reuse them. A named fixture goes from fixture() through a
 * map of earlier results to generate(), which assembles the ffmpeg arguments from a special case
 * or a recipe. Named fixtures and those made from a caller's own arguments both end in madeOnce(),
 * which builds under a temporary name and renames the result into place. The map is shared and
 * guarded by one lock, held while a named file is being made. An empty path means that the file
 * could not be made.
 */
#include "tests/support/AudioFiles.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>

#include "tests/support/TestEnv.h"

namespace tavro {
namespace test {

// Declared early because it and generate() call each other: some fixtures embed another one as
// their cover. The caller must hold gLock.
std::string fixtureLocked(const std::string& name);

namespace {

struct Recipe {
    // Both the name tests ask for and the file name on disk. ffmpeg picks the container from its
    // extension unless the arguments give an output format.
    const char* name;
    std::vector<std::string> args;  // between "ffmpeg -y -loglevel error" and the output
};

// Two seconds of a 440 Hz tone. Where it comes first on the command line it is input 0, which is
// why the later arguments map "0:a".
const std::vector<std::string> kSine = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};

// Takes the first list by value, so a shared one such as kSine is left unchanged.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Recipe> recipes() {
    std::vector<Recipe> r;
    // The colour source has no end, so the limit of one frame is what makes ffmpeg stop.
    r.push_back({"cover.jpg", {"-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1"}});
    r.push_back({"folder.png", {"-f", "lavfi", "-i", "color=c=blue:s=40x40", "-frames:v", "1"}});
    r.push_back({"other.png", {"-f", "lavfi", "-i", "color=c=green:s=30x30", "-frames:v", "1"}});
    // Random pixels hardly compress: 800 x 800 x 3 is 1,920,000 bytes raw, and the PNG stays in
    // that region. This is the large picture put into bigcover.flac.
    r.push_back(
        {"noise.png",
         {"-f", "lavfi", "-i", "nullsrc=s=800x800,geq=random(1)*255:random(2)*255:random(3)*255",
          "-frames:v", "1", "-pix_fmt", "rgb24"}});
    r.push_back(
        {"flac16.flac", join(kSine, {"-ac", "2", "-ar", "44100", "-sample_fmt", "s16", "-metadata",
                                     "title=Sixteen", "-metadata", "artist=Flac Artist",
                                     "-metadata", "album=Flac Album", "-metadata", "track=3/12",
                                     "-metadata", "disc=2", "-metadata", "genre=Rock"})});
    // 24-bit samples travel in 32-bit ones, and bits_per_raw_sample tells the encoder how many of
    // the bits count.
    r.push_back({"flac24.flac", join(kSine, {"-ac", "2", "-ar", "96000", "-sample_fmt", "s32",
                                             "-bits_per_raw_sample", "24"})});
    r.push_back({"plain.mp3", join(kSine, {"-c:a", "libmp3lame", "-b:a", "128k"})});
    r.push_back({"ten.mp3",
                 {"-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:a", "libmp3lame",
                  "-b:a", "128k"}});
    // Without the Xing header the file does not state its frame count, so a reader has to find the
    // length in another way.
    r.push_back(
        {"noxing.mp3", join(kSine, {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"})});
    r.push_back(
        {"mp3v24.mp3", join(kSine, {"-c:a", "libmp3lame", "-id3v2_version", "4", "-metadata",
                                    "title=It's a;Test;Song", "-metadata", "artist=Иван;李小龍",
                                    "-metadata", "album=Альбом 'X'", "-metadata", "track=07/12"})});
    // A title of 300 characters and an artist with trailing spaces, for readers that cut or trim
    // tags.
    r.push_back({"longtag.flac", join(kSine, {"-metadata", "title=" + std::string(300, 'x'),
                                              "-metadata", "artist=Spaced   "})});
    std::string accents;
    // Each character takes two bytes in UTF-8, so 150 of them make 300 bytes. A cut at an odd byte
    // count would split a character.
    for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
    r.push_back({"accents.flac", join(kSine, {"-metadata", "title=" + accents})});
    r.push_back({"vorbis.ogg",
                 join(kSine, {"-c:a", "libvorbis", "-metadata", "title=Ogg Title", "-metadata",
                              "ARTIST=Ogg Artist", "-metadata", "genre=Ambient"})});
    r.push_back({"opus.ogg",
                 join(kSine, {"-c:a", "libopus", "-f", "ogg", "-metadata", "title=Opus Title",
                              "-metadata", "artist=Opus Artist", "-metadata", "genre=Chanson"})});
    r.push_back(
        {"vorbis.oga", join(kSine, {"-c:a", "libvorbis", "-metadata", "title=Oga Title",
                                    "-metadata", "artist=Oga Artist", "-metadata", "track=2/9"})});
    r.push_back({"flac.oga", join(kSine, {"-c:a", "flac", "-ar", "88200", "-sample_fmt", "s32",
                                          "-bits_per_raw_sample", "24", "-metadata",
                                          "title=Ogg FLAC", "-metadata", "genre=Baroque"})});
    r.push_back(
        {"opus.webm", join(kSine, {"-c:a", "libopus", "-metadata", "title=Webm Title", "-metadata",
                                   "artist=Webm Artist", "-metadata", "album=Webm Album"})});
    // With two inputs and no -map, ffmpeg takes one audio and one video stream by itself.
    r.push_back({"video.webm",
                 join(kSine, {"-f", "lavfi", "-i", "testsrc=d=2:s=64x48:r=10", "-c:v", "libvpx",
                              "-c:a", "libopus", "-metadata", "title=Video Title"})});
    r.push_back({"aac.m4a", join(kSine, {"-c:a", "aac", "-metadata", "title=AAC Title"})});
    r.push_back({"alac.m4a", join(kSine, {"-c:a", "alac", "-sample_fmt", "s16p"})});
    // empty_moov writes the header before any samples are described, so the sound is described in
    // the fragments that follow.
    r.push_back({"frag.m4a", join(kSine, {"-c:a", "aac", "-movflags", "frag_keyframe+empty_moov",
                                          "-metadata", "title=Fragments"})});
    r.push_back({"pcm.wav", join(kSine, {"-c:a", "pcm_s16le"})});
    r.push_back({"pcm.aiff", join(kSine, {"-c:a", "pcm_s16be"})});
    r.push_back({"pack.wv", join(kSine, {"-c:a", "wavpack"})});
    r.push_back({"wma.wma", join(kSine, {"-c:a", "wmav2"})});
    r.push_back({"sun.au", join(kSine, {"-c:a", "pcm_s16be"})});
    // Twelve minutes of silence: long, yet small on disk. The source is endless, so -t is what
    // ends it.
    r.push_back(
        {"long.flac",
         {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "720", "-sample_fmt", "s16"}});
    return r;
}

// Held for the whole of a fixture() call, including the ffmpeg run, so threads asking for named
// fixtures wait for each other.
std::mutex gLock;
// Fixture name to path. A failure is stored too, as an empty path, so it is not tried again in
// this process.
std::map<std::string, std::string> gMade;

// Bump the version when a recipe changes.
const std::string& fixtureDir() {
    static std::string dir = [] {
        // Files here are found again by name alone, so without a new suffix an edited recipe would
        // go on yielding the old file.
        std::string d = std::string(TAVRO_BINARY_DIR) + "/tests/library-fixtures-v2";
        makeDirs(d);
        return d;
    }();
    return dir;
}

// The output goes last on the command line, and it is the temporary path from madeOnce(), not the
// final one.
std::string produce(std::vector<std::string> argv, const std::string& out) {
    return madeOnce(out, [&](const std::string& work) {
        argv.push_back(work);
        return runProgram(argv) == 0;
    });
}

// Tries the special names first, then the recipe table, and returns an empty path for an unknown
// name. Runs with gLock held.
std::string generate(const std::string& name) {
    std::string out = fixtureDir() + "/" + name;
    if (name == "twopics.mp3") {
        // Calls fixtureLocked() and not fixture(): std::mutex is not recursive, and this thread
        // already holds it.
        std::string front = fixtureLocked("cover.jpg");
        std::string back = fixtureLocked("folder.png");
        if (front.empty() || back.empty()) return "";
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, kSine);
        // Inputs are numbered in order: 0 is the tone, 1 the front and 2 the back. In the output
        // the back is the second video stream, v:1, and its comment is what marks it as a back
        // cover.
        argv = join(argv, {"-i",
                           front,
                           "-i",
                           back,
                           "-map",
                           "0:a",
                           "-map",
                           "1:v",
                           "-map",
                           "2:v",
                           "-c:v",
                           "copy",
                           "-disposition:v",
                           "attached_pic",
                           "-metadata:s:v:1",
                           "comment=Cover (back)",
                           "-c:a",
                           "libmp3lame",
                           "-id3v2_version",
                           "3",
                           "-metadata",
                           "title=Two Pictures"});
        return produce(argv, out);
    }
    if (name == "opus.opus") {
        // Ogg keeps its cover as a FLAC picture block in a comment.
        std::string jpeg = readFile(fixtureLocked("cover.jpg"));
        if (jpeg.empty()) return "";
        std::string block;
        // Appends four bytes, highest first: 64 becomes 00 00 00 40. The picture block wants its
        // numbers in this order on any machine.
        auto be32 = [&block](uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) block += char((v >> shift) & 0xff);
        };
        const std::string mime = "image/jpeg";
        be32(3);  // front cover
        be32(uint32_t(mime.size()));
        block += mime;
        be32(0);  // no description
        // Width, height, bits per pixel and palette size. 64 and 48 repeat the size in the
        // cover.jpg recipe and must change with it; 0 means no palette.
        for (uint32_t v : {64u, 48u, 24u, 0u}) be32(v);
        // The fields before the image data come to 4 + 4 + 10 + 4 + 16 + 4 = 42 bytes, and this
        // length is the last of them.
        be32(uint32_t(jpeg.size()));
        block += jpeg;
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100",
                           "-c:a", "libopus"});
        for (const char* tag : {"title=Opus File", "artist=Opus Singer", "album=Opus Album",
                                "track=5/10", "genre=Podcast"})
            argv = join(argv, {"-metadata", tag});
        // Set on the audio stream, since Ogg keeps its comments per stream. The block is binary,
        // so it has to be base64 to fit in a text tag.
        argv = join(argv, {"-metadata:s:a:0", "METADATA_BLOCK_PICTURE=" + base64(block)});
        return produce(argv, out);
    }
    if (name == "book.m4b") {
        // Two chapters, given to ffmpeg as an ffmetadata text; the book stays one song.
        const char* chapters =
            ";FFMETADATA1\ntitle=Audio Book\nartist=Narrator\nalbum=The Book\ngenre=Audiobook\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Chapter One\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Chapter Two\n";
        std::string picture = fixtureLocked("cover.jpg");
        if (picture.empty()) return "";
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, kSine);
        argv = join(argv, {"-f", "ffmetadata", "-i", ffmpegTextInput(chapters), "-i", picture});
        // The chapter text is input 1 and supplies tags and chapters but no stream, so the picture
        // is input 2.
        argv = join(argv, {"-map", "0:a", "-map", "2:v", "-map_metadata", "1", "-map_chapters", "1",
                           "-c:v", "copy", "-disposition:v", "attached_pic", "-c:a", "aac"});
        return produce(argv, out);
    }
    if (name == "overrun.m4b" || name == "overfrag.m4b") {
        // The last chapter ends after the sound; the chapter track is then the longest.
        const char* chapters =
            ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2600\n";
        // The tone lasts 2000 ms and the last chapter ends at 2600, so the chapters run 600 ms
        // past the sound.
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, kSine);
        argv = join(argv, {"-f", "ffmetadata", "-i", ffmpegTextInput(chapters), "-map", "0:a",
                           "-map_chapters", "1", "-c:a", "aac"});
        // Same content, but fragmented. The flags must be added before produce() appends the
        // output path.
        if (name == "overfrag.m4b") argv = join(argv, {"-movflags", "frag_keyframe+empty_moov"});
        return produce(argv, out);
    }
    if (name == "flac.mka") {
        // Matroska keeps its cover as an attachment.
        std::string picture = fixtureLocked("cover.jpg");
        if (picture.empty()) return "";
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, kSine);
        argv = join(argv, {"-c:a", "flac", "-ar", "96000", "-sample_fmt", "s32",
                           "-bits_per_raw_sample", "24"});
        for (const char* tag : {"title=Mka Title", "artist=Mka Artist", "album=Mka Album",
                                "track=6", "disc=2", "genre=Chamber"})
            argv = join(argv, {"-metadata", tag});
        // An attachment needs its MIME type stated, and the s:t specifier addresses the attachment
        // stream.
        argv = join(argv, {"-attach", picture, "-metadata:s:t", "mimetype=image/jpeg",
                           "-metadata:s:t", "filename=cover.jpg"});
        return produce(argv, out);
    }
    if (name == "mp3v23.mp3" || name == "bigcover.flac") {
        std::string picture = fixtureLocked(name == "mp3v23.mp3" ? "cover.jpg" : "noise.png");
        if (picture.empty()) return "";
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, kSine);
        argv = join(argv, {"-i", picture, "-map", "0:a", "-map", "1:v", "-c:v", "copy",
                           "-disposition:v", "attached_pic"});
        // TLEN claims 1234 ms while the sound lasts about 2000, so a test can tell which of the
        // two a reader trusts. The FLAC variant gets no codec argument and takes the default for
        // its extension.
        if (name == "mp3v23.mp3")
            argv = join(argv, {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata",
                               "title=Covered", "-metadata", "artist=Somebody", "-metadata",
                               "album=With Cover", "-metadata", "TLEN=1234"});
        return produce(argv, out);
    }
    for (const Recipe& r : recipes()) {
        if (name != r.name) continue;
        std::vector<std::string> argv = {"ffmpeg", "-y", "-loglevel", "error"};
        argv = join(argv, r.args);
        return produce(argv, out);
    }
    return "";
}

}  // namespace

// Writes straight to the output path and overwrites what is there, without the caching or renaming
// of madeOnce(). -nostdin keeps ffmpeg from reading the test's own input.
bool ffmpeg(const std::vector<std::string>& args, const std::string& out) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    return runProgram(argv) == 0;
}

// Puts the option before each tag: {"title=A", "track=1"} becomes -metadata title=A -metadata
// track=1.
std::vector<std::string> tagArgs(const std::vector<std::string>& tags) {
    std::vector<std::string> args;
    for (const std::string& t : tags) args.insert(args.end(), {"-metadata", t});
    return args;
}

// The seed selects the noise, so different seeds give songs that differ in their sound and not
// just in their tags.
bool noiseSong(const std::string& file, int seconds, int seed,
               const std::vector<std::string>& tags) {
    std::vector<std::string> args = {"-f",
                                     "lavfi",
                                     "-i",
                                     "anoisesrc=d=" + std::to_string(seconds) +
                                         ":c=pink:r=44100:a=0.25:seed=" + std::to_string(seed),
                                     "-ac",
                                     "2",
                                     "-sample_fmt",
                                     "s16"};
    return ffmpeg(join(args, tagArgs(tags)), file);
}

// An empty file counts as missing, so a failed run that left zero bytes is made again. A directory
// counts whatever it holds.
static bool present(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || st.st_size > 0);
}

// make gets a temporary path and must create a file or folder there. It is called at most once,
// and not at all when the path is already present.
std::string madeOnce(const std::string& path, const std::function<bool(const std::string&)>& make) {
    if (present(path)) return path;
    size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash + 1);
    makeDirs(folder);
    // The same folder keeps the rename within one file system, and the process id keeps parallel
    // test programs apart. The name goes last to preserve the extension: ten.mp3 in process 77 is
    // built as work77-ten.mp3.
    std::string work = folder + "work" + std::to_string(getpid()) + "-" + path.substr(slash + 1);
    // An earlier process with the same id may have died and left this name behind.
    runProgram({"rm", "-rf", work});
    // Another process may have finished first: then its file is used.
    if (!make(work) || !present(work) || rename(work.c_str(), path.c_str()) != 0)
        runProgram({"rm", "-rf", work});
    // Looks at the final path again instead of at make's result, so a file finished by another
    // process still counts as success.
    return present(path) ? path : "";
}

// The argument list is part of the file name as a hash, so changed arguments lead to a new file
// and no version needs raising.
std::string madeFixture(const std::string& name, std::vector<std::string> argv) {
    static const std::string dir = std::string(TAVRO_BINARY_DIR) + "/tests/made-fixtures";
    std::string joined;
    // The separator keeps argument borders in the hash: {"ab", "c"} and {"a", "bc"} would
    // otherwise join to the same text.
    for (const std::string& a : argv) joined += a + '\x1f';
    // Holds up to 16 hex digits and the closing NUL, 17 bytes.
    char tag[24];
    snprintf(tag, sizeof tag, "%016zx", std::hash<std::string>()(joined));
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    // The hash is taken before the work path is appended; otherwise the process id in that path
    // would change the name on every run. The tag goes before the extension, which ffmpeg needs at
    // the end.
    return madeOnce(dir + "/" + stem + "-" + tag + ext, [&](const std::string& work) {
        argv.push_back(work);
        return runProgram(argv) == 0;
    });
}

std::string audioFixture(const std::string& name, const std::vector<std::string>& ffmpegArgs) {
    return madeFixture(name, join({"ffmpeg", "-nostdin", "-v", "error", "-y"}, ffmpegArgs));
}

// The entry point for callers that do not hold gLock. Calling it while holding the lock would
// deadlock.
std::string fixture(const std::string& name) {
    std::lock_guard<std::mutex> guard(gLock);
    return fixtureLocked(name);
}

std::string fixtureLocked(const std::string& name) {
    auto it = gMade.find(name);
    if (it != gMade.end()) return it->second;
    // May come back into this function for a cover and add that to gMade, so the map is looked up
    // afresh afterwards.
    std::string path = generate(name);
    gMade[name] = path;
    return path;
}

bool placeFixture(const std::string& name, const std::string& hostPath) {
    std::string src = fixture(name);
    return !src.empty() && copyFile(src, hostPath);
}

// Creates the parent folder first. The result is a separate copy, so a test can change or delete
// it without harming the cached fixture.
bool copyFile(const std::string& from, const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash != std::string::npos) makeDirs(hostPath.substr(0, slash));
    return runProgram({"cp", from, hostPath}) == 0;
}

std::string probe(const std::string& hostPath, const std::string& entry) {
    std::string out;
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    // Cover pictures are streams too. Limiting a stream query to the first audio stream keeps
    // their values out of the answer.
    if (entry.rfind("stream=", 0) == 0) argv = join(argv, {"-select_streams", "a:0"});
    // nw and nk drop the section lines and the keys, leaving bare values, one per line if there
    // are several.
    argv = join(argv, {"-show_entries", entry, "-of", "default=nw=1:nk=1", hostPath});
    // The exit status is not looked at. A failed probe shows only in the returned text, which is
    // empty if nothing was printed.
    runProgram(argv, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

long long probedLengthMs(const std::string& hostPath) {
    // std::stod throws when the probe returns no number, so the file must exist and have a known
    // duration.
    double seconds = std::stod(probe(hostPath, "format=duration"));
    // Rounds to whole microseconds first and then cuts to milliseconds: 2.089796 s becomes
    // 2089796, then 2089. Rounding first keeps a double that lies just below a whole millisecond
    // from losing one.
    return static_cast<long long>(seconds * 1000000.0 + 0.5) / 1000;
}

}  // namespace test
}  // namespace tavro
