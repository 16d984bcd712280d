/*
 * Checks a signed fixed-point time value, kept as 64 bits of whole seconds over 64 bits of binary
 * fraction, first with hand-worked tables and then against a model on 128-bit integers. Raw and
 * FromRaw turn such a value into one integer counting units of 2^-64 s and back, and Hex turns it
 * into text for comparison. Operations that can fail report through a status word that the caller
 * owns: it must be 0 beforehand, since an error already stored there stays. The random tests draw
 * raw operands from a seeded fixture, compute the expected result with wide integer arithmetic and
 * compare bits, except for conversion to double, which has a small tolerance.
 */
#include "foundation/Time128.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace {

using ko::util::DoubleToTime128;
using ko::util::Time128;
using ko::util::TimeRounding;
using ko::util::TimeUnitCode;

using U128 = unsigned __int128;
using I128 = __int128;

// Stored in the status word when a unit, rounding mode or scale direction is none of the known
// ones; the operation still leaves a defined value behind, as the tables below pin down.
constexpr std::int32_t UnknownCode = -50003;
constexpr std::int32_t OutOfRange = -50175;
// Fraction part of half a second: 2^63 units of 2^-64 s.
constexpr std::uint64_t Half = std::uint64_t(1) << 63;

// Packs whole seconds into the upper and the fraction into the lower 64 bits, giving the two's
// complement count of 2^-64 s units. For -0.5 s the whole part is -1 and the fraction 2^63, so the
// result is 2^128 - 2^63, which is -2^63 modulo 2^128.
U128 Raw(const Time128& t) {
    return static_cast<U128>(static_cast<std::uint64_t>(t.WholePart())) << 64 | t.FractionPart();
}

// Inverse of Raw. A negative time is passed as its two's complement, so callers write U128(0) - x
// for minus x units.
Time128 FromRaw(U128 raw) {
    return Time128::FromParts(static_cast<std::int64_t>(static_cast<std::uint64_t>(raw >> 64)),
                              static_cast<std::uint64_t>(raw));
}

// Prints the four words with the most significant first, so a failed comparison shows which word
// differs, and equality is judged without the type's own operators. The text takes 4 x 8 digits
// and 3 separators, 35 characters plus the terminator.
std::string Hex(const Time128& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X_%08X.%08X_%08X", t.Word(3), t.Word(2), t.Word(1),
                  t.Word(0));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Layout and representation

TEST(Time128, WordsAreStoredLeastSignificantFirst) {
    // The constructor takes the most significant word first, the reverse of the order in memory,
    // so its first argument must turn up in words[3].
    const Time128 t(0x44444444u, 0x33333333u, 0x22222222u, 0x11111111u);
    std::uint32_t words[4];
    std::memcpy(words, &t, sizeof words);
    EXPECT_EQ(words[0], 0x11111111u);
    EXPECT_EQ(words[3], 0x44444444u);
    EXPECT_EQ(t.WholePart(), 0x4444444433333333);
    EXPECT_EQ(t.FractionPart(), 0x2222222211111111u);
}

TEST(Time128, ValueFormsAnswerANewValue) {
    const Time128 oneAndHalf = DoubleToTime128(1.5);
    const Time128 twoAndQuarter = DoubleToTime128(2.25);
    const Time128 minusOne = DoubleToTime128(-1.0);
    const Time128 zero;
    const Time128 allOnes(~0u, ~0u, ~0u, ~0u);
    struct Row {
        const char* form;
        Time128 result;
        Time128 expected;
    };
    // Some rows need working out. -1 / 1.5 expects -2^65 / 3 in signed integer arithmetic, which
    // truncates toward zero just as the quotient's magnitude is truncated. Division by zero
    // answers the dividend. A right shift copies the sign, so -1 >> 200 ends as all ones, which is
    // -2^-64 s and not zero. 1.5 & 1.75 keeps the shared whole 1 and the shared half.
    const Row rows[] = {
        {"1.5 + 2.25", oneAndHalf + twoAndQuarter, DoubleToTime128(3.75)},
        {"1.5 - 2.25", oneAndHalf - twoAndQuarter, DoubleToTime128(-0.75)},
        {"largest + 2^-64 wraps", Time128::Largest() + Time128(0, 0, 0, 1), Time128::Smallest()},
        {"1.5 * -1", oneAndHalf * minusOne, DoubleToTime128(-1.5)},
        {"2.25 * 1.5", twoAndQuarter * oneAndHalf, DoubleToTime128(3.375)},
        {"2.25 / 1.5", twoAndQuarter / oneAndHalf, DoubleToTime128(1.5)},
        {"-1 / 1.5", minusOne / oneAndHalf, FromRaw(-(I128(1) << 64) * 2 / 3)},
        {"1.5 / 0", oneAndHalf / zero, oneAndHalf},
        {"-1.5", -oneAndHalf, DoubleToTime128(-1.5)},
        {"-smallest", -Time128::Smallest(), Time128::Smallest()},
        {"~0", ~zero, allOnes},
        {"~largest", ~Time128::Largest(), Time128::Smallest()},
        {"1.5 >> 1", oneAndHalf >> 1, DoubleToTime128(0.75)},
        {"-1 >> 1", minusOne >> 1, DoubleToTime128(-0.5)},
        {"-1 >> 200", minusOne >> 200, allOnes},
        {"1.5 << 2", oneAndHalf << 2, DoubleToTime128(6.0)},
        {"-1 << 128", minusOne << 128, zero},
        {"1.5 & 1.75", oneAndHalf & DoubleToTime128(1.75), oneAndHalf},
        {"-0.5 & fraction words", DoubleToTime128(-0.5) & Time128(0, 0, ~0u, ~0u),
         Time128(0, 0, 0x80000000u, 0)},
        {"words & 0", Time128(1, 2, 3, 4) & zero, zero},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form);
        EXPECT_EQ(Hex(row.result), Hex(row.expected));
    }

    struct ZeroCase {
        Time128 value;
        bool zero;
    };
    // The nonzero rows set one bit each, in the lowest word, the highest word and the word above
    // the fraction, so a check that looks at only one half would miss one of them. 1.5 & 0.25 is
    // zero because the two share no bit.
    const ZeroCase zeroCases[] = {
        {zero, true},
        {oneAndHalf - oneAndHalf, true},
        {Time128(0, 0, 0, 1), false},
        {Time128(0x80000000u, 0, 0, 0), false},
        {Time128(0, 1, 0, 0), false},
        {oneAndHalf & DoubleToTime128(0.25), true},
    };
    for (const ZeroCase& c : zeroCases) {
        SCOPED_TRACE(Hex(c.value));
        EXPECT_EQ(c.value.IsZero(), c.zero);
    }
}

