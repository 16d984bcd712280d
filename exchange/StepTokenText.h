// Turning the matched text of a scanner token into the value the parser receives: strings and
// enumerations decoded from the file's escapes, integers and reals parsed exactly and without
// regard to the process locale. Exported for the tests only; not installed.
#pragma once

#include "exchange/StepTokenValue.h"
#include "foundation/MivosrApi.h"

#include <cstddef>
#include <cstdint>

namespace Orvel {

// Decodes the n bytes between a string's apostrophes into out (room for n units): "''" is one
// apostrophe, "/X/hh" the code unit 00hh, "\X2\" followed by groups of four hexadecimal digits
// and "\X0\" those code units. An escape that is not complete stays as it stands. Answers the
// number of units written.
MIVOSR_API std::uint32_t DecodeStepText(const char* in, std::size_t n, char16_t* out) noexcept;

// Sets magnitude and tooLarge from n decimal digits; negative is cleared.
MIVOSR_API void ParseStepInteger(const char* digits, std::size_t n, StepTokenValue& value) noexcept;

// Sets real from a real token's text (sign, digits, point, exponent): a leading "+" is skipped, a
// value below the smallest double becomes +-0, one above the largest sets outOfRange.
MIVOSR_API void ParseStepReal(const char* text, std::size_t n, StepTokenValue& value) noexcept;

} // namespace Orvel
