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
#include <functional>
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
    // Turkish and Azerbaijani fold I to dotless ı and İ to i.
    std::uint32_t foldOptions = U_FOLD_CASE_DEFAULT;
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

// The first non-empty of LC_ALL, LC_COLLATE and LANG, as the C library chooses it.
const char* EnvironmentLocale() noexcept {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return nullptr;
}

// Whether the locale's language is Turkish or Azerbaijani, whose case folding differs for I.
bool HasTurkicFolding(std::string_view locale) noexcept {
    const std::string_view language = locale.substr(0, locale.find_first_of("_-"));
    return language == "tr" || language == "az";
}

// Stores the collation locale for a POSIX locale name language_TERRITORY.codeset@modifier:
// codeset and modifier are dropped; empty, C and POSIX mean the root locale. (ICU itself would
// take C for en_US_POSIX, where "abc" and "ABC" differ.)
void StoreLocale(const char* name) noexcept {
    const std::size_t length = name ? std::strcspn(name, ".@") : 0;
    const std::string_view base(name, length);
    if (base.empty() || base == "C" || base == "POSIX" || length >= sizeof state.locale) {
        std::strcpy(state.locale, "root");
    } else {
        std::memcpy(state.locale, name, length);
        state.locale[length] = '\0';
    }
    state.foldOptions =
        HasTurkicFolding(state.locale) ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    state.localeKnown = true;
}

void EnsureLocale() noexcept {
    if (!state.localeKnown)
        StoreLocale(EnvironmentLocale());
}

void OpenCollator() noexcept {
    state.openTried = true;
    if (state.fault == CollatorFault::OpenFails)
        return;
    EnsureLocale();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(state.locale, &status);
    if (U_FAILURE(status))
        return;
    // The texts arrive case-folded, so tertiary strength ignores letter case alone: accents,
    // width, kana type, ligatures and superscripts still count.
    ucol_setStrength(collator, UCOL_TERTIARY);
    state.collator = icu::Collator::fromUCollator(collator);
}

// A to Z become a to z, every other code stays: the C library's lower-case mapping in the "C"
// locale, and the case folding of ASCII outside the Turkic folding.
constexpr std::uint32_t LowerAscii(std::uint32_t code) noexcept {
    return code - 'A' < 26u ? code + ('a' - 'A') : code;
}

// The simple case folding of one code point. ASCII letters fold by hand, except I under the
// Turkic folding.
UChar32 FoldCodePoint(UChar32 c, std::uint32_t options) noexcept {
    if (c < 0x80 && (c != u'I' || options == U_FOLD_CASE_DEFAULT))
        return static_cast<UChar32>(LowerAscii(static_cast<std::uint32_t>(c)));
    return u_foldCase(c, options);
}

// Lexicographic order of the simple case foldings of the code points: equal exactly when the
// texts differ only in letter case, and a strict weak order like the collator's.
int CompareFolded(const char16_t* a, std::size_t aCount, const char16_t* b,
                  std::size_t bCount) noexcept {
    EnsureLocale();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < aCount && j < bCount) {
        UChar32 ca;
        UChar32 cb;
        U16_NEXT(a, i, aCount, ca);
        U16_NEXT(b, j, bCount, cb);
        ca = FoldCodePoint(ca, state.foldOptions);
        cb = FoldCodePoint(cb, state.foldOptions);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < aCount)
        return 1;
    return j < bCount ? -1 : 0;
}

// The simple case folding of a text, in a stack buffer for names up to kStackUnits units and on
// the heap beyond. Simple case folding keeps every code point's length in UTF-16, so the folded
// text has as many units as the original.
class FoldedText {
public:
    FoldedText(const char16_t* text, std::size_t count, std::uint32_t options) noexcept {
        if (count > kStackUnits) {
            heap_ = static_cast<char16_t*>(MemAllocPlain(count * sizeof(char16_t)));
            if (!heap_)
                return;
        }
        char16_t* out = Data();
        const char16_t asciiLimit = options == U_FOLD_CASE_DEFAULT ? 0x80 : u'I';
        std::size_t i = 0;
        while (i < count) {
            const char16_t unit = text[i];
            if (unit < asciiLimit) { // the common case, without a code-point step
                out[i++] = static_cast<char16_t>(LowerAscii(unit));
                continue;
            }
            const std::size_t start = i;
            UChar32 c;
            U16_NEXT(text, i, count, c);
            c = FoldCodePoint(c, options);
            std::size_t at = start;
            U16_APPEND_UNSAFE(out, at, c);
        }
        folded_ = true;
    }
    FoldedText(const FoldedText&) = delete;
    FoldedText& operator=(const FoldedText&) = delete;
    ~FoldedText() {
        if (heap_) // short names, the common case, skip the call
            MemFree(heap_);
    }

    // False when the heap buffer could not be had.
    bool Folded() const noexcept { return folded_; }
    const char16_t* Data() const noexcept { return heap_ ? heap_ : stack_; }
    char16_t* Data() noexcept { return heap_ ? heap_ : stack_; }

private:
    static constexpr std::size_t kStackUnits = 256;

    char16_t stack_[kStackUnits];
    char16_t* heap_ = nullptr;
    bool folded_ = false;
};

template <class Unit> std::size_t RangeLength(const Unit* first, const Unit* last) noexcept {
    return last > first ? static_cast<std::size_t>(last - first) : 0;
}

