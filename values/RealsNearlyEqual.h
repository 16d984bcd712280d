// Tolerant equality of reals, used to recognise no-value markers and to find values that
// differ only by rounding. Values of different classes (see ClassifyFloat) never match, so
// +0 and -0 differ, opposite signs differ and a denormal never matches a normal value.
// Each width has its own bound and floor; they are not interchangeable with the other
// tolerant comparisons of the system.
#pragma once

#include "values/ClassifyFloat.h"

#include <cmath>

// Doubles: equal within one class when a == b, when the larger magnitude m is at most 1e-300,
// or when |a - b| <= m * 2^-52. Inline so that the converter's loops test markers cheaply.
inline bool RealsNearlyEqual(double const* a, double const* b) noexcept {
    const Orvel::cFloatClassOv classA = Orvel::ClassifyFloat(*a);
    if (classA != Orvel::ClassifyFloat(*b)) {
        return false;
    }
    if (Orvel::IsUniformClass(classA) || *a == *b) {
        return true;
    }
    const double m = std::fmax(std::fabs(*a), std::fabs(*b));
    return m <= 1e-300 || std::fabs(*a - *b) <= m * 0x1p-52;
}

// Floats, the converter's float marker test: the same rule in single precision with the
// floor 1e-38 and the bound d * 2^-23.
inline bool SinglesNearlyEqual(float a, float b) noexcept {
    const Orvel::cFloatClassOv classA = Orvel::ClassifyFloat(a);
    if (classA != Orvel::ClassifyFloat(b)) {
        return false;
    }
    if (Orvel::IsUniformClass(classA) || a == b) {
        return true;
    }
    const float d = std::fmax(std::fabs(a), std::fabs(b));
    return d <= 1e-38f || std::fabs(a - b) <= d * 0x1p-23f;
}
