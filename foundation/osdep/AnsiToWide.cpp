/*
 * Thin entry points that bring their input to a [first, last) range and pass it to the shared
 * conversion templates, whose buffer they return unchanged.
 */
#include "foundation/osdep/AnsiToWide.h"

#include "foundation/osdep/CodePageConversion.h"

#include <cstring>

namespace ko::xel::osdep {

char16_t* AnsiToWide(const char* first, const char* last, const char* codePage, char16_t** outFirst,
                     char16_t** outLast) {
    return ConvertCodePage(first, last, codePage, outFirst, outLast);
}

char16_t* AnsiToWide(const char* text, std::uint32_t maxBytes, const char* codePage,
                     char16_t** outFirst, char16_t** outLast) {
    // strnlen must not be given null, so null yields the empty range [null, null); without a NUL
    // byte the range ends at maxBytes.
    const char* last = text ? text + strnlen(text, maxBytes) : text;
    return ConvertCodePage(text, last, codePage, outFirst, outLast);
}

char16_t* AnsiToWide(const char* first, const char* last, const char* codePage) {
    // The template arguments are spelled out because nullptr gives the compiler no type to deduce
    // them from.
    return ConvertCodePage<char, char16_t>(first, last, codePage, nullptr, nullptr);
}

char16_t* AnsiToWideSimple(const char* first, const char* last, const char* codePage,
                           char16_t** outFirst, char16_t** outLast) {
    return ConvertUnitByUnit(first, last, codePage, outFirst, outLast);
}

} // namespace ko::xel::osdep
