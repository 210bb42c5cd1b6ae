// What the search screen's keyboard types: the pages of each UI language (its own
// alphabet where it has one, then Latin, then digits and signs), and the typing rules
// of the alphabets that build a letter from several keys (Hangul syllables from their
// jamo, kana voiced by the sound marks). Pure; any thread.
#pragma once

#include <wchar.h>

#include <string>

#include "widgets/Keyboard.h"

namespace tavro {
namespace searchkeys {

// The pages of a UI language (0 en .. 13 it; others as English) and their count.
int pagesOf(int language, const KeyboardPage** out);

// Appends a typed character to text, composing it with the last one where the alphabet
// does: a Hangul vowel after a consonant makes a syllable, a consonant after it a final,
// a vowel after a final takes it over; a sound mark voices the kana before it (a mark
// with nothing to voice is dropped).
void type(std::wstring* text, wchar_t c);
// Takes the last character away.
void erase(std::wstring* text);

}  // namespace searchkeys
}  // namespace tavro
