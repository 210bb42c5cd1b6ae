/*
 * Runs the scanner over real audio files placed in a temporary root, from the folder walk through
 * tag and cover analysis to whole volume and folder scans. Scans begun with a start call run
 * beside the test, which follows them through the messages they post; Notes collects these from
 * the global queue. Log hooks count decodes or hold a scan at a known point, so that stops land
 * without a race. Results are checked in the library rows and in the cover cache files. A hook has
 * to be removed before the object it points to goes out of scope.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "library/AudioFileArray.h"
#include "library/AudioTagReader.h"
#include "library/CoverLoader.h"
#include "library/MediaProvider.h"
#include "library/TagAnalysis.h"
#include "platform/LogSink.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Gives the names in the order the file system lists them, unsorted and with the dot entries. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> readdirOrder(const std::string& hostDir) {
    std::vector<std::string> names;
    DIR* d = opendir(hostDir.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    return names;
}

// Answers -1 for a missing file, so one comparison can check either the size or the absence.
off_t fileSize(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 ? st.st_size : -1;
}

// Notifications the scanner posted, in order, as (code, value).
struct Notes {
    // drain appends to both vectors at once, so equal indexes belong to one message as long as
    // neither is cleared alone.
    std::vector<std::pair<int, int>> seen;
    std::vector<View*> targets;
    void drain() {
        Message m;
        // Empties the queue completely. Messages other than notifications are taken off as well
        // and dropped.
        while (gMessageQueue.peekMessage(&m))
            if (m.message == VM_NOTIFY) {
                seen.push_back({m.param1, m.param2});
                targets.push_back(m.view);
            }
    }
    bool has(int code) const {
        for (auto& s : seen)
            if (s.first == code) return true;
        return false;
    }
    // Waits (without a deadline that any check depends on) until code was posted.
    bool waitFor(int code) {
        // The bound on the rounds makes a notification that never comes fail the test instead of
        // hanging it. A code already in seen counts at once, so tests clear seen before they wait
        // for the same code of another scan.
        for (int i = 0; i < 6000; ++i) {
            drain();
            if (has(code)) return true;
            sleep(20);
        }
        return false;
    }
};

class Scanner : public test::LibraryTest {
protected:
    Notes notes;
    // The queue is global and may still hold messages from an earlier test. They are drained after
    // the base set-up, so anything posted during it is dropped too.
    void SetUp() override {
        LibraryTest::SetUp();
        notes.drain();
        notes.seen.clear();
    }
};

TEST_F(Scanner, WalkOrderExtensionsAndFolderPicture) {
    // Five of the twelve are songs to be found: top.mp3, track.MP3, a1.flac, b1.ogg and b2.wv. The
    // hidden file, the hidden folder, the near miss .flac2, the text, the pictures and the cue
    // sheet must stay out of the list.
    const char* files[] = {
        "/mnt/firstsd/top.mp3",    "/mnt/firstsd/track.MP3",         "/mnt/firstsd/.hidden.mp3",
        "/mnt/firstsd/song.flac2", "/mnt/firstsd/notes.txt",         "/mnt/firstsd/A/a1.flac",
        "/mnt/firstsd/A/a.jpg",    "/mnt/firstsd/A/b.png",           "/mnt/firstsd/A/B/b1.ogg",
        "/mnt/firstsd/A/B/b2.wv",  "/mnt/firstsd/.thumbnails/t.mp3", "/mnt/firstsd/A/sheet.cue"};
    for (const char* f : files) {
        std::string host = root.at(f);
        test::makeDirs(host.substr(0, host.rfind('/')));
        test::writeFile(host, "x");
    }
    // A link back to an ancestor and a FIFO that would block a reader.
    ASSERT_EQ(0, symlink("..", root.at("/mnt/firstsd/A/B/up").c_str()));
    // The name ends in .mp3, so the extension alone would let it in.
    ASSERT_EQ(0, mkfifo(root.at("/mnt/firstsd/A/pipe.mp3").c_str(), 0644));
    AudioFileArray walk;
    walk.listFile("/mnt/firstsd", true, nullptr);
    std::vector<std::string> paths;
    for (int i = 0; i < walk.count(); ++i) paths.push_back(walk.get(i)->path);
    ASSERT_EQ(5u, paths.size());
    auto pos = [&](const std::string& p) {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == p) return static_cast<int>(i);
        return -1;
    };
    // Songs of a subfolder come before those of its parent.
    EXPECT_LT(pos("/mnt/firstsd/A/B/b1.ogg"), pos("/mnt/firstsd/A/a1.flac"));
    EXPECT_LT(pos("/mnt/firstsd/A/B/b2.wv"), pos("/mnt/firstsd/A/a1.flac"));
    EXPECT_LT(pos("/mnt/firstsd/A/a1.flac"), pos("/mnt/firstsd/top.mp3"));
    EXPECT_LT(pos("/mnt/firstsd/A/a1.flac"), pos("/mnt/firstsd/track.MP3"));
    // The folder picture is the last picture the file system lists.
    std::string lastPicture;
    // Which picture comes last depends on the host's file system, so the expected one is worked
    // out from the same listing order.
    for (const std::string& n : readdirOrder(root.at("/mnt/firstsd/A")))
        if (n == "a.jpg" || n == "b.png") lastPicture = "/mnt/firstsd/A/" + n;
    const AudioFileEntry* a1 = walk.get(pos("/mnt/firstsd/A/a1.flac"));
    EXPECT_EQ(lastPicture, a1->cover);
    // A folder without a picture does not inherit the one of its parent.
    EXPECT_EQ("", walk.get(pos("/mnt/firstsd/A/B/b1.ogg"))->cover);
    char md5[33];
    fingerprint("/mnt/firstsd/A/a1.flac", md5);
    EXPECT_EQ(md5, a1->md5);

    AudioFileArray flat;
    // Without recursion only a1.flac remains; the two songs in B are left out.
    flat.listFile("/mnt/firstsd/A", false, nullptr);
    ASSERT_EQ(1, flat.count());
    AudioFileArray none;
    none.listFile("/mnt/missing", true, nullptr);
    EXPECT_EQ(0, none.count());
}

// Three folders cover the three sources: E has an embedded picture, F one folder picture for two
// songs, and G an embedded picture that is too large beside a folder picture.
TEST_F(Scanner, CoversAreCachedOncePerPicture) {
    place("mp3v23.mp3", "/mnt/firstsd/E/embedded.mp3");
    place("plain.mp3", "/mnt/firstsd/F/one.mp3");
    place("vorbis.ogg", "/mnt/firstsd/F/two.ogg");
    place("folder.png", "/mnt/firstsd/F/folder.png");
    place("bigcover.flac", "/mnt/firstsd/G/big.flac");
    place("cover.jpg", "/mnt/firstsd/G/cover.jpg");
    AudioFileArray walk;
    walk.listFile("/mnt/firstsd", true, nullptr);
    ASSERT_EQ(4, walk.count());
    std::vector<CursorItem> items(4);
    for (int i = 0; i < 4; ++i)
        analyzeAudioID3({db.coverMemo(), db.getScanGeneration()}, &items[i], *walk.get(i));
    // An unknown name gives the first item, so a missing song shows up as failed comparisons and
    // not as a crash.
    auto find = [&](const char* name) -> const CursorItem& {
        for (const CursorItem& it : items)
            if (std::string(it.get("name")) == name) return it;
        return items[0];
    };
    const CursorItem& embedded = find("embedded.mp3");
    // An embedded picture is cached under the song's own md5, whereas a folder picture further
    // down is cached under the md5 of the picture's path. That is how two songs of one folder come
    // to name the same file.
    std::string cache = std::string("/data/.album_img/") + embedded.get("md5");
    EXPECT_EQ(cache, embedded.get("img_path"));
    EXPECT_STREQ("(null)", embedded.get("coverimg_path"));
    // Eight bytes and then four for each pixel of a 219 by 219 square: 8 + 191844 = 191852.
    EXPECT_EQ(8 + 219 * 219 * 4, fileSize(root.at(cache)));
    EXPECT_STREQ("Covered", embedded.get("title"));
    EXPECT_STREQ("1234", embedded.get("duration"));

    const CursorItem& one = find("one.mp3");
    const CursorItem& two = find("two.ogg");
    EXPECT_STREQ(one.get("img_path"), two.get("img_path"));
    EXPECT_STREQ("/mnt/firstsd/F/folder.png", one.get("coverimg_path"));
    char pictureMd5[33];
    fingerprint("/mnt/firstsd/F/folder.png", pictureMd5);
    EXPECT_EQ(std::string("/data/.album_img/") + pictureMd5, one.get("img_path"));

    // The oversized embedded picture gives way to the folder's.
    const CursorItem& big = find("big.flac");
    EXPECT_STREQ("/mnt/firstsd/G/cover.jpg", big.get("coverimg_path"));
    EXPECT_EQ(8 + 219 * 219 * 4, fileSize(root.at(big.get("img_path"))));

    // A second analysis reads the cache back instead of decoding again.
    test::writeFile(root.at(cache), "kept");
    CursorItem again;
    for (int i = 0; i < 4; ++i)
        if (walk.get(i)->path == "/mnt/firstsd/E/embedded.mp3")
            analyzeAudioID3({db.coverMemo(), db.getScanGeneration()}, &again, *walk.get(i));
    EXPECT_EQ(cache, again.get("img_path"));
    EXPECT_EQ("kept", test::readFile(root.at(cache)));

    // A damaged folder picture is skipped.
    test::writeFile(root.at("/mnt/firstsd/F/folder.png"), "not a picture");
    // The cached cover has to go too, or the song would still be given the old file and the
    // damaged picture would never be tried.
    test::runProgram({"rm", "-f", root.at(one.get("img_path"))});
    CursorItem damaged;
    for (int i = 0; i < 4; ++i)
        if (walk.get(i)->path == "/mnt/firstsd/F/one.mp3")
            analyzeAudioID3({db.coverMemo(), db.getScanGeneration()}, &damaged, *walk.get(i));
    EXPECT_STREQ("(null)", damaged.get("img_path"));
}

// Songs that embed one picture share one cache file; every song's cache file still holds
// its own picture's pixels, also when the file it would share has gone.
TEST(CoverCache, SongsEmbeddingOnePictureShareOneFile) {
    test::TempRoot root;
    test::makeDirs(root.at("/data"));
    std::string red = test::readFile(test::fixture("cover.jpg"));
    std::string blue = test::readFile(test::fixture("folder.png"));
    ASSERT_FALSE(red.empty() || blue.empty());
    // The pointer borrows the string's memory and is valid only while that string lives unchanged.
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    // These two files hold the reference pixels. They lie outside the cover cache and are made
    // without the memo, so sharing cannot affect them.
    ASSERT_TRUE(cacheCoverBytes("/data/red", bytes(red), red.size(), kCoverSide));
    ASSERT_TRUE(cacheCoverBytes("/data/blue", bytes(blue), blue.size(), kCoverSide));
    std::string redPixels = test::readFile(root.at("/data/red"));
    std::string bluePixels = test::readFile(root.at("/data/blue"));
    // If both pictures gave the same pixels, the comparisons below could not tell a wrongly shared
    // file from a right one.
    ASSERT_NE(redPixels, bluePixels);

    CoverMemo memo;
    // Two names with the same inode number are one file on disk, which is how sharing is
    // recognized. 0 stands for a missing file.
    auto inode = [&](const char* song) {
        struct stat st;
        std::string host = root.at(std::string("/data/.album_img/") + song);
        return stat(host.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    struct Step {
        const char* song;
        const std::string* picture;
        const char* sharesWith;              // the song whose file it shares, or null
        std::vector<const char*> dropFirst;  // cache files removed before the step
    } steps[] = {
        {"S1", &red, nullptr, {}},  {"S2", &red, "S1", {}},
        {"S3", &blue, nullptr, {}}, {"S4", &blue, "S3", {}},
        {"S5", &red, "S2", {}},     {"S6", &red, nullptr, {"S1", "S2", "S5"}},
        {"S7", &red, "S6", {}},
    };
    // S1 writes the red file, and S2 and S5 share it; S3 and S4 do the same for blue. Before S6
    // all three red names are removed, so the memo points to a file that has gone and S6 has to
    // write its own, which S7 then shares.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.song);
        for (const char* song : step.dropFirst) {
            std::string dropped = root.at(std::string("/data/.album_img/") + song);
            // The unlink must succeed, which also proves that the earlier step left a file under
            // that name.
            ASSERT_EQ(0, unlink(dropped.c_str()));
        }
        std::string img, coverImg;
        resolveCover(1, bytes(*step.picture), int(step.picture->size()), step.song, "", &img,
                     &coverImg, &memo);
        ASSERT_EQ(std::string("/data/.album_img/") + step.song, img);
        // The pixels are compared in every step, shared or not, because a stale memo entry could
        // otherwise give a song the wrong picture unnoticed.
        EXPECT_EQ(step.picture == &red ? redPixels : bluePixels, test::readFile(root.at(img)));
        if (step.sharesWith) {
            EXPECT_EQ(inode(step.sharesWith), inode(step.song));
        }
    }
}

// The now-playing screen's picture of a song follows the rows the scan wrote: the folder
// picture first, else the embedded one, whose lost cache file is written again.
TEST_F(Scanner, ASongsPictureComesFromItsFolderPictureElseFromTheFile) {
    // This file carries an embedded picture and plain.mp3 does not, which is why the case
    // "neither" ends without a cover.
    place("mp3v23.mp3", "/mnt/firstsd/E/embedded.mp3");
    place("plain.mp3", "/mnt/firstsd/E/plain.mp3");
    place("folder.png", "/mnt/firstsd/E/folder.png");
    test::writeFile(root.at("/mnt/firstsd/E/damaged.png"), "not a picture");
    // The cache name comes from the row's img_path, so any name will do here; it is not worked out
    // from the song.
    const std::string cache = "/data/.album_img/SONG";
    struct Case {
        const char* name;
        const char* song;
        const char* img;
        const char* cover;
        // Path of the folder picture the caller already shows, or null. When it is the same
        // picture, the call answers true but leaves the output empty, so the caller keeps what it
        // has.
        const char* held;
        bool shown;
        int decodedSide;  // 0: out left empty
        bool cacheWritten;
    } cases[] = {
        {"no cached cover", "embedded.mp3", "(null)", "(null)", nullptr, false, 0, false},
        {"folder picture", "plain.mp3", "/data/.album_img/SONG", "/mnt/firstsd/E/folder.png",
         nullptr, true, 48, false},
        {"folder picture already held", "plain.mp3", "/data/.album_img/SONG",
         "/mnt/firstsd/E/folder.png", "/mnt/firstsd/E/folder.png", true, 0, false},
        {"embedded, cache gone", "embedded.mp3", "/data/.album_img/SONG", "(null)", nullptr, true,
         48, true},
        {"damaged folder picture", "embedded.mp3", "/data/.album_img/SONG",
         "/mnt/firstsd/E/damaged.png", nullptr, true, 48, true},
        {"neither", "plain.mp3", "/data/.album_img/SONG", "/mnt/firstsd/E/gone.png", nullptr, false,
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache folder itself may have gone with the file.
        test::runProgram({"rm", "-rf", root.at("/data/.album_img")});
        const std::string song = std::string("/mnt/firstsd/E/") + c.song;
        // The record is filled by hand with the columns the loader reads, so no scan or database
        // row is needed.
        MediaInfo entry;
        entry.setText(&MediaInfo::path, song.c_str());
        entry.setText(&MediaInfo::img_path, c.img);
        entry.setText(&MediaInfo::coverimg_path, c.cover);
        AudioTagReader reader;
        reader.open(song.c_str());
        PixelHolder out;
        // The picture is shown at side 48, while a lost cache file is written again at side 20.
        // The two sizes differ so that a mix-up would show.
        EXPECT_EQ(c.shown, loadSongCover(entry, &reader, 48, 20, c.held, &out));
        EXPECT_EQ(c.decodedSide, out.width);
        EXPECT_EQ(c.decodedSide, out.height);
        // A rewritten cache file has 8 + 20 * 20 * 4 = 1608 bytes. In the cases that must not
        // write, the size is -1 because the folder was removed above.
        EXPECT_EQ(c.cacheWritten ? 8 + 20 * 20 * 4 : -1, fileSize(root.at(cache)));
    }
}

// Counts the log lines that hold a text while a scan runs.
struct LineCount {
    const char* text;
    // Atomic because the scan logs from other threads while the test holds the object.
    std::atomic<int> seen{0};
    static void hook(int, const char*, const char* line, void* context) {
        LineCount* self = static_cast<LineCount*>(context);
        if (strstr(line, self->text) != nullptr) ++self->seen;
    }
};

// One scan decodes each picture once: the songs of an album embedding the same bytes get
// the pixels of the first decode under their own cache names, and a folder picture that
// cannot be decoded is not tried again for the next song of its folder.
TEST_F(Scanner, EachPictureIsDecodedOncePerScan) {
    const int kSongs = 6;
    for (int i = 0; i < kSongs; ++i) {
        place("mp3v23.mp3", "/mnt/firstsd/Embedded/" + std::to_string(i) + ".mp3");
        place("plain.mp3", "/mnt/firstsd/Damaged/" + std::to_string(i) + ".mp3");
    }
    // The first two bytes are the JPEG start marker, so the file looks like a picture until it is
    // decoded.
    test::writeFile(root.at("/mnt/firstsd/Damaged/folder.jpg"), "\xff\xd8 not a picture");
    struct Case {
        const char* line;  // logged once per decode
        const char* folder;
        bool covered;
    } cases[] = {
        {"info.cover.getString()=/mnt/firstsd/Damaged/folder.jpg", "/mnt/firstsd/Damaged/", false},
        {"width=", "/mnt/firstsd/Embedded/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Cache files and rows both have to go between the cases. A cache file left over would
        // save the decode that is being counted, and an unchanged song that still has its row
        // would not be read again.
        test::runProgram({"rm", "-rf", root.at("/data/.album_img")});
        db.deleteUnderPath("/mnt/firstsd");
        LineCount count;
        count.text = c.line;
        setLogHook(&LineCount::hook, &count);
        notes.seen.clear();
        ASSERT_EQ(0, db.startVolumeScan("/mnt/firstsd"));
        bool ended = notes.waitFor(MEDIA_SCANNER_END);
        // The hook is removed before the assertion, because a failed assertion leaves the loop
        // while count is a local the hook still points to.
        setLogHook(nullptr, nullptr);
        ASSERT_TRUE(ended);
        // Six songs, one decode: a count of 6 would mean that the result of the first song was not
        // remembered for the others.
        EXPECT_EQ(1, count.seen.load());
        MusicArray rows;
        db.queryMusic((std::string("where path like '") + c.folder + "%'").c_str(), &rows);
        ASSERT_EQ(kSongs, rows.count());
        std::string first;
        for (int i = 0; i < rows.count(); ++i) {
            const MediaInfo* r = rows.get(i);
            if (!c.covered) {
                EXPECT_STREQ("(null)", r->img_path);
                continue;
            }
            // Each song names its own cache file, although the pixels come from a single decode.
            EXPECT_EQ(std::string("/data/.album_img/") + r->md5, r->img_path);
            std::string pixels = test::readFile(root.at(r->img_path));
            EXPECT_EQ(size_t(8 + 219 * 219 * 4), pixels.size());
            if (i == 0) first = pixels;
            EXPECT_TRUE(pixels == first);
        }
    }
}

TEST_F(Scanner, WorkersMeetingOneFolderPictureAllGetItsCover) {
    place("cover.jpg", "/mnt/firstsd/F/cover.jpg");
    char pictureMd5[33];
    fingerprint("/mnt/firstsd/F/cover.jpg", pictureMd5);
    const std::string cache = std::string("/data/.album_img/") + pictureMd5;
    const int kThreads = 8;
    for (int round = 0; round < 10; ++round) {
        // Starting each round with an empty cache makes all eight workers find the cover missing,
        // so the race is run afresh ten times.
        test::runProgram({"rm", "-rf", root.at("/data/.album_img")});
        std::atomic<int> go{0};
        std::vector<std::string> got(kThreads);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                while (go.load() == 0) std::this_thread::yield();
                std::string img, cover;
                // No embedded bytes and no memo are passed, so the folder picture is the only
                // source and the workers can meet only at the cache file.
                resolveCover(-1, nullptr, 0, "SONG", "/mnt/firstsd/F/cover.jpg", &img, &cover);
                // Each worker writes only its own element of a vector sized beforehand, so no lock
                // is needed. The joins below make the results visible.
                got[t] = img;
            });
        go = 1;
        for (std::thread& w : workers) w.join();
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(cache, got[t]) << "round " << round;
        // The full size shows that no worker left a half-written file behind.
        EXPECT_EQ(8 + 219 * 219 * 4, fileSize(root.at(cache)));
    }
}

// One file of each kind FFmpeg reads beyond the first fourteen: each is one row with its
// container's tags (stream comments for Ogg, MP4 atoms, Matroska tags) and its own cover;
// a book's chapters stay inside its one row.
TEST_F(Scanner, EachLaterKindScansToOneRowWithItsTagsAndCover) {
    struct Case {
        const char* fixture;
        const char* title;
        const char* artist;
        const char* album;
        int track;
        int disc;
        const char* genre;
        bool cover;
    } cases[] = {
        {"opus.opus", "Opus File", "Opus Singer", "Opus Album", 5, 1000, "Podcast", true},
        {"vorbis.oga", "Oga Title", "Oga Artist", "Kinds", 2, 1000, "(null)", false},
        {"flac.oga", "Ogg FLAC", "(null)", "Kinds", 1000, 1000, "Baroque", false},
        {"book.m4b", "Audio Book", "Narrator", "The Book", 1000, 1000, "Audiobook", true},
        {"flac.mka", "Mka Title", "Mka Artist", "Mka Album", 6, 2, "Chamber", true},
        {"opus.webm", "Webm Title", "Webm Artist", "Webm Album", 1000, 1000, "(null)", false},
        // A picture track is no cover; a codec FFmpeg does not know still leaves the tags.
        {"video.webm", "Video Title", "(null)", "Kinds", 1000, 1000, "(null)", false},
        {"unknown.mka", "Mka Title", "Mka Artist", "Mka Album", 6, 2, "Chamber", true},
    };
    // unknown.mka has no fixture of its own; it is made below from flac.mka.
    for (const Case& c : cases)
        if (std::string(c.fixture) != "unknown.mka")
            place(c.fixture, std::string("/mnt/firstsd/Kinds/") + c.fixture);
    std::string mka = test::readFile(test::fixture("flac.mka"));
    size_t codec = mka.find("A_FLAC");
    ASSERT_NE(std::string::npos, codec);
    // The new codec name has the same six characters as the old one, so the lengths stored in the
    // Matroska file stay true and only the codec becomes unknown.
    mka.replace(codec, 6, "A_QQQQ");
    ASSERT_TRUE(test::writeFile(root.at("/mnt/firstsd/Kinds/unknown.mka"), mka));
    ASSERT_EQ(0, db.startVolumeScan("/mnt/firstsd"));
    ASSERT_TRUE(notes.waitFor(MEDIA_SCANNER_END));
    MusicArray rows;
    db.queryMusic("where path like '/mnt/firstsd/Kinds/%'", &rows);
    // The count is taken before the rows are matched by path, so an extra row, such as one for a
    // chapter of the book, would be noticed.
    EXPECT_EQ(int(sizeof cases / sizeof cases[0]), rows.count());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string path = std::string("/mnt/firstsd/Kinds/") + c.fixture;
        const MediaInfo* r = nullptr;
        for (int i = 0; i < rows.count(); ++i)
            if (path == rows.get(i)->path) r = rows.get(i);
        ASSERT_NE(nullptr, r);
        EXPECT_STREQ(c.title, r->title);
        EXPECT_STREQ(c.artist, r->artist);
        EXPECT_STREQ(c.album, r->album);
        EXPECT_EQ(c.track, r->track);
        IntArray disc;
        // The disc number is read by SQL because the queries that fill MediaInfo leave its
        // disc_num at 0.
        db.queryIdsBySql(&disc, ("select disc_num from music where path='" + path + "'").c_str());
        ASSERT_EQ(1, disc.count());
        EXPECT_EQ(c.disc, disc.get(0));
        EXPECT_STREQ(c.genre, r->genre);
        EXPECT_EQ(0, r->iscue);
        // The expected length is probed from the same file, so no duration is written into the
        // table of cases.
        EXPECT_EQ(test::probedLengthMs(root.at(path)), r->duration);
        char md5[33];
        fingerprint(path.c_str(), md5);
        if (c.cover) {
            EXPECT_EQ(std::string("/data/.album_img/") + md5, r->img_path);
            EXPECT_EQ(8 + 219 * 219 * 4, fileSize(root.at(r->img_path)));
        } else {
            EXPECT_STREQ("(null)", r->img_path);
        }
    }
}

// Follows one card through a first scan and a second one with nothing changed. A row of USB
// storage is there throughout, to show that a scan of one card leaves other storage alone.
TEST_F(Scanner, VolumeScanFillsTheLibraryAndARescanRenewsIt) {
    const char* kinds[] = {"flac16.flac", "flac24.flac", "mp3v24.mp3", "aac.m4a",
                           "alac.m4a",    "pcm.wav",     "pcm.aiff",   "wma.wma"};
    for (const char* k : kinds) place(k, std::string("/mnt/firstsd/Music/") + k);
    place("long.flac", "/mnt/firstsd/Album/whole.flac");
    test::writeFile(root.at("/mnt/firstsd/Album/whole.cue"),
                    "TRACK 01 AUDIO\r\n TITLE \"First\"\r\n INDEX 01 00:00:00\r\n"
                    "TRACK 02 AUDIO\r\n TITLE \"Second\"\r\n INDEX 01 04:00:00\r\n"
                    "TRACK 03 AUDIO\r\n TITLE \"Third\"\r\n INDEX 01 09:00:00\r\n");
    // An empty file still becomes a row, with the duration 0 and its name without the extension as
    // the title.
    test::writeFile(root.at("/mnt/firstsd/Music/zero.mp3"), "");
    // This row has generation 1, so the scan below counts on to 2, the value each of its rows must
    // hold.
    db.exec("insert into music (path,md5,times) values ('/mnt/usb_storage/u.mp3','U',1)", nullptr,
            nullptr);

    ASSERT_EQ(0, db.startVolumeScan("/mnt/firstsd"));
    ASSERT_TRUE(notes.waitFor(MEDIA_SCANNER_END));
    ASSERT_FALSE(notes.seen.empty());
    EXPECT_EQ(MEDIA_SCANNER_START, notes.seen.front().first);
    // At least three notifications are needed: the start, the progress of 100 and the end. The
    // check also keeps the index size - 2 below within the vector.
    ASSERT_GE(notes.seen.size(), 3u);
    EXPECT_EQ(std::make_pair(int(MEDIA_SCANNER_PROGRESS), 100), notes.seen[notes.seen.size() - 2]);

    MusicArray rows;
    db.queryMusic("where path like '/mnt/firstsd/%' order by path, track", &rows);
    // Eight kinds, the empty file and three cue tracks make twelve. whole.flac gets no row of its
    // own because its sheet splits it.
    ASSERT_EQ(8 + 1 + 3, rows.count());
    for (int i = 0; i < rows.count(); ++i) {
        const MediaInfo* r = rows.get(i);
        SCOPED_TRACE(r->path);
        EXPECT_EQ(2, r->times);
        std::string host = root.at(r->path);
        // A cue track covers only part of its file, so the length of the whole file does not
        // apply; the three are checked below.
        if (r->iscue) continue;
        if (std::string(r->name) == "zero.mp3") {
            EXPECT_EQ(0, r->duration);
            EXPECT_STREQ("zero", r->title);
            continue;
        }
        EXPECT_EQ(test::probedLengthMs(host), r->duration);
    }
    MusicArray cue;
    db.queryMusic("where iscue=1 order by track", &cue);
    ASSERT_EQ(3, cue.count());
    // A track ends one second before the next begins: from 0:00 to 4:00 is 240 seconds, stored as
    // 239000 ms, and from 4:00 to 9:00 is 300 seconds, stored as 299000. The last has no successor
    // and runs on to the end of the file.
    EXPECT_EQ(239000, cue.get(0)->duration);
    EXPECT_EQ(299000, cue.get(1)->duration);
    EXPECT_EQ(180000, cue.get(2)->duration);
    EXPECT_STREQ("Second", cue.get(1)->title);
    EXPECT_EQ(1, countWhere("where path='/mnt/usb_storage/u.mp3'"));

    // The card keeps an empty copy of the table and an album_img folder.
    EXPECT_GT(fileSize(root.at("/mnt/firstsd/.audio_data/audio.db")), 0);
    struct stat st;
    EXPECT_EQ(0, stat(root.at("/mnt/firstsd/.audio_data/album_img").c_str(), &st));
    // The marker replaces the copy, so if the second scan wrote the file again the text would be
    // lost.
    test::writeFile(root.at("/mnt/firstsd/.audio_data/audio.db"), "kept");

    // The same card again: nothing changed, so every song keeps its row and generation.
    IntArray before;
    db.queryMusicIds(&before, "where path like '/mnt/firstsd/%' order by _id");
    notes.seen.clear();
    ASSERT_EQ(0, db.startVolumeScan("/mnt/firstsd"));
    ASSERT_TRUE(notes.waitFor(MEDIA_SCANNER_END));
    IntArray after;
    db.queryMusicIds(&after, "where path like '/mnt/firstsd/%' order by _id");
    ASSERT_EQ(before.count(), after.count());
    // Same ids in the same order: the rows were kept, not deleted and inserted again with the same
    // content.
    for (int i = 0; i < after.count(); ++i) EXPECT_EQ(before.get(i), after.get(i));
    IntArray generations;
    // "distinct" folds equal generations together, so one result means that all rows of the card
    // agree.
    db.queryIdsBySql(&generations,
                     "select distinct times from music where path like '/mnt/firstsd/%'");
    ASSERT_EQ(1, generations.count());
    // The generation counts on from the rows that remain (the USB row's 1).
    EXPECT_EQ(2, generations.get(0));
    EXPECT_EQ(1, countWhere("where path='/mnt/usb_storage/u.mp3'"));
    // A card that has its copy does not get it written again.
    EXPECT_EQ("kept", test::readFile(root.at("/mnt/firstsd/.audio_data/audio.db")));
}

// Holds the first card's scan right after its walk, with its stop flag cleared, until
// the test has asked for the stop: a stop "during the first card" without a race. The
// hook runs under the logger's lock, and stopMediaScanner sets its flag before it logs.
struct WalkEndStop {
    std::atomic<int> reached{0};
    static void hook(int, const char*, const char* text, void* context) {
        WalkEndStop* self = static_cast<WalkEndStop*>(context);
        // Only the first end of a walk is held. Without the test of reached, a later walk would be
        // caught as well.
        if (strstr(text, "fileArray.mLen=====") == nullptr || self->reached.load()) return;
        // Set before the wait begins: the test asks for the stop only after it sees this, so the
        // other order would leave both sides waiting for each other.
        self->reached = 1;
        while (gMediaProvider.getStopFlag() == 0) std::this_thread::yield();
    }
};

TEST_F(Scanner, BothCardsScanStopsBeforeTheSecondCardAndLeavesUsbAlone) {
    for (int i = 0; i < 3; ++i) place("pcm.wav", "/mnt/firstsd/F/s" + std::to_string(i) + ".wav");
    place("pcm.wav", "/mnt/external_sd/second.wav");
    place("pcm.wav", "/mnt/usb_storage/usb.wav");
    db.exec("insert into music (path,md5,times) values ('/mnt/usb_storage/usb.wav','U',1)", nullptr,
            nullptr);

    WalkEndStop stop;
    setLogHook(&WalkEndStop::hook, &stop);
    // The text "null" in place of a path asks for a scan of both cards.
    ASSERT_EQ(0, db.startVolumeScan("null"));
    for (int i = 0; i < 6000 && !stop.reached.load(); ++i) sleep(20);
    // Raising the stop flag also releases the hook, which has been holding the scan since the walk
    // of the first card.
    db.stopMediaScanner();
    bool ended = notes.waitFor(MEDIA_SCANNER_END);
    setLogHook(nullptr, nullptr);
    ASSERT_TRUE(stop.reached.load());
    ASSERT_TRUE(ended);
    EXPECT_EQ(0, db.isInLibrary("/mnt/external_sd/second.wav"));
    // Not scanned; its row stays until a scan of both cards is finished.
    EXPECT_EQ(1, countWhere("where path like '/mnt/usb_storage/%'"));
    ASSERT_GE(notes.seen.size(), 2u);
    // A stopped scan closes like a finished one, with progress 100 and then the end, so a screen
    // waiting for it is not left hanging.
    EXPECT_EQ(std::make_pair(int(MEDIA_SCANNER_PROGRESS), 100), notes.seen[notes.seen.size() - 2]);
    EXPECT_EQ(MEDIA_SCANNER_END, notes.seen.back().first);
    // The flag stays raised after the scan has ended; it is the next scan that clears it.
    EXPECT_EQ(1, db.getStopFlag());
}

TEST_F(Scanner, AStopAskedWhileTheLibraryIsEmptiedEndsTheScan) {
    place("pcm.wav", "/mnt/firstsd/first.wav");
    place("pcm.wav", "/mnt/external_sd/second.wav");
    // The scan announces itself, then waits here to empty the library under the lock;
    // the stop lands before the first card's scan clears the stop flag.
    {
        // Holding the lock stops the scan between its announcement and the emptying of the
        // library. The stop is asked for inside the block, so the flag is certain to be raised
        // before the scan can go on.
        MutexGuard hold(db.lock());
        ASSERT_EQ(0, db.startVolumeScan("null"));
        ASSERT_TRUE(notes.waitFor(MEDIA_SCANNER_START));
        db.stopMediaScanner();
    }
    ASSERT_TRUE(notes.waitFor(MEDIA_SCANNER_END));
    // Not even the first card is read: the early request must not be lost when the scan of that
    // card prepares its own flag.
    EXPECT_EQ(0, db.isInLibrary("/mnt/firstsd/first.wav"));
    EXPECT_EQ(0, db.isInLibrary("/mnt/external_sd/second.wav"));
    EXPECT_EQ(std::make_pair(int(MEDIA_SCANNER_PROGRESS), 100), notes.seen[notes.seen.size() - 2]);

    // The next scan is not stopped by that old request.
    notes.seen.clear();
    // This scan must run to its end although the last request was a stop, so an old request may
    // not carry over.
    ASSERT_EQ(0, db.startVolumeScan("/mnt/firstsd"));
    ASSERT_TRUE(notes.waitFor(MEDIA_SCANNER_END));
    EXPECT_EQ(1, db.isInLibrary("/mnt/firstsd/first.wav"));
}

TEST_F(Scanner, FolderScanTakesOnlyTheFolderItself) {
    place("flac16.flac", "/mnt/firstsd/D/here.flac");
    place("plain.mp3", "/mnt/firstsd/D/also.mp3");
    place("pcm.wav", "/mnt/firstsd/D/Sub/deeper.wav");
    // Stand-ins for the two screens; the queue never touches its targets.
    int nowPlaying = 0, scannerView = 0;
    // Start and end go to the first target and progress to the second. Two different addresses
    // make it possible to tell which one a message was meant for.
    db.setNotifyTarget(kNotifyNowPlaying, reinterpret_cast<View*>(&nowPlaying));
    db.setNotifyTarget(kNotifyMediaScanner, reinterpret_cast<View*>(&scannerView));
    ASSERT_EQ(0, db.startFileScan("/mnt/firstsd/D"));
    ASSERT_TRUE(notes.waitFor(FILE_SCANNER_END));
    // The targets are addresses of locals, so they are taken back before the function ends and a
    // later scan could post to them.
    db.setNotifyTarget(kNotifyNowPlaying, nullptr);
    db.setNotifyTarget(kNotifyMediaScanner, nullptr);
    EXPECT_EQ(FILE_SCANNER_START, notes.seen.front().first);
    // Start, two steps of progress and the end. With two songs the progress is 0 before the first
    // and 50 before the second, and unlike a volume scan no 100 follows.
    ASSERT_EQ(4u, notes.seen.size());
    EXPECT_EQ(reinterpret_cast<View*>(&nowPlaying), notes.targets.front());
    EXPECT_EQ(reinterpret_cast<View*>(&nowPlaying), notes.targets.back());
    EXPECT_EQ(std::make_pair(int(MEDIA_SCANNER_PROGRESS), 0), notes.seen[1]);
    EXPECT_EQ(std::make_pair(int(MEDIA_SCANNER_PROGRESS), 50), notes.seen[2]);
    EXPECT_EQ(reinterpret_cast<View*>(&scannerView), notes.targets[1]);
    EXPECT_EQ(1, db.isInLibrary("/mnt/firstsd/D/here.flac"));
    EXPECT_EQ(1, db.isInLibrary("/mnt/firstsd/D/also.mp3"));
    // The subfolder's song stays out, since a folder scan does not descend.
    EXPECT_EQ(0, db.isInLibrary("/mnt/firstsd/D/Sub/deeper.wav"));
    MediaInfo row;
    MusicArray rows;
    db.queryMusic("where name='here.flac'", &rows);
    ASSERT_EQ(1, rows.count());
    EXPECT_STREQ("Sixteen", rows.get(0)->title);
    EXPECT_EQ(3, rows.get(0)->track);
    EXPECT_STREQ("Rock", rows.get(0)->genre);
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Runs the scan program as a separate process against a root of its own, first on an empty library
// and then as a rescan, and reads the counts it prints.
TEST(ScanTool, FillsARootsLibraryFromACard) {
    std::string tool = std::string(TAVRO_BINARY_DIR) + "/tavro-scan";
    struct stat st;
    if (stat(tool.c_str(), &st) != 0) GTEST_SKIP() << "tavro-scan not built";
    test::TempDir root("tavro-scan-root");
    ASSERT_TRUE(test::placeFixture("flac16.flac", root.path() + "/mnt/firstsd/A/one.flac"));
    ASSERT_TRUE(test::placeFixture("plain.mp3", root.path() + "/mnt/firstsd/A/two.mp3"));
    std::string out;
    ASSERT_EQ(0, test::runProgram({tool, "--root", root.path(), "/mnt/firstsd"}, &out));
    // The space after the 2 keeps a larger number such as 20 from matching.
    EXPECT_NE(std::string::npos, out.find("rows=2 ")) << out;
    out.clear();
    ASSERT_EQ(0, test::runProgram({tool, "--root", root.path(), "--rescan", "/mnt/firstsd"}, &out));
    // The rescan found both rows already there and ended with the same two, so nothing was lost or
    // doubled.
    EXPECT_NE(std::string::npos, out.find("rows=2 before=2")) << out;
    EXPECT_GT(test::readFile(root.path() + "/data/tavro.db").size(), 0u);
    // Called without arguments the program must report failure through its exit code.
    EXPECT_NE(0, test::runProgram({tool}));
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// /data on a small tmpfs of its own, so that the disk can be filled; unmounted at the end.
class SmallData {
public:
    explicit SmallData(const std::string& host) : mHost(host) {
        test::makeDirs(host);
        // Mounting needs privileges a test run may lack. A failure only leaves mounted false, and
        // the test that uses the class then skips itself.
        mounted = mount("tmpfs", host.c_str(), "tmpfs", 0, "size=16m") == 0;
    }
    ~SmallData() {
        // MNT_DETACH takes the mount out of the tree at once even if a file on it is still open,
        // so the temporary root can be removed afterwards.
        if (mounted) umount2(mHost.c_str(), MNT_DETACH);
    }
    // Fills the disk to the last block; answers the filler's host path.
    std::string fill() {
        std::string filler = mHost + "/filler";
        FILE* f = fopen(filler.c_str(), "wb");
        std::string block(4096, 'x');
        // Writes whole blocks until one comes up short, which is the sign that the 16 MB are used
        // up. Deleting the returned file gives the space back.
        while (f != nullptr && fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        if (f != nullptr) fclose(f);
        return filler;
    }
    bool mounted = false;

private:
    std::string mHost;
};

// Counts through a second, read-only connection, which sees only what has been committed; rows in
// an open transaction of the provider would be missing. -1 means that the file could not be opened
// or queried, as distinct from an empty table.
int committedRows(const std::string& hostDb) {
    sqlite3* other = nullptr;
    int n = -1;
    if (sqlite3_open_v2(hostDb.c_str(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(other, "select count(*) from music", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(other);
    return n;
}

TEST_F(Scanner, AFullDiskLosesOnlyTheBatchesItRefusedAndLaterRowsAreCommitted) {
    // The library is closed before the mount, since the new file system covers /data and the open
    // file would lie hidden beneath it. It is opened again only once the small disk is in place.
    db.close();
    SmallData data(root.at("/data"));
    if (!data.mounted) GTEST_SKIP() << "no tmpfs mount here";
    ASSERT_EQ(SQLITE_OK, db.initialize());
    test::makeDirs(root.at("/mnt/firstsd/Songs"));
    // The contents are not audio, but such files still get rows, so 300 cheap files are enough to
    // fill several batches.
    for (int i = 0; i < 300; ++i)
        test::writeFile(root.at("/mnt/firstsd/Songs/song" + std::to_string(i) + ".mp3"),
                        "not really audio " + std::to_string(i));
    ASSERT_TRUE(test::placeFixture("cover.jpg", root.at("/mnt/external_sd/c.jpg")));
    PixelHolder cover;
    // The cover is decoded while there is still room, so the refusal below can only come from
    // storing it.
    ASSERT_EQ(1, BitmapFactory::decodeFile(&cover, "/mnt/external_sd/c.jpg", 64, 64));
    std::string filler = data.fill();
    // Covers give way first: none is written while the disk is short.
    EXPECT_TRUE(diskShortOfSpace());
    EXPECT_FALSE(storeCover("/data/.album_img/one", cover));
    db.VolumeScannerRunnig("/mnt/firstsd");
    // Nothing is left open: the refused batches were undone.
    EXPECT_NE(0, sqlite3_get_autocommit(db.connection()));
    // With room again, the rescan's rows are committed, seen from another connection.
    ASSERT_EQ(0, unlink(filler.c_str()));
    EXPECT_FALSE(diskShortOfSpace());
    EXPECT_TRUE(storeCover("/data/.album_img/one", cover));
    db.VolumeScannerRunnig("/mnt/firstsd");
    EXPECT_NE(0, sqlite3_get_autocommit(db.connection()));
    // All 300 must be there, including those whose batches were refused in the first scan: the
    // rescan has to take up the songs that have no row.
    EXPECT_EQ(300, committedRows(root.at("/data/tavro.db")));
    db.close();
}

}  // namespace
}  // namespace tavro
