#include "library/Collation.h"

#include <string.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "runtime/Log.h"

namespace tavro {

Collation gCollation;

namespace {

// By UI language id; the resource file's column order.
const char* const kLocales[Collation::kLanguages] = {
    "en", "zh_CN", "zh_TW", "ja", "ko", "th", "ru", "es", "pt", "fr", "de", "nl", "sv", "it"};

// Leading articles of the Latin-script UI languages; English ones count in every language,
// a collection being mostly English. An entry ending in an apostrophe is elided and needs
// no blank after it.
const char* const kEnglishArticles[] = {"the", "a", "an", nullptr};
const char* const kArticles[Collation::kLanguages][10] = {
    {nullptr},                                                        // en (above)
    {nullptr},                                                        // zh_CN
    {nullptr},                                                        // zh_TW
    {nullptr},                                                        // ja
    {nullptr},                                                        // ko
    {nullptr},                                                        // th
    {nullptr},                                                        // ru
    {"el", "la", "los", "las", nullptr},                              // es
    {"o", "os", "as", nullptr},                                       // pt ("a" is English's)
    {"le", "la", "les", "l'", nullptr},                               // fr
    {"der", "die", "das", nullptr},                                   // de
    {"de", "het", "'t", nullptr},                                     // nl
    {"en", "ett", nullptr},                                           // sv
    {"il", "lo", "la", "i", "gli", "le", "l'", "un", "una", nullptr}  // it
};

bool isMissing(const char* text) {
    return text == nullptr || text[0] == '\0' || strcmp(text, "(null)") == 0;
}

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Bytes of text after the article, when text begins with it followed by a blank (or,
// for an elided one, by anything) and something is left; else 0.
size_t articleLength(const char* text, const char* article) {
    size_t n = strlen(article);
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\0' || lowered(text[i]) != article[i]) return 0;
    bool elided = article[n - 1] == '\'';
    if (!elided) {
        if (text[n] != ' ') return 0;
        ++n;
        while (text[n] == ' ') ++n;
    }
    return text[n] != '\0' ? n : 0;
}

size_t leadingArticle(const char* text, int language) {
    for (const char* const* a = kEnglishArticles; *a != nullptr; ++a)
        if (size_t n = articleLength(text, *a)) return n;
    if (language < 0 || language >= Collation::kLanguages) return 0;
    for (const char* const* a = kArticles[language]; *a != nullptr; ++a)
        if (size_t n = articleLength(text, *a)) return n;
    return 0;
}

// First byte of every key: present values, then missing ones.
const char kPresent = 1;
const char kMissingKey = 2;

}  // namespace

Collation::~Collation() {
    for (auto& c : mCollators) delete c.exchange(nullptr);
}

const char* Collation::localeOf(int languageId) {
    return languageId >= 0 && languageId < kLanguages ? kLocales[languageId] : kLocales[0];
}

void Collation::setLanguage(int languageId) {
    mLanguage = languageId >= 0 && languageId < kLanguages ? languageId : 0;
}

const U_ICU_NAMESPACE::Collator* Collation::collator() const {
    const int language = mLanguage.load();
    U_ICU_NAMESPACE::Collator* c = mCollators[language].load();
    if (c != nullptr) return c;
    MutexGuard guard(mMakeLock);
    c = mCollators[language].load();
    if (c != nullptr) return c;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<U_ICU_NAMESPACE::Collator> made(U_ICU_NAMESPACE::Collator::createInstance(
        U_ICU_NAMESPACE::Locale(kLocales[language]), status));
    if (U_FAILURE(status) || made == nullptr) {
        LOG_ERROR("no collator for %s: %s", kLocales[language], u_errorName(status));
        return nullptr;
    }
    // Chapter 2 before Chapter 10.
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) LOG_ERROR("numeric order refused for %s", kLocales[language]);
    c = made.release();
    mCollators[language].store(c);
    return c;
}

std::string Collation::sortText(const char* value, const char* sortTag) const {
    if (!isMissing(sortTag)) return sortTag;
    if (isMissing(value)) return std::string();
    return std::string(value + leadingArticle(value, mLanguage.load()));
}

std::string Collation::sortKey(const char* value, const char* sortTag) const {
    if (isMissing(value) && isMissing(sortTag)) return std::string(1, kMissingKey);
    std::string text = sortText(value, sortTag);
    const U_ICU_NAMESPACE::Collator* c = collator();
    std::string key(1, kPresent);
    if (c == nullptr) return key + text;
    U_ICU_NAMESPACE::UnicodeString u = U_ICU_NAMESPACE::UnicodeString::fromUTF8(text);
    uint8_t buffer[512];
    int32_t need = c->getSortKey(u, buffer, int32_t(sizeof buffer));
    if (need <= 0) return key;
    if (need <= int32_t(sizeof buffer)) {
        // The key ends in a NUL of its own, left out so keys concatenate and compare.
        key.append(reinterpret_cast<const char*>(buffer), size_t(need - 1));
        return key;
    }
    std::vector<uint8_t> big(static_cast<size_t>(need));
    c->getSortKey(u, big.data(), need);
    key.append(reinterpret_cast<const char*>(big.data()), size_t(need - 1));
    return key;
}

U_ICU_NAMESPACE::Collator* Collation::copyCollator() const {
    const U_ICU_NAMESPACE::Collator* c = collator();
    return c != nullptr ? c->clone() : nullptr;
}

int Collation::compare(const char* a, const char* b) const {
    std::string ka = sortKey(a), kb = sortKey(b);
    return ka.compare(kb);
}

}  // namespace tavro
