// Small helpers for ASCII text held in 8-bit or UTF-16 code units, shared by the decimal reader,
// the time formats, the time value, the converter and the call status: the C library's blank and
// digit tests of the "C" locale, a strtol-like reader, integer formatting and widening to UTF-16
// on the stack. None of them depends on the process locale. Kept out of the installed headers.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ko::xel {

// Blank as isspace in the "C" locale: space, tab, line feed, vertical tab, form feed, carriage
// return. A code unit outside ASCII is no blank.
template <class Unit> constexpr bool IsAsciiBlank(Unit c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class Unit> constexpr bool IsAsciiDigit(Unit c) noexcept {
    return c >= '0' && c <= '9';
}

// The code units [first, last) read as the C library reads a base-10 long: blanks, an optional
// sign, digits up to the first other unit; no digit gives 0. Saturates at the 32-bit limits.
template <class Unit> std::int32_t ReadInt32(const Unit* first, const Unit* last) noexcept {
    const Unit* p = first;
    while (p != last && IsAsciiBlank(*p)) {
        ++p;
    }
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; p != last && IsAsciiDigit(*p); ++p) {
        magnitude = std::min(limit, magnitude * 10 + (*p - '0'));
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Room for any integer FormatInteger writes: a sign and up to 20 digits.
inline constexpr int kIntegerTextCapacity = 24;

// Writes value in decimal into buffer (kIntegerTextCapacity characters, not terminated) with at
// least minDigits digits, zeros on the left after any sign, as printf's "%.Nd" does; answers the
// count. minDigits above 20 counts as 20.
template <class Integer>
int FormatInteger(char* buffer, Integer value, int minDigits = 1) noexcept {
    static_assert(std::is_integral_v<Integer>);
    char digits[kIntegerTextCapacity];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    char* out = buffer;
    const char* start = digits;
    if (*start == '-') {
        *out++ = *start++;
    }
    const int count = static_cast<int>(end - start);
    for (int pad = std::min(minDigits, 20) - count; pad > 0; --pad) {
        *out++ = '0';
    }
    out = std::copy(start, static_cast<const char*>(end), out);
    return static_cast<int>(out - buffer);
}

// Short ASCII texts (numbers written by FormatInteger, snprintf or to_chars) widened to UTF-16
// units on the stack, so writing a number into a string costs no allocation beyond the string's
// own growth.
class AsciiUnits {
public:
    static constexpr int kCapacity = 128;

    // The first count characters of text; a count outside 0 to kCapacity is clamped.
    AsciiUnits(const char* text, int count)
        : count_(static_cast<std::uint32_t>(std::clamp(count, 0, kCapacity))) {
        for (std::uint32_t i = 0; i < count_; ++i) {
            units_[i] = static_cast<unsigned char>(text[i]);
        }
    }

    const char16_t* Data() const { return units_; }
    std::uint32_t Count() const { return count_; }

private:
    char16_t units_[kCapacity];
    std::uint32_t count_;
};

} // namespace ko::xel
