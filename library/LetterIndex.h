// The letters of the letter rail on the long lists: ICU's alphabetic index over the
// collation the lists sort by, in the UI language (Latin A-Z, Cyrillic, Hangul initial
// consonants, kana rows, Thai, Latin for Chinese through its collator), with the Latin
// letters beside a language of another script and digits and signs under '#'.
#pragma once

#include <wchar.h>

#include <atomic>

#include "runtime/Mutex.h"

namespace tavro {

class LetterIndex {
public:
    static const int kLanguages = 14;
    static const int kLabelMax = 4;  // characters of a letter, terminator included

    LetterIndex() = default;
    ~LetterIndex();
    LetterIndex(const LetterIndex&) = delete;
    LetterIndex& operator=(const LetterIndex&) = delete;

    // Any thread. The letters of the UI language gCollation sorts in now (each index made
    // once per language and kept), in rail order.
    int count() const;
    // Any thread. Letter i's text (empty when there is none).
    void label(int i, wchar_t out[kLabelMax]) const;
    // Any thread. The letter a value is listed under, as the lists sort it (a leading
    // article set aside, the sort tag first): 0 for digits, signs and missing values.
    int letterOf(const char* value, const char* sortTag = nullptr) const;

private:
    struct Index;
    const Index* index() const;

    mutable std::atomic<Index*> mIndexes[kLanguages] = {};
    mutable Mutex mMakeLock;
};

extern LetterIndex gLetterIndex;

}  // namespace tavro
