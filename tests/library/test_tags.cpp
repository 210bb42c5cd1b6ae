#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "library/AudioFileArray.h"
#include "library/AudioTagReader.h"
#include "library/MediaTypes.h"
#include "library/TagAnalysis.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

// A key the row lacks comes back as "<missing>", because a std::string must not be built from a
// null pointer. The text differs from "(null)", which a row holds on purpose for some absent tags.
std::string value(const CursorItem& item, const char* key) {
    const char* v = item.get(key);
    return v ? v : "<missing>";
}

// The row the scanner makes of a file on the card.
CursorItem scannedRow(const char* devicePath) {
    AudioFileEntry entry;
    entry.path = devicePath;
    CursorItem item;
    analyzeAudioID3(ScanContext(), &item, entry);
    return item;
}

TEST(TagRules, RowsFromPathsAndTags) {
    struct Case {
        const char* path;
        const char* title;
        const char* artist;
        const char* album;
        const char* track;
        const char* disc;
        const char* genre;
        // expected
        const char* name;
        const char* eTitle;
        const char* eTitleKey;
        const char* eArtist;
        const char* eArtistKey;
        const char* eAlbum;
        const char* eTrack;
        const char* eDisc;
        const char* eGenre;
    } cases[] = {
        {"/mnt/firstsd/Mix/it's.mp3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "it`s.mp3", "it`s", "it`s", "(null)", "(null)", "Mix", "1000", "1000", "(null)"},
        // Titles, albums and artists are taken whole, ';' and all.
        {"/mnt/firstsd/A/x.flac", ";", "a;", "Best;Of", "07/12", "2", "Jazz's", "x.flac", ";", ";",
         "a;", "a;", "Best;Of", "7", "2", "Jazz`s"},
        {"/mnt/firstsd/A/y.ogg", "a;b;c", "One;Two", "NoSemi", "x3", "", "Pop", "y.ogg", "a;b;c",
         "a;b;c", "One;Two", "one;two", "NoSemi", "0", "0", "Pop"},
        {"/mnt/firstsd/A/z.mp3", "Sur l'eau; Barcarolle", "Smith; Jones & Co.",
         "Rock 'n' Roll; Live", "1", "1", "Pop", "z.mp3", "Sur l`eau; Barcarolle",
         "sur l`eau; barcarolle", "Smith; Jones & Co.", "smith; jones & co.", "Rock `n` Roll; Live",
         "1", "1", "Pop"},
        {"/song", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "song", "song", "song",
         "(null)", "(null)", "", "1000", "1000", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TagTexts tags;
        tags.tags[kTagTitle] = c.title;
        tags.tags[kTagArtist] = c.artist;
        tags.tags[kTagAlbum] = c.album;
        tags.tags[kTagTrack] = c.track;
        tags.tags[kTagDisc] = c.disc;
        tags.tags[kTagGenre] = c.genre;
        CursorItem item;
        char md5[33];
        fingerprint(c.path, md5);
        buildTagItem(&item, c.path, md5, 4, tags, nullptr, nullptr);
        const char* keys[] = {"times",     "path",      "md5",      "name",         "name_key",
                              "inPlay",    "track",     "disc_num", "title",        "title_key",
                              "album",     "album_key", "artist",   "artist_key",   "genre",
                              "genre_key", "duration",  "img_path", "coverimg_path"};
        // The first layout's 19 keys lead, in insert order; the later columns follow.
        ASSERT_LE(19, item.count());
        for (int i = 0; i < 19; ++i) EXPECT_STREQ(keys[i], item.key(i));
        EXPECT_EQ("4", value(item, "times"));
        EXPECT_EQ(c.path, value(item, "path"));
        EXPECT_EQ(c.name, value(item, "name"));
        EXPECT_EQ(c.eTitle, value(item, "title"));
        EXPECT_EQ(c.eTitleKey, value(item, "title_key"));
        EXPECT_EQ(c.eArtist, value(item, "artist"));
        EXPECT_EQ(c.eArtistKey, value(item, "artist_key"));
        EXPECT_EQ(c.eAlbum, value(item, "album"));
        EXPECT_EQ(c.eTrack, value(item, "track"));
        EXPECT_EQ(c.eDisc, value(item, "disc_num"));
        EXPECT_EQ(c.eGenre, value(item, "genre"));
        EXPECT_EQ("0", value(item, "duration"));
        EXPECT_EQ("(null)", value(item, "img_path"));
    }
}

// The fingerprint is the MD5 digest in capital hex digits, and a null input gives the digest of
// the empty string. quoteSql doubles each apostrophe and returns the length written: "it's 'x'"
// has 8 characters, 3 of them apostrophes, which makes 11.
TEST(TagRules, FingerprintAndQuoting) {
    char md5[33];
    fingerprint("abc", md5);
    EXPECT_STREQ("900150983CD24FB0D6963F7D28E17F72", md5);
    fingerprint(nullptr, md5);
    EXPECT_STREQ("D41D8CD98F00B204E9800998ECF8427E", md5);
    char out[16];
    EXPECT_EQ(11, quoteSql("it's 'x'", out, sizeof out));
    EXPECT_STREQ("it''s ''x''", out);
    // A pair is never cut in half.
    char small[4];
    // Four bytes hold "a", one doubled apostrophe and the terminator, so the second apostrophe is
    // dropped whole. In the next call "ab" leaves one free byte before the terminator, too little
    // for a pair, so the text ends there.
    quoteSql("a''", small, sizeof small);
    EXPECT_STREQ("a''", small);
    quoteSql("ab'", small, sizeof small);
    EXPECT_STREQ("ab", small);
    quoteSql(nullptr, out, sizeof out);
    EXPECT_STREQ("", out);
}

TEST(TagRules, ExtensionTable) {
    struct Case {
        const char* name;
        FileKind kind;
    } cases[] = {
        {"track.MP3", kFileAudio}, {"a.flac", kFileAudio},    {"song.flac2", kFileOther},
        {".mp3", kFileOther},      {"x.AiFf", kFileAudio},    {"x.wv", kFileAudio},
        {"x.au", kFileAudio},      {"sheet.CUE", kFileCue},   {"c.jpg", kFilePicture},
        {"c.PNG", kFilePicture},   {"c.bmp", kFilePicture},   {"c.jpeg", kFileOther},
        {"noext", kFileOther},     {"trailing.", kFileOther}, {"a.b.dsf", kFileAudio},
        {"x.opus", kFileAudio},    {"x.OGA", kFileAudio},     {"book.m4b", kFileAudio},
        {"x.Mka", kFileAudio},     {"x.webm", kFileAudio},    {"x.webma", kFileOther},
        {"x.mkv", kFileOther},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind, classifyFileName(c.name)) << c.name;
}

// Every format of the card, read with the reader and checked against ffprobe.
TEST(AudioTagReaderFiles, StreamFiguresAndTagsMatchFfprobe) {
    struct Case {
        const char* fixture;
        int bitDepth;  // -1: not checked
        const char* title;
    } cases[] = {
        {"flac16.flac", 16, "Sixteen"},  {"flac24.flac", 24, nullptr},
        {"mp3v23.mp3", 16, "Covered"},   {"mp3v24.mp3", 16, "It's a;Test;Song"},
        {"plain.mp3", 16, nullptr},      {"vorbis.ogg", 16, "Ogg Title"},
        {"aac.m4a", 16, "AAC Title"},    {"alac.m4a", 16, nullptr},
        {"pcm.wav", 16, nullptr},        {"pcm.aiff", 16, nullptr},
        {"pack.wv", 16, nullptr},        {"wma.wma", 16, nullptr},
        {"sun.au", 16, nullptr},         {"opus.opus", 16, "Opus File"},
        {"vorbis.oga", 16, "Oga Title"}, {"flac.oga", 24, "Ogg FLAC"},
        {"book.m4b", 16, "Audio Book"},  {"flac.mka", 24, "Mka Title"},
        {"opus.webm", 16, "Webm Title"},
    };
    test::TempRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string host = root.at(std::string("/mnt/firstsd/") + c.fixture);
        ASSERT_TRUE(test::placeFixture(c.fixture, host));
        AudioTagReader reader;
        ASSERT_EQ(1, reader.open((std::string("/mnt/firstsd/") + c.fixture).c_str()));
        EXPECT_EQ(std::stoi(test::probe(host, "stream=sample_rate")), reader.sampleRate);
        EXPECT_EQ(c.bitDepth, reader.bitDepth);
        char buffer[AudioTagReader::kTagBufferSize];
        ASSERT_EQ(1, reader.getTag(kTagDuration, buffer));
        if (std::string(c.fixture) == "mp3v23.mp3") {
            EXPECT_STREQ("1234", buffer);  // TLEN wins over the container's length
        } else {
            EXPECT_EQ(test::probedLengthMs(host), std::stoll(buffer));
        }
        if (c.title) {
            ASSERT_EQ(1, reader.getTag(kTagTitle, buffer));
            EXPECT_STREQ(c.title, buffer);
        } else {
            EXPECT_EQ(0, reader.getTag(kTagTitle, buffer));
        }
        EXPECT_EQ(0, reader.getTag(10, buffer));
        EXPECT_EQ(0, reader.getTag(kTagTitle, nullptr));
    }
    AudioInfo info = getAudioInfo("/mnt/firstsd/flac24.flac");
    EXPECT_EQ(96000, info.sampleRate);
    EXPECT_EQ(24, info.bitDepth);
    EXPECT_GT(info.bitRate, 0);
    EXPECT_NEAR(2000, info.duration, 5);
}

// The scan's check: the picture decodes at the cover size.
class DecodingCheck : public PictureCheck {
public:
    bool decodes(const uint8_t* bytes, int size) override {
        PixelHolder holder;
        return BitmapFactory::decodeMemory(&holder, bytes, size_t(size), 219, 219) == 1;
    }
};

// Everything a row takes from a reader: the open's answer, every tag and the cover.
std::string rowView(const std::string& devicePath, PictureCheck* check) {
    AudioTagReader reader;
    std::string out = "open=" + std::to_string(reader.open(devicePath.c_str(), check));
    char buffer[AudioTagReader::kTagBufferSize];
    for (int i = 0; i <= 9; ++i)
        out += " " + std::to_string(i) + "=" + (reader.getTag(i, buffer) ? buffer : "-");
    int kind = reader.getCover();
    out += " cover=" + std::to_string(kind);
    if (kind >= 1) {
        std::string bytes(reinterpret_cast<const char*>(reader.coverBytes()),
                          size_t(reader.coverSize()));
        out += "/" + std::to_string(bytes.size()) + "/" +
               std::to_string(std::hash<std::string>()(bytes));
    }
    return out;
}

// The first MPEG audio frame after the ID3 tag, which LAME makes its frame-count header:
// its offset and length.
std::pair<size_t, size_t> firstFrame(const std::string& mp3) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(mp3.data());
    size_t at = 0;
    if (mp3.compare(0, 3, "ID3") == 0)
        at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
    static const int kRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kHz[] = {44100, 48000, 32000, 0};
    int rate = kHz[(b[at + 2] >> 2) & 3];
    size_t length = rate ? 144000 * kRates[b[at + 2] >> 4] / rate + ((b[at + 2] >> 1) & 1) : 0;
    return {at, length};
}

