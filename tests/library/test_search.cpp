// Searching the library: words typed find artists, albums and songs by the start of any
// of their words, blind to case and accents; the index follows every change of the music
// table at once, and a library made before it had one gains it at open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/MediaProvider.h"
#include "tests/support/LibraryRows.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace {

std::vector<std::string> texts(const std::vector<SearchHit>& hits) {
    std::vector<std::string> out;
    for (const SearchHit& h : hits) out.push_back(h.text);
    return out;
}

using Texts = std::vector<std::string>;

class Search : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        add("Jóga", "Björk", "Homogenic", "/mnt/firstsd/Bjork/01 Joga.flac");
        add("Hunter", "Björk", "Homogenic", "/mnt/firstsd/Bjork/02 Hunter.flac");
        add("First Light", "Brian Eno", "Ambient 2", "/mnt/firstsd/Eno/a1.flac");
        add("Dark Star", "Grateful Dead", "Live/Dead", "/mnt/firstsd/Dead/dark.flac");
        add("Звезда", "Кино", "Группа крови", "/mnt/firstsd/Kino/zvezda.flac");
        add("Untitled", "(null)", "(null)", "/mnt/firstsd/Loose/Lightning Bolt.flac");
    }
    int add(const char* title, const char* artist, const char* album, const std::string& path) {
        test::SongRow row;
        row.title = title;
        row.artist = artist;
        row.album = album;
        return test::addSongRow(db, path, row);
    }
    SearchResults find(const char* typed) {
        db.renewSortKeys();  // rows written here lack the keys a scan gives them
        SearchResults r;
        db.search(typed, 50, &r);
        return r;
    }
};

