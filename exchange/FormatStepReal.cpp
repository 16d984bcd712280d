// Shortest round-trip digits in the STEP real layout.
#include "exchange/FormatStepReal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Lays out the scientific text of std::to_chars ("-d.ddde+XX", shortest digits) in the STEP
// layout; answers the length.
template <class Real> std::int32_t LayOut(Real x, char* buffer) noexcept {
    // NaN and infinity have no STEP real form, so they become "$", the mark for an unset value.
    if (!std::isfinite(x)) {
        buffer[0] = '$';
        buffer[1] = '\0';
        return 1;
    }
    char scientific[kStepRealCapacity];
    const char* end =
        std::to_chars(scientific, scientific + sizeof scientific, x, std::chars_format::scientific)
            .ptr;
    const char* p = scientific;
    char* out = buffer;
    if (*p == '-') {
        *out++ = *p++;
    }
    // Separates the digits from the exponent: 1250 arrives as "1.25e+03" and becomes digits "125"
    // with exponent 3.
    char digits[kStepRealCapacity];
    int count = 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p != '.') {
            digits[count++] = *p;
        }
    }
    ++p; // 'e'
    const bool negativeExponent = *p++ == '-';
    int exponent = 0;
    for (; p != end; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    if (negativeExponent) {
        exponent = -exponent;
    }
    // At least one digit stays, so zero keeps its "0".
    while (count > 1 && digits[count - 1] == '0') {
        --count;
    }
    // STEP reals need a decimal point, so each layout writes one: 1e14 becomes "1.E14".
    if (exponent < -4 || exponent >= 14) {
        *out++ = digits[0];
        *out++ = '.';
        out = std::copy(digits + 1, digits + count, out);
        *out++ = 'E';
        out = std::to_chars(out, out + 8, exponent).ptr;
    } else if (exponent >= 0) {
        // Zeros fill in where the digits run out: "125" with exponent 3 gives "1250.", with
        // exponent 1 "12.5".
        for (int i = 0; i <= exponent; ++i) {
            *out++ = i < count ? digits[i] : '0';
        }
        *out++ = '.';
        for (int i = exponent + 1; i < count; ++i) {
            *out++ = digits[i];
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        // Exponent -3 puts two zeros after the point: "125" gives "0.00125".
        for (int i = -1; i > exponent; --i) {
            *out++ = '0';
        }
        out = std::copy(digits, digits + count, out);
    }
    *out = '\0';
    return static_cast<std::int32_t>(out - buffer);
}

} // namespace

std::int32_t FormatStepReal(double x, char* buffer) noexcept {
    return LayOut(x, buffer);
}

// Tries the float's own short digits first, so 0.1f gives "0.1". A reader that parses a double and
// then narrows it rounds twice; if that misses the original bits, the double's longer digits are
// written instead.
std::int32_t FormatStepFloat(float x, char* buffer) noexcept {
    const std::int32_t length = LayOut(x, buffer);
    if (!std::isfinite(x)) {
        return length;
    }
    double read = 0;
    std::from_chars(buffer, buffer + length, read);
    const float narrowed = static_cast<float>(read);
    if (std::memcmp(&narrowed, &x, sizeof x) == 0) {
        return length;
    }
    return LayOut(static_cast<double>(x), buffer);
}