TEST(Time128, MinusOneHalfHasWholeMinusOneAndFractionOneHalf) {
    const Time128 t = DoubleToTime128(-0.5);
    // The whole part is the floor of the value and the fraction counts upward from it: -0.5 = -1 +
    // 0.5.
    EXPECT_EQ(t.WholePart(), -1);
    EXPECT_EQ(t.FractionPart(), Half);
    EXPECT_EQ(t.ToDouble(), -0.5);
}

// Expected parts follow the floor convention, so the fraction is not negative even for negative
// seconds: -1.5 is whole -2 plus one half.
struct DoubleCase {
    double seconds;
    std::int64_t whole;
    std::uint64_t fraction;
};

TEST(Time128, DoubleToTime128Cases) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t maxWhole = std::numeric_limits<std::int64_t>::max();
    const std::int64_t minWhole = std::numeric_limits<std::int64_t>::min();
    // NaN has no numeric place, so its sign bit alone picks the end of the range. The last two
    // rows take the largest double below 2^63: doubles there are 1024 apart, so it is 2^63 - 1024,
    // which equals maxWhole - 1023 and, negated, minWhole + 1024.
    const DoubleCase cases[] = {
        {1.5, 1, Half},
        {-1.5, -2, Half},
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {0x1p-64, 0, 1},
        {0x1p-65, 0, 0},  // below the resolution: truncated
        {-0x1p-65, 0, 0}, // magnitude truncated, so no -2^-64
        {std::numeric_limits<double>::denorm_min(), 0, 0},
        {inf, maxWhole, ~std::uint64_t(0)},
        {-inf, minWhole, 0},
        {nan, maxWhole, ~std::uint64_t(0)},
        {-nan, minWhole, 0},
        // Magnitudes from 2^63 s on saturate like the infinities.
        {0x1p63, maxWhole, ~std::uint64_t(0)},
        {-0x1p63, minWhole, 0},
        {1e300, maxWhole, ~std::uint64_t(0)},
        {-1e19, minWhole, 0},
        {std::nextafter(0x1p63, 0.0), maxWhole - 1023, 0},
        {-std::nextafter(0x1p63, 0.0), minWhole + 1024, 0},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Time128 t = DoubleToTime128(c.seconds);
        EXPECT_EQ(t.WholePart(), c.whole);
        EXPECT_EQ(t.FractionPart(), c.fraction);
    }
}

TEST(Time128, ConstructorFromTwoDoublesAddsTheirExactValues) {
    // 2^40 s + 2^-30 s cannot be one double, but is one Time128.
    const Time128 t(0x1p40, 0x1p-30);
    EXPECT_EQ(t.WholePart(), std::int64_t(1) << 40);
    // 2^-30 s is 2^64 / 2^30 = 2^34 units of the fraction.
    EXPECT_EQ(t.FractionPart(), std::uint64_t(1) << 34);
    const Time128 u(10.0, -0.25);
    // A negative second argument borrows from the whole part: 10 - 0.25 = 9 + 0.75, and 0.75 x
    // 2^64 is 3 x 2^62.
    EXPECT_EQ(u.WholePart(), 9);
    EXPECT_EQ(u.FractionPart(), 3 * (std::uint64_t(1) << 62));
}

TEST(Time128, ComparisonsAreSigned128Bit) {
    const Time128 minusOne = Time128::FromParts(-1, 0);
    const Time128 half = Time128::FromParts(0, Half);
    // Only the lowest word is set, so telling this from zero forces the comparison to go through
    // to the last word.
    const Time128 tiny(0, 0, 0, 1);
    EXPECT_LT(minusOne, half);
    EXPECT_GT(tiny, Time128());
    EXPECT_LT(Time128::Smallest(), minusOne);
    EXPECT_GT(Time128::Largest(), half);
    EXPECT_LE(half, half);
    EXPECT_GE(half, half);
    EXPECT_NE(half, tiny);
    // The lower words are unsigned: a set top bit of w1 is a large fraction, not a sign.
    EXPECT_LT(Time128(0, 0, 0x7FFFFFFFu, 0), Time128(0, 0, 0x80000000u, 0));
}

