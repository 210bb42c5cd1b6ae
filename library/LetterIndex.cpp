/*
 * Builds, for each UI language, an ICU alphabetic index over the collator the lists sort with, and
 * flattens its buckets into the letters of a rail. index() makes an entry on first use and
 * publishes it through an atomic pointer; count, label and letterOf go through it. They follow
 * gCollation's language at the time of each call, so a number from letterOf matches label only
 * while the language stays the same.
 */
#include "library/LetterIndex.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Collation.h"
#include "runtime/Log.h"

namespace tavro {

LetterIndex gLetterIndex;

struct LetterIndex::Index {
    // Null when ICU could not build the index; labels is then empty too and letterOf answers 0.
    std::unique_ptr<U_ICU_NAMESPACE::AlphabeticIndex::ImmutableIndex> icu;
    // Rail letter of each of ICU's buckets, and the rail's letters.
    std::vector<int> letterOfBucket;
    std::vector<std::u32string> labels;
};

namespace {

// Languages whose alphabet is not Latin: the Latin letters join theirs.
bool otherScript(int language) {
    static const bool kOther[LetterIndex::kLanguages] = {false, false, false, true,  true,
                                                         true,  true,  false, false, false,
                                                         false, false, false, false};
    return language >= 0 && language < LetterIndex::kLanguages && kOther[language];
}

// Walks code points, not UTF-16 units: a character outside the basic plane takes two units, so i
// advances by one or two.
std::u32string toUtf32(const U_ICU_NAMESPACE::UnicodeString& s) {
    std::u32string out;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        out.push_back(char32_t(c));
        i += U16_LENGTH(c);
    }
    return out;
}

}  // namespace

LetterIndex::~LetterIndex() {
    for (auto& i : mIndexes) delete i.exchange(nullptr);
}

// The first load needs no lock once an index exists; the second, under mMakeLock, catches one
// another thread made meanwhile. An index lives until the destructor, so callers may go on using
// the pointer without the lock. A failed build is stored as well and is not tried again.
const LetterIndex::Index* LetterIndex::index() const {
    int language = gCollation.language();
    if (language < 0 || language >= kLanguages) language = 0;
    Index* made = mIndexes[language].load();
    if (made != nullptr) return made;
    MutexGuard guard(mMakeLock);
    made = mIndexes[language].load();
    if (made != nullptr) return made;
    std::unique_ptr<Index> index(new Index);
    UErrorCode status = U_ZERO_ERROR;
    U_ICU_NAMESPACE::Collator* collator = gCollation.copyCollator();
    auto* rules = dynamic_cast<U_ICU_NAMESPACE::RuleBasedCollator*>(collator);
    std::unique_ptr<U_ICU_NAMESPACE::AlphabeticIndex> builder;
    if (rules != nullptr) {
        builder.reset(new U_ICU_NAMESPACE::AlphabeticIndex(rules, status));  // adopts it
    } else {
        // The builder adopts only the collator handed to it, so one of another kind is freed here.
        delete collator;
        builder.reset(new U_ICU_NAMESPACE::AlphabeticIndex(
            U_ICU_NAMESPACE::Locale(Collation::localeOf(language)), status));
    }
    builder->addLabels(U_ICU_NAMESPACE::Locale(Collation::localeOf(language)), status);
    if (otherScript(language)) builder->addLabels(U_ICU_NAMESPACE::Locale::getEnglish(), status);
    if (U_SUCCESS(status)) index->icu.reset(builder->buildImmutableIndex(status));
    if (U_FAILURE(status) || index->icu == nullptr) {
        LOG_ERROR("no letter index for %s: %s", Collation::localeOf(language), u_errorName(status));
        index->icu.reset();
    } else {
        // '#' holds what comes before the first letter; what falls between scripts or
        // after the last joins the letter before it.
        index->labels.push_back(U"#");
        for (int32_t b = 0; b < index->icu->getBucketCount(); ++b) {
            const U_ICU_NAMESPACE::AlphabeticIndex::Bucket* bucket = index->icu->getBucket(b);
            if (bucket->getLabelType() == U_ALPHAINDEX_NORMAL) {
                index->labels.push_back(toUtf32(bucket->getLabel()));
            }
            // With the buckets underflow, A, B, overflow the labels are #, A, B, and this yields
            // 0, 1, 2, 2.
            index->letterOfBucket.push_back(int(index->labels.size()) - 1);
        }
    }
    made = index.release();
    mIndexes[language].store(made);
    return made;
}

int LetterIndex::count() const {
    return int(index()->labels.size());
}

void LetterIndex::label(int i, wchar_t out[kLabelMax]) const {
    out[0] = 0;
    const Index* x = index();
    if (i < 0 || i >= int(x->labels.size())) return;
    const std::u32string& l = x->labels[size_t(i)];
    size_t n = 0;
    // At most three characters are copied, which leaves room for the terminator.
    for (; n < l.size() && n + 1 < size_t(kLabelMax); ++n) out[n] = wchar_t(l[n]);
    out[n] = 0;
}

int LetterIndex::letterOf(const char* value, const char* sortTag) const {
    const Index* x = index();
    if (x->icu == nullptr) return 0;
    const std::string text = gCollation.sortText(value, sortTag);
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t b = x->icu->getBucketIndex(U_ICU_NAMESPACE::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status) || b < 0 || b >= int32_t(x->letterOfBucket.size())) return 0;
    return x->letterOfBucket[size_t(b)];
}

}  // namespace tavro
