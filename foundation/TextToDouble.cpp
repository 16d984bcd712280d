#include "foundation/TextToDouble.h"

#include "foundation/AsciiText.h"
#include "foundation/DecimalsToFraction.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t kMaxStoredDigits = 17;

// Decimal exponents beyond these bounds decide the result on their own (0 or infinity).
constexpr std::int32_t kSmallestExponent = -340; // N < 10^17, so N x 10^-341 rounds to 0
constexpr std::int32_t kOverflowExponent = 309;  // N >= 1, so N x 10^309 is infinite

// The digits' own scale counts positions of the text exactly, so it stays far below this; an
// exponent written larger saturates here and still decides the result the same way. Sums of the
// two fit 64 bits.
constexpr std::int64_t kExponentSaturation = 100000000000000000; // 10^17

// Runs the grammar over [p, end); a null end means the text is terminated by 0, which fits
// nowhere. With startAfterPoint the text is read as the decimals of "0.".
template <typename Unit> double ScanDecimal(const Unit* p, const Unit* end, bool startAfterPoint) {
    const auto peek = [&p, end]() -> Unit { return p == end ? Unit(0) : *p; };

    bool negative = false;
    if (!startAfterPoint) {
        while (ko::xel::IsAsciiBlank(peek())) {
            ++p;
        }
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            ++p;
        }
    }

    std::uint8_t digits[kMaxStoredDigits];
    std::int32_t count = 0;
    std::int64_t exponent = 0;
    bool afterPoint = startAfterPoint;
    bool digitRead = startAfterPoint;
    for (;; ++p) {
        const Unit c = peek();
        if (ko::xel::IsAsciiDigit(c)) {
            digitRead = true;
            const auto value = static_cast<std::uint8_t>(c - '0');
            if (count < kMaxStoredDigits && (count > 0 || value != 0)) {
                digits[count++] = value;
                if (afterPoint) {
                    --exponent;
                }
            } else if (count == 0) {
                // A leading zero is not stored, but after the point it still takes a position.
                if (afterPoint) {
                    --exponent;
                }
            } else if (!afterPoint) {
                ++exponent;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }

    if (count == 0) {
        return negative && digitRead ? -0.0 : 0.0;
    }

    const Unit letter = peek();
    if (letter == 'D' || letter == 'E' || letter == 'd' || letter == 'e') {
        ++p;
        bool negativeExponent = false;
        if (peek() == '+' || peek() == '-' || ko::xel::IsAsciiBlank(peek())) {
            negativeExponent = peek() == '-';
            ++p;
        }
        // Every exponent digit is read: a long run of zeros in the digits may offset a large
        // exponent.
        std::int64_t value = 0;
        for (; ko::xel::IsAsciiDigit(peek()); ++p) {
            value = std::min(kExponentSaturation, value * 10 + (peek() - '0'));
        }
        // Without digits value stays 0: the exponent part is ignored.
        exponent += negativeExponent ? -value : value;
    }

    double magnitude;
    if (exponent < kSmallestExponent) {
        magnitude = 0.0;
    } else if (exponent >= kOverflowExponent) {
        magnitude = std::numeric_limits<double>::infinity();
    } else {
        magnitude = DecimalToDouble(digits, count, static_cast<std::int32_t>(exponent));
    }
    return negative ? -magnitude : magnitude;
}

} // namespace

double TextToDouble(const char* text) {
    return text == nullptr ? 0.0 : ScanDecimal<char>(text, nullptr, false);
}

double TextToDouble(const char16_t* text) {
    return text == nullptr ? 0.0 : ScanDecimal<char16_t>(text, nullptr, false);
}

double DecimalsToFraction(const char16_t* first, const char16_t* last) {
    // An empty range is answered here: a null end would mean a terminated text to the scanner.
    return first == last ? 0.0 : ScanDecimal<char16_t>(first, last, true);
}

double DecimalToDouble(const std::uint8_t* digits, std::int32_t count, std::int32_t exponent) {
    while (count > 0 && *digits == 0) {
        ++digits;
        --count;
    }
    if (count <= 0) {
        return 0.0;
    }
    std::int64_t scale = exponent;
    if (count > kMaxStoredDigits) {
        scale += count - kMaxStoredDigits;
        count = kMaxStoredDigits;
    }

    // "DDDDDDDDDDDDDDDDDe-NNNNNNNNNNN": the digits with their exponent, for the correctly
    // rounding and locale-free conversion of the standard library.
    char text[kMaxStoredDigits + 24];
    char* out = text;
    for (std::int32_t i = 0; i < count; ++i) {
        *out++ = static_cast<char>('0' + digits[i]);
    }
    *out++ = 'e';
    out = std::to_chars(out, text + sizeof text, scale).ptr;

    double value = 0.0;
    if (std::from_chars(text, out, value).ec == std::errc::result_out_of_range) {
        // The magnitude lies beyond the double range on one side: 10^(count - 1 + scale) <= N x
        // 10^scale < 10^(count + scale).
        value = count + scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

char16_t* CommaToPoint(char16_t* text) {
    if (text == nullptr) {
        return nullptr;
    }
    for (; *text != u'\0'; ++text) {
        if (*text == u',') {
            *text = u'.';
        }
    }
    return text;
}
