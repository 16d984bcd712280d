/*
 * String helpers that leave their input alone and return a new string. GetToken and Trim narrow a
 * pair of pointers into the source text and copy that range at the end, while the others copy
 * first and edit the copy.
 */
#include "values/StringUtilities.h"

#include <algorithm>

using ko::xel::StringBase;

namespace {

constexpr char16_t kBlank = u' ';
constexpr std::int32_t kTrimLeading = 1;
constexpr std::int32_t kTrimTrailing = 2;

const char16_t* SkipLeadingBlanks(const char16_t* first, const char16_t* last) {
    while (first != last && *first == kBlank)
        ++first;
    return first;
}

const char16_t* SkipTrailingBlanks(const char16_t* first, const char16_t* last) {
    while (last != first && last[-1] == kBlank)
        --last;
    return last;
}

// A copy of text with every code unit passed through map.
template <class Map> StringBase MapUnits(const StringBase& text, Map map) {
    StringBase result(text);
    for (std::uint32_t i = 0; i < result.Size(); ++i)
        *result.At(i) = map(*result.At(i));
    return result;
}

} // namespace

StringBase GetToken(const StringBase& text, char16_t separator, std::int32_t n, std::int32_t trim) {
    const char16_t* first = text.CStr();
    const char16_t* const end = first + text.Size();
    // With text "a; b ;c", separator ';' and n = 1, one skip puts first after the first ';' and
    // the token is " b ", or "b" when trimmed. A negative n acts as 0.
    for (std::int32_t skipped = 0; skipped < n; ++skipped) {
        first = std::find(first, end, separator);
        // Too few separators give an empty string, just as an empty token does.
        if (first == end)
            return StringBase();
        ++first;
    }
    const char16_t* last = std::find(first, end, separator);
    if (trim != 0) {
        // In a token of blanks only, last moves back to first, so the leading pass stops at once.
        last = SkipTrailingBlanks(first, last);
        first = SkipLeadingBlanks(first, last);
    }
    return StringBase(first, last);
}

StringBase BlankEx(const StringBase& text) {
    StringBase result(text);
    char16_t* const first = result.At(0);
    char16_t* const kept = std::remove(first, first + result.Size(), kBlank);
    // std::remove only moves the kept units forward, so the leftover tail must be cut: "a b c"
    // shrinks from 5 units to 3.
    result.Resize(static_cast<std::uint32_t>(kept - first), kBlank);
    return result;
}

StringBase MakeLower(const StringBase& text) {
    return MapUnits(text, [](char16_t c) -> char16_t {
        // Only A to Z change; accented letters pass through.
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    });
}

StringBase MakeUpper(const StringBase& text) {
    return MapUnits(text, [](char16_t c) -> char16_t {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    });
}

StringBase Trim(const StringBase& text, std::int32_t type) {
    const char16_t* first = text.CStr();
    const char16_t* last = first + text.Size();
    // The codes are not flags to combine: 3 gives an empty string.
    if (type == kTrimLeading)
        first = SkipLeadingBlanks(first, last);
    else if (type == kTrimTrailing)
        last = SkipTrailingBlanks(first, last);
    else
        return StringBase();
    return StringBase(first, last);
}
