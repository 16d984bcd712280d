// 128-bit binary fixed-point time: the exact quantity under every time value of the library.
#pragma once

#include "foundation/MivosrApi.h"

#include <compare>
#include <cstdint>

namespace ko::util {

// Unit codes of Scale, ToInteger, FromInteger and Remainder. Units shorter than a second are
// given by their count per second, the others by their length in seconds.
enum TimeUnitCode : std::int32_t {
    TimeUnitAttosecond = 0x36CAD7B7,     // 10^-18 s
    TimeUnitFemtosecond = 0x36CAD7BA,    // 10^-15 s
    TimeUnitPicosecond = 0x36CAD7BD,     // 10^-12 s
    TimeUnitNanosecond = 0x36CAD7C0,     // 10^-9 s
    TimeUnit100Nanoseconds = 0x36CAD7C2, // 10^-7 s
    TimeUnitMicrosecond = 0x36CAD7C3,    // 10^-6 s
    TimeUnitMillisecond = 0x36CAD7C6,    // 10^-3 s
    TimeUnitSecond = 0x36CAD7C9,
    TimeUnitMinute = 0x36CAD7CB,
    TimeUnitHour = 0x36CAD7CD,
    TimeUnitDay = 0x36CAD7CF,
};

// Rounding modes of Round and ToInteger.
enum TimeRounding : std::int32_t {
    RoundNearestEven = 1, // to nearest, ties to the even whole number
    RoundTowardZero = 2,
    RoundTowardPlusInfinity = 3,
    RoundTowardMinusInfinity = 4,
};

// Directions of Scale.
enum TimeScaleDirection : std::int32_t {
    ScaleUnitsToSeconds = 1,
    ScaleSecondsToUnits = 2,
};

// Status words of the scaling and rounding operations; 0 means no error. An operation stores its
// code only while the status is not negative yet, so the first error is kept.
inline constexpr std::int32_t TimeStatusUnknownCode = -50003; // unit, rounding mode or direction
inline constexpr std::int32_t TimeStatusOutOfRange = -50175;

// A signed 128-bit two's-complement integer N read as N / 2^64 seconds, held in four 32-bit words,
// least significant first. The upper two words are the whole seconds (rounded toward -infinity),
// the lower two the non-negative fraction in units of 2^-64 s. Range -2^63 s to 2^63 s - 2^-64 s.
// Plain arithmetic wraps silently; scaling and rounding report through a status word and never
// throw.
class MIVOSR_API Time128 {
public:
    constexpr Time128() noexcept : words_{0, 0, 0, 0} {}
    // The four words, most significant first.
    constexpr Time128(std::uint32_t w3, std::uint32_t w2, std::uint32_t w1,
                      std::uint32_t w0) noexcept
        : words_{w0, w1, w2, w3} {}
    // The sum of two numbers of seconds, each converted by DoubleToTime128 on its own (a whole
    // number of seconds and a fraction keep their precision apart).
    Time128(double a, double b) noexcept;

    // Whole seconds (signed) and fraction (in units of 2^-64 s).
    static constexpr Time128 FromParts(std::int64_t whole, std::uint64_t fraction) noexcept {
        const auto w = static_cast<std::uint64_t>(whole);
        return Time128(static_cast<std::uint32_t>(w >> 32), static_cast<std::uint32_t>(w),
                       static_cast<std::uint32_t>(fraction >> 32),
                       static_cast<std::uint32_t>(fraction));
    }
    static constexpr Time128 Largest() noexcept {
        return Time128(0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    }
    static constexpr Time128 Smallest() noexcept { return Time128(0x80000000u, 0, 0, 0); }

    // Word 0 is the least significant.
    constexpr std::uint32_t Word(int index) const noexcept { return words_[index]; }
    // The whole seconds w3:w2, rounded toward -infinity.
    constexpr std::int64_t WholePart() const noexcept {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(words_[3]) << 32 | words_[2]);
    }
    // The fraction w1:w0 in units of 2^-64 s.
    constexpr std::uint64_t FractionPart() const noexcept {
        return static_cast<std::uint64_t>(words_[1]) << 32 | words_[0];
    }
    constexpr bool IsNegative() const noexcept { return (words_[3] & 0x80000000u) != 0; }
    constexpr bool IsZero() const noexcept {
        return (words_[0] | words_[1] | words_[2] | words_[3]) == 0;
    }

    // Signed 128-bit order: w3 as signed, then w2, w1, w0 as unsigned.
    constexpr std::strong_ordering operator<=>(const Time128& other) const noexcept {
        if (words_[3] != other.words_[3]) {
            return static_cast<std::int32_t>(words_[3]) <=>
                   static_cast<std::int32_t>(other.words_[3]);
        }
        for (int i = 2; i >= 0; --i) {
            if (words_[i] != other.words_[i]) {
                return words_[i] <=> other.words_[i];
            }
        }
        return std::strong_ordering::equal;
    }
    constexpr bool operator==(const Time128& other) const noexcept = default;

