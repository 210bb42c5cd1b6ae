// What the search keyboard types: the pages of each UI language, and the letters built
// of several keys (Hangul syllables, voiced kana).
#include <gtest/gtest.h>

#include <string>

#include "screens/library/SearchKeys.h"

namespace tavro {
namespace {

std::wstring typed(const wchar_t* keys) {
    std::wstring text;
    for (const wchar_t* k = keys; *k != 0; ++k) searchkeys::type(&text, *k);
    return text;
}

TEST(SearchKeys, KeysBuildHangulSyllablesAndVoicedKana) {
    const struct {
        const wchar_t* keys;
        const wchar_t* text;
    } cases[] = {
        {L"bjo", L"bjo"},
        {L"ㅂ", L"ㅂ"},
        {L"ㅂㅣ", L"비"},
        {L"ㅂㅣㅌ", L"빝"},
        {L"ㅂㅣㅌㅡㄹㅈㅡ", L"비틀즈"},  // a final moves on when a vowel follows
        {L"ㄷㅏㄹㄱ", L"닭"},            // two finals make one
        {L"ㄷㅏㄹㄱㅏ", L"달가"},        // and split again before a vowel
        {L"ㄱㅗㅏ", L"과"},              // two vowels make one
        {L"ㅏㅂ", L"ㅏㅂ"},              // a vowel alone takes nothing
        {L"ㅂㅣ ㅌ", L"비 ㅌ"},
        {L"か゛", L"が"},
        {L"は゜", L"ぱ"},
        {L"ハ゛", L"バ"},
        {L"う゛", L"ゔ"},
        {L"あ゛", L"あ"},  // nothing to voice: the mark is dropped
        {L"゛", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(c.text), typed(c.keys));
}

TEST(SearchKeys, EachLanguageHasItsAlphabetThenLatinThenDigits) {
    const struct {
        int language;
        wchar_t firstKey;
        int pages;
    } cases[] = {
        {0, L'q', 2}, {1, L'q', 2}, {2, L'q', 2},  {3, L'あ', 4}, {4, L'ㅂ', 3},
        {5, L'ก', 4}, {6, L'й', 3}, {13, L'q', 2}, {99, L'q', 2},
    };
    for (const auto& c : cases) {
        const KeyboardPage* pages = nullptr;
        ASSERT_EQ(c.pages, searchkeys::pagesOf(c.language, &pages)) << c.language;
        EXPECT_EQ(c.firstKey, pages[0].rows[0][0]) << c.language;
        EXPECT_EQ(L'q', pages[c.pages - 2].rows[0][0]) << "Latin before the digits";
        EXPECT_EQ(L'1', pages[c.pages - 1].rows[0][0]);
    }
}

TEST(SearchKeys, DeleteTakesTheLastCharacter) {
    std::wstring text = L"비틀";
    searchkeys::erase(&text);
    EXPECT_EQ(L"비", text);
    searchkeys::erase(&text);
    searchkeys::erase(&text);
    EXPECT_EQ(L"", text);
}

}  // namespace
}  // namespace tavro
