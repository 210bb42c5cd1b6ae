/*
 * Checks the global gCollation: the order in which it sorts list values, the text it sorts by, and
 * how it treats sort tags and bad bytes. The main test is a table. Each row switches the language,
 * sorts a shuffled list by its keys and compares the result with the expected order as one joined
 * string. The language is state shared by the whole program, so a key holds only for the language
 * set when it was made. The other tests set no language and count on English being in force.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/Collation.h"

namespace tavro {
namespace {

// Sets the language for one case and puts English back after it.
class LanguageScope {
public:
    // The language must be set before a key is made, so the scope has to stand ahead of the sort
    // it is meant for.
    explicit LanguageScope(int language) { gCollation.setLanguage(language); }
    // 0 is EN in the table below. The destructor runs at the end of each loop round, so no case
    // inherits the language of the one before.
    ~LanguageScope() { gCollation.setLanguage(0); }
};

// Takes its own copy and leaves the caller's list as it was. Keys are made anew for each
// comparison under the current language. The stable sort keeps values with equal keys in the order
// given.
std::vector<std::string> sorted(std::vector<std::string> values) {
    std::stable_sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
        return gCollation.sortKey(a.c_str()) < gCollation.sortKey(b.c_str());
    });
    return values;
}

// Puts a list on one line so that a mismatch prints both orders whole. An empty value after others
// still leaves its separator: the row that ends in "" gives "Abe | Zed | (null) | ".
std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : " | ") + v;
    return out;
}

// "Ünïcødé Ümläuts"
const char* const kUmlauts =
    "\xc3\x9c"
    "n"
    "\xc3\xaf"
    "c"
    "\xc3\xb8"
    "d"
    "\xc3\xa9"
    " "
    "\xc3\x9c"
    "ml"
    "\xc3\xa4"
    "uts";

// Each row holds the same values twice, shuffled and in order. In the English articles row "A
// Tribe Called Quest" sorts as Tribe and so follows Theatre, while a lone "The" has nothing behind
// the article and sorts as itself, just ahead of Theatre.
TEST(Collation, ListsSortAsPeopleRead) {
    // The numbers setLanguage takes. Articles are set aside by language, so "Les Rita Mitsouko"
    // sorts under R with FR but under L with EN.
    enum { EN = 0, ZH_CN = 1, JA = 3, RU = 6, ES = 7, FR = 9, DE = 10, IT = 13 };
    struct Case {
        const char* what;
        int language;
        std::vector<std::string> given;
        std::vector<std::string> expected;
    } cases[] = {
        {"numbers by value",
         EN,
         {"Chapter 10", "Chapter 2", "Chapter 11", "Chapter 1", "Chapter 3"},
         {"Chapter 1", "Chapter 2", "Chapter 3", "Chapter 10", "Chapter 11"}},
        {"case folded",
         EN,
         {"beta", "Alpha", "alpha2", "Gamma"},
         {"Alpha", "alpha2", "beta", "Gamma"}},
        {"accents with their letters",
         EN,
         {"Winter Wolves", kUmlauts, "Tango", "Abba"},
         {"Abba", "Tango", kUmlauts, "Winter Wolves"}},
        {"English articles set aside",
         EN,
         {"The Zombies", "Beatles Tribute", "A Tribe Called Quest", "An Ocean", "The", "Theatre"},
         {"Beatles Tribute", "An Ocean", "The", "Theatre", "A Tribe Called Quest", "The Zombies"}},
        {"an unknown group last", EN, {"(null)", "Zed", "", "Abe"}, {"Abe", "Zed", "(null)", ""}},
        {"French articles in French",
         FR,
         {"Les Rita Mitsouko", "La Femme", "L'Imp\xc3\xa9ratrice", "Indochine"},
         {"La Femme", "L'Imp\xc3\xa9ratrice", "Indochine", "Les Rita Mitsouko"}},
        {"French articles stay in English",
         EN,
         {"Les Rita Mitsouko", "Moby"},
         {"Les Rita Mitsouko", "Moby"}},
        {"German articles in German",
         DE,
         {"Die \xc3\x84rzte", "Beatsteaks", "Das Ich"},
         {"Die \xc3\x84rzte", "Beatsteaks", "Das Ich"}},
        {"Spanish articles in Spanish",
         ES,
         {"Los Lobos", "Man\xc3\xa1", "El Canto del Loco"},
         {"El Canto del Loco", "Los Lobos", "Man\xc3\xa1"}},
        {"Italian articles in Italian",
         IT,
         {"Il Volo", "Gli Autogol", "Negramaro"},
         {"Gli Autogol", "Negramaro", "Il Volo"}},
        // a i u e o, then ka ki, then sa: the syllabary, hiragana and katakana together.
        {"a Japanese list in gojuon order",
         JA,
         {"\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89", "\xe3\x82\xab\xe3\x83\xa1\xe3\x83\xa9",
          "\xe3\x81\x86\xe3\x81\xbf", "\xe3\x82\xa2\xe3\x83\x8b\xe3\x83\xa1",
          "\xe3\x81\x8d\xe3\x81\xa4\xe3\x81\xad"},
         {"\xe3\x82\xa2\xe3\x83\x8b\xe3\x83\xa1", "\xe3\x81\x86\xe3\x81\xbf",
          "\xe3\x82\xab\xe3\x83\xa1\xe3\x83\xa9", "\xe3\x81\x8d\xe3\x81\xa4\xe3\x81\xad",
          "\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89"}},
        // Ё with Е; Cyrillic ahead of Latin in Russian.
        {"a Russian list in alphabet order",
         RU,
         {"\xd0\x96\xd1\x83\xd0\xba", "Zebra", "\xd0\x95\xd0\xbb\xd1\x8c", "\xd0\x81\xd0\xb6",
          "\xd0\x90\xd1\x80\xd0\xb1\xd1\x83\xd0\xb7"},
         {"\xd0\x90\xd1\x80\xd0\xb1\xd1\x83\xd0\xb7", "\xd0\x81\xd0\xb6",
          "\xd0\x95\xd0\xbb\xd1\x8c", "\xd0\x96\xd1\x83\xd0\xba", "Zebra"}},
        {"Latin ahead of Cyrillic in English",
         EN,
         {"\xd0\x96\xd1\x83\xd0\xba", "Zebra"},
         {"Zebra", "\xd0\x96\xd1\x83\xd0\xba"}},
        // Pinyin: bei (北) before nan (南) before shang (上).
        {"Chinese by pinyin in simplified Chinese",
         ZH_CN,
         {"\xe4\xb8\x8a\xe6\xb5\xb7", "\xe5\x8d\x97\xe4\xba\xac", "\xe5\x8c\x97\xe4\xba\xac"},
         {"\xe5\x8c\x97\xe4\xba\xac", "\xe5\x8d\x97\xe4\xba\xac", "\xe4\xb8\x8a\xe6\xb5\xb7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives until the end of this round, so the sort below still runs under the case's
        // language.
        LanguageScope scope(c.language);
        EXPECT_EQ(joined(c.expected), joined(sorted(c.given)));
    }
}

// The second argument is the sort tag. When there is one, it takes the place of the value in both
// the key and the sort text.
TEST(Collation, SortTagComesFirst) {
    // "Bowie, David" files under B although the name begins with D.
    EXPECT_LT(gCollation.sortKey("David Bowie", "Bowie, David"), gCollation.sortKey("Cream"));
    // The same name without its tag sorts under D, after Cream, which shows that the tag alone
    // moved it.
    EXPECT_GT(gCollation.sortKey("David Bowie"), gCollation.sortKey("Cream"));
    // A missing tag leaves the value's own order.
    EXPECT_EQ(gCollation.sortKey("The Who", "(null)"), gCollation.sortKey("The Who"));
    // The article is dropped here because English is in force.
    EXPECT_EQ("Who", gCollation.sortText("The Who"));
    // A tag is returned as it stands, with its trailing ", The" kept.
    EXPECT_EQ("Who, The", gCollation.sortText("The Who", "Who, The"));
}

// The sign of compare reads like that of strcmp. The first two checks repeat orders that the table
// gets from keys: 2 before 10 by value, and "(null)" behind real names.
TEST(Collation, KeysCompareLikeCompare) {
    EXPECT_LT(gCollation.compare("Chapter 2", "Chapter 10"), 0);
    EXPECT_GT(gCollation.compare("(null)", "zzz"), 0);
    EXPECT_EQ(gCollation.compare("Same", "Same"), 0);
    // Bytes that are no UTF-8 still give a key and do not end the program.
    EXPECT_FALSE(gCollation.sortKey("\xff\xfe broken").empty());
}

}  // namespace
}  // namespace tavro
