// Tolerant equality of single and double values as typed value arrays compare their elements.
// The bound is relative to the first operand only, which differs from RealsNearlyEqual and
// SinglesNearlyEqual; the comparisons are not interchangeable.
#pragma once

#include "foundation/MivosrApi.h"

namespace Orvel {

// Equal when both values are of one class (ClassifyFloat) and, for normal and denormal values,
// when a == b or they differ by at most |a| x 2^-23, difference and bound in single precision.
MIVOSR_API bool FloatNearlyEqual(float a, float b) noexcept;

// As FloatNearlyEqual, with the bound |a| x 2^-52 in double precision.
MIVOSR_API bool DoubleNearlyEqual(double a, double b) noexcept;

} // namespace Orvel
