#include "values/FloatNearlyEqual.h"

#include "values/ClassifyFloat.h"

#include <cmath>
#include <limits>

namespace Orvel {
namespace {

// Difference and bound are both rounded to Real, as the element type of the array.
template <class Real> bool NearlyEqual(Real a, Real b) {
    const cFloatClassOv classA = ClassifyFloat(a);
    if (classA != ClassifyFloat(b))
        return false;
    if (IsUniformClass(classA) || a == b)
        return true;
    const Real difference = std::fabs(a - b);
    const Real bound = std::fabs(a) * std::numeric_limits<Real>::epsilon();
    return difference <= bound;
}

} // namespace

bool FloatNearlyEqual(float a, float b) noexcept {
    return NearlyEqual(a, b);
}

bool DoubleNearlyEqual(double a, double b) noexcept {
    return NearlyEqual(a, b);
}

} // namespace Orvel
