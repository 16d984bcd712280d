// Comparison of UTF-16 and 8-bit text, by code units and without regard to letter case. The
// case-insensitive order is that of the user's collation locale with letter case alone ignored:
// each code point is simple-case-folded (I and İ the Turkic way under tr and az), then one ICU
// collator at tertiary strength, opened on first use and kept, compares the folded texts, so
// accents, width, kana type, ligatures and superscripts still count. Every name map of the system
// is ordered by it, so a comparison never reports "equal" just because it failed: when no
// collator can be opened or a call fails, the simple-case-folded code points decide instead,
// equal exactly where the collator is.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

namespace ko::xel::osdep {

// Case-insensitive comparison under the collation locale: -1, 0 or 1. Null counts as empty.
MIVOSR_API int CompareNoCase(const char16_t* a, const char16_t* b) noexcept;
MIVOSR_API int CompareNoCase(const char16_t* first1, const char16_t* last1, const char16_t* first2,
                             const char16_t* last2) noexcept;

// Code-unit order of terminated strings: -1, 0 or 1. Null counts as empty.
MIVOSR_API int Compare(const char16_t* a, const char16_t* b) noexcept;
// Code-unit order of ranges: the first differing unit decides (negative when the first range's
// unit is smaller); when one range is a prefix of the other, the answer is the difference of the
// lengths, so the shorter is less.
MIVOSR_API int Compare(const char16_t* first1, const char16_t* last1, const char16_t* first2,
                       const char16_t* last2) noexcept;

// The 8-bit forms: CompareNoCase widens both texts through the ANSI code page first (and so may
// throw what AnsiToWide throws); Compare orders bytes as unsigned numbers.
MIVOSR_API int CompareNoCase(const char* a, const char* b);
MIVOSR_API int CompareNoCase(const char* first1, const char* last1, const char* first2,
                             const char* last2);
MIVOSR_API int Compare(const char* a, const char* b) noexcept;
MIVOSR_API int Compare(const char* first1, const char* last1, const char* first2,
                       const char* last2) noexcept;

// Order by the C library's lower-case mapping in the "C" locale: A to Z count as a to z, every
// other unit (byte) as its own unsigned value; no locale or collator is consulted. The forms of
// terminated texts answer -1, 0 or 1; the range forms answer as the range form of Compare.
// Null counts as empty.
MIVOSR_API int CompareLowerCase(const char16_t* a, const char16_t* b) noexcept;
MIVOSR_API int CompareLowerCase(const char16_t* first1, const char16_t* last1,
                                const char16_t* first2, const char16_t* last2) noexcept;
MIVOSR_API int CompareLowerCase(const char* a, const char* b) noexcept;
MIVOSR_API int CompareLowerCase(const char* first1, const char* last1, const char* first2,
                                const char* last2) noexcept;

// Pins the collation locale ("root", "sv_SE", "tr_TR"); null goes back to the environment:
// the first non-empty of LC_ALL, LC_COLLATE and LANG. Either way a codeset (".UTF-8") and a
// modifier ("@euro") are dropped, and an empty name, "C" and "POSIX" (also "C.UTF-8") mean
// "root". The collator is reopened on the next comparison.
MIVOSR_API void SetCollationLocale(const char* localeId) noexcept;

// The collation locale in use, as resolved by the rules above ("root", "sv_SE").
MIVOSR_API const char* CollationLocale() noexcept;

} // namespace ko::xel::osdep