// The scan leaves out the stream-info pass where the header gives its values; every value
// a row takes must stay what a full open reads, in every format and in the cases where the
// header does not tell (no frame count, fragments, no length, a refused STREAMINFO, frame
// counts with no frames behind them).
TEST(AudioTagReaderFiles, ScanOpenGivesTheRowValuesOfAFullOpen) {
    test::TempRoot root;
    std::vector<std::string> paths;
    const char* fixtures[] = {
        "flac16.flac",  "flac24.flac",   "mp3v23.mp3", "mp3v24.mp3",  "plain.mp3",   "noxing.mp3",
        "twopics.mp3",  "vorbis.ogg",    "opus.ogg",   "aac.m4a",     "alac.m4a",    "frag.m4a",
        "pcm.wav",      "pcm.aiff",      "pack.wv",    "wma.wma",     "sun.au",      "long.flac",
        "longtag.flac", "bigcover.flac", "opus.opus",  "vorbis.oga",  "flac.oga",    "book.m4b",
        "flac.mka",     "opus.webm",     "video.webm", "overrun.m4b", "overfrag.m4b"};
    for (const char* f : fixtures) {
        paths.push_back(std::string("/mnt/firstsd/") + f);
        ASSERT_TRUE(test::placeFixture(f, root.at(paths.back()))) << f;
    }
    auto derive = [&](const char* name, const std::string& bytes) {
        paths.push_back(std::string("/mnt/firstsd/") + name);
        ASSERT_TRUE(test::writeFile(root.at(paths.back()), bytes));
    };
    // STREAMINFO follows "fLaC" and its block header: the maximum block size at bytes 2-3,
    // the sample count in the low nibble of byte 13 and bytes 14-17.
    std::string flac = test::readFile(test::fixture("flac16.flac"));
    ASSERT_GT(flac.size(), 42u);
    std::string noLength = flac;
    noLength[21] = char(noLength[21] & 0xf0);
    for (int i = 22; i < 26; ++i) noLength[i] = 0;
    derive("nolength.flac", noLength);
    std::string badInfo = flac;
    badInfo[10] = badInfo[11] = 0;
    derive("badinfo.flac", badInfo);
    // The metadata blocks alone, without frames: the rate is then STREAMINFO's or none.
    size_t frames = 4;
    for (bool last = false; !last && frames + 4 <= flac.size();) {
        last = (flac[frames] & 0x80) != 0;
        frames += 4 + (size_t(uint8_t(flac[frames + 1])) << 16 |
                       size_t(uint8_t(flac[frames + 2])) << 8 | uint8_t(flac[frames + 3]));
    }
    ASSERT_LT(frames, flac.size());
    derive("noframes.flac", flac.substr(0, frames));
    derive("badnoframes.flac", badInfo.substr(0, frames));
    // A frame count whose frames are lost (zeros where they were, as a copy cut short
    // leaves them, more than the demuxer searches for a frame), or all but one.
    std::string mp3 = test::readFile(test::fixture("ten.mp3"));
    std::pair<size_t, size_t> info = firstFrame(mp3);
    ASSERT_GT(info.second, 0u);
    size_t end = info.first + info.second;
    ASSERT_GT(mp3.size(), end + 70000);
    derive("zeroed.mp3", mp3.substr(0, end) + std::string(mp3.size() - end, '\0'));
    derive("oneframe.mp3", mp3.substr(0, end + info.second + info.second / 2));

    DecodingCheck check;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(rowView(path, nullptr), rowView(path, &check));
    }
}

