// UTF-8 conversion of UTF-16 text, the encoding of the string records
// (StringBase::Serialize / NarrowString::Serialize). Each UTF-16 code unit is encoded by itself:
// below 0x80 one byte, below 0x800 two bytes, otherwise three, so a surrogate pair becomes two
// three-byte sequences. The decoder accepts exactly the sequences this encoder produces and
// throws ko::xel::exception::InvalidSequence for anything else.
//
// File-system paths use standard UTF-8 instead (foundation/osdep/NativePath.h).
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>
#include <memory>

namespace ko::xel {

// UTF-8 byte count of [first, last). When adding the next code unit would exceed maximum (or
// overflow 32 bits), the count reached before that unit.
MIVOSR_API std::uint32_t Utf8Length(const char16_t* first, const char16_t* last,
                                    std::uint32_t maximum);

// A new terminated byte buffer holding the UTF-8 form of [first, last); a null range gives an
// empty buffer.
MIVOSR_API std::unique_ptr<char[]> WideToUtf8(const char16_t* first, const char16_t* last);

// Number of UTF-16 code units that count bytes decode to; throws InvalidSequence like
// Utf8ToWide.
MIVOSR_API std::uint32_t Utf8UnitCount(const char* bytes, std::uint32_t count);

// A new terminated UTF-16 buffer with the code units that count bytes decode to; null bytes
// give an empty buffer. A bad sequence, or one running past count, throws InvalidSequence.
MIVOSR_API std::unique_ptr<char16_t[]> Utf8ToWide(const char* bytes, std::uint32_t count);

} // namespace ko::xel
