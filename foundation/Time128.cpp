/*
 * Does signed fixed-point arithmetic on a 128-bit count of 2^-64 second units, with whole seconds
 * in the upper 64 bits and the fraction in the lower. Most operations turn the words into one
 * unsigned integer, compute there modulo 2^128 and turn the result back. Multiplication and
 * division work on magnitudes and put the sign on afterwards. Conversions between seconds and
 * other units run through Scale and then, towards an integer, through Round. Both report through a
 * status that the caller must set to a non-negative value first, while the value itself is still
 * computed.
 */
#include "foundation/Time128.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

namespace ko::util {

namespace {

// The words as one unsigned 128-bit integer; wrapping arithmetic on it is the arithmetic of the
// words with carries and borrows.
using U128 = unsigned __int128;

// Two's complement makes the whole part the floor and lets the fraction count upwards from it:
// -0.5 s is whole part -1 with fraction 2^63.
U128 ToRaw(const Time128& t) noexcept {
    return static_cast<U128>(static_cast<std::uint64_t>(t.WholePart())) << 64 | t.FractionPart();
}

Time128 FromRaw(U128 raw) noexcept {
    return Time128::FromParts(static_cast<std::int64_t>(static_cast<std::uint64_t>(raw >> 64)),
                              static_cast<std::uint64_t>(raw));
}

// |t| as an unsigned number; the smallest value's magnitude 2^127 fits.
U128 Magnitude(const Time128& t) noexcept {
    const U128 raw = ToRaw(t);
    return t.IsNegative() ? U128(0) - raw : raw;
}

// One second in raw units; OneSecond - 1 is therefore the mask of the fraction bits.
constexpr U128 OneSecond = U128(1) << 64;

// A negative status is kept, so in a chain such as Scale followed by Round the first negative code
// survives. Success writes nothing.
void StoreStatus(std::int32_t& status, std::int32_t code) noexcept {
    if (status >= 0) {
        status = code;
    }
}

struct UnitFactor {
    TimeUnitCode code;
    std::uint64_t factor;
    bool perSecond; // units shorter than a second: factor is the count per second
};

// The factors are whole numbers in both groups, so Scale multiplies or divides by an exact value
// and needs no rounded reciprocal such as 1/1000.
constexpr UnitFactor UnitFactors[] = {
    {TimeUnitAttosecond, 1000000000000000000ull, true},
    {TimeUnitFemtosecond, 1000000000000000ull, true},
    {TimeUnitPicosecond, 1000000000000ull, true},
    {TimeUnitNanosecond, 1000000000ull, true},
    {TimeUnit100Nanoseconds, 10000000ull, true},
    {TimeUnitMicrosecond, 1000000ull, true},
    {TimeUnitMillisecond, 1000ull, true},
    {TimeUnitSecond, 1ull, true},
    {TimeUnitMinute, 60ull, false},
    {TimeUnitHour, 3600ull, false},
    {TimeUnitDay, 86400ull, false},
};

const UnitFactor* FindUnit(TimeUnitCode unit) noexcept {
    for (const UnitFactor& entry : UnitFactors) {
        if (entry.code == unit) {
            return &entry;
        }
    }
    return nullptr;
}

// The fixed-point product of two magnitudes: their 256-bit product formed word by word keeps
// 128 fraction bits, of which the upper 64 stay, rounded half up by the highest one dropped.
U128 MultiplyMagnitudes(U128 a, U128 b) noexcept {
    std::uint32_t aWords[4], bWords[4];
    for (int i = 0; i < 4; ++i) {
        aWords[i] = static_cast<std::uint32_t>(a >> (32 * i));
        bWords[i] = static_cast<std::uint32_t>(b >> (32 * i));
    }
    std::uint32_t product[8] = {}; // least significant first
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const std::uint64_t partial = static_cast<std::uint64_t>(aWords[i]) * bWords[j];
            // The partial product lands in words i + j and i + j + 1. The last argument lets a
            // carry run on up to word 7 and no further: for i = j = 3 it is 0, since words 6 and 7
            // are the top.
            AddWithCarry(product + i + j, 1, static_cast<std::uint32_t>(partial),
                         static_cast<std::uint32_t>(partial >> 32), 6 - (i + j));
        }
    }
    // Words 0 and 1 lie below 2^-64 and words 6 and 7 above the range, so an oversized product
    // wraps. Half a second (2^63) times one raw unit sets only the top bit of word 1, and the
    // rounding makes that one raw unit.
    U128 kept = 0;
    for (int i = 5; i >= 2; --i) {
        kept = kept << 32 | product[i];
    }
    return kept + (product[1] >> 31);
}