TEST(AudioTagReaderFiles, TextTagsBecomeRowTexts) {
    test::TempRoot root;
    ASSERT_TRUE(test::placeFixture("mp3v24.mp3", root.at("/mnt/firstsd/Mix/intl.mp3")));
    ASSERT_TRUE(test::placeFixture("longtag.flac", root.at("/mnt/firstsd/Mix/long.flac")));
    AudioFileEntry entry;
    entry.path = "/mnt/firstsd/Mix/intl.mp3";
    CursorItem item;
    analyzeAudioID3(ScanContext(), &item, entry);
    // Taken whole: no ';' cuts a title or an artist.
    EXPECT_EQ("It`s a;Test;Song", value(item, "title"));
    EXPECT_EQ("it`s a;test;song", value(item, "title_key"));
    EXPECT_EQ("Иван;李小龍", value(item, "artist"));
    EXPECT_EQ("Иван;李小龍", value(item, "artist_key"));  // only A-Z are lowered
    EXPECT_EQ("Альбом `X`", value(item, "album"));
    EXPECT_EQ("7", value(item, "track"));
    EXPECT_EQ("1000", value(item, "disc_num"));

    AudioTagReader reader;
    ASSERT_EQ(1, reader.open("/mnt/firstsd/Mix/long.flac"));
    char buffer[AudioTagReader::kTagBufferSize];
    ASSERT_EQ(1, reader.getTag(kTagTitle, buffer));
    EXPECT_EQ(std::string(255, 'x'), buffer);
    ASSERT_EQ(1, reader.getTag(kTagArtist, buffer));
    EXPECT_STREQ("Spaced", buffer);

    // The cut never ends inside a character, so the text stays UTF-8.
    ASSERT_TRUE(test::placeFixture("accents.flac", root.at("/mnt/firstsd/Mix/accents.flac")));
    reader.close();
    ASSERT_EQ(1, reader.open("/mnt/firstsd/Mix/accents.flac"));
    ASSERT_EQ(1, reader.getTag(kTagTitle, buffer));
    std::string accents;
    for (int i = 0; i < 127; ++i) accents += "\xc3\xa9";
    EXPECT_EQ(accents, buffer);
    EXPECT_EQ(0, reader.getTag(kTagGenre, buffer));
}

