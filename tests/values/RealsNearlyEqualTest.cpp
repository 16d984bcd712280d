/*
 * Checks the sorting of floating point numbers into ten classes and the two comparisons built on
 * it, one for doubles and one for singles. Two numbers of different classes are never equal,
 * however close they are. Inside a class, infinities, zeros and NaNs match, while normal and
 * denormal numbers need a difference within a relative bound or must both lie below a small floor.
 * Each pair runs in both orders, because the answer must not depend on which number comes first.
 */
#include "values/RealsNearlyEqual.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace Orvel;

// Builds a number from its bits, because a literal cannot choose the payload of a NaN or whether
// it is a quiet one.
double D(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}
float F(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

TEST(ClassifyFloat, SeparatesAllTenClassesOfBothWidths) {
    struct Case {
        double d;
        float f;
        cFloatClassOv expected;
    };
    // A NaN has all exponent bits set and is quiet when the top fraction bit is set:
    // 0x7FF8000000000000 is quiet, 0x7FF0000000000001 is signalling. The row with the sign bit set
    // shows that the sign of a NaN makes no class of its own, hence eleven rows for ten classes.
    const Case cases[] = {
        {D(0x7FF0000000000001), F(0x7F800001), FloatClassSignalingNan},
        {D(0x7FF8000000000000), F(0x7FC00000), FloatClassQuietNan},
        {D(0xFFFC000000000000), F(0xFFE00000), FloatClassQuietNan},
        {-INFINITY, -INFINITY, FloatClassNegativeInfinity},
        {-1.5, -1.5f, FloatClassNegativeNormal},
        {-5e-324, -1e-45f, FloatClassNegativeDenormal},
        {-0.0, -0.0f, FloatClassNegativeZero},
        {0.0, 0.0f, FloatClassPositiveZero},
        {5e-324, 1e-45f, FloatClassPositiveDenormal},
        {std::numeric_limits<double>::min(), std::numeric_limits<float>::min(),
         FloatClassPositiveNormal},
        {INFINITY, INFINITY, FloatClassPositiveInfinity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(ClassifyFloat(c.d), c.expected);
        // The single must be classified in its own width: 1e-45f is denormal as a float, but
        // widened to double it would be a normal number.
        EXPECT_EQ(ClassifyFloat(c.f), c.expected);
    }
}

TEST(RealsNearlyEqual, ComparesWithinOneClassOnly) {
    const double one = 1.0;
    struct Case {
        double a;
        double b;
        bool equal;
    };
    // The class is compared before the floor counts: 2.2250738585072014e-308 and 4e-320 are both
    // far below 1e-300, yet differ because one is normal and the other denormal.
    const Case cases[] = {
        {1.0, std::nextafter(one, 2.0), true}, // one unit in the last place
        {1.0, 1.0000000001, false},            // far beyond the bound
        {1e300, 1e300 * (1 + 0x1p-52), true},  // the bound is relative
        {0.0, -0.0, false},                    // zeros of different sign
        {0.0, 5e-324, false},                  // zero and denormal
        {-0.0, -0.0, true},
        {1e-301, 3e-305, true},                                // both below the floor 1e-300
        {1e-300, -1e-300, false},                              // opposite signs
        {2.2250738585072014e-308, 4e-320, false},              // normal and denormal
        {D(0x7FF8000000000000), D(0x7FFC000000000001), true},  // quiet NaNs of any payload
        {D(0x7FF0000000000001), D(0x7FF8000000000000), false}, // signalling vs quiet
        {D(0x7FF0000000000001), D(0xFFF0000000000002), true},  // both signalling
        {INFINITY, INFINITY, true},
        {INFINITY, -INFINITY, false},
        {1.1111111e300, 1.1111111e300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(RealsNearlyEqual(&c.a, &c.b), c.equal);
        EXPECT_EQ(RealsNearlyEqual(&c.b, &c.a), c.equal);
    }
}

TEST(SinglesNearlyEqual, UsesItsOwnBoundAndFloor) {
    struct Case {
        float a;
        float b;
        bool equal;
    };
    // The smallest normal single is about 1.18e-38, so a denormal such as 1.1e-38 can lie above
    // the floor 1e-38. Then the relative bound applies, and 5e-39 is much too far away. Denormal
    // doubles are all below their floor.
    const Case cases[] = {
        {1.0f, std::nextafter(1.0f, 2.0f), true}, // within d * 2^-23
        {1.0f, 1.0f + 0x1p-21f, false},           // four units away
        {5e-39f, 2e-39f, true},                   // denormals below the floor 1e-38
        {1.1e-38f, 5e-39f, false},                // denormals, larger one above the floor
        {F(0x7FE00000), F(0x7FC00000), true},     // quiet NaNs
        {F(0x7FE00000), F(0x7F800001), false},    // quiet vs signalling
        {0.0f, -0.0f, false},
        {-INFINITY, -INFINITY, true},
        {1.111111e30f, 1.111111e30f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(SinglesNearlyEqual(c.a, c.b), c.equal);
        EXPECT_EQ(SinglesNearlyEqual(c.b, c.a), c.equal);
    }
}

} // namespace
