// The text type of the whole system: UTF-16 code units (char16_t) in one exact, terminated
// buffer. Surrogate pairs are stored as two units and never checked or combined. 8-bit text is
// widened through a code page (the ANSI one unless a code page is named).
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringCore.h"

#include <cstdint>

namespace ko::xel {

class StringBase;
extern template class StringCore<char16_t, StringBase>;

class MIVOSR_API StringBase final : public StringCore<char16_t, StringBase> {
    using Core = StringCore<char16_t, StringBase>;
    friend Core;

public:
    using Core::Core;
    using Core::operator=;

    StringBase() = default;

    // 8-bit text widened from the ANSI code page; null counts as empty.
    StringBase(const char* text);
    StringBase(const char* first, const char* last);
    StringBase(const char* buffer, std::uint32_t count);

    // 8-bit text widened from the named code page ("" ANSI, "US-ASCII", "cp932"); an unknown
    // name throws InvalidLocale.
    static StringBase FromCodePage(const char* first, const char* last, const char* codePage);

    // Replaces the text by 8-bit text widened from the ANSI code page; null counts as empty.
    StringBase& Assign(const char* text);
    StringBase& operator=(const char* text) { return Assign(text); }
    using Core::Assign;

    // The string record (foundation/Utf8ToWide.cpp): 4 bytes little-endian n, then n bytes of
    // UTF-8. Serialize writes it at cursor and advances cursor (BufferOverflow when it does not
    // fit before end); Deserialize reads one (DeserializationError, InvalidSequence). On a
    // throw the cursor stays where it was.
    std::uint32_t SerializedSize() const;
    void Serialize(char*& cursor, const char* end) const;
    void Deserialize(const char*& cursor, const char* end);
};

// The C string followed by the string, and the other way round; null counts as empty.
inline StringBase Concat(const char16_t* a, const StringBase& b) {
    return StringBase::Concat(a, b);
}
inline StringBase Concat(const StringBase& a, const char16_t* b) {
    return a.Concat(b);
}

} // namespace ko::xel
