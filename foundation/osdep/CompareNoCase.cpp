#include "foundation/osdep/CompareNoCase.h"
#include "foundation/osdep/CollatorFault.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/AnsiToWide.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace ko::xel::osdep {

namespace {

// The process-wide collator and the locale it is opened for. Only trivially destructible members,
// so that a comparison made while other static objects are torn down finds valid state.
struct CollatorState {
    icu::Collator* collator = nullptr;
    bool openTried = false; // an open was tried for the current locale (and fault setting)
    bool localeKnown = false;
    char locale[ULOC_FULLNAME_CAPACITY] = "root";
    CollatorFault fault = CollatorFault::None;
};

constinit CollatorState state;

void CloseCollator() noexcept {
    ucol_close(state.collator ? state.collator->toUCollator() : nullptr);
    state.collator = nullptr;
    state.openTried = false;
}

// Closes the collator when the library is unloaded.
struct CollatorCloser {
    CollatorCloser() = default;
    CollatorCloser(const CollatorCloser&) = delete;
    CollatorCloser& operator=(const CollatorCloser&) = delete;
    ~CollatorCloser() { CloseCollator(); }
} collatorCloser;

// Stores the collation locale for a POSIX locale name language_TERRITORY.codeset@modifier:
// codeset and modifier are dropped; empty, C and POSIX mean the root locale. (ICU itself would
// take C for en_US_POSIX, where "abc" and "ABC" differ even at secondary strength.)
void StoreLocale(const char* name) noexcept {
    const std::size_t length = name ? std::strcspn(name, ".@") : 0;
    const std::string_view base(name, length);
    if (base.empty() || base == "C" || base == "POSIX" || length >= sizeof state.locale) {
        std::strcpy(state.locale, "root");
    } else {
        std::memcpy(state.locale, name, length);
        state.locale[length] = '\0';
    }
    state.localeKnown = true;
}

// The first non-empty of LC_ALL, LC_COLLATE and LANG, as the C library chooses it.
const char* EnvironmentLocale() noexcept {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return nullptr;
}

void OpenCollator() noexcept {
    state.openTried = true;
    if (state.fault == CollatorFault::OpenFails)
        return;
    if (!state.localeKnown)
        StoreLocale(EnvironmentLocale());
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(state.locale, &status);
    if (U_FAILURE(status))
        return;
    // Secondary strength: base letters and accents count, letter case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    state.collator = icu::Collator::fromUCollator(collator);
}

// Lexicographic order of the simple case foldings of the code points: equal exactly when the
// texts differ only in letter case, and a strict weak order like the collator's.
int CompareFolded(const char16_t* a, std::size_t aCount, const char16_t* b,
                  std::size_t bCount) noexcept {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < aCount && j < bCount) {
        UChar32 ca;
        UChar32 cb;
        U16_NEXT(a, i, aCount, ca);
        U16_NEXT(b, j, bCount, cb);
        ca = u_foldCase(ca, U_FOLD_CASE_DEFAULT);
        cb = u_foldCase(cb, U_FOLD_CASE_DEFAULT);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < aCount)
        return 1;
    return j < bCount ? -1 : 0;
}

template <class Unit> std::size_t RangeLength(const Unit* first, const Unit* last) noexcept {
    return last > first ? static_cast<std::size_t>(last - first) : 0;
}

template <class Unit> std::size_t TextLength(const Unit* text) noexcept {
    return text ? std::char_traits<Unit>::length(text) : 0;
}

// Code-unit order as the range form of Compare defines it; Unit is unsigned for bytes. When one
// text is a prefix of the other, the difference of the lengths decides (kept within int).
template <class Unit>
int CompareUnits(const Unit* a, std::size_t aCount, const Unit* b, std::size_t bCount) noexcept {
    const std::size_t n = aCount < bCount ? aCount : bCount;
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    constexpr std::size_t kMaxDifference = INT_MAX;
    if (aCount >= bCount)
        return static_cast<int>(std::min(aCount - bCount, kMaxDifference));
    return -static_cast<int>(std::min(bCount - aCount, kMaxDifference));
}

