// The 8-bit twin of StringBase, used for exception messages and the EXPRESS and STEP text: bytes
// in one exact, terminated buffer. 8-bit text is copied unchanged; UTF-16 text is narrowed
// through a code page.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringCore.h"

#include <cstdint>

namespace ko::xel {

class StringBase;
class NarrowString;
extern template class StringCore<char, NarrowString>;

class MIVOSR_API NarrowString final : public StringCore<char, NarrowString> {
    using Core = StringCore<char, NarrowString>;
    friend Core;

public:
    using Core::Core;
    using Core::operator=;

    NarrowString() = default;

    // Narrowed with "US-ASCII": ASCII text passes unchanged, anything else becomes "?".
    explicit NarrowString(const StringBase& s);
    // UTF-16 text narrowed with the ANSI code page; null counts as empty.
    explicit NarrowString(const char16_t* text);
    NarrowString(const char16_t* first, const char16_t* last);
    NarrowString(const char16_t* buffer, std::uint32_t count);

    // UTF-16 text narrowed with the named code page ("" ANSI, "US-ASCII", "cp932"); an unknown
    // name throws InvalidLocale.
    static NarrowString FromCodePage(const char16_t* first, const char16_t* last,
                                     const char* codePage);

    // Replaces the text by UTF-16 text narrowed with the ANSI code page; null counts as empty.
    NarrowString& Assign(const char16_t* text);
    NarrowString& operator=(const char16_t* text) { return Assign(text); }
    using Core::Assign;

    // The string record (foundation/Utf8ToWide.cpp): 4 bytes little-endian n = length + 1, the
    // bytes and a terminator; otherwise as StringBase::Serialize. SerializedSize answers
    // 0xFFFFFFFF when the record cannot be counted in 32 bits.
    std::uint32_t SerializedSize() const;
    void Serialize(char*& cursor, const char* end) const;
    void Deserialize(const char*& cursor, const char* end);
};

// The C string followed by the string, and the other way round; null counts as empty.
inline NarrowString Concat(const char* a, const NarrowString& b) {
    return NarrowString::Concat(a, b);
}
inline NarrowString Concat(const NarrowString& a, const char* b) {
    return a.Concat(b);
}

} // namespace ko::xel