// Tags written with TagLib into generated files, as taggers write them: the row gets
// several artists and genres joined with "; ", the album artist, the compilation flag,
// the sort tags and the year, whatever the container.
TEST(AudioTagReaderFiles, SeveralValuesAndTheNewTagsReachTheRow) {
    test::TempRoot root;
    using TagLib::String;
    using TagLib::StringList;
    auto list = [](std::initializer_list<const char*> values) {
        StringList l;
        for (const char* v : values) l.append(String(v, String::UTF8));
        return l;
    };
    auto properties = [&](TagLib::PropertyMap* m) {
        (*m)["TITLE"] = list({"Sur l'eau; Barcarolle"});
        (*m)["ARTIST"] = list({"Smith", "Jones & Co."});
        (*m)["GENRE"] = list({"Rock", "Pop"});
        (*m)["ALBUM"] = list({"Rock 'n' Roll; Live"});
        (*m)["ALBUMARTIST"] = list({"The Band"});
        (*m)["COMPILATION"] = list({"1"});
        (*m)["DATE"] = list({"1999-04-01"});
        (*m)["ARTISTSORT"] = list({"Smith, Bob"});
        (*m)["ALBUMARTISTSORT"] = list({"Band, The"});
        (*m)["ALBUMSORT"] = list({"Rock and Roll"});
        (*m)["TITLESORT"] = list({"Barcarolle"});
    };
    struct Case {
        const char* fixture;
        const char* path;
        bool ape;    // an APE tag alone, which FFmpeg does not read in an MP3
        bool multi;  // the container keeps several values of a field
    } cases[] = {
        {"plain.mp3", "/mnt/firstsd/T/id3v24.mp3", false, true},
        {"plain.mp3", "/mnt/firstsd/T/ape.mp3", true, true},
        {"flac16.flac", "/mnt/firstsd/T/vorbis.flac", false, true},
        {"vorbis.ogg", "/mnt/firstsd/T/vorbis.ogg", false, true},
        {"aac.m4a", "/mnt/firstsd/T/mp4.m4a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string host = root.at(c.path);
        ASSERT_TRUE(test::placeFixture(c.fixture, host));
        if (c.ape) {
            TagLib::MPEG::File f(host.c_str(), false);
            ASSERT_TRUE(f.isValid());
            TagLib::PropertyMap m;
            properties(&m);
            f.APETag(true)->setProperties(m);
            ASSERT_TRUE(f.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers));
        } else {
            TagLib::FileRef f(host.c_str(), false);
            ASSERT_FALSE(f.isNull());
            TagLib::PropertyMap m = f.file()->properties();
            properties(&m);
            f.file()->setProperties(m);
            ASSERT_TRUE(f.save());
        }
        CursorItem item = scannedRow(c.path);
        EXPECT_EQ("Sur l`eau; Barcarolle", value(item, "title"));
        EXPECT_EQ("Rock `n` Roll; Live", value(item, "album"));
        EXPECT_EQ(c.multi ? "Smith; Jones & Co." : "Smith", value(item, "artist"));
        EXPECT_EQ(c.multi ? "Rock; Pop" : "Rock", value(item, "genre"));
        EXPECT_EQ("The Band", value(item, "album_artist"));
        EXPECT_EQ("1", value(item, "compilation"));
        EXPECT_EQ("1999", value(item, "year"));
        EXPECT_EQ("Smith, Bob", value(item, "sort_artist"));
        EXPECT_EQ("Band, The", value(item, "sort_album_artist"));
        EXPECT_EQ("Rock and Roll", value(item, "sort_album"));
        EXPECT_EQ("Barcarolle", value(item, "sort_title"));
    }
    // Without any of them the added columns say nothing.
    ASSERT_TRUE(test::placeFixture("plain.mp3", root.at("/mnt/firstsd/T/bare.mp3")));
    AudioFileEntry bare;
    bare.path = "/mnt/firstsd/T/bare.mp3";
    CursorItem item;
    analyzeAudioID3(ScanContext(), &item, bare);
    for (const char* key : {"album_artist", "sort_artist", "sort_title"})
        EXPECT_EQ("", value(item, key));
    EXPECT_EQ("0", value(item, "compilation"));
    EXPECT_EQ("0", value(item, "year"));
}