// floor(a x 2^64 / b) by binary long division, modulo 2^128 when it does not fit. The divisor is
// normalised first (s shifts): the quotient then has at most s + 65 bits, so the partial
// remainder starts with the dividend's bits above them and s + 65 steps follow. The partial
// remainder may need 129 bits for one step; its carried-out top bit forces the subtraction.
U128 LongDivide(U128 a, U128 b) noexcept {
    // s counts the leading zeros of b over all 128 bits. b must not be 0; Divide returns before
    // that case.
    const int s = std::countl_zero(static_cast<std::uint64_t>(b >> 64)) == 64
                      ? 64 + std::countl_zero(static_cast<std::uint64_t>(b))
                      : std::countl_zero(static_cast<std::uint64_t>(b >> 64));
    // b is at least 2^(127 - s), so this start value is below b, as every step requires. For b =
    // 1, s + 1 is 128, a shift width the language leaves undefined, hence the separate case.
    U128 remainder = s + 1 >= 128 ? U128(0) : a >> (s + 1);
    U128 quotient = 0;
    for (int k = s + 64; k >= 0; --k) {
        const bool carried = (remainder >> 127) != 0;
        const U128 nextBit = k >= 64 ? (a >> (k - 64)) & 1 : 0;
        remainder = remainder << 1 | nextBit;
        quotient <<= 1;
        // The remainder was below b before the step, so doubled plus one bit it is below 2b and
        // one subtraction is enough. When the top bit was carried out, the wrapped subtraction
        // still gives the right difference.
        if (carried || remainder >= b) {
            remainder -= b;
            quotient |= 1;
        }
    }
    return quotient;
}

} // namespace

Time128::Time128(double a, double b) noexcept : Time128(DoubleToTime128(a)) {
    // Each part is converted on its own, so a small b survives beside a large a: 1e9 and 1e-9
    // added as doubles would lose the second.
    Add(DoubleToTime128(b));
}

void Time128::Complement() noexcept {
    for (std::uint32_t& word : words_) {
        word = ~word;
    }
}

// Adds one raw unit of 2^-64 s, not a second; all ones wrap to zero.
void Time128::Increment() noexcept {
    *this = FromRaw(ToRaw(*this) + 1);
}

// Two's complement negation. Zero stays zero, and the smallest value maps to itself because its
// magnitude has no positive counterpart.
void Time128::Negate() noexcept {
    Complement();
    Increment();
}

// Positive n shifts right, negative n left. An arithmetic right shift of a negative value fills
// the n vacated top bits with ones and so rounds down: -1 raw unit stays -1. Widths of 128 and
// more are answered separately because the language does not define them.
void Time128::Shift(std::int32_t n, bool arithmetic) noexcept {
    const U128 raw = ToRaw(*this);
    if (n > 0) {
        const bool fillOnes = arithmetic && IsNegative();
        const U128 fill = fillOnes ? ~U128(0) : U128(0);
        *this = n >= 128 ? FromRaw(fill) : FromRaw(raw >> n | (fill & ~(~U128(0) >> n)));
    } else if (n < 0) {
        // Widened first, so that the smallest 32-bit n can be negated.
        const std::int64_t bits = -static_cast<std::int64_t>(n);
        *this = bits >= 128 ? Time128() : FromRaw(raw << bits);
    }
}

void Time128::Add(const Time128& other) noexcept {
    *this = FromRaw(ToRaw(*this) + ToRaw(other));
}

void Time128::Subtract(const Time128& other) noexcept {
    *this = FromRaw(ToRaw(*this) - ToRaw(other));
}

void Time128::Multiply(const Time128& factor) noexcept {
    // Rounding the magnitude makes the result symmetric: a product halfway between two raw units
    // goes away from zero for either sign.
    const U128 product = MultiplyMagnitudes(Magnitude(*this), Magnitude(factor));
    *this = FromRaw(IsNegative() != factor.IsNegative() ? U128(0) - product : product);
}

