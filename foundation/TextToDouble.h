// Decimal text to double without the C library's locale. The converter reads numbers from UTF-16
// text and the time formatter reads fractions of a second; both use one small grammar that keeps
// at most 17 significant digits and a decimal exponent, and hand them to DecimalToDouble, which
// rounds correctly.
//
// Grammar: blanks (space, tab to carriage return), an optional sign, digits with at most one
// '.', then optionally one of "DEde", one of '+', '-' or a blank, and exponent digits. Reading
// stops at the first character that fits nowhere; the rest is ignored. No digit gives 0 (-0 for
// "-0"). Magnitudes above the double range give infinity, below it 0.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

// The value of the 8-bit text; null gives 0.
MIVOSR_API double TextToDouble(const char* text);

// The value of the UTF-16 text; null gives 0. Code units above 255 fit nowhere in the grammar.
MIVOSR_API double TextToDouble(const char16_t* text);

// The double nearest to N x 10^exponent, ties to even, where N is the integer written by the
// digit values 0 to 9 in digits[0..count). Up to 17 digits N is exact; digits beyond the 17th
// are dropped and scale the value instead, as in the text grammar.
MIVOSR_API double DecimalToDouble(const std::uint8_t* digits, std::int32_t count,
                                  std::int32_t exponent);

// Replaces every ',' of the terminated text by '.', in place; returns the terminator's address.
MIVOSR_API char16_t* CommaToPoint(char16_t* text);
