/*
 * Turns 8-bit text into UTF-16 strings: each input form becomes a [first, last) range, which
 * Widened converts into a buffer that the StringCore constructor then adopts.
 */
#include "foundation/StringBase.h"

#include "foundation/ConvertText.h"
#include "foundation/osdep/AnsiToWide.h"

#include <cstring>

namespace ko::xel {

namespace {

// 8-bit text widened through codePage; an empty text never reaches the converter.
ConvertedText_<char16_t> Widened(const char* first, const char* last, const char* codePage) {
    return ConvertText_<char16_t, char>(first, last, codePage, &osdep::AnsiToWide);
}

// Null stays null and so forms an empty range.
const char* EndOf(const char* text) {
    return text ? text + std::strlen(text) : text;
}

} // namespace

StringBase::StringBase(const char* text) : Core(Widened(text, EndOf(text), "")) {}

StringBase::StringBase(const char* first, const char* last) : Core(Widened(first, last, "")) {}

StringBase::StringBase(const char* buffer, std::uint32_t count)
    : Core(Widened(buffer, buffer + count, "")) {}

StringBase StringBase::FromCodePage(const char* first, const char* last, const char* codePage) {
    return StringBase(Widened(first, last, codePage));
}

// The swap comes last, so a failed conversion leaves the old text unchanged.
StringBase& StringBase::Assign(const char* text) {
    StringBase widened(text);
    Swap(widened);
    return *this;
}

} // namespace ko::xel