void Time128::Divide(const Time128& divisor, Time128* remainder) noexcept {
    // A zero divisor leaves both this value and *remainder as they were.
    if (divisor.IsZero()) {
        return;
    }
    const U128 a = Magnitude(*this);
    const U128 b = Magnitude(divisor);
    // A divisor of whole seconds B: floor(a x 2^64 / (B x 2^64)) is floor(a / B).
    const U128 quotient = static_cast<std::uint64_t>(b) == 0 ? a / (b >> 64) : LongDivide(a, b);
    // Held apart until the end, because the signs of *this are still needed for the remainder.
    Time128 result = FromRaw(quotient);
    if (IsNegative() != divisor.IsNegative()) {
        result.Negate();
    }
    if (remainder != nullptr) {
        // This is what the truncated fixed-point quotient leaves over, not a whole-number modulo.
        // For 1 s / 3 s the quotient is floor(2^64 / 3) raw units, three times that is 2^64 - 1,
        // and the rest is one raw unit. It takes the dividend's sign.
        const U128 rest = a - MultiplyMagnitudes(quotient, b);
        *remainder = FromRaw(IsNegative() ? U128(0) - rest : rest);
    }
    *this = result;
}

Time128 Time128::operator+(const Time128& other) const noexcept {
    Time128 result = *this;
    result.Add(other);
    return result;
}

Time128 Time128::operator-(const Time128& other) const noexcept {
    Time128 result = *this;
    result.Subtract(other);
    return result;
}

Time128 Time128::operator*(const Time128& factor) const noexcept {
    Time128 result = *this;
    result.Multiply(factor);
    return result;
}

Time128 Time128::operator/(const Time128& divisor) const noexcept {
    Time128 result = *this;
    // With a zero divisor the copy comes back unchanged, so the answer is the dividend.
    result.Divide(divisor);
    return result;
}

Time128 Time128::operator-() const noexcept {
    Time128 result = *this;
    result.Negate();
    return result;
}

Time128 Time128::operator~() const noexcept {
    Time128 result = *this;
    result.Complement();
    return result;
}

Time128 Time128::operator>>(std::uint32_t bits) const noexcept {
    Time128 result = *this;
    // The clamp comes before the cast: a count above the signed range would otherwise turn
    // negative and shift the other way.
    result.Shift(static_cast<std::int32_t>(std::min(bits, 128u)), true);
    return result;
}

Time128 Time128::operator<<(std::uint32_t bits) const noexcept {
    Time128 result = *this;
    result.Shift(-static_cast<std::int32_t>(std::min(bits, 128u)), false);
    return result;
}

double Time128::ToDouble() const noexcept {
    constexpr long double Weight0 = 0x1p-64L;
    constexpr long double Weight1 = 0x1p-32L;
    constexpr long double Weight3 = 0x1p32L;
    // Using the magnitude avoids adding a negative whole part to a fraction near 1, which would
    // cancel for small negative values. The words are read as unsigned, so 2^127 is also summed
    // correctly.
    const Time128 m = FromRaw(Magnitude(*this));
    const long double sum = m.words_[0] * Weight0 + m.words_[1] * Weight1 +
                            static_cast<long double>(m.words_[2]) + m.words_[3] * Weight3;
    const double result = static_cast<double>(sum);
    return IsNegative() ? -result : result;
}

void Time128::Scale(TimeScaleDirection direction, TimeUnitCode unit,
                    std::int32_t& status) noexcept {
    if (direction != ScaleUnitsToSeconds && direction != ScaleSecondsToUnits) {
        StoreStatus(status, TimeStatusUnknownCode);
        return;
    }
    const UnitFactor* entry = FindUnit(unit);
    if (entry == nullptr) {
        StoreStatus(status, TimeStatusUnknownCode);
        return;
    }
    const Time128 factor = FromParts(static_cast<std::int64_t>(entry->factor), 0);
    // Multiplies for seconds to short units and for long units to seconds, and divides otherwise:
    // 2 hours become 7200 s, while 90 s become 1.5 minutes.
    if ((direction == ScaleSecondsToUnits) == entry->perSecond) {
        // The product must stay within the range: 2^127 - 1 for positive, 2^127 for negative.
        const U128 limit = ((U128(1) << 127) - (IsNegative() ? 0 : 1)) / entry->factor;
        if (Magnitude(*this) > limit) {
            // Only the status tells of the overflow; the multiplication still runs and wraps.
            StoreStatus(status, TimeStatusOutOfRange);
        }
        Multiply(factor);
    } else {
        // The quotient is truncated, so 1 ms becomes the largest representable value not above
        // 1/1000 s.
        Divide(factor);
    }
}