// The MP3s whose artists and genres FFmpeg cuts to the first value, wherever a tagger
// puts them: the scanner looks at the tag's bytes to send only these to TagLib.
TEST(AudioTagReaderFiles, AnMp3OfSeveralValuesIsReadWhole) {
    test::TempRoot root;
    using TagLib::String;
    auto two = [](const char* a, const char* b) {
        TagLib::StringList l;
        l.append(String(a, String::UTF8));
        l.append(String(b, String::UTF8));
        return l;
    };
    // The two text frames, each of two values, behind an optional picture.
    auto frames = [&](TagLib::ID3v2::Tag* tag, String::Type encoding, int pictureBytes) {
        if (pictureBytes > 0) {
            auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
            picture->setPicture(TagLib::ByteVector(pictureBytes, 'x'));
            tag->addFrame(picture);  // the tag owns its frames
        }
        auto* artists = new TagLib::ID3v2::TextIdentificationFrame("TPE1", encoding);
        artists->setText(two("Smith", "Jones & Co."));
        tag->addFrame(artists);
        auto* genres = new TagLib::ID3v2::TextIdentificationFrame("TCON", encoding);
        genres->setText(two("Rock", "Pop"));
        tag->addFrame(genres);
    };
    enum Kind { kV24, kV24Utf16, kV24AfterPicture, kV23, kApeBeforeId3v1 };
    const struct {
        Kind kind;
        const char* path;
    } cases[] = {
        {kV24, "/mnt/firstsd/T/v24.mp3"},
        {kV24Utf16, "/mnt/firstsd/T/utf16.mp3"},
        {kV24AfterPicture, "/mnt/firstsd/T/picture.mp3"},
        {kV23, "/mnt/firstsd/T/v23.mp3"},
        {kApeBeforeId3v1, "/mnt/firstsd/T/ape1.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string host = root.at(c.path);
        ASSERT_TRUE(test::placeFixture("plain.mp3", host));
        {  // written and closed before the scan reads it
            TagLib::MPEG::File f(host.c_str(), false);
            ASSERT_TRUE(f.isValid());
            if (c.kind == kApeBeforeId3v1) {
                TagLib::PropertyMap m;
                m["ARTIST"] = two("Smith", "Jones & Co.");
                m["GENRE"] = two("Rock", "Pop");
                f.APETag(true)->setProperties(m);
                f.ID3v1Tag(true)->setTitle("Short");
                ASSERT_TRUE(f.save(TagLib::MPEG::File::APE | TagLib::MPEG::File::ID3v1,
                                   TagLib::File::StripOthers));
            } else {
                frames(f.ID3v2Tag(true), c.kind == kV24Utf16 ? String::UTF16 : String::Latin1,
                       c.kind == kV24AfterPicture ? 9000 : 0);
                ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                                   c.kind == kV23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4));
            }
        }
        CursorItem item = scannedRow(c.path);
        EXPECT_EQ("Smith; Jones & Co.", value(item, "artist"));
        EXPECT_EQ("Rock; Pop", value(item, "genre"));
    }
}

