#include "foundation/TextToDouble.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Compares bit patterns, so that -0 and +0 differ.
::testing::AssertionResult SameBits(double expected, double actual) {
    if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << expected << " (" << std::hexfloat
                                         << expected << "), got " << actual << std::defaultfloat;
}

struct TextCase {
    std::string text;
    double expected;
};

TEST(TextToDouble, ReadsTheGrammarInBothWidths) {
    const TextCase cases[] = {
        {"  -12.5e1", -125.0},
        {"1d3", 1000.0},
        {"1D-2", 0.01},
        {"1E2", 100.0},
        {"0.000", 0.0},
        {"-0", -0.0},
        {"-.0", -0.0},
        {"-", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        {"1.2.3", 1.2},
        {"12abc", 12.0},
        {"\t\n\v\f\r 7", 7.0},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"00012", 12.0},
        {"1.5e-0003", 0.0015},
        {"1e", 1.0},
        {"1e-", 1.0},
        // Digits past the 17th before the point scale the value but are not rounded in.
        {"123456789012345678901", 1.2345678901234567e20},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0.0},
        {"1e 5", 100000.0},
        {"1e+ 5", 1.0},
        // Zeros between the point and the first significant digit keep their positions.
        {"0.001", 0.001},
        {"-0.0000125", -0.0000125},
        // A far exponent is added to the digits' own scale, not put in its place.
        {"100000000000000000000e-341", 1e-321},
        {"0.00000000000000000001e320", 1e300},
        // Long runs of zeros offset exponents of any length.
        {"0." + std::string(5000, '0') + "1e5001", 1.0},
        {"1" + std::string(5000, '0') + "e-5000", 1.0},
        {"1e99999999999999999999999", kInf},
        {"1e-99999999999999999999999", 0.0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_TRUE(SameBits(c.expected, TextToDouble(c.text.c_str())));
        EXPECT_TRUE(SameBits(c.expected, TextToDouble(Widen(c.text).c_str())));
    }
}

TEST(TextToDouble, NullTextAndWideUnitsFitNowhere) {
    EXPECT_TRUE(SameBits(0.0, TextToDouble(static_cast<const char*>(nullptr))));
    EXPECT_TRUE(SameBits(0.0, TextToDouble(static_cast<const char16_t*>(nullptr))));
    // U+0131 has the low byte of "1": it must end the number, not extend it.
    EXPECT_TRUE(SameBits(2.0, TextToDouble(u"2\u0131")));
    EXPECT_TRUE(SameBits(0.0, TextToDouble(u"\uFF11")));
}

struct DigitsCase {
    std::vector<std::uint8_t> digits;
    std::int32_t exponent;
    double expected;
};

TEST(DecimalToDouble, RoundsDigitsAndExponent) {
    const DigitsCase cases[] = {
        {{1, 2, 5}, -1, 12.5},
        {{}, 5, 0.0},
        {{0, 0, 0}, 5, 0.0},
        {{0, 0, 1}, 2, 100.0},
        // 2^53 + 1 and 2^53 + 3 are ties between two doubles: the even one wins.
        {{9, 0, 0, 7, 1, 9, 9, 2, 5, 4, 7, 4, 0, 9, 9, 3}, 0, 9007199254740992.0},
        {{9, 0, 0, 7, 1, 9, 9, 2, 5, 4, 7, 4, 0, 9, 9, 5}, 0, 9007199254740996.0},
        {{1}, 309, kInf},
        {{1}, -400, 0.0},
        {{1}, std::numeric_limits<std::int32_t>::max(), kInf},
        {{1}, std::numeric_limits<std::int32_t>::min(), 0.0},
        // Digits beyond the 17th are dropped and scale the value.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}, 0, 1.2345678901234567e20},
    };
    for (const DigitsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits.size() << " digits, exponent " << c.exponent);
        EXPECT_TRUE(SameBits(c.expected, DecimalToDouble(c.digits.data(),
                                                         static_cast<std::int32_t>(c.digits.size()),
                                                         c.exponent)));
    }
}

// The C library's conversion under the "C" locale, whatever the process locale is.
class CLocaleStrtod {
public:
    CLocaleStrtod() : locale_(newlocale(LC_ALL_MASK, "C", nullptr)) {}
    ~CLocaleStrtod() { freelocale(locale_); }
    CLocaleStrtod(const CLocaleStrtod&) = delete;
    CLocaleStrtod& operator=(const CLocaleStrtod&) = delete;
    double operator()(const std::string& text) const {
        return strtod_l(text.c_str(), nullptr, locale_);
    }

private:
    locale_t locale_;
};

// Random text of at most 17 significant digits over the whole double range, subnormals and
// overflow included.
std::string RandomDecimalText(std::mt19937_64& random) {
    const auto below = [&random](std::uint64_t n) { return random() % n; };
    const char* const signs[] = {"", "+", "-"};
    std::string text = signs[below(3)];
    text.append(below(3), '0');
    const auto significant = static_cast<std::size_t>(1 + below(17));
    std::string digits(1, static_cast<char>('1' + below(9)));
    for (std::size_t i = 1; i < significant; ++i) {
        digits += static_cast<char>('0' + below(10));
    }
    switch (below(3)) {
    case 0: // integer
        text += digits;
        break;
    case 1: // point inside or after the digits
        text += digits.insert(1 + below(significant), 1, '.');
        break;
    default: // point and zeros before the digits
        text += "0.";
        text.append(below(25), '0');
        text += digits;
        break;
    }
    if (below(4) != 0) {
        text += "eE"[below(2)];
        const auto exponent = static_cast<std::int64_t>(below(700)) - 360;
        if (exponent >= 0 && below(2) == 0) {
            text += '+';
        }
        text += std::to_string(exponent);
    }
    return text;
}

TEST(TextToDouble, MatchesTheCLibraryBitForBit) {
    const CLocaleStrtod strtodC;
    const std::string fixed[] = {
        "2.4703282292062327e-324", // just below half the smallest subnormal: 0
        "2.4703282292062328e-324", // just above it: the smallest subnormal
        "4.9406564584124654e-324", // the smallest subnormal
        "2.2250738585072011e-308", // the largest subnormal
        "2.2250738585072014e-308", // the smallest normal
        "1.7976931348623157e308",  // the largest finite double
        "1.7976931348623158e308",  // still rounds down to it
        "1.7976931348623159e308",  // rounds up to infinity
        "9007199254740993",        "0.1", "-0.30000000000000004",
    };
    for (const std::string& text : fixed) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(SameBits(strtodC(text), TextToDouble(text.c_str())));
        ASSERT_TRUE(SameBits(strtodC(text), TextToDouble(Widen(text).c_str())));
    }

    std::mt19937_64 random(20240105);
    for (int i = 0; i < 100000; ++i) {
        const std::string text = RandomDecimalText(random);
        SCOPED_TRACE(text);
        ASSERT_TRUE(SameBits(strtodC(text), TextToDouble(text.c_str())));
        ASSERT_TRUE(SameBits(strtodC(text), TextToDouble(Widen(text).c_str())));
    }
}

TEST(CommaToPoint, ReplacesEveryCommaInPlace) {
    char16_t text[] = u"1,5;2,25,";
    char16_t* end = CommaToPoint(text);
    EXPECT_EQ(std::u16string(u"1.5;2.25."), text);
    EXPECT_EQ(text + 9, end);
    EXPECT_EQ(1.5, TextToDouble(text));

    char16_t empty[] = u"";
    EXPECT_EQ(empty, CommaToPoint(empty));
    EXPECT_EQ(nullptr, CommaToPoint(nullptr));
}

} // namespace
