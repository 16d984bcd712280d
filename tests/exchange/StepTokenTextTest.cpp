// The decoding of string texts and the parsing of numbers the scanner hands to the parser.
#include "exchange/StepTokenText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The buffer starts with one UTF-16 unit per input byte and is then cut to the count the decoder
// returns: "/X/41" reserves five units and keeps one.
std::u16string Decode(const std::string& text) {
    std::u16string out(text.size(), u'\0');
    out.resize(Orvel::DecodeStepText(text.data(), text.size(), out.data()));
    return out;
}

TEST(StepTokenTextTest, DecodesEscapesInOnePassAndLeavesBrokenOnesLiteral) {
    // The surrogate case expects five units and passes that length explicitly, because its text
    // starts with a NUL and a plain literal would end there as an empty string.
    struct Case {
        std::string in;
        std::u16string out;
    } const cases[] = {
        {"it''s", u"it's"},
        {"caf/X/E9", u"caf\u00E9"},
        {"/X/e9/X/0A", u"\u00E9\n"},
        {"/X/41", u"A"},
        {"\\X2\\2019\\X0\\", u"\u2019"},
        {"\\X2\\00000080D83DDE00\\X0\\x", std::u16string(u"\0\u0080\xD83D\xDE00x", 5)},
        {"a\\b", u"a\\b"},
        {"/X/4", u"/X/4"},
        {"/X/G1", u"/X/G1"},
        {"\\X2\\123\\X0\\", u"\\X2\\123\\X0\\"},
        {"\\X2\\1234", u"\\X2\\1234"},
        {"\\X2\\\\X0\\", u"\\X2\\\\X0\\"},
        {"'", u"'"},
        {"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Decode(c.in), c.out);
    }
}

TEST(StepTokenTextTest, IntegersKeepSixtyFourBitsAndMarkWhatIsLarger) {
    // One value serves the three calls, so "0042" also checks that a parse clears the tooLarge
    // mark left by the call before it.
    Orvel::StepTokenValue value{};
    // The second argument is the number of digits; this text is 2^64 - 1, and the next one is the
    // first number past it.
    Orvel::ParseStepInteger("18446744073709551615", 20, value);
    EXPECT_FALSE(value.tooLarge);
    EXPECT_EQ(value.magnitude, std::numeric_limits<std::uint64_t>::max());
    Orvel::ParseStepInteger("18446744073709551616", 20, value);
    EXPECT_TRUE(value.tooLarge);
    Orvel::ParseStepInteger("0042", 4, value);
    EXPECT_FALSE(value.tooLarge);
    EXPECT_EQ(value.magnitude, 42u);
}

TEST(StepTokenTextTest, RealsParseExactlyUnderflowToSignedZeroAndOverflowIsMarked) {
    // The last case is -1.234E309 once its digits are scaled, beyond the largest double of about
    // 1.798E308.
    struct Case {
        const char* text;
        double value;
        bool outOfRange;
    } const cases[] = {
        {"+1.5", 1.5, false},
        {"-2.5E-7", -2.5e-7, false},
        {"1.E20", 1e20, false},
        {".5", 0.5, false},
        {"0.30000000000000004", 0.30000000000000004, false},
        {"4.9406564584124654E-324", 4.9406564584124654e-324, false},
        {"1.7976931348623157E308", 1.7976931348623157e308, false},
        {"1.E-400", 0.0, false},
        {"-0.001E-999", -0.0, false},
        {"1.E400", 0.0, true},
        {"-123.4E307", 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Orvel::StepTokenValue value{};
        Orvel::ParseStepReal(c.text, std::strlen(c.text), value);
        EXPECT_EQ(value.outOfRange, c.outOfRange);
        if (c.outOfRange)
            continue;
        EXPECT_EQ(value.real, c.value);
        // Since -0.0 == 0.0, the comparison above cannot tell "-0.001E-999" from a plain zero; the
        // sign bit can.
        EXPECT_EQ(std::signbit(value.real), std::signbit(c.value));
    }
}

} // namespace