TEST_F(Search, TypedWordsAreQuotedPrefixesThatMustAllMatch) {
    const struct {
        const char* typed;
        const char* expression;
    } cases[] = {
        {"bjo", "\"bjo\"*"},
        {"  first   li ", "\"first\"* \"li\"*"},
        {"o\"brien", "\"o\"\"brien\"*"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expression, searchExpression(c.typed)) << c.typed;
}

TEST_F(Search, FindsEachGroupByTheStartOfAnyWordBlindToCaseAndAccents) {
    const struct {
        const char* typed;
        Texts artists, albums, songs;
    } cases[] = {
        {"bjo", {"Björk"}, {"Homogenic"}, {"Hunter", "Jóga"}},  // the artist's too
        {"BJÖ", {"Björk"}, {"Homogenic"}, {"Hunter", "Jóga"}},
        {"jog", {}, {}, {"Jóga"}},
        {"light", {}, {}, {"First Light", "Untitled"}},  // a title, and a file name
        {"first li", {}, {}, {"First Light"}},
        {"first dark", {}, {}, {}},
        {"hom", {}, {"Homogenic"}, {}},
        {"dead", {"Grateful Dead"}, {"Live/Dead"}, {"Dark Star"}},
        {"кин", {"Кино"}, {"Группа крови"}, {"Звезда"}},
        {"КРО", {}, {"Группа крови"}, {}},
        {"nul", {}, {}, {}},  // a missing tag is no word
        {"-", {}, {}, {}},
        {"\"", {}, {}, {}},
        {"ork", {}, {}, {}},  // inside a word
    };
    for (const auto& c : cases) {
        SearchResults r = find(c.typed);
        EXPECT_EQ(c.artists, texts(r.artists)) << c.typed;
        EXPECT_EQ(c.albums, texts(r.albums)) << c.typed;
        EXPECT_EQ(c.songs, texts(r.songs)) << c.typed;
    }
}

TEST_F(Search, HitsNameASongToOpenAndTheirArtist) {
    SearchResults r = find("hom");
    ASSERT_EQ(1u, r.albums.size());
    MediaInfo song;
    ASSERT_EQ(1, db.getMusicById(&song, r.albums[0].id));
    EXPECT_STREQ("Homogenic", song.album);
    EXPECT_EQ("Björk", r.albums[0].detail);
    r = find("untitled");
    ASSERT_EQ(1u, r.songs.size());
    EXPECT_EQ("", r.songs[0].detail) << "a missing artist shows nothing";
}

TEST_F(Search, AtMostTheAskedNumberOfEachGroup) {
    for (int i = 0; i < 30; ++i)
        add(("Echo " + std::to_string(i)).c_str(), ("Echo Band " + std::to_string(i)).c_str(),
            ("Echo Album " + std::to_string(i)).c_str(),
            "/mnt/firstsd/E/" + std::to_string(i) + ".flac");
    SearchResults r;
    EXPECT_EQ(30, db.search("echo", 10, &r));
    EXPECT_EQ(10u, r.artists.size());
    EXPECT_EQ(10u, r.albums.size());
    EXPECT_EQ(10u, r.songs.size());
}

// Past some thousands of matches a group is read down its order index instead of sorted:
// the first hits in the lists' order still, whatever order the rows came in, one hit per
// artist and per album of one owner, with the rows that do not match passed over.
TEST_F(Search, ManyMatchesGiveTheFirstHitsInTheListsOrder) {
    const int kRows = 9000;  // more than any group sorts
    auto padded = [](int n, int width) {
        std::string s = std::to_string(n);
        return std::string(size_t(std::max(0, width - int(s.size()))), '0') + s;
    };
    db.exec("BEGIN", nullptr, nullptr);
    for (int k = 0; k < kRows; ++k) {
        const int i = k * 7919 % kRows;  // a prime: every row once, out of order
        const std::string n = padded(i, 4);
        add(("Echo " + n).c_str(), ("Echo Band " + padded(i % 400, 3)).c_str(),
            ("Echo Album " + padded(i % 900, 3)).c_str(), "/mnt/firstsd/E/" + n + ".flac");
        if (i % 3 == 0) add(("Quiet " + n).c_str(), "Other", "Others", "/mnt/firstsd/Q/" + n);
    }
    db.exec("COMMIT", nullptr, nullptr);
    SearchResults r = find("echo");
    Texts songs, artists, albums;
    for (int i = 0; i < 50; ++i) {
        songs.push_back("Echo " + padded(i, 4));
        artists.push_back("Echo Band " + padded(i, 3));
        // Each album title has four owners (i % 900 and i % 400 meet four ways).
        albums.push_back("Echo Album " + padded(i / 4, 3));
    }
    EXPECT_EQ(songs, texts(r.songs));
    EXPECT_EQ(artists, texts(r.artists));
    EXPECT_EQ(albums, texts(r.albums));
    std::vector<std::string> owners;
    for (size_t i = 0; i < 4 && i < r.albums.size(); ++i) owners.push_back(r.albums[i].detail);
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(Texts({"Echo Band 000", "Echo Band 100", "Echo Band 200", "Echo Band 300"}), owners);
    for (const SearchHit& h : r.albums) {
        MediaInfo song;
        ASSERT_EQ(1, db.getMusicById(&song, h.id)) << h.text;
        EXPECT_EQ(h.text, song.album);
        EXPECT_EQ(h.detail, song.artist);
    }
}

// Thousands of matches, most of them listed after thousands of rows that do not match:
// the read down the order gives up and the matches are sorted, with none listed twice.
TEST_F(Search, ManyMatchesThatSortLateAreListedOnceEach) {
    auto padded = [](int n) {
        std::string s = std::to_string(n);
        return std::string(size_t(std::max(0, 4 - int(s.size()))), '0') + s;
    };
    db.exec("BEGIN", nullptr, nullptr);
    for (int i = 0; i < 10; ++i)
        add(("Aa echo " + padded(i)).c_str(), "Band", "Record", "/mnt/firstsd/A/" + padded(i));
    for (int i = 0; i < 6200; ++i)
        add(("Mid " + padded(i)).c_str(), "Band", "Record", "/mnt/firstsd/M/" + padded(i));
    for (int i = 0; i < 2000; ++i)
        add(("Zulu echo " + padded(i)).c_str(), "Band", "Record", "/mnt/firstsd/Z/" + padded(i));
    db.exec("COMMIT", nullptr, nullptr);
    Texts songs;
    for (int i = 0; i < 10; ++i) songs.push_back("Aa echo " + padded(i));
    for (int i = 0; i < 40; ++i) songs.push_back("Zulu echo " + padded(i));
    EXPECT_EQ(songs, texts(find("echo").songs));
}

TEST_F(Search, FollowsInsertionsDeletionsAndRenumberingAtOnce) {
    add("Pagan Poetry", "Björk", "Vespertine", "/mnt/firstsd/Bjork/v1.flac");
    EXPECT_EQ(Texts({"Pagan Poetry"}), texts(find("pag").songs));
    EXPECT_EQ(Texts({"Vespertine"}), texts(find("vesp").albums));
    db.orderRowsByPath("/mnt/firstsd");
    EXPECT_EQ(Texts({"Pagan Poetry"}), texts(find("pag").songs)) << "renumbered rows stay found";
    db.deleteByPath("/mnt/firstsd/Bjork/v1.flac");
    EXPECT_TRUE(find("pag").songs.empty());
    EXPECT_TRUE(find("vesp").albums.empty());
    db.deleteUnderPath("/mnt/firstsd/Bjork");
    EXPECT_EQ(0, find("bjo").count());
    EXPECT_EQ(Texts({"First Light", "Untitled"}), texts(find("light").songs));
    int check = db.exec("insert into music_search(music_search) values('integrity-check')", nullptr,
                        nullptr);
    EXPECT_EQ(SQLITE_OK, check) << "the index agrees with the table";
}

TEST_F(Search, ALibraryWithoutAnIndexGainsOneAtOpen) {
    db.exec("drop table music_search", nullptr, nullptr);
    db.close();
    ASSERT_EQ(SQLITE_OK, db.initialize());
    EXPECT_EQ(Texts({"Björk"}), texts(find("bjo").artists));
    add("Army of Me", "Björk", "Post", "/mnt/firstsd/Bjork/p1.flac");
    EXPECT_EQ(Texts({"Army of Me"}), texts(find("arm").songs)) << "and keeps it current";
}

TEST_F(Search, ASongAFolderScanAddsOrACheckDropsIsFoundOrGoneAtOnce) {
    place("flac16.flac", "/mnt/firstsd/New/tagged.flac");
    db.filemediascanner("/mnt/firstsd/New", false);
    EXPECT_EQ(Texts({"Sixteen"}), texts(find("sixt").songs));
    EXPECT_EQ(Texts({"Flac Artist"}), texts(find("flac art").artists));
    ASSERT_EQ(0, unlink(root.at("/mnt/firstsd/New/tagged.flac").c_str()));
    db.checkfile("/mnt/firstsd/New");
    EXPECT_TRUE(find("sixt").songs.empty());
}

}  // namespace
}  // namespace tavro
