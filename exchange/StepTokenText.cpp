/*
 * Turns the characters of a scanned token into a value for the parser, with separate entry points
 * for text, integers and reals. Text is decoded in one pass that tries each escape in turn and
 * copies a byte as it stands when none fits. The number readers rest on std::from_chars and write
 * just their own fields of StepTokenValue, leaving the others as they were.
 */
#include "exchange/StepTokenText.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace Orvel {
namespace {

// The -1 doubles as the "no digit" test, so callers check for it before they shift or add the
// value.
int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool StartsWith(const char* p, const char* end, const char* prefix) noexcept {
    const std::size_t n = std::strlen(prefix);
    // The length is compared first, so memcmp never reads past end.
    return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// The length of a complete "\X2\hhhh...\X0\" escape at p, 0 when it is not one.
std::size_t WideEscapeLength(const char* p, const char* end) noexcept {
    const char* q = p + 4;
    while (q < end && HexDigit(*q) >= 0)
        ++q;
    const std::size_t digits = static_cast<std::size_t>(q - (p + 4));
    // Each code unit takes exactly four digits. "\X2\00E4\X0\" has 4 digits and gives 4 + 4 + 4 =
    // 12; five digits or a missing "\X0\" give 0.
    if (digits == 0 || digits % 4 != 0 || !StartsWith(q, end, "\\X0\\"))
        return 0;
    return static_cast<std::size_t>(q + 4 - p);
}

} // namespace

std::uint32_t DecodeStepText(const char* in, std::size_t n, char16_t* out) noexcept {
    const char* p = in;
    const char* const end = in + n;
    // Each branch writes no more units than it consumes bytes, which is why n units of room are
    // enough.
    char16_t* o = out;
    while (p < end) {
        const char c = *p;
        if (c == '\'' && p + 1 < end && p[1] == '\'') {
            *o++ = u'\'';
            p += 2;
        } else if (c == '/' && StartsWith(p, end, "/X/") && end - p >= 5 && HexDigit(p[3]) >= 0 &&
                   HexDigit(p[4]) >= 0) {
            *o++ = static_cast<char16_t>(HexDigit(p[3]) * 16 + HexDigit(p[4]));
            p += 5;
        } else if (c == '\\' && StartsWith(p, end, "\\X2\\")) {
            const std::size_t length = WideEscapeLength(p, end);
            if (length == 0) {
                *o++ = u'\\';
                // Only the backslash is consumed here; the rest of the broken escape is scanned
                // again as ordinary text.
                ++p;
                continue;
            }
            for (const char* h = p + 4; h + 4 <= p + length - 4; h += 4)
                *o++ = static_cast<char16_t>((HexDigit(h[0]) << 12) | (HexDigit(h[1]) << 8) |
                                             (HexDigit(h[2]) << 4) | HexDigit(h[3]));
            p += length;
        } else {
            *o++ = static_cast<char16_t>(static_cast<unsigned char>(c));
            ++p;
        }
    }
    return static_cast<std::uint32_t>(o - out);
}

void ParseStepInteger(const char* digits, std::size_t n, StepTokenValue& value) noexcept {
    value.negative = false;
    // from_chars leaves its target alone on overflow, so 18446744073709551616 ends with magnitude
    // 0 and tooLarge set.
    value.magnitude = 0;
    const auto result = std::from_chars(digits, digits + n, value.magnitude);
    value.tooLarge = result.ec == std::errc::result_out_of_range;
}

void ParseStepReal(const char* text, std::size_t n, StepTokenValue& value) noexcept {
    const char* p = text;
    const char* const end = text + n;
    // from_chars accepts a minus sign but no plus.
    if (p < end && *p == '+')
        ++p;
    value.outOfRange = false;
    const auto result = std::from_chars(p, end, value.real, std::chars_format::general);
    if (result.ec != std::errc::result_out_of_range)
        return;
    // Out of range either way: the decimal exponent of the first significant digit tells which.
    const bool negative = *p == '-';
    // 123.4 gives 3, 0.5 gives 0 and 0.001 gives -2.
    std::int64_t position = 0; // of the first significant digit, relative to the point
    bool seenPoint = false;
    bool significant = false;
    const char* q = p + negative;
    for (; q < end && *q != 'E' && *q != 'e'; ++q) {
        if (*q == '.') {
            seenPoint = true;
        } else if (!significant && *q == '0') {
            if (seenPoint)
                --position;
        } else if (!significant) {
            significant = true;
            if (!seenPoint)
                position = 1;
        } else if (!seenPoint) {
            ++position;
        }
    }
    std::int64_t exponent = 0;
    if (q < end) {
        const char* e = q + 1 + (q[1] == '+');
        const auto parsed = std::from_chars(e, end, exponent);
        // Half the limit keeps the sum with position below from overflowing.
        if (parsed.ec == std::errc::result_out_of_range)
            exponent = *e == '-' ? std::numeric_limits<std::int64_t>::min() / 2
                                 : std::numeric_limits<std::int64_t>::max() / 2;
    }
    // 1E-400 gives 1 - 400 = -399 and becomes zero; 1E400 gives 401 and counts as too large.
    // Doubles reach roughly from 1E-308 to 1E308, so refused values lie far from this dividing
    // line.
    if (position + exponent <= 0) {
        value.real = negative ? -0.0 : 0.0;
    } else {
        value.outOfRange = true;
        value.real = 0.0;
    }
}

} // namespace Orvel
