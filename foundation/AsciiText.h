// Library-internal readers of numbers in UTF-16 code units, for the time formatter. Kept out of
// the installed headers.
#pragma once

#include <cstdint>

// The value of the text "0." followed by the code units [first, last), read by the grammar of
// TextToDouble (a fraction of a second given as its decimals).
double DecimalsToFraction(const char16_t* first, const char16_t* last);

// The code units read as the C library reads a base-10 long: blanks, an optional sign, digits up
// to the first other unit; no digit gives 0. Saturates at the 32-bit limits.
std::int32_t TextToInt32(const char16_t* first, const char16_t* last);
