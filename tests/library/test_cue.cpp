/*
 * Checks how a cue sheet turns into tracks and how those tracks turn into library rows. The
 * CueParser tests hand text to CCue through parse and read back starts, lengths, titles and
 * performers, with times in milliseconds. The CueRows test writes a sheet to disk, offers it with
 * the data of its audio file through offerCueSheet, and reads the rows back from gMediaProvider.
 * There the file's data fills gaps in the sheet, and its duration decides where the last track
 * ends and which tracks are dropped.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Cue.h"
#include "library/MediaProvider.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// Puts a CR before every LF. Pass text with bare LF only, since a line that already ends in CR LF
// would get a second CR.
std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Keeps the parser together with its results, so a test can go on asking for tracks after parse
// has returned.
struct Parsed {
    int rc;
    int total;
    std::unique_ptr<CCue> cue;
};

// The text goes in with its length, as parseText takes a byte count. An rc of 0 means the sheet
// was read, even if it held no track, and -1 that it was refused.
Parsed parse(const std::string& text) {
    Parsed p{0, 0, std::unique_ptr<CCue>(new CCue)};
    p.rc = p.cue->parseText(text.data(), static_cast<int>(text.size()));
    p.total = p.cue->getTotal();
    return p;
}

// A track ends one second before the next one starts: 240000 - 0 - 1000 = 239000, and 540000 -
// 240000 - 1000 = 299000.
TEST(CueParser, StartsLengthsAndTexts) {
    Parsed p = parse(
        crlf("REM GENRE Rock\nPERFORMER \"Album Artist\"\nTITLE \"Big SOUNDTRACK\"\n"
             "FILE \"a.flac\" WAVE\n"
             "  TRACK 01 AUDIO\n    TITLE \"One's\"\n    PERFORMER \"Ann\"\n"
             "    REM REPLAYGAIN_TRACK_GAIN -1 dB\n    INDEX 01 00:00:00\n"
             "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 00 03:59:00\n    INDEX 01 04:00:00\n"
             "  TRACK 03 AUDIO\n    PERFORMER \"Bob's\"\n    INDEX 01 09:00:00\n"));
    ASSERT_EQ(0, p.rc);
    // SOUNDTRACK in the header and REPLAYGAIN_TRACK_GAIN in a REM line both contain the word
    // TRACK, yet neither counts as a track. The assert also guards the pointers below, because
    // getTrack gives null past the last track.
    ASSERT_EQ(3, p.total);
    const CCue::Track* t = p.cue->getTrack(0);
    EXPECT_EQ(0, t->start);
    EXPECT_EQ(239000, t->length);
    EXPECT_STREQ("One's", t->title);
    EXPECT_STREQ("Ann", t->performer);
    t = p.cue->getTrack(1);
    // The start comes from INDEX 01 at 4:00. INDEX 00 at 3:59 would have given 239000.
    EXPECT_EQ(240000, t->start);
    EXPECT_EQ(299000, t->length);
    EXPECT_STREQ("Two", t->title);
    EXPECT_STREQ("", t->performer);  // not the next track's
    t = p.cue->getTrack(2);
    EXPECT_EQ(540000, t->start);
    // No track follows, and the sheet alone does not tell where the audio ends, so the length
    // stays 0.
    EXPECT_EQ(0, t->length);
    EXPECT_STREQ("", t->title);  // not taken from elsewhere
    EXPECT_STREQ("Bob's", t->performer);
    EXPECT_EQ(nullptr, p.cue->getTrack(3));

    Parsed one = parse(crlf("TRACK 01 AUDIO\n TITLE \"x\"\n INDEX 01 03:15:50\n"));
    ASSERT_EQ(1, one.total);
    EXPECT_EQ(195500, one.cue->getTrack(0)->start);
}

// The three bytes of the mark stand directly against the first TRACK, with no header line between
// them to take the damage. If they hid that word, only the second track would be left.
TEST(CueParser, AByteOrderMarkBeforeTheFirstTrackHidesNothing) {
    Parsed p = parse("\xEF\xBB\xBF" + crlf("TRACK 01 AUDIO\n INDEX 01 00:00:00\n"
                                           "TRACK 02 AUDIO\n INDEX 01 04:00:00\n"));
    ASSERT_EQ(2, p.total);
    EXPECT_EQ(0, p.cue->getTrack(0)->start);
    EXPECT_EQ(239000, p.cue->getTrack(0)->length);
    EXPECT_EQ(240000, p.cue->getTrack(1)->start);
}

// Sheets written on most computers end their lines with LF alone, and many have no line
// end after the last line: each gives the tracks of its CR LF form.
TEST(CueParser, EveryLineEndGivesTheSameTracks) {
    // The first performer has no quotes and two blanks behind it. The expected "Ann Lee" shows
    // that an unquoted text runs to the end of its line and loses the trailing blanks.
    const std::string lf =
        "TRACK 01 AUDIO\n TITLE \"One\"\n PERFORMER Ann Lee  \n INDEX 01 00:00:00\n"
        "TRACK 02 AUDIO\n TITLE \"Two\"\n INDEX 01 04:00:00\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR LF", crlf(lf)},
        {"LF", lf},
        {"LF, none after the last line", lf.substr(0, lf.size() - 1)},
        {"CR LF, none after the last line", crlf(lf.substr(0, lf.size() - 1))},
        {"mixed",
         "TRACK 01 AUDIO\r\n TITLE \"One\"\n PERFORMER Ann Lee  \r\n"
         " INDEX 01 00:00:00\nTRACK 02 AUDIO\n TITLE \"Two\"\r\n INDEX 01 04:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.text);
        // An assert, not an expect, since the lines below use both tracks without a null check. A
        // failure here ends the test and skips the remaining cases.
        ASSERT_EQ(2, p.total);
        EXPECT_STREQ("One", p.cue->getTrack(0)->title);
        EXPECT_STREQ("Ann Lee", p.cue->getTrack(0)->performer);
        EXPECT_EQ(0, p.cue->getTrack(0)->start);
        EXPECT_EQ(239000, p.cue->getTrack(0)->length);
        EXPECT_STREQ("Two", p.cue->getTrack(1)->title);
        // This start stands on the sheet's last line, so the forms without a final line end pass
        // only if that line is read too.
        EXPECT_EQ(240000, p.cue->getTrack(1)->start);
    }
}

// A track counts only with a readable INDEX 01 time of three fields. In the first row the time
// 0a:00:00 drops track 1 and track 2 remains, so the total is 1. A sheet without usable tracks,
// even an empty one, is still no error.
TEST(CueParser, MalformedTracksAreSkippedAndTheRestCount) {
    struct Case {
        const char* name;
        std::string text;
        int total;
    } cases[] = {
        {"letters in a time",
         crlf("TRACK 01 AUDIO\n INDEX 01 0a:00:00\nTRACK 02 AUDIO\n INDEX 01 01:00:00\n"), 1},
        {"negative minutes", crlf("TRACK 01 AUDIO\n INDEX 01 -1:00:00\n"), 0},
        {"no index", crlf("TRACK 01 AUDIO\n TITLE \"a\"\nTRACK 02 AUDIO\n INDEX 01 00:10:00\n"), 1},
        {"short time", crlf("TRACK 01 AUDIO\n INDEX 01 1:2\n"), 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(0, p.rc) << c.name;
        EXPECT_EQ(c.total, p.total) << c.name;
    }
    // Backwards starts never give a negative length.
    Parsed back =
        parse(crlf("TRACK 01 AUDIO\n INDEX 01 05:00:00\nTRACK 02 AUDIO\n INDEX 01 01:00:00\n"));
    ASSERT_EQ(2, back.total);
    // The plain sum would be 60000 - 300000 - 1000 = -241000, which is raised to 0.
    EXPECT_EQ(0, back.cue->getTrack(0)->length);
}

TEST(CueParser, LimitsOfSheetAndTracks) {
    std::string text;
    // One track more than the limit of 128, each starting a minute after the one before.
    for (int i = 0; i < 129; ++i) {
        char line[64];
        snprintf(line, sizeof line, "TRACK %02d AUDIO\r\nINDEX 01 %02d:00:00\r\n", i + 1, i);
        text += line;
    }
    // Makes sure the sheet stays below the size limit, so that the count of tracks is the only
    // limit at work.
    ASSERT_LT(text.size(), 10000u);
    Parsed p = parse(text);
    EXPECT_EQ(128, p.total);
    // The first 128 tracks are the ones kept: the last of them is number 128, which starts at
    // minute 127.
    EXPECT_EQ(127 * 60000, p.cue->getTrack(127)->start);

    // The smallest size that is refused. One byte less, 9999, is accepted further down.
    std::string big(10000, ' ');
    EXPECT_EQ(-1, parse(big).rc);

    // Files are written at root.at(path) on the host, while songs_parser gets the plain device
    // path, so the root must exist before the parser is called.
    test::TempRoot root;
    test::makeDirs(root.at("/mnt"));
    test::writeFile(root.at("/mnt/big.cue"), big);
    std::unique_ptr<CCue> cue(new CCue);
    EXPECT_EQ(-1, cue->songs_parser("/mnt/big.cue"));
    // A missing file gives the same -1 as one that is too big.
    EXPECT_EQ(-1, cue->songs_parser("/mnt/missing.cue"));
    test::writeFile(root.at("/mnt/ok.cue"), big.substr(0, 9999));
    EXPECT_EQ(0, cue->songs_parser("/mnt/ok.cue"));
}

// Adds the album folder that the sheet is written into. The base's SetUp runs first, as root comes
// from the base.
class CueRows : public test::LibraryTest {
protected:
    CueRows() : LibraryTest(false) {}
    void SetUp() override {
        LibraryTest::SetUp();
        test::makeDirs(root.at("/mnt/firstsd/Album"));
    }
};

TEST_F(CueRows, TracksBecomeRowsThatShareTheFile) {
    test::writeFile(
        root.at("/mnt/firstsd/Album/a.cue"),
        crlf("TRACK 01 AUDIO\n TITLE \"It's\"\n PERFORMER \"O'Neil\"\n INDEX 01 00:00:00\n"
             "TRACK 02 AUDIO\n INDEX 01 04:00:00\n"
             "TRACK 03 AUDIO\n TITLE \"Three\"\n INDEX 01 09:00:00\n"));
    // Stands for the whole audio file as one row. Each track starts from these values and replaces
    // those that the sheet supplies.
    CursorItem item;
    item.addInt("times", 3);
    item.add("path", "/mnt/firstsd/Album/a.flac");
    item.add("md5", "ABC");
    item.add("name", "a.flac");
    item.add("name_key", "a.flac");
    item.addInt("inPlay", 0);
    item.addInt("track", 1000);
    item.addInt("disc_num", 1000);
    item.add("title", "a");
    item.add("title_key", "a");
    item.add("album", "Album");
    item.add("album_key", "album");
    item.add("artist", "Whole");
    item.add("artist_key", "whole");
    item.add("genre", "Rock");
    item.add("genre_key", "rock");
    // The last track ends with the file, so its length is 720000 - 540000 = 180000, with no second
    // taken off.
    item.addInt("duration", 720000);
    item.add("img_path", "(null)");
    item.add("coverimg_path", "(null)");
    ASSERT_EQ(1, offerCueSheet(&gMediaProvider, item, "/mnt/firstsd/Album/a.cue"));

    MusicArray rows;
    // Ordered by track so that row i belongs to track i + 1 of the sheet.
    gMediaProvider.queryMusic("order by track", &rows);
    ASSERT_EQ(3, rows.count());
    const MediaInfo* r = rows.get(0);
    EXPECT_STREQ("It's", r->title);
    // A track's title becomes the name of its row as well. Track 2 has no title and keeps the file
    // name.
    EXPECT_STREQ("It's", r->name);
    EXPECT_STREQ("it's", r->title_key);
    // The apostrophe of a performer is stored as a backtick, while the one in the title stays as
    // it is.
    EXPECT_STREQ("O`Neil", r->artist);
    EXPECT_STREQ("(null)", r->genre);
    EXPECT_EQ(1, r->iscue);
    EXPECT_EQ(0, r->cuestart);
    EXPECT_EQ(239000, r->duration);
    EXPECT_EQ(3, r->times);
    r = rows.get(1);
    EXPECT_STREQ("a", r->title);  // no title of its own: the file's
    EXPECT_STREQ("a.flac", r->name);
    EXPECT_STREQ("Whole", r->artist);
    EXPECT_EQ(299000, r->duration);
    EXPECT_EQ(240000, r->cuestart);
    r = rows.get(2);
    EXPECT_EQ(180000, r->duration);
    // The sheet's number replaces the file's track value of 1000, while the disc_num of 1000 is
    // kept in all three rows, as the query below counts.
    EXPECT_EQ(3, r->track);
    for (int i = 0; i < 3; ++i) EXPECT_STREQ("ABC", rows.get(i)->md5);
    IntArray discs;
    gMediaProvider.queryIdsBySql(&discs, "select disc_num from music where disc_num=1000");
    EXPECT_EQ(3, discs.count());

    // Tracks of a sheet that runs past the end of its file: those that start at or
    // after the end are dropped, the others end with the file at the latest.
    struct Case {
        int duration;
        int handled;
        // With 500000 the third track, at 540000, is dropped and the second is cut from 299000 to
        // 500000 - 240000 = 260000. With 540000 the third starts exactly at the end and is dropped
        // too, but the second keeps its 299000, since it ends a second earlier.
        std::vector<int> lengths;
    } cases[] = {
        {720000, 1, {239000, 299000, 180000}}, {500000, 1, {239000, 260000}},
        {540000, 1, {239000, 299000}},         {240000, 1, {239000}},
        {0, 1, {239000, 299000, 0}},  // length unknown: the sheet as it stands
        {-5, 1, {239000, 299000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        // Clears the rows of the case before, so that the lengths read back come from this one
        // alone. The sheet on disk is used again in every round.
        gMediaProvider.deleteUnderPath("/mnt/firstsd");
        CursorItem file;
        file.add("path", "/mnt/firstsd/Album/a.flac");
        file.addInt("duration", c.duration);
        EXPECT_EQ(c.handled, offerCueSheet(&gMediaProvider, file, "/mnt/firstsd/Album/a.cue"));
        MusicArray cut;
        gMediaProvider.queryMusic("order by track", &cut);
        std::vector<int> lengths;
        for (int i = 0; i < cut.count(); ++i) lengths.push_back(cut.get(i)->duration);
        // Comparing whole lists checks the number of rows along with their lengths.
        EXPECT_EQ(c.lengths, lengths);
    }

    // No sheet beside a file, or one gone since the walk: not handled.
    item.add("path", "x");
    CursorItem other;
    other.add("times", "1");
    other.add("path", "/mnt/firstsd/Album/b.flac");
    // A null path, an empty one and one without a file behind it all give 0, which tells the
    // caller that no sheet took over the file.
    EXPECT_EQ(0, offerCueSheet(&gMediaProvider, other, nullptr));
    EXPECT_EQ(0, offerCueSheet(&gMediaProvider, other, ""));
    EXPECT_EQ(0, offerCueSheet(&gMediaProvider, other, "/mnt/firstsd/Album/b.cue"));
}

}  // namespace
}  // namespace tavro
