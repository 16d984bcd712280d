// Real numbers in STEP files: the layout of the 14-digit format, with digits that read back to
// the very same number.
#include "exchange/FormatStepReal.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Formats doubles and floats for STEP files and checks two things: the text has the layout of a
// 14-digit printf format, and it reads back to the very same bits. Real and Float wrap the
// functions under test, FourteenDigitText builds the expected layout independently with snprintf,
// and ReadBack parses a text again. Fixed values cover the layout rules, and seeded random values
// cover the rest repeatably.
std::string Real(double x) {
    char buffer[kStepRealCapacity];
    const std::int32_t length = FormatStepReal(x, buffer);
    EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(buffer));
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string Float(float x) {
    char buffer[kStepRealCapacity];
    return std::string(buffer, static_cast<std::size_t>(FormatStepFloat(x, buffer)));
}

// The 14-digit text: "%#15.14G", then the exponent's plus sign and leading zeros and the
// mantissa's trailing zeros taken away (never the first two characters).
std::string FourteenDigitText(double x) {
    // The "#" flag keeps the decimal point and trailing zeros, so 1.0 starts as "1.0000000000000"
    // and is cut down below.
    char text[64];
    std::snprintf(text, sizeof text, "%#15.14G", x);
    std::string s(text);
    std::string exponent;
    const std::size_t e = s.find('E');
    if (e != std::string::npos) {
        exponent = s.substr(e + 1);
        s.resize(e);
        if (exponent[0] == '+') {
            exponent.erase(0, 1);
        }
        // A minus sign stays and the zeros after it go: "-05" becomes "-5". Printf writes at least
        // two exponent digits.
        const std::size_t digits = exponent[0] == '-' ? 1 : 0;
        for (int i = 0; i < 2 && exponent[digits] == '0'; ++i) {
            exponent.erase(digits, 1);
        }
        exponent.insert(0, "E");
    }
    // Stopping at two characters keeps the point in "1." and "0.".
    while (s.size() > 2 && s.back() == '0') {
        s.pop_back();
    }
    return s + exponent;
}

double ReadBack(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parser must consume the whole text; stopping early would mean a character that is not
    // part of a number.
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

TEST(FormatStepReal, WritesTheLayoutOfTheFourteenDigitFormat) {
    // The pairs mark where the layout switches: 1E13 still fits 14 digits while 1E14 takes an
    // exponent, and 0.0001 stays plain while 0.00001 does not. Values that need more digits get up
    // to 17, and NaN and the infinities become "$".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0, "1."},
        {-2.5E-7, "-2.5E-7"},
        {1.0E20, "1.E20"},
        {0.0, "0."},
        {-0.0, "-0."},
        {123.0, "123."},
        {1.5, "1.5"},
        {0.0001, "0.0001"},
        {0.00001, "1.E-5"},
        {1.0E13, "10000000000000."},
        {1.0E14, "1.E14"},
        {1.0E100, "1.E100"},
        {12.345, "12.345"},
        {0.30000000000000004, "0.30000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::denorm_min(), "5.E-324"},
        {-std::numeric_limits<double>::min(), "-2.2250738585072014E-308"},
        {std::numeric_limits<double>::quiet_NaN(), "$"},
        {std::numeric_limits<double>::infinity(), "$"},
        {-std::numeric_limits<double>::infinity(), "$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Real(c.value), c.text);
    }
}

TEST(FormatStepReal, EveryBitPatternReadsBackBitIdentical) {
    std::mt19937_64 random(20261226);
    for (int i = 0; i < 1000000; ++i) {
        const double x = std::bit_cast<double>(random());
        // NaN and the infinities are written as "$", which has no number to read back.
        if (!std::isfinite(x)) {
            continue;
        }
        const std::string text = Real(x);
        // Comparing bits instead of values also tells -0.0 from 0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(ReadBack(text)), std::bit_cast<std::uint64_t>(x))
            << text;
    }
}

TEST(FormatStepReal, DoublesOfAtMostFourteenDigitsGiveTheFourteenDigitText) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> mantissa(1, 99999999999999);
    std::uniform_int_distribution<int> digits(1, 14);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 100000; ++i) {
        std::int64_t m = mantissa(random);
        // Each pass drops the last digit: a draw of 12 divides twice, turning 12345678901234 into
        // 123456789012.
        for (int d = digits(random); d < 14; ++d) {
            m /= 10;
        }
        const std::string decimal = std::to_string(m) + "E" + std::to_string(exponent(random));
        const double x = (i % 2 ? -1 : 1) * ReadBack(decimal);
        ASSERT_EQ(Real(x), FourteenDigitText(x)) << decimal;
    }
}

TEST(FormatStepReal, FloatsReadBackThroughADouble) {
    // The float's shortest digits, where narrowing the parsed double gives the float back.
    EXPECT_EQ(Float(0.1f), "0.1");
    EXPECT_EQ(Float(-2.5e-7f), "-2.5E-7");
    EXPECT_EQ(Float(std::numeric_limits<float>::quiet_NaN()), "$");
    // The two floats whose shortest text narrows, through a double, to another float.
    for (const std::uint32_t bits : {0x15AE43FDu, 0x95AE43FDu}) {
        const float x = std::bit_cast<float>(bits);
        char shortest[kStepRealCapacity];
        *std::to_chars(shortest, shortest + sizeof shortest, x).ptr = '\0';
        // Proves that these two values really need the special treatment: their shortest text
        // gives other bits.
        EXPECT_NE(std::bit_cast<std::uint32_t>(static_cast<float>(ReadBack(shortest))), bits);
        const std::string text = Float(x);
        // For them the digits of the widened double are written instead.
        EXPECT_EQ(text, Real(static_cast<double>(x)));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(ReadBack(text))), bits);
    }
    std::mt19937 random(11);
    for (int i = 0; i < 1000000; ++i) {
        // The generator yields 32 bits, so any float pattern can come up, subnormal numbers
        // included.
        const auto bits = static_cast<std::uint32_t>(random());
        const float x = std::bit_cast<float>(bits);
        if (!std::isfinite(x)) {
            continue;
        }
        ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(ReadBack(Float(x)))), bits);
    }
}

} // namespace
