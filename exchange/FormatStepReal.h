// The text of a real number in a STEP file: the shortest digits that read back as exactly the
// same number, laid out as the format "%#.14G" lays out its digits (an exponent below 10^-4 and
// from 10^14 on, "E" without "+" or leading zeros, a point always, no trailing zeros). For a
// double of at most 14 significant digits that is the text the 14-digit format gives.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

// Room for any text the two functions write, with its terminating zero.
inline constexpr int kStepRealCapacity = 32;

// Writes the text of x and a terminating zero into buffer (kStepRealCapacity characters) and
// answers its length. NaN and infinities, which the format cannot express, are written "$".
MIVOSR_API std::int32_t FormatStepReal(double x, char* buffer) noexcept;

// The same for a float: its own shortest digits, unless a reader that parses the text as a
// double and narrows it would get another float; then the double's text of the float.
MIVOSR_API std::int32_t FormatStepFloat(float x, char* buffer) noexcept;