// A positive n shifts right and a negative n shifts left. The arithmetic flag makes a right shift
// fill with the sign bit instead of zeros.
struct ShiftCase {
    Time128 value;
    std::int32_t n;
    bool arithmetic;
    Time128 expected;
};

TEST(Time128, ShiftCases) {
    const Time128 pattern(0x89ABCDEFu, 0x01234567u, 0xFEDCBA98u, 0x76543210u);
    const Time128 ones(~0u, ~0u, ~0u, ~0u);
    // The pattern has its top bit set, so arithmetic and logical right shifts differ. Shifting by
    // 4 moves the low digit of each word into the top of the next: 89ABCDEF becomes F89ABCDE and
    // its F leads the following word. By 127 only the sign remains, copied everywhere. The
    // smallest int32 has no positive counterpart, so a shift that simply negates n would go wrong
    // on that row.
    const ShiftCase cases[] = {
        {pattern, -64, false, Time128(0xFEDCBA98u, 0x76543210u, 0, 0)},
        {pattern, 64, false, Time128(0, 0, 0x89ABCDEFu, 0x01234567u)},
        {pattern, 64, true, Time128(~0u, ~0u, 0x89ABCDEFu, 0x01234567u)},
        {pattern, 4, true, Time128(0xF89ABCDEu, 0xF0123456u, 0x7FEDCBA9u, 0x87654321u)},
        {pattern, 0, true, pattern},
        {pattern, 128, false, Time128()},
        {pattern, 200, true, ones},
        {pattern, 127, true, ones},
        {pattern, -128, false, Time128()},
        {pattern, std::numeric_limits<std::int32_t>::min(), false, Time128()},
        {Time128(0x7FFFFFFFu, 0, 0, 0), 200, true, Time128()},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.arithmetic ? " arithmetic" : ""));
        Time128 t = c.value;
        t.Shift(c.n, c.arithmetic);
        EXPECT_EQ(Hex(t), Hex(c.expected));
    }
}

