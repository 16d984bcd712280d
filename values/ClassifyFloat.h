// Classification of float and double values by their bits: the ten classes that separate
// signalling from quiet NaN, both infinities, both zeros, and normal from denormal values.
// The tolerant comparisons of the system decide equality per class, so they must not depend
// on the compiler's floating-point mode (the library is never built with -ffast-math).
#pragma once

#include <bit>
#include <cstdint>

namespace Orvel {

enum cFloatClassOv : std::int32_t {
    FloatClassSignalingNan = 0,
    FloatClassQuietNan = 1,
    FloatClassNegativeInfinity = 2,
    FloatClassNegativeNormal = 3,
    FloatClassNegativeDenormal = 4,
    FloatClassNegativeZero = 5,
    FloatClassPositiveZero = 6,
    FloatClassPositiveDenormal = 7,
    FloatClassPositiveNormal = 8,
    FloatClassPositiveInfinity = 9
};

namespace detail {

// One routine for both widths: the layouts differ only in field widths.
template <class Bits, int FractionBits, int ExponentBits>
constexpr cFloatClassOv ClassifyBits(Bits bits) noexcept {
    constexpr Bits fractionMask = (Bits{1} << FractionBits) - 1;
    constexpr Bits exponentMask = ((Bits{1} << ExponentBits) - 1) << FractionBits;
    constexpr Bits quietBit = Bits{1} << (FractionBits - 1);
    const bool negative = (bits >> (FractionBits + ExponentBits)) != 0;
    const Bits exponent = bits & exponentMask;
    const Bits fraction = bits & fractionMask;
    if (exponent == exponentMask) {
        if (fraction != 0) {
            return (fraction & quietBit) != 0 ? FloatClassQuietNan : FloatClassSignalingNan;
        }
        return negative ? FloatClassNegativeInfinity : FloatClassPositiveInfinity;
    }
    if (exponent == 0) {
        if (fraction == 0) {
            return negative ? FloatClassNegativeZero : FloatClassPositiveZero;
        }
        return negative ? FloatClassNegativeDenormal : FloatClassPositiveDenormal;
    }
    return negative ? FloatClassNegativeNormal : FloatClassPositiveNormal;
}

} // namespace detail

constexpr cFloatClassOv ClassifyFloat(float value) noexcept {
    return detail::ClassifyBits<std::uint32_t, 23, 8>(std::bit_cast<std::uint32_t>(value));
}

constexpr cFloatClassOv ClassifyFloat(double value) noexcept {
    return detail::ClassifyBits<std::uint64_t, 52, 11>(std::bit_cast<std::uint64_t>(value));
}

constexpr bool IsNanClass(cFloatClassOv c) noexcept {
    return c == FloatClassSignalingNan || c == FloatClassQuietNan;
}

// Classes whose members the tolerant comparisons treat as all equal: NaNs of one kind, one
// infinity, one zero.
constexpr bool IsUniformClass(cFloatClassOv c) noexcept {
    return IsNanClass(c) || c == FloatClassNegativeInfinity || c == FloatClassPositiveInfinity ||
           c == FloatClassNegativeZero || c == FloatClassPositiveZero;
}

} // namespace Orvel
