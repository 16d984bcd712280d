/*
 * Turns UTF-16 text into 8-bit strings: each input form becomes a [first, last) range, passes
 * through Narrowed, and reaches the StringCore constructor that takes over the converted buffer.
 */
#include "foundation/NarrowString.h"

#include "foundation/ConvertText.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/WideToAnsi.h"

#include <string>

namespace ko::xel {

namespace {

// UTF-16 text narrowed through codePage; an empty text never reaches the converter.
ConvertedText_<char> Narrowed(const char16_t* first, const char16_t* last, const char* codePage) {
    return ConvertText_<char, char16_t>(first, last, codePage, &osdep::WideToAnsi);
}

// Null stays null, so the range it forms is empty and ConvertText_ returns before calling the
// converter.
const char16_t* EndOf(const char16_t* text) {
    return text ? text + std::char_traits<char16_t>::length(text) : text;
}

} // namespace

NarrowString::NarrowString(const StringBase& s)
    : Core(Narrowed(s.CStr(), s.CStr() + s.Size(), "US-ASCII")) {}

NarrowString::NarrowString(const char16_t* text) : Core(Narrowed(text, EndOf(text), "")) {}

NarrowString::NarrowString(const char16_t* first, const char16_t* last)
    : Core(Narrowed(first, last, "")) {}

NarrowString::NarrowString(const char16_t* buffer, std::uint32_t count)
    : Core(Narrowed(buffer, buffer + count, "")) {}

NarrowString NarrowString::FromCodePage(const char16_t* first, const char16_t* last,
                                        const char* codePage) {
    return NarrowString(Narrowed(first, last, codePage));
}

// Narrowing finishes in a temporary, so a throw leaves the old text in place; after the swap the
// temporary frees it.
NarrowString& NarrowString::Assign(const char16_t* text) {
    NarrowString narrowed(text);
    Swap(narrowed);
    return *this;
}

} // namespace ko::xel
