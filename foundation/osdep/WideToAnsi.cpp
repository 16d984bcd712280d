/*
 * Reduces each input form to a [first, last) range and hands it to a shared converter, whose
 * buffer goes back to the caller untouched.
 */
#include "foundation/osdep/WideToAnsi.h"

#include "foundation/osdep/CodePageConversion.h"

#include <string>

namespace ko::xel::osdep {

char* WideToAnsi(const char16_t* first, const char16_t* last, const char* codePage, char** outFirst,
                 char** outLast) {
    return ConvertCodePage(first, last, codePage, outFirst, outLast);
}

char* WideToAnsi(const char16_t* text, const char* codePage, char** outFirst, char** outLast) {
    // Null never reaches length, which would dereference it; both ends stay null, an empty range.
    const char16_t* last = text ? text + std::char_traits<char16_t>::length(text) : text;
    return ConvertCodePage(text, last, codePage, outFirst, outLast);
}

char* WideToAnsi(const char16_t* first, const char16_t* last, const char* codePage) {
    // Types are spelled out because a bare nullptr gives template deduction no character type for
    // the result.
    return ConvertCodePage<char16_t, char>(first, last, codePage, nullptr, nullptr);
}

char* WideToAnsi(const char16_t* text, const char* codePage) {
    return WideToAnsi(text, codePage, nullptr, nullptr);
}

char* WideToAnsiSimple(const char16_t* first, const char16_t* last, const char* codePage,
                       char** outFirst, char** outLast) {
    return ConvertUnitByUnit(first, last, codePage, outFirst, outLast);
}

} // namespace ko::xel::osdep
