// The one UTF-8 encoder and sequence decoder, shared by the string records (foundation/
// Utf8ToWide.cpp, per code unit) and the native paths (foundation/osdep/NativePath.cpp, per code
// point). Each caller keeps its own rules for what it accepts. Kept out of the installed headers.
#pragma once

#include <cstddef>

namespace ko::xel {

constexpr bool IsUtf8Continuation(unsigned char b) noexcept {
    return (b & 0xC0) == 0x80;
}

// Bytes of the UTF-8 form of c (below 0x110000).
constexpr std::size_t Utf8Size(char32_t c) noexcept {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 form of c (below 0x110000; a lone surrogate gets its three-byte pattern) at
// out and answers the end.
inline char* EncodeUtf8(char32_t c, char* out) noexcept {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The value of the sequence of length 1 to 4 at p, which the caller has checked.
constexpr char32_t DecodeUtf8(const unsigned char* p, std::size_t length) noexcept {
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return static_cast<char32_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    case 3:
        return static_cast<char32_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    default:
        return static_cast<char32_t>(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) |
                                     ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
    }
}

} // namespace ko::xel