TEST(Time128, IncrementNegateAndComplementCarryThroughAllWords) {
    // The steps build on one another, so their order matters. Adding one unit carries out of three
    // full words into the top one, giving (1, 0, 0, 0). Negating complements this and adds one,
    // and that carry again runs through three words to give (FFFFFFFF, 0, 0, 0).
    Time128 t(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    t.Increment();
    EXPECT_EQ(Hex(t), Hex(Time128(1, 0, 0, 0)));
    t.Negate();
    EXPECT_EQ(Hex(t), Hex(Time128(0xFFFFFFFFu, 0, 0, 0)));
    t.Complement();
    EXPECT_EQ(Hex(t), Hex(Time128(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu)));
    Time128 smallest = Time128::Smallest();
    smallest.Negate(); // wraps onto itself
    EXPECT_EQ(smallest, Time128::Smallest());
    t.SetZero();
    EXPECT_TRUE(t.IsZero());
}

TEST(Time128, AddWithCarryCarriesAlongTheStride) {
    // Words of two interleaved numbers; stride 2 touches only the even ones.
    std::uint32_t words[8] = {0xFFFFFFFFu, 7, 0xFFFFFFFFu, 7, 0xFFFFFFFFu, 7, 0, 7};
    // Adds 1 to word 0 and 0 to word 2, then carries into two further words of the same stride,
    // words 4 and 6. Word 6 takes the carry as 0 + 1, so none is left and the answer is false. The
    // sevens in between must survive.
    EXPECT_FALSE(ko::util::AddWithCarry(words, 2, 1, 0, 2));
    const std::uint32_t expected[8] = {0, 7, 0, 7, 0, 7, 1, 7};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(words[i], expected[i]) << i;
    }
    // With no further words to carry into, the carry is answered.
    std::uint32_t full[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_TRUE(ko::util::AddWithCarry(full, 1, 1, 0, 0));
    EXPECT_EQ(full[0], 0u);
    EXPECT_EQ(full[1], 0u);
}

TEST(Time128, MultiplyRoundsTheMagnitudeHalfUp) {
    // 2^-64 x 0.5 is exactly half the resolution: the magnitude rounds up, also when negative.
    const Time128 tiny(0, 0, 0, 1);
    Time128 t = tiny;
    t.Multiply(DoubleToTime128(0.5));
    EXPECT_EQ(t, tiny);
    t = tiny;
    t.Multiply(DoubleToTime128(-0.5));
    // All ones is minus one unit. Rounding the signed product half up instead of its magnitude
    // would turn -0.5 units into 0 here.
    EXPECT_EQ(t, Time128(~0u, ~0u, ~0u, ~0u));
    t = tiny;
    t.Multiply(DoubleToTime128(0.25));
    EXPECT_TRUE(t.IsZero());
    t = DoubleToTime128(-1.5);
    t.Multiply(DoubleToTime128(-2.5));
    EXPECT_EQ(t.ToDouble(), 3.75);
}

TEST(Time128, DivideByZeroChangesNothing) {
    Time128 t = DoubleToTime128(3.25);
    // Starts at a nonzero value so that a remainder written despite the zero divisor would show.
    Time128 remainder = DoubleToTime128(9.0);
    t.Divide(Time128(), &remainder);
    EXPECT_EQ(t.ToDouble(), 3.25);
    EXPECT_EQ(remainder.ToDouble(), 9.0);
}

TEST(Time128, DivideGivesTruncatedQuotientAndRemainderWithTheSignOfTheDividend) {
    struct Case {
        double a, b;
        U128 quotient; // magnitude
        bool negativeQuotient;
        std::int64_t remainderRaw; // in units of 2^-64 s
    };
    const U128 third = U128(0x5555555555555555u);
    // Quotients are in raw units: 7 / 2 = 3.5 is 7 x 2^63. For 1 / 0.75 the quotient is 2^64 +
    // floor(2^64 / 3), and what is left is a quarter of a unit, which rounds to a remainder of 0.
    // The sign of the quotient comes from both operands, that of the remainder from the dividend
    // alone, hence +1 for 1 / -3.
    const Case cases[] = {
        {7.0, 2.0, U128(7) << 63, false, 0},
        {1.0, 3.0, third, false, 1},  // 1 - 3 x 0x5555...5 / 2^64 = 2^-64
        {-1.0, 3.0, third, true, -1}, // sign of the dividend
        {1.0, -3.0, third, true, 1},
        {1.0, 0.75, (U128(1) << 64) + third, false, 0}, // fraction divisor: long division
        {-6.0, -1.5, U128(4) << 64, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
        Time128 t = DoubleToTime128(c.a);
        Time128 remainder;
        t.Divide(DoubleToTime128(c.b), &remainder);
        // Negating the unsigned magnitude wraps to the two's complement form that FromRaw expects.
        EXPECT_EQ(Hex(t), Hex(FromRaw(c.negativeQuotient ? U128(0) - c.quotient : c.quotient)));
        EXPECT_EQ(Hex(remainder),
                  Hex(FromRaw(static_cast<U128>(static_cast<I128>(c.remainderRaw)))));
    }
}

// ---------------------------------------------------------------------------------------------
// Rounding, scaling and the status word

struct RoundCase {
    double value;
    // A plain integer, so that rows can hold modes that do not exist. In the rows below 1 rounds
    // to nearest with ties to even, 2 toward zero, 3 up and 4 down.
    std::int32_t mode;
    double expected;
    std::int32_t status;
};

TEST(Time128, RoundCases) {
    // Negative rows exercise the floor representation. -2.75 is stored as -3 + 0.25, so rounding
    // down just drops the fraction, while rounding toward zero must drop it and add one to reach
    // -2. -0.25 is stored as -1 + 0.75, so its path to zero carries through the whole part, and
    // that must not count as an overflow.
    const RoundCase cases[] = {
        {2.5, 1, 2.0, 0},
        {3.5, 1, 4.0, 0},
        {-2.5, 1, -2.0, 0},
        {-3.5, 1, -4.0, 0},
        {2.25, 1, 2.0, 0},
        {2.75, 1, 3.0, 0},
        {-2.75, 1, -3.0, 0},
        {-2.5, 3, -2.0, 0},
        {2.25, 3, 3.0, 0},
        {-2.25, 4, -3.0, 0},
        {2.75, 4, 2.0, 0},
        {-2.75, 2, -2.0, 0},
        {2.75, 2, 2.0, 0},
        {-3.0, 4, -3.0, 0},
        {3.0, 3, 3.0, 0},
        // A negative value that rounds to zero is in range.
        {-0.25, 1, 0.0, 0},
        {-0.5, 1, 0.0, 0},
        {-0.5, 3, 0.0, 0},
        {-0.75, 2, 0.0, 0},
        {-0.25, 4, -1.0, 0},
        {-0.75, 1, -1.0, 0},
        // Unknown modes store -50003 and leave the value truncated toward zero.
        {2.75, 7, 2.0, UnknownCode},
        {-2.75, 0, -2.0, UnknownCode},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " mode " + std::to_string(c.mode));
        Time128 t = DoubleToTime128(c.value);
        std::int32_t status = 0;
        // The limits span the full range, so in this table only an unknown mode can set the
        // status.
        t.Round(static_cast<TimeRounding>(c.mode), Time128::Largest(), Time128::Smallest(), status);
        EXPECT_EQ(t.ToDouble(), c.expected);
        EXPECT_EQ(status, c.status);
    }
}

TEST(Time128, RoundChecksOverflowAndTheGivenRange) {
    std::int32_t status = 0;
    Time128 t = Time128::Largest(); // 2^63 - 2^-64: rounds up past the range
    // The rounded value would be 2^63 s, one unit past the largest value.
    t.Round(ko::util::RoundTowardPlusInfinity, Time128::Largest(), Time128::Smallest(), status);
    EXPECT_EQ(status, OutOfRange);

    // Cleared before each call, because an error left over would hide what the next call reports.
    status = 0;
    t = DoubleToTime128(10.4);
    t.Round(ko::util::RoundNearestEven, DoubleToTime128(9.0), DoubleToTime128(-9.0), status);
    EXPECT_EQ(status, OutOfRange);
    EXPECT_EQ(t.ToDouble(), 10.0); // the result is computed all the same

    status = 0;
    // The limits apply to the rounded value and are inclusive: -9.4 lies below -9, but it rounds
    // to -9 and is accepted.
    t = DoubleToTime128(-9.4);
    t.Round(ko::util::RoundNearestEven, DoubleToTime128(9.0), DoubleToTime128(-9.0), status);
    EXPECT_EQ(status, 0);
}

struct IntegerCase {
    double seconds;
    TimeUnitCode unit;
    std::int32_t mode;
    std::int64_t count;
    std::int32_t status;
};

TEST(Time128, ToIntegerCases) {
    // The interesting rows leave a part of a unit: -5430 s is -90.5 minutes, giving -90 toward
    // zero and -91 downward. 3.5 days is a tie and goes to the even 4. 0.0015 s is about 1.5 ms
    // and rounds up to 2. The unknown unit counts as a scale of one, so 1.5 truncates to 1 with
    // the error reported.
    const IntegerCase cases[] = {
        {1.5, ko::util::TimeUnitNanosecond, 2, 1500000000, 0},
        {5400.0, ko::util::TimeUnitMinute, 2, 90, 0},
        {-5430.0, ko::util::TimeUnitMinute, 2, -90, 0},
        {-5430.0, ko::util::TimeUnitMinute, 4, -91, 0},
        {0.0015, ko::util::TimeUnitMillisecond, 3, 2, 0},
        {86400.0 * 3.5, ko::util::TimeUnitDay, 1, 4, 0},
        {1.25, ko::util::TimeUnit100Nanoseconds, 2, 12500000, 0},
        {2.0, ko::util::TimeUnitFemtosecond, 2, 2000000000000000, 0},
        {0x1p63 - 1024.0, ko::util::TimeUnitSecond, 1, 0x7FFFFFFFFFFFFC00, 0},
        // 10^10 s is 10^28 attoseconds: beyond 64 bits.
        {1e10, ko::util::TimeUnitAttosecond, 2, 0, OutOfRange},
        {1.5, static_cast<TimeUnitCode>(12345), 2, 1, UnknownCode},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " unit " + std::to_string(c.unit));
        std::int32_t status = 0;
        const std::int64_t count =
            DoubleToTime128(c.seconds).ToInteger(c.unit, static_cast<TimeRounding>(c.mode), status);
        EXPECT_EQ(status, c.status);
        // An unknown unit still yields a defined count, so that is compared as well. For an
        // out-of-range result only the status is checked.
        if (c.status == 0 || c.status == UnknownCode) {
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST(Time128, ToIntegerReportsARoundedResultOutsideSixtyFourBits) {
    std::int32_t status = 0;
    // The whole part 2^63 - 1 is odd, so the tie goes up to the even 2^63, which a signed 64-bit
    // count cannot hold. The value itself is in range; the rounding takes it out.
    const Time128 t = Time128::FromParts(std::numeric_limits<std::int64_t>::max(), Half);
    t.ToInteger(ko::util::TimeUnitSecond, ko::util::RoundNearestEven, status);
    EXPECT_EQ(status, OutOfRange);
}

TEST(Time128, FromIntegerScalesUnitsToSeconds) {
    const struct {
        std::int64_t count;
        TimeUnitCode unit;
        double seconds;
    } cases[] = {
        {90, ko::util::TimeUnitMinute, 5400.0},
        {-3, ko::util::TimeUnitHour, -10800.0},
        {2, ko::util::TimeUnitDay, 172800.0},
        {1500, ko::util::TimeUnitMillisecond, 1.5},
        {-250000, ko::util::TimeUnitMicrosecond, -0.25},
        {7, ko::util::TimeUnitSecond, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Time128 t;
        std::int32_t status = 0;
        t.FromInteger(c.count, c.unit, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(t.ToDouble(), c.seconds);
    }
}

TEST(Time128, ScaleDetectsEveryProductOutsideTheRange) {
    struct Case {
        Time128 value;
        ko::util::TimeScaleDirection direction;
        TimeUnitCode unit;
        std::int32_t status;
    };
    // Largest raw value whose product with 10^18, the attoseconds in a second, still fits in 2^127
    // - 1; it stands for about 9.22 s. The rows test it, its negative and the next value up, so
    // the limit is pinned to a single unit.
    const U128 limitAtto = ((U128(1) << 127) - 1) / 1000000000000000000u;
    const Case cases[] = {
        // 20 s in attoseconds wraps past 2^128 and keeps its sign.
        {DoubleToTime128(20.0), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitAttosecond,
         OutOfRange},
        {DoubleToTime128(-20.0), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitAttosecond,
         OutOfRange},
        {FromRaw(limitAtto), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitAttosecond, 0},
        {FromRaw(limitAtto + 1), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitAttosecond,
         OutOfRange},
        {FromRaw(U128(0) - limitAtto), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitAttosecond,
         0},
        {Time128::FromParts(std::numeric_limits<std::int64_t>::max() / 60 + 1, 0),
         ko::util::ScaleUnitsToSeconds, ko::util::TimeUnitMinute, OutOfRange},
        {Time128::FromParts(std::numeric_limits<std::int64_t>::max() / 60, 0),
         ko::util::ScaleUnitsToSeconds, ko::util::TimeUnitMinute, 0},
        {Time128::FromParts(std::numeric_limits<std::int64_t>::min() / 60, 0),
         ko::util::ScaleUnitsToSeconds, ko::util::TimeUnitMinute, 0},
        // Dividing never leaves the range.
        {Time128::Smallest(), ko::util::ScaleUnitsToSeconds, ko::util::TimeUnitAttosecond, 0},
        {Time128::Largest(), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitDay, 0},
        {Time128::Smallest(), ko::util::ScaleSecondsToUnits, ko::util::TimeUnitSecond, 0},
        {DoubleToTime128(1.0), static_cast<ko::util::TimeScaleDirection>(3),
         ko::util::TimeUnitSecond, UnknownCode},
    };
    // The rows have no text of their own, so a failure is identified by its position in the table.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        Time128 t = c.value;
        std::int32_t status = 0;
        t.Scale(c.direction, c.unit, status);
        EXPECT_EQ(status, c.status);
    }
}

TEST(Time128, ScaleByAnUnknownUnitScalesByOne) {
    Time128 t = DoubleToTime128(2.5);
    std::int32_t status = 0;
    t.Scale(ko::util::ScaleSecondsToUnits, static_cast<TimeUnitCode>(0x36CAD7C1), status);
    EXPECT_EQ(status, UnknownCode);
    EXPECT_EQ(t.ToDouble(), 2.5);
}

TEST(Time128, TheFirstErrorIsKept) {
    std::int32_t status = 0;
    Time128 t = DoubleToTime128(20.0);
    t.Scale(ko::util::ScaleSecondsToUnits, static_cast<TimeUnitCode>(1), status);
    EXPECT_EQ(status, UnknownCode);
    // With a clean status this call would report OutOfRange, since 20 s does not fit in
    // attoseconds. The earlier code has to win.
    t.Scale(ko::util::ScaleSecondsToUnits, ko::util::TimeUnitAttosecond, status);
    EXPECT_EQ(status, UnknownCode);

    // The same rule with the codes swapped: a stored range error outlives an unknown rounding
    // mode.
    status = OutOfRange;
    DoubleToTime128(1.0).ToInteger(ko::util::TimeUnitSecond, static_cast<TimeRounding>(9), status);
    EXPECT_EQ(status, OutOfRange);
}

TEST(Time128, RemainderIsThePartBelowOneWholeUnitWithTheSignOfTheValue) {
    const struct {
        double seconds;
        TimeUnitCode unit;
        double remainder;
    } cases[] = {
        {1.75, ko::util::TimeUnitSecond, 0.75},
        {-1.25, ko::util::TimeUnitSecond, -0.25},
        {90.5, ko::util::TimeUnitMinute, 30.5},
        {-90.5, ko::util::TimeUnitMinute, -30.5},
        {0x1p-11, ko::util::TimeUnitMillisecond, 0x1p-11},
        {3.0, ko::util::TimeUnitHour, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::int32_t status = 0;
        EXPECT_EQ(DoubleToTime128(c.seconds).Remainder(c.unit, status).ToDouble(), c.remainder);
        EXPECT_EQ(status, 0);
    }
}

TEST(Time128, SecondsAccessorsSplitTheValueIntoWholeSecondsAndRemainder) {
    // 2 s less one unit. Its fraction, 1 - 2^-64, is too fine for a double and reads as 1.0.
    const Time128 nearlyTwo = Time128::FromParts(1, ~std::uint64_t(0));
    Time128 minusNearlyTwo = nearlyTwo;
    minusNearlyTwo.Negate();
    const struct {
        Time128 value;
        std::int64_t seconds;
        double sub;
        // The rounded pair moves a fraction that reads as a full 1.0 into the seconds: 1 and 1.0
        // become 2 and 0.0. At the largest value there is no higher second to move to, so the
        // maximum and 1.0 stay.
        std::int64_t roundedSeconds;
        double roundedSub;
    } cases[] = {
        {DoubleToTime128(1.5), 1, 0.5, 1, 0.5},
        {DoubleToTime128(-1.25), -1, -0.25, -1, -0.25},
        {nearlyTwo, 1, 1.0, 2, 0.0},
        {minusNearlyTwo, -1, -1.0, -2, 0.0},
        {Time128::Largest(), std::numeric_limits<std::int64_t>::max(), 1.0,
         std::numeric_limits<std::int64_t>::max(), 1.0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(c.value.GetSeconds(), c.seconds);
        EXPECT_EQ(c.value.GetSubSeconds(), c.sub);
        EXPECT_EQ(c.value.GetRoundedSeconds(), c.roundedSeconds);
        EXPECT_EQ(c.value.GetRoundedSubSeconds(), c.roundedSub);
    }
}

TEST(Time128, DoubleTests) {
    // The tolerance is inclusive: the difference is exactly 0.25.
    EXPECT_TRUE(ko::util::DoublesWithinTolerance(1.0, 1.25, 0.25));
    EXPECT_FALSE(ko::util::DoublesWithinTolerance(1.0, 1.2500001, 0.25));
    // Doubles near 1e16 are 2 apart, so these are neighbours, yet a zero tolerance still tells
    // them apart.
    EXPECT_FALSE(ko::util::DoublesWithinTolerance(1e16, 1e16 + 2.0, 0.0));
    // The nearly-equal test adds the rounding of the larger magnitude.
    EXPECT_TRUE(ko::util::DoublesNearlyEqual(1e16, 1e16 + 2.0, 0.0));
    EXPECT_TRUE(ko::util::DoublesNearlyEqual(1.0, std::nextafter(1.0, 0.0), 0.0));
    // Just below 1 doubles are 2^-53 apart, so 2^-50 is eight steps, more than the rounding
    // allowance covers.
    EXPECT_FALSE(ko::util::DoublesNearlyEqual(1.0, 1.0 - 0x1p-50, 0.0));
    EXPECT_TRUE(ko::util::DoublesNearlyEqual(1.0, 1.0 - 0x1p-50, 0x1p-50));
}

// ---------------------------------------------------------------------------------------------
// Differential test against a model on unsigned __int128 and long double

// 256-bit unsigned number of two 128-bit halves.
struct U256 {
    U128 low, high;
};

// Schoolbook product of 64-bit halves, each partial product fitting in 128 bits. The two cross
// products weigh 2^64, so each is split across low and high. A sum smaller than what was just
// added has wrapped, which is the carry into high.
U256 MultiplyWide(U128 a, U128 b) {
    const U128 mask = ~std::uint64_t(0);
    const U128 al = a & mask, ah = a >> 64, bl = b & mask, bh = b >> 64;
    U256 r{al * bl, ah * bh};
    for (const U128 middle : {al * bh, ah * bl}) {
        const U128 shifted = middle << 64;
        r.low += shifted;
        r.high += (middle >> 64) + (r.low < shifted ? 1 : 0);
    }
    return r;
}

// The high halves decide; the low ones count only when those are equal.
bool LessEqual(const U256& a, const U256& b) {
    return a.high != b.high ? a.high < b.high : a.low <= b.low;
}

// Takes the borrow from the high half when the low one would go below zero. With b greater than a
// the result wraps modulo 2^256, so callers establish the order first.
U256 Subtract(const U256& a, const U256& b) {
    return {a.low - b.low, a.high - b.high - (a.low < b.low ? 1 : 0)};
}

class Time128Model : public ::testing::Test {
protected:
    // Random raw values of every magnitude, with the extremes mixed in.
    U128 NextRaw() {
        // In units of 2^-64 s: zero, plus and minus one unit, the smallest and largest values and
        // the neighbour of the smallest, plus and minus one second, just under a second, and half
        // a second. These sit at sign changes and at carries between the words, which random bits
        // would hardly ever hit.
        static const U128 extremes[] = {
            0,
            1,
            ~U128(0),
            U128(1) << 127,
            (U128(1) << 127) - 1,
            (U128(1) << 127) + 1,
            U128(1) << 64,
            U128(0) - (U128(1) << 64),
            (U128(1) << 64) - 1,
            U128(1) << 63,
        };
        // One draw in eight is an extreme, three are full-width random bits and four are
        // shortened.
        const std::uint64_t pick = random_() % 8;
        if (pick == 0) {
            return extremes[random_() % std::size(extremes)];
        }
        U128 raw = static_cast<U128>(random_()) << 64 | random_();
        if (pick >= 4) {
            raw >>= random_() % 128; // a shorter magnitude
            // Shifting brings in zeros at the top, so nearly all shortened values would be
            // positive; negating half of them covers small negative times.
            if ((random_() & 1) != 0) {
                raw = U128(0) - raw;
            }
        }
        return raw;
    }

    static bool Negative(U128 raw) { return (raw >> 127) != 0; }
    // Also right for the smallest value: 2^127 negates to itself, and read as unsigned that is its
    // magnitude.
    static U128 Abs(U128 raw) { return Negative(raw) ? U128(0) - raw : raw; }

    // A fixed seed, with a new fixture for each test, gives each test the same sequence on every
    // run, whichever tests run with it.
    std::mt19937_64 random_{20240229};
    static constexpr int Rounds = 20000;
};

TEST_F(Time128Model, AddAndSubtractWrapModulo2To128) {
    for (int i = 0; i < Rounds; ++i) {
        const U128 a = NextRaw(), b = NextRaw();
        Time128 sum = FromRaw(a), difference = FromRaw(a);
        sum.Add(FromRaw(b));
        difference.Subtract(FromRaw(b));
        // The model relies on unsigned overflow, which is defined to wrap modulo 2^128.
        ASSERT_EQ(Raw(sum), a + b) << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
        ASSERT_EQ(Raw(difference), a - b) << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
    }
}

TEST_F(Time128Model, MultiplyKeepsBits64To191RoundedHalfUp) {
    for (int i = 0; i < Rounds; ++i) {
        const U128 a = NextRaw(), b = NextRaw();
        const U256 product = MultiplyWide(Abs(a), Abs(b));
        // Each factor has 64 fraction bits, so the product has 128, and dropping the lower 64
        // returns to the format. Bit 63, the highest one dropped, is added back to round half up.
        // Bits from 192 on are lost, so products outside the range wrap.
        U128 expected = (product.low >> 64 | product.high << 64) + ((product.low >> 63) & 1);
        if (Negative(a) != Negative(b)) {
            expected = U128(0) - expected;
        }
        Time128 t = FromRaw(a);
        t.Multiply(FromRaw(b));
        ASSERT_EQ(Raw(t), expected) << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
    }
}

TEST_F(Time128Model, DivideGivesFloorOfAbsATimes2To64OverAbsB) {
    // Counts the cases that get past the filters below, separately for each kind of divisor.
    int wholeDivisors = 0, otherDivisors = 0;
    for (int i = 0; i < Rounds; ++i) {
        const U128 a = NextRaw();
        U128 b = NextRaw();
        if ((random_() & 3) == 0) {
            b &= ~((U128(1) << 64) - 1); // a whole number of seconds: the fast path
        }
        // The extremes include zero, and clearing the fraction bits turns any divisor under one
        // second into zero too.
        if (b == 0) {
            continue;
        }
        // Only quotients inside the range have a defined result.
        const U256 dividend{Abs(a) << 64, Abs(a) >> 64};
        // 2^127 x |b|, the dividend at which the quotient would reach 2^127 and no longer fit as a
        // positive value.
        const U256 bound = MultiplyWide(U128(1) << 127, Abs(b));
        if (LessEqual(bound, dividend)) {
            continue;
        }
        (static_cast<std::uint64_t>(b) == 0 ? wholeDivisors : otherDivisors) += 1;
        Time128 t = FromRaw(a);
        Time128 remainder;
        t.Divide(FromRaw(b), &remainder);
        const U128 raw = Raw(t);
        // Undoes the sign to get the magnitude, which the filter above keeps below 2^127.
        const U128 q = Negative(a) != Negative(b) ? U128(0) - raw : raw;
        ASSERT_FALSE(Negative(q)) << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
        // q x |b| <= |a| x 2^64 < (q + 1) x |b|
        const U256 below = MultiplyWide(q, Abs(b));
        ASSERT_TRUE(LessEqual(below, dividend)) << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
        const U256 rest = Subtract(dividend, below);
        // A rest smaller than the divisor, together with the check before it, proves that q is the
        // exact floor and not merely close.
        ASSERT_TRUE(rest.high == 0 && rest.low < Abs(b))
            << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
        // The remainder is that rest in units of 2^-64 s, rounded, with the sign of a.
        const U128 remainderRaw = Raw(remainder);
        const U128 magnitude = Negative(a) ? U128(0) - remainderRaw : remainderRaw;
        // The dividend was scaled by 2^64, so the rest is in units of 2^-128 s and its upper half
        // is the truncated remainder.
        const U128 restRaw = rest.low >> 64;
        // Accepts the truncated remainder or one unit more, so the check does not fix which way a
        // partial unit is rounded.
        ASSERT_TRUE(magnitude == restRaw || magnitude == restRaw + 1)
            << Hex(FromRaw(a)) << " " << Hex(FromRaw(b));
    }
    // Keeps the test from passing idly: each kind of divisor must have been compared more than
    // 2000 times in 20000 rounds.
    EXPECT_GT(wholeDivisors, Rounds / 10);
    EXPECT_GT(otherDivisors, Rounds / 10);
}

TEST_F(Time128Model, ShiftMatchesShiftsOf128BitIntegers) {
    for (int i = 0; i < Rounds; ++i) {
        const U128 a = NextRaw();
        // Runs from -150 to 150, past the 128-bit width at both ends.
        const std::int32_t n = static_cast<std::int32_t>(random_() % 301) - 150;
        const bool arithmetic = (random_() & 1) != 0;
        U128 expected = a;
        // Shifting a 128-bit integer by 128 or more is undefined in C++, so the model answers
        // those counts itself.
        if (n >= 128) {
            expected = arithmetic && Negative(a) ? ~U128(0) : 0;
        } else if (n > 0) {
            // The detour through the signed type makes the built-in shift copy the sign bit.
            expected = arithmetic ? static_cast<U128>(static_cast<I128>(a) >> n) : a >> n;
        } else if (n <= -128) {
            expected = 0;
        } else if (n < 0) {
            expected = a << -n;
        }
        Time128 t = FromRaw(a);
        t.Shift(n, arithmetic);
        ASSERT_EQ(Raw(t), expected) << Hex(FromRaw(a)) << " by " << n;
    }
}

TEST_F(Time128Model, ToDoubleMatchesTheExtendedPrecisionValueWithinOneUlp) {
    for (int i = 0; i < Rounds; ++i) {
        const U128 a = NextRaw();
        const long double magnitude = static_cast<long double>(Abs(a)) * 0x1p-64L;
        const double expected = static_cast<double>(Negative(a) ? -magnitude : magnitude);
        const double actual = FromRaw(a).ToDouble();
        // The model may round twice, to long double and then to double, so the last bit can
        // differ. |expected| x 2^-52 is between one and two steps of a double, and for an expected
        // zero it demands exactly zero.
        ASSERT_LE(std::fabs(actual - expected), std::fabs(expected) * 0x1p-52) << Hex(FromRaw(a));
    }
}

TEST_F(Time128Model, DoubleToTime128TruncatesTheMagnitude) {
    for (int i = 0; i < Rounds; ++i) {
        // Exponents from far below the resolution to beyond the range.
        const int exponent = static_cast<int>(random_() % 150) - 80;
        const double mantissa = 1.0 + static_cast<double>(random_() >> 11) * 0x1p-53;
        const double d = ((random_() & 1) != 0 ? -1.0 : 1.0) * std::ldexp(mantissa, exponent);
        U128 expected;
        // From 2^63 s on the conversion saturates, to raw 2^127 for negative values and 2^127 - 1
        // for positive ones.
        if (std::fabs(d) >= 0x1p63) {
            expected = d < 0 ? U128(1) << 127 : (U128(1) << 127) - 1;
        } else {
            // Multiplying by 2^64 only changes the exponent, so the cast is the one step that
            // loses bits, and it truncates the magnitude. The product stays below 2^127 because
            // |d| is below 2^63.
            const auto magnitude =
                static_cast<U128>(std::fabs(static_cast<long double>(d)) * 0x1p64L);
            expected = d < 0 ? U128(0) - magnitude : magnitude;
        }
        ASSERT_EQ(Raw(DoubleToTime128(d)), expected) << d;
        // Doubles whose last bit is not finer than 2^-64 s come back exactly.
        if (std::fabs(d) >= 0x1p-11 && std::fabs(d) < 0x1p63) {
            // At 2^-11 the last of a double's 53 bits weighs 2^-63, still a whole number of units,
            // so nothing is cut off and the round trip must be exact.
            ASSERT_EQ(DoubleToTime128(d).ToDouble(), d);
        }
    }
}

} // namespace