void Time128::Round(TimeRounding mode, const Time128& maximum, const Time128& minimum,
                    std::int32_t& status) noexcept {
    const bool negative = IsNegative();
    const std::uint64_t fraction = FractionPart();
    // Truncate toward zero and keep the magnitude removed, 0 <= removed < 1 s.
    U128 truncated = ToRaw(*this) & ~(OneSecond - 1);
    std::uint64_t removed = fraction;
    // The masked value is the floor, so a negative value with a fraction moves up one second:
    // -1.25 s is stored as -2 and 0.75, and becomes -1 with 0.25 removed.
    if (negative && fraction != 0) {
        truncated += OneSecond;
        removed = 0 - fraction;
    }
    const std::uint64_t half = std::uint64_t(1) << 63;
    // The lowest bit gives the parity of negative numbers too, so -2.5 goes to -2 and -3.5 to -4.
    const bool odd = (static_cast<std::uint64_t>(truncated >> 64) & 1) != 0;
    int move = 0; // seconds to add: +1, -1 or 0
    switch (mode) {
    case RoundNearestEven:
        if (removed > half || (removed == half && odd)) {
            move = negative ? -1 : 1;
        }
        break;
    case RoundTowardZero:
        break;
    // A negative value already moved up when it was truncated; the next case mirrors this.
    case RoundTowardPlusInfinity:
        if (!negative && removed != 0) {
            move = 1;
        }
        break;
    case RoundTowardMinusInfinity:
        if (negative && removed != 0) {
            move = -1;
        }
        break;
    // An unknown mode leaves the truncated value as the result.
    default:
        StoreStatus(status, TimeStatusUnknownCode);
        break;
    }
    const std::int64_t whole = FromRaw(truncated).WholePart();
    // Tested before the move, because a step up from 2^63 - 1 s wraps to the lowest whole second,
    // which a minimum of that same value would accept below.
    if ((move > 0 && whole == std::numeric_limits<std::int64_t>::max()) ||
        (move < 0 && whole == std::numeric_limits<std::int64_t>::min())) {
        StoreStatus(status, TimeStatusOutOfRange);
    }
    *this = FromRaw(move > 0   ? truncated + OneSecond
                    : move < 0 ? truncated - OneSecond
                               : truncated);
    // The limits apply to the rounded value, which is reported but not clamped.
    if (*this > maximum || *this < minimum) {
        StoreStatus(status, TimeStatusOutOfRange);
    }
}

std::int64_t Time128::ToInteger(TimeUnitCode unit, TimeRounding mode,
                                std::int32_t& status) const noexcept {
    // Scaling comes before rounding, so the rounding acts on whole units: 1.5 s in milliseconds is
    // 1500, not a rounded second times 1000.
    Time128 count = *this;
    count.Scale(ScaleSecondsToUnits, unit, status);
    count.Round(mode, FromParts(std::numeric_limits<std::int64_t>::max(), 0),
                FromParts(std::numeric_limits<std::int64_t>::min(), 0), status);
    return count.WholePart();
}

void Time128::FromInteger(std::int64_t count, TimeUnitCode unit, std::int32_t& status) noexcept {
    *this = FromParts(count, 0);
    Scale(ScaleUnitsToSeconds, unit, status);
}

Time128 Time128::Remainder(TimeUnitCode unit, std::int32_t& status) const noexcept {
    Time128 whole;
    // The whole units are cut toward zero and converted back, so the rest keeps the sign of the
    // value: -1.25 s leaves -0.25 s for seconds.
    whole.FromInteger(ToInteger(unit, RoundTowardZero, status), unit, status);
    Time128 rest = *this;
    rest.Subtract(whole);
    return rest;
}

// Cuts toward zero, unlike WholePart: -1.25 s gives -1, not -2. The status can be dropped since a
// factor of 1 cannot overflow.
std::int64_t Time128::GetSeconds() const noexcept {
    std::int32_t status = 0;
    return ToInteger(TimeUnitSecond, RoundTowardZero, status);
}

double Time128::GetSubSeconds() const noexcept {
    std::int32_t status = 0;
    return Remainder(TimeUnitSecond, status).ToDouble();
}

