// The rail's letters: each UI language's alphabet from ICU's index over the lists'
// collation, Latin beside another script, '#' first; values fall under their letter as
// the lists sort them.
#include <gtest/gtest.h>

#include <string>

#include "library/Collation.h"
#include "library/LetterIndex.h"

namespace tavro {
namespace {

std::wstring labels() {
    std::wstring out;
    for (int i = 0; i < gLetterIndex.count(); ++i) {
        wchar_t l[LetterIndex::kLabelMax];
        gLetterIndex.label(i, l);
        if (i) out += L' ';
        out += l;
    }
    return out;
}

std::wstring labelOf(const char* value) {
    wchar_t l[LetterIndex::kLabelMax];
    gLetterIndex.label(gLetterIndex.letterOf(value), l);
    return l;
}

class Letters : public ::testing::Test {
protected:
    void TearDown() override { gCollation.setLanguage(0); }
};

TEST_F(Letters, EachLanguageHasItsAlphabetAfterTheSignsAndLatinBesideAnotherScript) {
    const struct {
        int language;
        const wchar_t* starts;  // the first letters, in the order the lists sort by
        const wchar_t* has;     // and one further on
    } cases[] = {
        {0, L"# A B C", L"Z"},     {1, L"# A B C", L"Z"},        {6, L"# А Б В", L"Я"},
        {6, L"# А Б В", L"Z"},     {3, L"# A B C", L"あ か さ"}, {3, L"# A B C", L"わ"},
        {4, L"# ㄱ ㄴ ㄷ", L"ㅎ"}, {5, L"# ก ข", L"ฮ"},
    };
    for (const auto& c : cases) {
        gCollation.setLanguage(c.language);
        const std::wstring all = labels();
        EXPECT_EQ(0u, all.find(c.starts)) << c.language;
        EXPECT_NE(std::wstring::npos, all.find(c.has)) << c.language;
    }
}

TEST_F(Letters, ValuesFallUnderTheLetterTheyAreSortedBy) {
    const struct {
        int language;
        const char* value;
        const wchar_t* letter;
    } cases[] = {
        {0, "Björk", L"B"},   {0, "the Beatles", L"B"}, {0, "Édith Piaf", L"E"},
        {0, "2Pac", L"#"},    {0, "(null)", L"#"},      {6, "Кино", L"К"},
        {6, "Queen", L"Q"},   {3, "カシオペア", L"か"}, {3, "さくら", L"さ"},
        {4, "비틀즈", L"ㅂ"}, {1, "周杰伦", L"Z"},
    };
    for (const auto& c : cases) {
        gCollation.setLanguage(c.language);
        EXPECT_EQ(std::wstring(c.letter), labelOf(c.value)) << c.value;
    }
}

}  // namespace
}  // namespace tavro