template <class Unit> std::size_t TextLength(const Unit* text) noexcept {
    return text ? std::char_traits<Unit>::length(text) : 0;
}

// Code-unit order as the range form of Compare answers it, a difference: of the first differing
// units (each as map gives it; Unit is unsigned for bytes), else of the lengths (kept within
// int).
template <class Unit, class Map = std::identity>
int UnitDifference(const Unit* a, std::size_t aCount, const Unit* b, std::size_t bCount,
                   Map map = {}) noexcept {
    const std::size_t n = aCount < bCount ? aCount : bCount;
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = map(a[i]);
        const int cb = map(b[i]);
        if (ca != cb)
            return ca - cb;
    }
    constexpr std::size_t kMaxDifference = INT_MAX;
    if (aCount >= bCount)
        return static_cast<int>(std::min(aCount - bCount, kMaxDifference));
    return -static_cast<int>(std::min(bCount - aCount, kMaxDifference));
}

// -1, 0 or 1 for a difference.
int Sign(int value) noexcept {
    return (value > 0) - (value < 0);
}

// The lower-case mapping of the C library in the "C" locale, for UnitDifference.
struct LowerInCLocale {
    int operator()(std::uint32_t unit) const noexcept { return static_cast<int>(LowerAscii(unit)); }
};

const unsigned char* Bytes(const char* text) noexcept {
    return reinterpret_cast<const unsigned char*>(text);
}

// Asks the collator about the case-folded texts; false when there is none, a folded text finds
// no room or the call fails.
bool Collate(const char16_t* a, std::size_t aCount, const char16_t* b, std::size_t bCount,
             int& result) noexcept {
    if (!state.openTried)
        OpenCollator();
    if (!state.collator)
        return false;
    const FoldedText foldedA(a, aCount, state.foldOptions);
    const FoldedText foldedB(b, bCount, state.foldOptions);
    if (!foldedA.Folded() || !foldedB.Folded())
        return false;
    // Texts equal once folded are equal; only the others need the collator.
    if (aCount == bCount &&
        std::char_traits<char16_t>::compare(foldedA.Data(), foldedB.Data(), aCount) == 0) {
        result = 0;
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    result = state.collator->compare(foldedA.Data(), static_cast<std::int32_t>(aCount),
                                     foldedB.Data(), static_cast<std::int32_t>(bCount), status);
    // The collator ties texts that differ in more than letter case (ignorable controls, for
    // one); their folded code units decide, so equal means what it means in the fallback.
    if (result == 0)
        result = Sign(UnitDifference(foldedA.Data(), aCount, foldedB.Data(), bCount));
    return U_SUCCESS(status) && state.fault != CollatorFault::CallFails;
}

int CompareNoCaseCounted(const char16_t* a, std::size_t aCount, const char16_t* b,
                         std::size_t bCount) noexcept {
    // ICU refuses a null text even when it is empty, and takes at most INT32_MAX units.
    a = a ? a : u"";
    b = b ? b : u"";
    constexpr std::size_t kMaxCount = INT32_MAX;
    int result;
    if (aCount <= kMaxCount && bCount <= kMaxCount && Collate(a, aCount, b, bCount, result))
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
    return CompareNoCaseCounted(a, TextLength(a), b, TextLength(b));
}

int CompareNoCase(const char16_t* first1, const char16_t* last1, const char16_t* first2,
                  const char16_t* last2) noexcept {
    return CompareNoCaseCounted(first1, RangeLength(first1, last1), first2,
                                RangeLength(first2, last2));
}

int Compare(const char16_t* a, const char16_t* b) noexcept {
    return Sign(UnitDifference(a, TextLength(a), b, TextLength(b)));
}

int Compare(const char16_t* first1, const char16_t* last1, const char16_t* first2,
            const char16_t* last2) noexcept {
    return UnitDifference(first1, RangeLength(first1, last1), first2, RangeLength(first2, last2));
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
    return UnitDifference(Bytes(first1), RangeLength(first1, last1), Bytes(first2),
                          RangeLength(first2, last2));
}

int CompareLowerCase(const char16_t* a, const char16_t* b) noexcept {
    return Sign(CompareLowerCase(a, a + TextLength(a), b, b + TextLength(b)));
}

int CompareLowerCase(const char16_t* first1, const char16_t* last1, const char16_t* first2,
                     const char16_t* last2) noexcept {
    return UnitDifference(first1, RangeLength(first1, last1), first2, RangeLength(first2, last2),
                          LowerInCLocale());
}

int CompareLowerCase(const char* a, const char* b) noexcept {
    return Sign(CompareLowerCase(a, a + TextLength(a), b, b + TextLength(b)));
}

int CompareLowerCase(const char* first1, const char* last1, const char* first2,
                     const char* last2) noexcept {
    return UnitDifference(Bytes(first1), RangeLength(first1, last1), Bytes(first2),
                          RangeLength(first2, last2), LowerInCLocale());
}

void SetCollationLocale(const char* localeId) noexcept {
    CloseCollator();
    if (localeId)
        StoreLocale(localeId);
    else
        state.localeKnown = false;
}

const char* CollationLocale() noexcept {
    EnsureLocale();
    return state.locale;
}

void SetCollatorFault(CollatorFault fault) noexcept {
    CloseCollator();
    state.fault = fault;
}

} // namespace ko::xel::osdep