// Both rounded getters go through here so that their answers belong together. A fraction of 1 -
// 2^-64 s becomes 1.0 as a double, so 2 s plus that fraction is answered as 3 and 0.0 instead of 2
// and 1.0.
void Time128::SplitRounded_(std::int64_t& seconds, double& rest) const noexcept {
    seconds = GetSeconds();
    rest = GetSubSeconds();
    // A remainder that is 1 up to rounding belongs to the next second away from zero (unless
    // that second lies outside the range).
    if (!DoublesNearlyEqual(std::fabs(rest), 1.0, 0.0)) {
        return;
    }
    if (rest > 0 && seconds < std::numeric_limits<std::int64_t>::max()) {
        ++seconds;
        rest = 0.0;
    } else if (rest < 0 && seconds > std::numeric_limits<std::int64_t>::min()) {
        --seconds;
        rest = 0.0;
    }
}

std::int64_t Time128::GetRoundedSeconds() const noexcept {
    std::int64_t seconds = 0;
    double rest = 0.0;
    SplitRounded_(seconds, rest);
    return seconds;
}

double Time128::GetRoundedSubSeconds() const noexcept {
    std::int64_t seconds = 0;
    double rest = 0.0;
    SplitRounded_(seconds, rest);
    return rest;
}

// Adds the pair low, high to two words that lie stride apart, then carries through at most count
// further words, so words must reach count + 2 elements at that stride. Answers whether a carry is
// left after the last one. A negative stride walks down through memory.
bool AddWithCarry(std::uint32_t* words, std::int32_t stride, std::uint32_t low, std::uint32_t high,
                  std::int32_t count) noexcept {
    std::uint64_t sum = static_cast<std::uint64_t>(words[0]) + low;
    words[0] = static_cast<std::uint32_t>(sum);
    sum = static_cast<std::uint64_t>(words[stride]) + high + (sum >> 32);
    words[stride] = static_cast<std::uint32_t>(sum);
    std::uint32_t carry = static_cast<std::uint32_t>(sum >> 32);
    for (std::int32_t k = 0; k < count && carry != 0; ++k) {
        std::uint32_t& word = words[static_cast<std::ptrdiff_t>(k + 2) * stride];
        sum = static_cast<std::uint64_t>(word) + carry;
        word = static_cast<std::uint32_t>(sum);
        carry = static_cast<std::uint32_t>(sum >> 32);
    }
    return carry != 0;
}

Time128 DoubleToTime128(double seconds) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    const int exponent = static_cast<int>(bits >> 52 & 0x7FF);
    const bool negative = (bits >> 63) != 0;
    // Infinities, NaNs and magnitudes from 2^63 s on lie outside the range.
    constexpr int FirstOutOfRange = 1023 + 63;
    if (exponent == 0x7FF || exponent >= FirstOutOfRange) {
        // The sign bit alone chooses the extreme, for NaNs as well.
        return negative ? Time128::Smallest() : Time128::Largest();
    }
    // The mantissa m with its leading 1 is worth m x 2^(e - 1075) s, that is m x 2^(e - 1011)
    // units of 2^-64 s. Zero and subnormals end far below 2^-64 s and come out as 0.
    const U128 mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | std::uint64_t(1) << 52;
    // For 1.0 the exponent is 1023 and the shift -12, so 2^52 becomes 2^64, one second. The
    // largest exponent admitted, 1085, shifts left by 74 and fills 127 bits, leaving the sign bit
    // free. A right shift drops bits below 2^-64 s, which truncates toward zero.
    const int rightShift = 1011 - exponent;
    const U128 magnitude = rightShift >= 128 ? U128(0)
                           : rightShift >= 0 ? mantissa >> rightShift
                                             : mantissa << -rightShift;
    return FromRaw(negative ? U128(0) - magnitude : magnitude);
}

// The bound is inclusive, and a NaN on either side answers false.
bool DoublesWithinTolerance(double p, double q, double tolerance) noexcept {
    return std::fabs(p - q) <= tolerance;
}

// Adds to the absolute tolerance a relative slack of 2^-52 of the larger magnitude, so even with
// tolerance 0 neighbouring doubles around 1.0 count as equal.
bool DoublesNearlyEqual(double p, double q, double tolerance) noexcept {
    return std::fabs(p - q) <= tolerance + std::fmax(std::fabs(p), std::fabs(q)) * 0x1p-52;
}

} // namespace ko::util
