// The one human sort order of every list: ICU's collator for the UI language with numbers
// by value, case and accents folded at the first levels, a leading article set aside, and
// a missing value ("(null)", empty) after every other. Lists, the folder browser, the
// queue and the letter rail all sort through gCollation, so they agree.
#pragma once

#include <stddef.h>
#include <unicode/uversion.h>

#include <atomic>
#include <string>

#include "runtime/Mutex.h"

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace tavro {

class Collation {
public:
    // UI language ids, as the resource file numbers them.
    static const int kLanguages = 14;

    Collation() = default;
    ~Collation();
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // Any thread. The UI language (0 en .. 13 it, as the resource file's columns); an id
    // outside that range counts as English. The collator of each language is made once.
    void setLanguage(int languageId);
    int language() const { return mLanguage.load(); }
    // ICU's locale name of a UI language ("en", "zh_CN", "ja", ...).
    static const char* localeOf(int languageId);

    // Any thread. The text a value sorts by: the sort tag when there is one, else the value
    // without a leading article of English or of the UI language ("The Beatles" gives
    // "Beatles"). Missing values give "".
    std::string sortText(const char* value, const char* sortTag = nullptr) const;
    // Any thread. A byte string whose memcmp order is the human order of the values:
    // compare keys of one language only. A missing value's key sorts after every other.
    std::string sortKey(const char* value, const char* sortTag = nullptr) const;
    // Any thread. <0, 0, >0 as a sorts before, with, after b (keys compared).
    int compare(const char* a, const char* b) const;

    // Any thread. A copy of the UI language's collator for the caller to own (the letter
    // index is built over it), or null when there is none.
    U_ICU_NAMESPACE::Collator* copyCollator() const;

private:
    const U_ICU_NAMESPACE::Collator* collator() const;

    std::atomic<int> mLanguage{0};
    // One per language, made on first use and kept: keys made by one stay valid while the
    // language is unchanged, and readers never see one go.
    mutable std::atomic<U_ICU_NAMESPACE::Collator*> mCollators[kLanguages] = {};
    mutable Mutex mMakeLock;
};

// The one collation.
extern Collation gCollation;

}  // namespace tavro