    void SetZero() noexcept { *this = Time128(); }
    // Inverts all 128 bits.
    void Complement() noexcept;
    // Adds 2^-64 s.
    void Increment() noexcept;
    // Two's complement.
    void Negate() noexcept;
    // n > 0 shifts right by n bits, n < 0 left by -n bits. A right shift fills with ones when
    // arithmetic is set and the value is negative, else with zeros; shifts of 128 bits or more
    // leave only the fill.
    void Shift(std::int32_t n, bool arithmetic) noexcept;
    void Add(const Time128& other) noexcept;
    void Subtract(const Time128& other) noexcept;
    // Fixed-point product; the magnitude is rounded half up to 2^-64 s.
    void Multiply(const Time128& factor) noexcept;
    // Fixed-point quotient truncated toward zero. The remainder, when asked for, is
    // |a| - quotient x |b| with the sign of a. A divisor of 0 changes nothing.
    void Divide(const Time128& divisor, Time128* remainder = nullptr) noexcept;

    // The operations above as forms that answer a new value and leave this one unchanged.
    Time128 operator+(const Time128& other) const noexcept;
    Time128 operator-(const Time128& other) const noexcept;
    Time128 operator*(const Time128& factor) const noexcept;
    // A divisor of 0 answers the value itself, as Divide leaves it.
    Time128 operator/(const Time128& divisor) const noexcept;
    Time128 operator-() const noexcept; // negated
    Time128 operator~() const noexcept; // complemented
    // Shift right, arithmetic (filling with the sign), or left; by 128 bits or more only the
    // fill is left.
    Time128 operator>>(std::uint32_t bits) const noexcept;
    Time128 operator<<(std::uint32_t bits) const noexcept;
    // Word-wise AND.
    constexpr Time128 operator&(const Time128& mask) const noexcept {
        return Time128(words_[3] & mask.words_[3], words_[2] & mask.words_[2],
                       words_[1] & mask.words_[1], words_[0] & mask.words_[0]);
    }

    // The value as a double number of seconds, rounded once from extended precision.
    double ToDouble() const noexcept;

    // Direction 1 turns a count of units into seconds, direction 2 seconds into a count of
    // units. An unknown unit stores TimeStatusUnknownCode and scales by 1; a product outside the
    // range stores TimeStatusOutOfRange (the wrapped product is kept).
    void Scale(TimeScaleDirection direction, TimeUnitCode unit, std::int32_t& status) noexcept;
    // Rounds to a whole number of seconds, then stores TimeStatusOutOfRange when the rounding
    // overflowed or the result lies outside [minimum, maximum].
    void Round(TimeRounding mode, const Time128& maximum, const Time128& minimum,
               std::int32_t& status) noexcept;
    // The value as a signed 64-bit count of units, rounded by the mode.
    std::int64_t ToInteger(TimeUnitCode unit, TimeRounding mode,
                           std::int32_t& status) const noexcept;
    // Sets the value of a signed 64-bit count of units.
    void FromInteger(std::int64_t count, TimeUnitCode unit, std::int32_t& status) noexcept;
    // The part of the value below one whole unit: the value minus its count of units truncated
    // toward zero, so it has the sign of the value.
    Time128 Remainder(TimeUnitCode unit, std::int32_t& status) const noexcept;

    // Whole seconds, truncated toward zero.
    std::int64_t GetSeconds() const noexcept;
    // The remainder below one second (sign of the value), as a double.
    double GetSubSeconds() const noexcept;
    // Whole seconds, carried one second away from zero when the remainder is nearly 1.
    std::int64_t GetRoundedSeconds() const noexcept;
    // The remainder below one second, 0 when it is nearly 1 (it went into GetRoundedSeconds).
    double GetRoundedSubSeconds() const noexcept;

private:
    void SplitRounded_(std::int64_t& seconds, double& rest) const noexcept;

    std::uint32_t words_[4]; // least significant first
};

static_assert(sizeof(Time128) == 16 && alignof(Time128) == 4);

// Adds the 64-bit number high:low to words[0] (low half) and words[stride] (high half) and
// carries into up to count further words, each stride on. Answers whether a carry was left over.
MIVOSR_API bool AddWithCarry(std::uint32_t* words, std::int32_t stride, std::uint32_t low,
                             std::uint32_t high, std::int32_t count) noexcept;

// The value of a double number of seconds, its magnitude truncated to a multiple of 2^-64 s.
// Infinities, NaNs and magnitudes of 2^63 s or more give the largest or smallest value by sign.
MIVOSR_API Time128 DoubleToTime128(double seconds) noexcept;

// |p - q| <= tolerance.
MIVOSR_API bool DoublesWithinTolerance(double p, double q, double tolerance) noexcept;
// |p - q| <= tolerance + max(|p|, |q|) x 2^-52: equal up to the rounding of the larger.
MIVOSR_API bool DoublesNearlyEqual(double p, double q, double tolerance) noexcept;

} // namespace ko::util