// The reader's probe skips only rounds that cannot succeed: it picks what libavformat's
// own probing of the file picks, for every kind of file the scanner meets.
TEST(AudioTagReaderFiles, ProbeFindsWhatLibavformatFinds) {
    test::TempRoot root;
    std::vector<std::string> hosts;
    const char* fixtures[] = {
        "flac16.flac", "flac24.flac", "mp3v23.mp3",   "mp3v24.mp3",    "plain.mp3", "vorbis.ogg",
        "opus.ogg",    "aac.m4a",     "alac.m4a",     "pcm.wav",       "pcm.aiff",  "pack.wv",
        "wma.wma",     "sun.au",      "longtag.flac", "bigcover.flac", "opus.opus", "vorbis.oga",
        "flac.oga",    "book.m4b",    "flac.mka",     "opus.webm",     "video.webm"};
    for (const char* f : fixtures) {
        hosts.push_back(root.at(std::string("/mnt/firstsd/") + f));
        ASSERT_TRUE(test::placeFixture(f, hosts.back())) << f;
    }
    // An ID3 tag longer than several probe rounds, in front of MP3 frames and of nothing.
    std::string mp3 = test::readFile(test::fixture("mp3v23.mp3"));
    std::string padded = mp3.substr(0, 6) + std::string("\x00\x02\x00\x00", 4) +
                         std::string(32768, '\0') + mp3.substr(10);
    const char* odd[][2] = {{"empty.mp3", ""},
                            {"text.flac", "This is a text file with an audio name.\n"},
                            {"tagonly.mp3", "ID3\x03\x00\x00\x00\x00\x10\x00"}};
    for (auto& o : odd) {
        hosts.push_back(root.at(std::string("/mnt/firstsd/") + o[0]));
        ASSERT_TRUE(test::writeFile(hosts.back(), o[1]));
    }
    hosts.push_back(root.at("/mnt/firstsd/padded.mp3"));
    ASSERT_TRUE(test::writeFile(hosts.back(), padded));
    // Names that lie about what is inside, and signatures with nothing behind them: the
    // name's demuxer is taken only when the bytes agree, else every demuxer is asked.
    const char* misnamed[][2] = {{"flac16.flac", "flac-inside.mp3"},
                                 {"mp3v23.mp3", "mp3-inside.flac"},
                                 {"vorbis.ogg", "ogg-inside.m4a"},
                                 {"pcm.wav", "wav-inside.aiff"},
                                 {"plain.mp3", "mp3-inside.wv"}};
    for (auto& m : misnamed) {
        hosts.push_back(root.at(std::string("/mnt/firstsd/") + m[1]));
        ASSERT_TRUE(test::placeFixture(m[0], hosts.back())) << m[0];
    }
    using namespace std::string_literals;
    const std::pair<const char*, std::string> bare[] = {{"riff.wav", "RIFF\x04\x00\x00\x00WAVE"s},
                                                        {"oggs.ogg", "OggS\x00"s},
                                                        {"ftyp.m4a", "\x00\x00\x00\x08ftyp"s},
                                                        {"sync.mp3", "\xff\xfb\x90\x00"s},
                                                        {"flac.flac", "fLaC\x00\x00\x00\x22"s}};
    for (auto& b : bare) {
        // Their demuxer refuses them, and so does every other: no row, as before.
        std::string path = std::string("/mnt/firstsd/bare-") + b.first;
        ASSERT_TRUE(test::writeFile(root.at(path), b.second));
        AudioTagReader reader;
        EXPECT_EQ(0, reader.open(path.c_str())) << b.first;
    }
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        AVIOContext* io = nullptr;
        ASSERT_GE(avio_open(&io, host.c_str(), AVIO_FLAG_READ), 0);
        const AVInputFormat* theirs = nullptr;
        av_probe_input_buffer2(io, &theirs, host.c_str(), nullptr, 0, 0);
        avio_closep(&io);
        const AVInputFormat* ours = probeInputFormat(host.c_str());
        EXPECT_EQ(theirs, ours) << (theirs ? theirs->name : "none") << " / "
                                << (ours ? ours->name : "none");
    }
}