int Sign(int value) noexcept {
    return (value > 0) - (value < 0);
}

// Asks the collator; false when there is none or the call fails. A length of -1 means the text
// is terminated, which spares a scan for its end.
bool Collate(const char16_t* a, std::int32_t aLength, const char16_t* b, std::int32_t bLength,
             int& result) noexcept {
    if (!state.openTried)
        OpenCollator();
    if (!state.collator)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    result = state.collator->compare(a, aLength, b, bLength, status);
    return U_SUCCESS(status) && state.fault != CollatorFault::CallFails;
}

int CompareNoCaseCounted(const char16_t* a, std::size_t aCount, const char16_t* b,
                         std::size_t bCount) noexcept {
    // ICU refuses a null text even when it is empty, and takes at most INT32_MAX units.
    a = a ? a : u"";
    b = b ? b : u"";
    constexpr std::size_t kMaxCount = INT32_MAX;
    int result;
    if (aCount <= kMaxCount && bCount <= kMaxCount &&
        Collate(a, static_cast<std::int32_t>(aCount), b, static_cast<std::int32_t>(bCount), result))
        return result;
    return CompareFolded(a, aCount, b, bCount);
}

// The UTF-16 text of an 8-bit text in the ANSI code page, freed at the end of the scope.
class WidenedText {
public:
    WidenedText(const char* first, const char* last) {
        buffer_ = AnsiToWide(first, last, "", nullptr, &last_);
    }
    WidenedText(const WidenedText&) = delete;
    WidenedText& operator=(const WidenedText&) = delete;
    ~WidenedText() { MemFree(buffer_); }

    const char16_t* Data() const noexcept { return buffer_; }
    std::size_t Count() const noexcept { return static_cast<std::size_t>(last_ - buffer_); }

private:
    char16_t* buffer_ = nullptr;
    char16_t* last_ = nullptr;
};

} // namespace

int CompareNoCase(const char16_t* a, const char16_t* b) noexcept {
    a = a ? a : u"";
    b = b ? b : u"";
    int result;
    if (Collate(a, -1, b, -1, result))
        return result;
    return CompareFolded(a, TextLength(a), b, TextLength(b));
}

int CompareNoCase(const char16_t* first1, const char16_t* last1, const char16_t* first2,
                  const char16_t* last2) noexcept {
    return CompareNoCaseCounted(first1, RangeLength(first1, last1), first2,
                                RangeLength(first2, last2));
}

int Compare(const char16_t* a, const char16_t* b) noexcept {
    return Sign(CompareUnits(a, TextLength(a), b, TextLength(b)));
}

int Compare(const char16_t* first1, const char16_t* last1, const char16_t* first2,
            const char16_t* last2) noexcept {
    return CompareUnits(first1, RangeLength(first1, last1), first2, RangeLength(first2, last2));
}

int CompareNoCase(const char* a, const char* b) {
    return CompareNoCase(a, a + TextLength(a), b, b + TextLength(b));
}

int CompareNoCase(const char* first1, const char* last1, const char* first2, const char* last2) {
    const WidenedText a(first1, last1);
    const WidenedText b(first2, last2);
    return CompareNoCaseCounted(a.Data(), a.Count(), b.Data(), b.Count());
}

int Compare(const char* a, const char* b) noexcept {
    return Sign(Compare(a, a + TextLength(a), b, b + TextLength(b)));
}

int Compare(const char* first1, const char* last1, const char* first2, const char* last2) noexcept {
    return CompareUnits(reinterpret_cast<const unsigned char*>(first1), RangeLength(first1, last1),
                        reinterpret_cast<const unsigned char*>(first2), RangeLength(first2, last2));
}

void SetCollationLocale(const char* localeId) noexcept {
    CloseCollator();
    if (localeId)
        StoreLocale(localeId);
    else
        state.localeKnown = false;
}

const char* CollationLocale() noexcept {
    if (!state.localeKnown)
        StoreLocale(EnvironmentLocale());
    return state.locale;
}

void SetCollatorFault(CollatorFault fault) noexcept {
    CloseCollator();
    state.fault = fault;
}

} // namespace ko::xel::osdep
