// UTF-8 conversion by code unit, and the string records of StringBase and NarrowString built
// on it.
#include "foundation/Utf8ToWide.h"

#include "foundation/Exception.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "foundation/Utf8Sequence.h"

#include <cstddef>
#include <cstring>

namespace ko::xel {

namespace {

// Bytes of [first, last) up to the maximum, and where counting stopped (last when every unit
// fits).
std::uint32_t Utf8Prefix(const char16_t* first, const char16_t* last, std::uint32_t maximum,
                         const char16_t*& stop) {
    std::uint32_t count = 0;
    for (; first != last; ++first) {
        const auto size = static_cast<std::uint32_t>(Utf8Size(*first));
        if (size > maximum - count) {
            break;
        }
        count += size;
    }
    stop = first;
    return count;
}

// Each code unit by itself: a surrogate pair becomes two three-byte sequences.
char* Encode(const char16_t* first, const char16_t* last, char* out) {
    for (; first != last; ++first) {
        out = EncodeUtf8(*first, out);
    }
    return out;
}

// Decodes count bytes; stores the code units when out is not null. Answers the unit count.
std::uint32_t Decode(const char* bytes, std::uint32_t count, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::uint32_t units = 0;
    std::uint32_t i = 0;
    while (i < count) {
        const unsigned char b = p[i];
        const std::uint32_t left = count - i;
        // Exactly what Encode writes: one to three bytes, no overlong form.
        std::uint32_t length = 0;
        if (b < 0x80) {
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF && left >= 2 && IsUtf8Continuation(p[i + 1])) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF && left >= 3 && IsUtf8Continuation(p[i + 1]) &&
                   IsUtf8Continuation(p[i + 2]) && (b != 0xE0 || p[i + 1] >= 0xA0)) {
            length = 3;
        } else {
            throw exception::InvalidSequence("Utf8ToWide.cpp", __LINE__);
        }
        if (out != nullptr) {
            out[units] = static_cast<char16_t>(DecodeUtf8(p + i, length));
        }
        i += length;
        ++units;
    }
    return units;
}

// The longest UTF-8 text of a StringBase record, so that the record size n + 4 fits 32 bits.
constexpr std::uint32_t MaxRecordText = 0xFFFFFFFBu;

// Bytes between cursor and end; none for a cursor at or past end.
std::size_t Remaining(const char* cursor, const char* end) {
    return cursor != nullptr && end > cursor ? static_cast<std::size_t>(end - cursor) : 0;
}

void PutLength(char* p, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    }
}

std::uint32_t GetLength(const char* p) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        n |= std::uint32_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
    return n;
}

} // namespace

std::uint32_t Utf8Length(const char16_t* first, const char16_t* last, std::uint32_t maximum) {
    const char16_t* stop = nullptr;
    return Utf8Prefix(first, last, maximum, stop);
}

std::unique_ptr<char[]> WideToUtf8(const char16_t* first, const char16_t* last) {
    std::size_t size = 0;
    for (const char16_t* p = first; p != last; ++p) {
        size += Utf8Size(*p);
    }
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    *Encode(first, last, bytes.get()) = '\0';
    return bytes;
}

std::uint32_t Utf8UnitCount(const char* bytes, std::uint32_t count) {
    return bytes == nullptr ? 0 : Decode(bytes, count, nullptr);
}

std::unique_ptr<char16_t[]> Utf8ToWide(const char* bytes, std::uint32_t count) {
    if (bytes == nullptr) {
        count = 0;
    }
    // Every code unit takes at least one byte, so count + 1 units always suffice; one pass.
    std::unique_ptr<char16_t[]> units(new char16_t[std::size_t{count} + 1]);
    units[Decode(bytes, count, units.get())] = u'\0';
    return units;
}

std::uint32_t StringBase::SerializedSize() const {
    return Utf8Length(CStr(), CStr() + Size(), MaxRecordText) + 4;
}

void StringBase::Serialize(char*& cursor, const char* end) const {
    const char16_t* const last = CStr() + Size();
    const char16_t* stop = nullptr;
    const std::uint32_t n = Utf8Prefix(CStr(), last, MaxRecordText, stop);
    // A text too long for any record is refused rather than written cut short.
    if (stop != last || Remaining(cursor, end) < std::size_t{n} + 4) {
        throw exception::BufferOverflow("Utf8ToWide.cpp", __LINE__);
    }
    PutLength(cursor, n);
    Encode(CStr(), last, cursor + 4);
    cursor += std::size_t{n} + 4;
}

void StringBase::Deserialize(const char*& cursor, const char* end) {
    // Lengths are checked against the bytes remaining, never by forming cursor + n, so that a
    // hostile n cannot wrap the pointer.
    const std::size_t remaining = Remaining(cursor, end);
    if (remaining < 4) {
        throw exception::DeserializationError("Utf8ToWide.cpp", __LINE__);
    }
    const std::uint32_t n = GetLength(cursor);
    if (n > remaining - 4) {
        throw exception::DeserializationError("Utf8ToWide.cpp", __LINE__);
    }
    if (n == 0) {
        Assign(u"");
    } else {
        std::unique_ptr<char16_t[]> units(new char16_t[n]);
        Assign(units.get(), Decode(cursor + 4, n, units.get()));
    }
    cursor += std::size_t{n} + 4;
}

std::uint32_t NarrowString::SerializedSize() const {
    const std::uint64_t size = std::uint64_t{Size()} + 5;
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

void NarrowString::Serialize(char*& cursor, const char* end) const {
    // n = length + 1 must itself fit 32 bits.
    if (Size() == 0xFFFFFFFFu || Remaining(cursor, end) < std::size_t{Size()} + 5) {
        throw exception::BufferOverflow("Utf8ToWide.cpp", __LINE__);
    }
    PutLength(cursor, Size() + 1);
    std::memcpy(cursor + 4, CStr(), std::size_t{Size()} + 1);
    cursor += std::size_t{Size()} + 5;
}

void NarrowString::Deserialize(const char*& cursor, const char* end) {
    const std::size_t remaining = Remaining(cursor, end);
    if (remaining < 4) {
        throw exception::DeserializationError("Utf8ToWide.cpp", __LINE__);
    }
    const std::uint32_t n = GetLength(cursor);
    if (n == 0 || n > remaining - 4) {
        throw exception::DeserializationError("Utf8ToWide.cpp", __LINE__);
    }
    if (cursor[4 + std::size_t{n} - 1] != '\0') {
        throw exception::DeserializationError("Utf8ToWide.cpp", __LINE__);
    }
    Assign(cursor + 4, n - 1);
    cursor += std::size_t{n} + 4;
}

} // namespace ko::xel