// Ogg keeps its comments on the stream, not on the container.
TEST(AudioTagReaderFiles, OggCommentsBecomeRowTexts) {
    struct Case {
        const char* fixture;
        const char* title;
        const char* artist;
        const char* genre;
    } cases[] = {
        {"vorbis.ogg", "Ogg Title", "Ogg Artist", "Ambient"},
        {"opus.ogg", "Opus Title", "Opus Artist", "Chanson"},
    };
    test::TempRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string path = std::string("/mnt/firstsd/Ogg/") + c.fixture;
        ASSERT_TRUE(test::placeFixture(c.fixture, root.at(path)));
        AudioFileEntry entry;
        entry.path = path;
        CursorItem item;
        analyzeAudioID3(ScanContext(), &item, entry);
        EXPECT_EQ(c.title, value(item, "title"));
        EXPECT_EQ(c.artist, value(item, "artist"));
        EXPECT_EQ(c.genre, value(item, "genre"));
        EXPECT_EQ("Ogg", value(item, "album"));
    }
}

// A PCM WAV whose header claims the given rate and channel count.
std::string wavWith(uint32_t rate, uint16_t channels) {
    // Writes the lowest byte first, as RIFF requires: 44100 is 0xAC44 and goes out as 44 AC 00 00
    // in four bytes.
    auto le = [](std::string& out, uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string data(4000, '\x01');
    std::string body = "WAVEfmt ";
    le(body, 16, 4);
    le(body, 1, 2);
    le(body, channels, 2);
    le(body, rate, 4);
    // Bytes per second are rate times channels times 2 bytes per sample, 176400 for 44100 Hz
    // stereo. A zero rate or channel count makes this field zero too, so the header agrees with
    // itself.
    le(body, uint64_t(rate) * channels * 2, 4);
    le(body, channels * 2u, 2);
    le(body, 16, 2);
    body += "data";
    le(body, data.size(), 4);
    body += data;
    std::string file = "RIFF";
    // The RIFF size leaves out the eight bytes of "RIFF" and the size itself. Here that is 4036:
    // 36 bytes of headers and 4000 of samples.
    le(file, body.size(), 4);
    return file + body;
}

TEST(AudioTagReaderFiles, BrokenFilesGiveCompleteFallbackRows) {
    test::TempRoot root;
    std::string good = test::fixture("flac16.flac");
    ASSERT_FALSE(good.empty());
    std::string bytes = test::readFile(good);
    test::makeDirs(root.at("/mnt/firstsd/Bad"));
    test::writeFile(root.at("/mnt/firstsd/Bad/zero.mp3"), "");
    test::writeFile(root.at("/mnt/firstsd/Bad/garbage.flac"), std::string(5000, '\x5a'));
    test::writeFile(root.at("/mnt/firstsd/Bad/cut.flac"), bytes.substr(0, bytes.size() / 3));
    test::writeFile(root.at("/mnt/firstsd/Bad/header.flac"), bytes.substr(0, 60));
    test::writeFile(root.at("/mnt/firstsd/Bad/rate0.wav"), wavWith(0, 2));
    test::writeFile(root.at("/mnt/firstsd/Bad/mono0.wav"), wavWith(44100, 0));
    // A truncated file still has its header: its tags count; the others fall back.
    struct Case {
        const char* path;
        const char* title;
        const char* album;
        const char* artist;
    } cases[] = {
        {"/mnt/firstsd/Bad/zero.mp3", "zero", "Bad", "(null)"},
        {"/mnt/firstsd/Bad/garbage.flac", "garbage", "Bad", "(null)"},
        {"/mnt/firstsd/Bad/cut.flac", "Sixteen", "Flac Album", "Flac Artist"},
        {"/mnt/firstsd/Bad/header.flac", "header", "Bad", "(null)"},
        {"/mnt/firstsd/Bad/rate0.wav", "rate0", "Bad", "(null)"},
        {"/mnt/firstsd/Bad/mono0.wav", "mono0", "Bad", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AudioFileEntry entry;
        entry.path = c.path;
        char md5[33];
        fingerprint(c.path, md5);
        entry.md5 = md5;
        CursorItem item;
        analyzeAudioID3(ScanContext(), &item, entry);
        ASSERT_LE(19, item.count());
        EXPECT_EQ(c.title, value(item, "title"));
        EXPECT_EQ(c.album, value(item, "album"));
        EXPECT_EQ(c.artist, value(item, "artist"));
        EXPECT_EQ("(null)", value(item, "img_path"));
        EXPECT_EQ(md5, value(item, "md5"));
        // Figures of a stream without a rate or channels are all 0.
        AudioInfo info = getAudioInfo(c.path);
        if (info.sampleRate == 0 || std::string(c.path).find("0.wav") != std::string::npos) {
            EXPECT_EQ(0, info.bitDepth);
            EXPECT_EQ(0, info.sampleRate);
        }
    }
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// Appends the value lowest byte first, as DSF stores its numbers: 28 in eight bytes is 1C and
// seven zeros.
void putLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A DSF file (ffmpeg cannot write one): DSD64 stereo, 0.1 s of the idle pattern.
std::string makeDsf() {
    const uint32_t block = 4096;
    const uint64_t samples = 282240;
    // One bit per sample makes 282240 / 8 = 35280 bytes per channel, rounded up to 9 blocks of
    // 4096. DSF stores whole blocks for each channel, so the last one is padded and the data comes
    // to 9 * 4096 * 2 = 73728 bytes.
    const uint64_t blocks = (samples / 8 + block - 1) / block;
    std::string data;
    data.assign(static_cast<size_t>(blocks * block * 2), '\x69');
    std::string f;
    f += "DSD ";
    putLe(f, 28, 8);
    // The total file size: three chunk headers of 28, 52 and 12 bytes plus the data, 73820 in all.
    putLe(f, 28 + 52 + 12 + data.size(), 8);
    // A zero offset says that no metadata chunk follows.
    putLe(f, 0, 8);
    f += "fmt ";
    putLe(f, 52, 8);
    putLe(f, 1, 4);        // version
    putLe(f, 0, 4);        // DSD raw
    putLe(f, 2, 4);        // stereo
    putLe(f, 2, 4);        // channels
    putLe(f, 2822400, 4);  // sampling frequency
    putLe(f, 1, 4);        // bits per sample
    // Samples are counted per channel and without the padding, so readers can tell where the sound
    // ends.
    putLe(f, samples, 8);
    putLe(f, block, 4);
    putLe(f, 0, 4);
    f += "data";
    // A DSF chunk size includes its own 12 bytes of name and size, unlike a RIFF one.
    putLe(f, 12 + data.size(), 8);
    return f + data;
}

TEST(AudioTagReaderFiles, DsdStreamIsOneBitAtItsOwnRate) {
    test::TempRoot root;
    test::makeDirs(root.at("/mnt/firstsd"));
    test::writeFile(root.at("/mnt/firstsd/one.dsf"), makeDsf());
    AudioTagReader reader;
    ASSERT_EQ(1, reader.open("/mnt/firstsd/one.dsf"));
    // The container's bit rate counts 8 bits per sample and channel at the decoded rate.
    int bitRate = std::stoi(test::probe(root.at("/mnt/firstsd/one.dsf"), "format=bit_rate"));
    EXPECT_EQ(bitRate, reader.bitRate);
    EXPECT_EQ(1, reader.bitDepth);
    EXPECT_EQ(bitRate / 2, reader.sampleRate);
    // On paper the decoded rate is 2822400 / 8 = 352800, which gives 352800 * 8 * 2 = 5644800 bits
    // per second, and half of that is the DSD rate. The rate comes from the container's bit rate,
    // so 1 percent, or 28224, is allowed either way.
    EXPECT_NEAR(2822400, reader.sampleRate, 2822400 / 100);
}

}  // namespace
}  // namespace tavro
