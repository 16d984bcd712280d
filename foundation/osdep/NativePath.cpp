// Standard UTF-8 for file-system paths, with undecodable bytes kept as lone low surrogates.
#include "foundation/osdep/NativePath.h"

#include "foundation/Exception.h"
#include "foundation/Utf8Sequence.h"

#include <cstdint>

namespace ko::xel::osdep {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

constexpr bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
// An undecodable byte 0x80..0xFF kept from a name the file system gave.
constexpr bool IsEscapedByte(char32_t c) {
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF;
}

// Writes the bytes of [first, last) to out (room for three bytes per unit); answers the end.
char* Encode(const char16_t* first, const char16_t* last, char* out) {
    while (first != last) {
        char32_t c = *first++;
        if (c == 0) {
            throw exception::InvalidArgument("NativePath.cpp", __LINE__);
        }
        if (IsHighSurrogate(c) && first != last && IsLowSurrogate(*first)) {
            out = EncodeUtf8(0x10000 + ((c - 0xD800) << 10) + (*first++ - 0xDC00), out);
        } else if (IsEscapedByte(c)) {
            *out++ = static_cast<char>(c - EscapeBase);
        } else {
            // Other lone surrogates have no UTF-8 form; their three-byte pattern is kept.
            out = EncodeUtf8(c, out);
        }
    }
    return out;
}

// Length of the valid UTF-8 sequence at p (left bytes available), 0 when there is none:
// overlong forms, surrogates and values above U+10FFFF are not valid.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return left >= 2 && IsUtf8Continuation(p[1]) ? 2 : 0;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;
        return left >= 3 && p[1] >= low && p[1] <= high && IsUtf8Continuation(p[2]) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && p[1] >= low && p[1] <= high && IsUtf8Continuation(p[2]) &&
                       IsUtf8Continuation(p[3])
                   ? 4
                   : 0;
    }
    return 0;
}

// Decodes count bytes into out (room for count units); answers the number of units.
std::size_t Decode(const unsigned char* p, std::size_t count, char16_t* out) {
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < count) {
        const std::size_t length = SequenceLength(p + i, count - i);
        if (length == 0) {
            *out++ = static_cast<char16_t>(EscapeBase + p[i]);
            i += 1;
            continue;
        }
        const char32_t c = DecodeUtf8(p + i, length);
        if (c < 0x10000) {
            *out++ = static_cast<char16_t>(c);
        } else {
            *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace

NativePath::NativePath(const StringBase& path)
    : NativePath(path.CStr(), path.CStr() + path.Size()) {}

NativePath::NativePath(const char16_t* first, const char16_t* last)
    : bytes_(new char[3 * static_cast<std::size_t>(last - first) + 1]) {
    char* const end = Encode(first, last, bytes_.get());
    *end = '\0';
    size_ = static_cast<std::size_t>(end - bytes_.get());
}

StringBase PathFromNative(const char* bytes, std::size_t count) {
    if (count > 0xFFFFFFFEu) {
        throw exception::OutOfRange("NativePath.cpp", __LINE__);
    }
    // A four-byte sequence gives two units, every other sequence one unit per byte or fewer.
    std::unique_ptr<char16_t[]> units(new char16_t[count + 1]);
    const std::size_t n = Decode(reinterpret_cast<const unsigned char*>(bytes), count, units.get());
    return StringBase(units.get(), static_cast<std::uint32_t>(n));
}

} // namespace ko::xel::osdep
