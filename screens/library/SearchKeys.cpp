/*
 * Supplies the keyboard pages for a language and turns key presses into text. pagesOf hands out
 * static page tables. type takes one key at a time and looks only at the last character of the
 * text: kana marks change it through voice, Hangul letters may merge into it through
 * composeHangul, and everything else is appended. No composing state is kept between calls, so the
 * text itself holds all there is to know.
 */
#include "screens/library/SearchKeys.h"

namespace tavro {
namespace searchkeys {

namespace {

// A page has five row slots, unused ones being null, and then the label of the page.
const KeyboardPage kLatin = {{L"qwertyuiop", L"asdfghjkl", L"zxcvbnm", nullptr, nullptr}, L"ABC"};
const KeyboardPage kDigits = {{L"1234567890", L"-/:;()&@.,", L"'\"!?#+*%", nullptr, nullptr},
                              L"123"};
const KeyboardPage kCyrillic = {{L"йцукенгшщзх", L"фывапролджэ", L"ячсмитьбюъё", nullptr, nullptr},
                                L"АБВ"};
const KeyboardPage kHiragana = {
    {L"あかさたなはまやらわ", L"いきしちにひみゆりを", L"うくすつぬふむよるん",
     L"えけせてねへめ゛れー", L"おこそとのほも゜ろっ"},
    L"あいう"};
const KeyboardPage kKatakana = {
    {L"アカサタナハマヤラワ", L"イキシチニヒミユリヲ", L"ウクスツヌフムヨルン",
     L"エケセテネヘメ゛レー", L"オコソトノホモ゜ロッ"},
    L"アイウ"};
const KeyboardPage kHangul = {
    {L"ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔ", L"ㅁㄴㅇㄹㅎㅗㅓㅏㅣ", L"ㅃㅉㄸㄲㅆㅋㅌㅊㅍㅠㅜㅡ", L"ㅒㅖ", nullptr},
    L"한글"};
const KeyboardPage kThaiConsonants = {
    {L"กขคฆงจฉชซฌญ", L"ฎฏฐฑฒณดตถทธ", L"นบปผฝพฟภมยร", L"ลวศษสหฬอฮ", nullptr}, L"กขค"};
const KeyboardPage kThaiVowels = {{L"ะาิีึืุูเแ", L"โใไั็่้๊๋์", nullptr, nullptr, nullptr}, L"สระ"};

// These arrays hold copies of the pages above, in the order in which pagesOf offers them.
const KeyboardPage kEnglishPages[] = {kLatin, kDigits};
const KeyboardPage kRussianPages[] = {kCyrillic, kLatin, kDigits};
const KeyboardPage kJapanesePages[] = {kHiragana, kKatakana, kLatin, kDigits};
const KeyboardPage kKoreanPages[] = {kHangul, kLatin, kDigits};
const KeyboardPage kThaiPages[] = {kThaiConsonants, kThaiVowels, kLatin, kDigits};

enum { kJa = 3, kKo = 4, kTh = 5, kRu = 6 };

// Hangul: compatibility jamo as the keys type them, and their places in a syllable.
const wchar_t kInitials[] = L"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
// The index is the final's number in a syllable. The leading space holds place 0, which means no
// final, so ㄱ is 1 and ㄴ is 4.
const wchar_t kFinals[] = L" ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";
const wchar_t kFirstVowel = 0x314F;  // ㅏ; the 21 vowels follow in syllable order
const wchar_t kLastVowel = 0x3163;   // ㅣ
const wchar_t kFirstSyllable = 0xAC00;
// 19 initials, 21 vowels and 28 finals make 11172 syllables, which fill 0xAC00 to 0xD7A3 exactly.
const wchar_t kLastSyllable = 0xD7A3;

// Two jamo that make one: vowels, then finals.
const wchar_t kVowelPairs[][4] = {L"ㅗㅏㅘ", L"ㅗㅐㅙ", L"ㅗㅣㅚ", L"ㅜㅓㅝ",
                                  L"ㅜㅔㅞ", L"ㅜㅣㅟ", L"ㅡㅣㅢ"};
// Each entry reads first half, second half, result; joined goes through it forwards and split
// backwards.
const wchar_t kFinalPairs[][4] = {L"ㄱㅅㄳ", L"ㄴㅈㄵ", L"ㄴㅎㄶ", L"ㄹㄱㄺ", L"ㄹㅁㄻ", L"ㄹㅂㄼ",
                                  L"ㄹㅅㄽ", L"ㄹㅌㄾ", L"ㄹㅍㄿ", L"ㄹㅎㅀ", L"ㅂㅅㅄ"};

int indexIn(const wchar_t* set, wchar_t c) {
    for (int i = 0; set[i] != 0; ++i)
        if (set[i] == c) return i;
    return -1;
}

bool isVowel(wchar_t c) {
    return c >= kFirstVowel && c <= kLastVowel;
}

// For 한 the initial ㅎ is 18, the vowel ㅏ is 0 and the final ㄴ is 4: (18 * 21 + 0) * 28 + 4 =
// 10588, which added to 0xAC00 gives 0xD55C.
wchar_t syllable(int initial, int vowel, int final) {
    return wchar_t(kFirstSyllable + (initial * 21 + vowel) * 28 + final);
}

template <size_t N>
wchar_t joined(const wchar_t (&pairs)[N][4], wchar_t a, wchar_t b) {
    for (const auto& p : pairs)
        if (p[0] == a && p[1] == b) return p[2];
    return 0;
}

// Leaves a and b untouched when c is no pair, and composeHangul relies on that for its defaults.
template <size_t N>
bool split(const wchar_t (&pairs)[N][4], wchar_t c, wchar_t* a, wchar_t* b) {
    for (const auto& p : pairs) {
        if (p[2] != c) continue;
        *a = p[0];
        *b = p[1];
        return true;
    }
    return false;
}

// Answers true when c joined the last character of text.
bool composeHangul(std::wstring* text, wchar_t c) {
    // False means that text is unchanged and the caller has to append c itself.
    if (text->empty()) return false;
    wchar_t& last = text->back();
    const bool vowel = isVowel(c);
    if (last >= kFirstSyllable && last <= kLastSyllable) {
        const int s = last - kFirstSyllable;
        const int initial = s / (21 * 28), medial = s / 28 % 21, final = s % 28;
        const wchar_t v = wchar_t(kFirstVowel + medial);
        if (vowel && final == 0) {
            // Typing ㅏ after 고 gives 과. After 가 no pair fits, so the new vowel stands alone.
            wchar_t both = joined(kVowelPairs, v, c);
            if (both == 0) return false;
            last = syllable(initial, both - kFirstVowel, 0);
            return true;
        }
        if (vowel) {
            // The final moves on to begin the next syllable (its second half, when two).
            wchar_t keep = 0, moves = kFinals[final];
            // 닭 and then ㅏ gives 달가: ㄺ splits, ㄹ stays and ㄱ moves. With a single final, as in 각,
            // split finds nothing, keep stays 0 and the whole final moves: 가가.
            split(kFinalPairs, kFinals[final], &keep, &moves);
            const int next = indexIn(kInitials, moves);
            if (next < 0) return false;
            last = syllable(initial, medial, keep != 0 ? indexIn(kFinals, keep) : 0);
            text->push_back(syllable(next, c - kFirstVowel, 0));
            return true;
        }
        if (final == 0) {
            const int f = indexIn(kFinals, c);
            // ㄸ, ㅃ and ㅉ can't end a syllable, so they are refused here and begin a new character.
            if (f <= 0) return false;
            last = syllable(initial, medial, f);
            return true;
        }
        // 달 and then ㄱ gives 닭; if the two finals don't pair, the consonant begins a new
        // character.
        const wchar_t both = joined(kFinalPairs, kFinals[final], c);
        if (both == 0) return false;
        last = syllable(initial, medial, indexIn(kFinals, both));
        return true;
    }
    const int initial = indexIn(kInitials, last);
    if (vowel && initial >= 0) {
        last = syllable(initial, c - kFirstVowel, 0);
        return true;
    }
    if (vowel && isVowel(last)) {
        const wchar_t both = joined(kVowelPairs, last, c);
        if (both == 0) return false;
        last = both;
        return true;
    }
    return false;
}

// Kana: the voiced form is the next code point, the half-voiced the one after.
const wchar_t kVoicedMark = 0x309B;      // ゛
const wchar_t kHalfVoicedMark = 0x309C;  // ゜
const int kKatakanaShift = 0x60;

// A mark that doesn't fit the last character, or that meets empty text, is dropped. Katakana is
// worked out in the hiragana range and shifted back: ハ 0x30CF becomes 0x306F, plus 2 is 0x3071,
// and shifted back it is パ 0x30D1.
void voice(std::wstring* text, bool half) {
    if (text->empty()) return;
    wchar_t& last = text->back();
    const bool katakana = last >= 0x30A1 && last <= 0x30F6;
    const wchar_t h = katakana ? wchar_t(last - kKatakanaShift) : last;
    // In this row plain, voiced and half-voiced forms follow each other, hence steps of 3. From か
    // to ち the steps are 2; the small っ at 0x3063 breaks that pattern, so つ, て and と are tested
    // one by one.
    const bool hRow = h >= 0x306F && h <= 0x307B && (h - 0x306F) % 3 == 0;
    wchar_t to = 0;
    if (half) {
        if (hRow) to = wchar_t(h + 2);
    } else if (hRow || (h >= 0x304B && h <= 0x3061 && (h - 0x304B) % 2 == 0) || h == 0x3064 ||
               h == 0x3066 || h == 0x3068) {
        to = wchar_t(h + 1);
    } else if (h == 0x3046) {
        to = 0x3094;  // ゔ
    }
    if (to != 0) last = katakana ? wchar_t(to + kKatakanaShift) : to;
}

}  // namespace

// Points out at a static table and returns its length; a language without a case gets the English
// pages.
int pagesOf(int language, const KeyboardPage** out) {
    switch (language) {
        case kRu:
            *out = kRussianPages;
            return int(sizeof kRussianPages / sizeof kRussianPages[0]);
        case kJa:
            *out = kJapanesePages;
            return int(sizeof kJapanesePages / sizeof kJapanesePages[0]);
        case kKo:
            *out = kKoreanPages;
            return int(sizeof kKoreanPages / sizeof kKoreanPages[0]);
        case kTh:
            *out = kThaiPages;
            return int(sizeof kThaiPages / sizeof kThaiPages[0]);
        default:
            *out = kEnglishPages;
            return int(sizeof kEnglishPages / sizeof kEnglishPages[0]);
    }
}

void type(std::wstring* text, wchar_t c) {
    if (text == nullptr || c == 0) return;
    if (c == kVoicedMark || c == kHalfVoicedMark) {
        voice(text, c == kHalfVoicedMark);
        return;
    }
    // Searching from kFinals + 1 skips the space at place 0, so a typed space isn't taken for a
    // Hangul letter.
    if ((isVowel(c) || indexIn(kInitials, c) >= 0 || indexIn(kFinals + 1, c) >= 0) &&
        composeHangul(text, c))
        return;
    text->push_back(c);
}

// Removes the last character whole: a composed syllable such as 한 goes at once, not letter by
// letter.
void erase(std::wstring* text) {
    if (text != nullptr && !text->empty()) text->pop_back();
}

}  // namespace searchkeys
}  // namespace tavro
